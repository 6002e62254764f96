#pragma once
// Options the pages read as process-wide values, copied from the options
// by IKLShell::OptionsChanged. Main thread.
#include <QString>

struct TOptionGlobals {
    QString startupSearchPath = QStringLiteral("C:;C:\\NWSERVER");
    bool showHiddenSets = false;
    bool showNss = false;
    bool showExeFileIcons = false;
    bool restoreCreatorOnSalvage = true;

    static TOptionGlobals& Instance();
};
