#pragma once
// Logins of servers outside any tree: the workstation's connection to the
// server logs in to the server's bindery as a user. The bindery expects
// names and passwords in upper case; both are sent so.
#include "netware/Connections.h"

#include <QString>
#include <cstdint>

// Logs the reference's connection in to the bindery as the user; 0 or the
// server's completion code (-1 when no handle could be opened on it).
std::int32_t LoginToBindery(ConnRef ref, const QString& user, const QString& password);

// Finds the workstation's connection to the server (opening one when
// there is none) and logs it in as the user. On failure false, with the
// reason in errorText (the server's answer or why it could not be asked).
bool CheckBinderyLogin(const QString& serverName, const QString& user, const QString& password,
                       QString& errorText);
