/*
 * Collects the connections of one server as plain records, without touching a row. Scan first lets
 * a process on the server do the work and polls it until it ends; if that process does not start,
 * it walks the connection numbers one by one through the client library. Both ways append to the
 * same record list and give sample times in milliseconds, from which the rows derive their rates.
 * The stop flag is asked between steps and during pauses, so a cancelled scan returns early.
 */
#include "console/pages/connections/NWConnScanner.h"

#include "foundation/EAbort.h"
#include "netware/AgentTransport.h"
#include "netware/NWErrors.h"
#include "netware/NameCache.h"
#include "netware/ServerConnections.h"
#include "netware/client/ConnectionServices.h"

#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <cstring>

namespace {

constexpr std::int32_t ConnNotLoggedIn = 0x897D;
constexpr int StatusPauseMs = 250;

bool Stopped(const TNWConnScanner::StopFlag& mustStop)
{
    // An empty flag means the scan cannot be stopped; it is tested first because calling an empty
    // std::function throws.
    return mustStop && mustStop();
}

// Waits, ending early when the scan is stopped.
void Pause(int ms, const TNWConnScanner::StopFlag& mustStop)
{
    // Sleeps in slices of 25 ms, so a stop is noticed within about one slice instead of after the
    // whole pause. Other lengths round up: 30 waits 50.
    for (int waited = 0; waited < ms && !Stopped(mustStop); waited += 25)
        QThread::msleep(25);
}

bool IsAuthenticated(ConnHandle handle)
{
    std::uint32_t state = 0;
    // A failed query counts as not authenticated.
    return nwclient::GetConnInfo(handle, nwclient::conninfo::AuthState, sizeof state, &state) == 0 && state != 0;
}

std::uint32_t InactiveMinutes(ConnHandle handle, std::uint32_t connNumber)
{
    QByteArray request(1, char(nwwire::agent::std5::InactiveTime));
    // The number goes out low byte first: 300 is sent as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        request.append(char((connNumber >> (8 * i)) & 0xFF));
    const agent::Reply reply = agent::RequestOn(handle, request, 4);
    // A failed or short reply reads as 0 minutes, the same as a connection that has just been
    // active.
    if (!reply.ok() || reply.data.size() < 4)
        return 0;
    std::uint32_t minutes = 0;
    // The reply is low byte first too, so the bytes are taken from the highest down.
    for (int i = 3; i >= 0; --i)
        minutes = (minutes << 8) | std::uint8_t(reply.data[i]);
    return minutes;
}

} // namespace

QString NotLoggedInLibraryText()
{
    return QStringLiteral("NOT-LOGGED-IN");
}

std::uint32_t TNWConnScanner::MillisecondCounter()
{
    // Started once, on the first call from whichever thread, and shared from then on, so values
    // from different scans can be compared.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Never 0, which a row reads as "no sample yet".
    return static_cast<std::uint32_t>(clock.elapsed()) + 1;
}

std::uint32_t TNWConnScanner::TicksToMs(std::uint32_t ticks)
{
    // 91 ticks give 5000 ms.
    return static_cast<std::uint32_t>(std::llround(ticks * 1000.0 / 18.2));
}

TConnScanResult TNWConnScanner::Scan(ConnRef ref, const QString& serverName, bool includeAll, const StopFlag& mustStop)
{
    TConnScanResult result;
    result.serverName = serverName;
    const std::uint32_t start = MillisecondCounter();
    // False comes back before any record is appended, so the library walk starts with an empty
    // list.
    result.usedAgent = ScanThroughAgent(ref, includeAll, result.records, mustStop);
    if (!result.usedAgent && !Stopped(mustStop))
        ScanThroughLibrary(ref, includeAll, result.records, mustStop);
    // The unsigned difference stays right when the counter wraps between the two readings.
    result.lastScanTime = ElapsedMs(start, MillisecondCounter());
    return result;
}

