#pragma once
// Base of the kinds that act on a NetWare server through the workstation's
// connection: a run finds the authenticated connection to the server and
// executes the kind on it (0 when there is none; the kind's first call then
// fails and says so).
#include "netware/Connections.h"
#include "tasks/TaskObject.h"

class TNWTaskObject : public TTaskObject {
public:
    void RunOnServer(const QString& serverName, TTaskExecutor* executor) override;
    virtual void Execute(ConnRef connection) = 0;
};

// Refuses a path or command text that holds a control character, so that
// no second console command or NCF line rides in on it.
void CheckPlainServerText(const QString& text);
