#pragma once
// The purge of a folder's erased files (and of its subtree): through the
// server agent's purge process when it starts, else through the client
// library folder by folder. Runs on the main thread inside a progress
// window, which the caller reaches through TPurgeProgress.
#include "netware/Connections.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

struct TPurgeCtrl {
    QString Mask; // separated by "," or ";"; empty is "*"
    std::int32_t OlderThanDays = 0; // 0: any age
    std::uint32_t DeletedBefore = 0; // packed DOS date-time; 0 with OlderThanDays 0
    QString OwnedBy; // full name; empty: any owner
    bool IncludeSubdirectories = false;
};

// The packed DOS date-time (local) of the last second of the day days
// before now's day; 23:59:59 packs as 23:59:58. 0 for days 0.
std::uint32_t PurgeDeletedBefore(std::int32_t days, const QDateTime& now);

class TPurgeProgress {
public:
    virtual ~TPurgeProgress() = default;
    virtual bool Aborted() = 0;
    // The bold line (the folder, or the agent's text) and the line below it.
    virtual void SetProgressText(const QString& text) = 0;
    virtual void SetInfoText(const QString& text) = 0;
    virtual void HideBar() = 0;
    // Handles pending events (and repaints).
    virtual void ProcessMessages() = 0;
    // Waits so long, handling events.
    virtual void Wait(int ms) = 0;
};

struct TPurgeOutcome {
    bool byAgent = false;
    int purged = 0; // entries purged (the client road counts successes only)
    // The failure that stopped an agent purge: the operation's text, a line
    // break and the NetWare error text; empty when none.
    QString error;
};

// Fills ctrl's DeletedBefore and an empty mask first.
TPurgeOutcome PurgeDirectory(ConnRef connRef, const QString& path, TPurgeCtrl& ctrl, TPurgeProgress& progress);
// One folder through the client library; the number purged, -1 when the
// folder cannot be opened.
int PurgeDirectoryEntries(ConnHandle handle, const QString& dir, const TPurgeCtrl& ctrl, TPurgeProgress& progress);