bool TNWConnScanner::ScanThroughAgent(ConnRef ref, bool includeAll, QList<TConnScanRecord>& records,
                                      const StopFlag& mustStop)
{
    TScanActiveConnsProcess process(ref, QString(), includeAll, nullptr, nutDefault);
    if (!process.IsStarted())
        return false;
    try {
        // The status first, the pause after every status, the last one too.
        do {
            process.UpdateStatus();
            Pause(StatusPauseMs, mustStop);
        } while (!process.Done() && process.LastError() == 0 && !Stopped(mustStop));
        QList<TConnInfoRec> list;
        // Only a stop skips the fetch; after an error status the connections are still asked for.
        if (!Stopped(mustStop))
            process.GetConnections(list);
        for (const TConnInfoRec& info : list)
            records.append(TConnScanRecord{info, TicksToMs(info.sampleTicks)});
    } catch (const TNWException&) {
        // The scan ends with what arrived; the sweep still runs.
    }
    // True also after an error or a stop, so the slower walk is not started on top of a process
    // that did run.
    return true;
}

void TNWConnScanner::ScanThroughLibrary(ConnRef ref, bool includeAll, QList<TConnScanRecord>& records,
                                        const StopFlag& mustStop)
{
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return;
    const ConnHandle handle = scope.handle();
    try {
        // Looked up once for the whole walk; -1 means the service is absent and the inactivity is
        // not asked for.
        const std::int32_t std5 = agent::FindExtension(handle, QLatin1String(agent::Std5Service));
        nwclient::ServerConnLimits limits;
        // The limit bounds the loop below, so without it, or without a login, the list stays
        // empty.
        if (nwclient::GetServerConnLimits(handle, limits) != 0 || !IsAuthenticated(handle))
            return;
        // Connection numbers start at 1 and the limit itself is included. The 32-bit counter lets
        // the loop end even at a limit of 65535, where a 16-bit one would wrap to 0.
        for (std::uint32_t n = 1; n <= limits.maxConnections; ++n) {
            if (Stopped(mustStop))
                break;
            const auto number = static_cast<std::uint16_t>(n);
            nwclient::ConnectionInformation info;
            nwclient::ConnectionUsage usage;
            const bool hasInfo = nwclient::GetConnectionInformation(handle, number, info) == 0;
            if (!hasInfo || info.objectId == 0) {
                // An unused number or one nobody is logged in to; only the
                // user information tells the two apart.
                if (includeAll && nwclient::GetConnectionUsage(handle, number, usage) == ConnNotLoggedIn) {
                    // The sample time stays 0, which a row takes for no sample. When somebody logs
                    // in on this number, the first record therefore gives no rates.
                    TConnScanRecord record;
                    record.info.connNumber = n;
                    record.info.userName = NotLoggedInLibraryText();
                    records.append(record);
                }
                continue;
            }
            const bool hasUsage = nwclient::GetConnectionUsage(handle, number, usage) == 0;
            // Without usage data there are no totals or login time to show, so the connection is
            // listed only when all are wanted.
            if (!hasUsage && !includeAll)
                continue;
            // Starts from a fresh structure, so nothing a failed call may have written is copied
            // into the record.
            if (!hasUsage)
                usage = nwclient::ConnectionUsage();
            TConnScanRecord record;
            TConnInfoRec& r = record.info;
            nwclient::ConnAddressRecord address;
            if (nwclient::GetConnAddress(handle, n, address) == 0)
                r.address = address;
            r.connNumber = n;
            r.objectId = info.objectId;
            r.connType = info.objectType;
            // Only the low four bits count: 0x12 gives 2 and is logged in, 0x13 gives 3 and is
            // not.
            const int status = usage.status & 0x0F;
            r.loggedIn = (status == 1 || status == 2) ? 1 : 0;
            r.userName = NameCache().GetObjectName(handle, info.objectId, false);
            // The name from the connection information stands in when the cache has none.
            if (r.userName.isEmpty())
                r.userName = info.objectName;
            std::memcpy(r.loginTime, usage.loginTime, sizeof r.loginTime);
            r.bytesRead = usage.bytesRead;
            r.bytesWritten = usage.bytesWritten;
            r.totalRequests = usage.requests;
            r.openFiles = usage.fileLockCount;
            if (std5 != -1)
                r.inactivity = InactiveMinutes(handle, n);
            // Stamped for each connection after its own calls, not once per scan. A slow walk then
            // does not distort the rates, since each row measures its own interval.
            record.sampleMs = MillisecondCounter();
            records.append(record);
        }
    } catch (const TNWException&) {
    } catch (const TNDSException&) {
    } catch (const EAbort&) {
    }
}
