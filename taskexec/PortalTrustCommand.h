#pragma once
// kltsk's portal-trust command line, which sets the user's portal CA file
// and shows the portal-trust store (set-up scripts use it):
//
//   kltsk /PortalCAFile <file>   trust the PEM file's roots beside the system's
//   kltsk /PortalCAFile ""       trust the system's store alone
//   kltsk /PortalTrust           show the store
//
// '-' or '/' and any case count. It runs before anything else of kltsk
// and ends the program.
#include <QStringList>

#include <cstdio>
#include <optional>

// Nullopt when the arguments (without the program name) are no such
// command; else the exit status (0 done, 2 refused) after writing the
// store to out and a refusal to err.
std::optional<int> RunPortalTrustCommand(const QStringList& arguments, std::FILE* out, std::FILE* err);
