#pragma once
// eDirectory tree logins of the workstation: a connection to a tree by its
// name, logging in to a tree and out of it, checking a name and password,
// and licensing a connection. User names are full names ("admin.corp"; a
// leading dot is allowed).
#include "netware/NDSContext.h"

#include <QString>
#include <cstdint>

// Opens a connection to a server of the tree (the workstation's own when
// it has one) and licenses it. Throws TNWException "Can't connect to tree:
// %s" with the client's code.
void ConnectToTree(const QString& tree);

// Logs the workstation in to the tree as user through a new context of
// the tree, which goes to context (0 when none could be made); the caller
// frees it with nwclient::FreeContext. The connections to the tree's
// servers that nobody is logged in to become the user's, serverName's
// among them. The result is 0 or the completion code of the context or of
// the login (-669 for a wrong password). reserved is not used.
std::int32_t NdsLogin(const QString& serverName, const QString& tree, const QString& user, DSContext& context,
                      int reserved, const QString& password);

// NdsLogin with its context freed; true on success.
bool LoginToTree(const QString& tree, const QString& user, const QString& password);

// Logs the workstation out of the tree: its connections there that were
// authenticated through the directory keep nobody logged in. Never throws;
// the completion code.
std::int32_t LogoutOfTree(const QString& tree);

// Connects to the tree and tries the login. On failure false, with the
// text of what failed in errorText.
bool CheckNameAndPassword(const QString& tree, const QString& user, const QString& password, QString& errorText);

// Licenses the reference's connection through a handle of its own; 0 or
// the completion code.
std::int32_t LicenseConnection(ConnRef ref);
