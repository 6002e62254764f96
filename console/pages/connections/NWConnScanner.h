#pragma once
// One scan of a server's connections, run on a worker: through the agent's
// connection-scan process (kind 65540) when it starts, else by walking the
// connection numbers through the client library. The scan touches no row:
// it returns plain records, which the list merges on the main thread.
#include "console/pages/connections/NWConnObject.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

struct TConnScanResult {
    QString serverName;
    QList<TConnScanRecord> records;
    bool usedAgent = false;
    std::uint32_t lastScanTime = 0; // milliseconds the scan took
};

class TNWConnScanner {
public:
    // mustStop is polled between steps; a stopped scan returns what it had.
    using StopFlag = std::function<bool()>;

    // Both roads, the agent's first. includeAll: connections nobody is
    // logged in to too ("Licensed Only" off).
    static TConnScanResult Scan(ConnRef ref, const QString& serverName, bool includeAll, const StopFlag& mustStop = {});

    // False when the agent's process could not be started (the library
    // road is then taken); records gets what the agent delivered, also
    // when a NetWare error ended the fetch.
    static bool ScanThroughAgent(ConnRef ref, bool includeAll, QList<TConnScanRecord>& records,
                                 const StopFlag& mustStop);
    // Any authenticated handle will do, bindery logins included.
    static void ScanThroughLibrary(ConnRef ref, bool includeAll, QList<TConnScanRecord>& records,
                                   const StopFlag& mustStop);

    // The workstation's millisecond counter, monotonic, wrapping at 2^32.
    static std::uint32_t MillisecondCounter();
    // Milliseconds from start to end of that counter, across a wrap.
    static std::uint32_t ElapsedMs(std::uint32_t start, std::uint32_t end) { return end - start; }
    // NetWare ticks (18.2 a second) as milliseconds, rounded.
    static std::uint32_t TicksToMs(std::uint32_t ticks);
};

// The user name the library road gives a connection nobody is logged in to.
QString NotLoggedInLibraryText();
