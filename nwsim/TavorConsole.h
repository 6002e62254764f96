#pragma once
// The console-automation module TAVOR as the simulator plays it: while it
// is loaded the server console knows its commands, which begin with "!":
//
//   !play NAME.ACE              plays the script in SYS:SYSTEM; the answer
//                               lists the steps played ("screen System
//                               Console", "type LOAD X", "key Enter",
//                               "wait 5"); encoded or missing scripts are
//                               refused
//   !encode SYS:SYSTEM\NAME.ACE scrambles the file reversibly: a 0 byte,
//                               then the bytes turned and written as base64
//   !decode SYS:SYSTEM\NAME.ACE the plain file again
//   !help                       the list of commands
//
// Screens are not simulated beyond the record of what was played.
#include "nwsim/ServerFiles.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace nwsim {

struct Server;

namespace tavor {

// The answer to a "!" command, or nullopt when the module is not loaded
// (the console then knows no such command).
std::optional<QString> runCommand(Server& server, ServerFiles& files, const QString& line);

// The module's scrambling, both ways; unscramble gives nullopt for bytes
// that are not an encoded script.
QByteArray scramble(const QByteArray& plain);
std::optional<QByteArray> unscramble(const QByteArray& encoded);

} // namespace tavor
} // namespace nwsim
