#pragma once
// The commands of the disk manager page and which of them can run in the
// page's present state (the commands later work adds join through
// TDiskManExtensions).
#include "shell/DiskManExtensions.h"

#include <QStringList>

// What the page knows when it re-evaluates its commands.
struct TCommandInputs {
    bool hasNode = false; // a tree node is selected
    int selectedFiles = 0;
    bool atLeast42 = false; // NetWare 4.2 or later (4.11 counts)
    int erasedSelected = 0;
    int erasedCount = 0;
};

struct TCommandStates {
    bool actions = false;
    bool mount = false, dismount = false;
    bool dirCreate = false, dirRename = false, dirDelete = false;
    bool fileMenu = false;
    bool trusteeBackup = false, trusteeRestore = false;
    bool fileRename = false, fileDelete = false, fileCopy = false, fileMove = false, fileAttributes = false;
    bool view = false, quickView = false, edit = false, addFileTrustee = false;
    bool erasedPurge = false, erasedSalvage = false, erased = false;
};

TCommandStates EvaluateCommands(const TCommandInputs& in);

// What the page asks of a docked tab window that implements it: its part
// of the command inputs, and the export and send of its list while its tab
// is active.
class IDiskTabWindow {
public:
    virtual ~IDiskTabWindow() = default;
    virtual void FillCommandInputs(TCommandInputs& in) const { Q_UNUSED(in); }
    virtual void ExportList(bool send) { Q_UNUSED(send); }
    // The page moved to another server: what the window holds of the old
    // one goes.
    virtual void ServerChanged() {}
    // The page stops for good: the window's threads end.
    virtual void PageStopped() {}
};

// The object names of the commands, tabs and menus that a Linux server
// hides and a NetWare server shows.
QStringList LinuxHiddenItems();
