#pragma once
// Where the suite's programs find and keep their files.
//
// Read-only data ships beside the programs (<prefix>/share/kalmora); every
// file the suite writes lives under the user's XDG folders. KALMORA_HOME,
// when set, replaces the user's folders with one folder (tests, portable
// runs).
#include <QString>

namespace platform::paths {

// Folder of the running executable.
QString programFolder();
// Read-only data shipped with the programs: <programFolder>/../share/kalmora.
QString programDataFolder();
// Settings (the registry files): $KALMORA_HOME or $XDG_CONFIG_HOME/Tovik.
QString configFolder();
// The user's product data (TASKS, WORK, Reports, Trends, ...):
// $KALMORA_HOME or $XDG_DATA_HOME/Tovik/Kalmora.
QString dataFolder();
// The maker's machine-wide data folder of the Windows original (common
// application data + "Tovik"): $KALMORA_HOME/Tovik or $XDG_DATA_HOME/Tovik.
QString machineDataFolder();
// Message logs and crash reports: <dataFolder>/Logs.
QString logFolder();
// Private run-time files (named events, sockets), mode 0700:
// $KALMORA_HOME/run or $XDG_RUNTIME_DIR/Tovik (else /tmp/Tovik-<uid>).
QString runtimeFolder();
// The SSH client's folder (known hosts, default keys): $KALMORA_HOME/.ssh,
// empty when the user's own ~/.ssh applies.
QString sshFolder();

// Creates the folder (and its parents) when missing; returns the path.
// Throws std::runtime_error when it cannot be created.
QString ensureFolder(const QString& path, bool privateToUser = false);

} // namespace platform::paths
