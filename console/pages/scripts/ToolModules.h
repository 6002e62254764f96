#pragma once
// What the two Tovik Tools pages share about their modules: copying a
// module's file from the program folder to the server, and waiting for
// the server while the interface stays alive.
#include "netware/Connections.h"

#include <QString>
#include <functional>

// Copies the module file the NLM manager names for name, and the extra
// files given (names in the program folder), to "\\<server>\SYS\SYSTEM\",
// replacing what is there. "" on success, else the message to show.
QString CopyModuleToServer(ConnRef ref, const QString& name, const QStringList& extraFiles = {});

// Processes events for ms milliseconds.
void WaitProcessingEvents(int ms);
// Processes events until done() holds or ms milliseconds have passed,
// asking every 100 ms; returns done()'s last answer.
bool WaitProcessingEventsUntil(const std::function<bool()>& done, int ms);
