#pragma once
// Options the pages read as plain values, copied from the options by
// IKLShell::OptionsChanged and by the main window's options step; the
// console context holds the one of a run. Main thread.
#include <QString>

struct TOptionGlobals {
    QString startupSearchPath = QStringLiteral("C:;C:\\NWSERVER");
    bool showHiddenSets = false;
    bool showNss = false;
    bool showExeFileIcons = false;
    bool restoreCreatorOnSalvage = true;
    // Copied by the main window.
    bool canonicNames = true;
    bool showLongFileNames = true;
    // Where the agent may be used instead of the client library.
    struct AgentUse {
        bool localDisk = true;
        bool dirStats = true;
        bool searchFiles = true;
        bool scanOpen = true;
        bool scanActive = true;
        bool purgeFiles = true;
        bool setProperties = true;
        bool deleteFiles = true;
        bool dirScan = true;
    } agentUse;
    // The current server's logon texts, as the monitor keeps them.
    QString logonUserName;
    QString logonPassword;
};
