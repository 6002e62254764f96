/*
 * Maps a snapshot of the page's state to on/off flags without touching a widget, so the page can
 * call it after each change. It also holds the list of items that the page hides for a Linux
 * server.
 */
#include "console/files/diskman/DiskManCommands.h"

TCommandStates EvaluateCommands(const TCommandInputs& in)
{
    TCommandStates s;
    s.erasedPurge = s.erasedSalvage = in.erasedSelected > 0;
    s.erased = in.erasedCount > 0;
    s.mount = s.dismount = in.atLeast42;
    s.actions = in.hasNode;
    s.dirCreate = s.dirRename = s.dirDelete = in.hasNode;
    s.fileMenu = in.hasNode && in.selectedFiles > 0;
    s.trusteeBackup = s.trusteeRestore = s.actions;
    const bool some = in.selectedFiles > 0;
    s.fileRename = s.fileDelete = s.fileCopy = s.fileMove = s.fileAttributes = some;
    // Two selected files enable copy and delete, but not view or edit.
    const bool one = in.selectedFiles == 1;
    s.view = s.quickView = s.edit = s.addFileTrustee = one;
    return s;
}

QStringList LinuxHiddenItems()
{
    return {QStringLiteral("SalvageSheet"),  QStringLiteral("aPurge"),      QStringLiteral("pm_DirArchivedDate"),
            QStringLiteral("tbn_DiskRestrictions"), QStringLiteral("mnu_Volume"), QStringLiteral("mnu_Erased"),
            QStringLiteral("mm_MaxSpace"),   QStringLiteral("mm_LastArchivedDate"), QStringLiteral("btnManageVolRestr")};
}
