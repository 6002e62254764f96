/*
 * Samples a volume, a user or a processor, chosen by the list's parameter, and lists the instances
 * that parameter can name. Retrieve works on the caller's handle, while GetInstances opens one of
 * its own through OwnHandle and closes it on leaving. User sums over the user's connections, and
 * Processor prefers a block its owner has already read. GetStatsInstances picks the group by
 * object name and needs no list set up beforehand.
 */
#include "counters/NWInstanceStats.h"

#include "netware/AgentRequests.h"
#include "netware/AgentTransport.h"
#include "netware/NDSObjects.h"
#include "netware/NWStatistics.h"
#include "netware/ServerConnections.h"
#include "netware/ServerOperations.h"
#include "netware/TaggedStrings.h"
#include "netware/Volumes.h"
#include "platform/nwwire/StatsTables.h"

#include <cmath>
#include <exception>
#include <memory>

namespace stats = nwwire::stats;

namespace {

// A handle of its own for an instance lookup (open state 1).
class OwnHandle {
public:
    explicit OwnHandle(ConnRef ref)
    {
        // A reference of 0 is refused without a call. The destructor closes only what was opened
        // here.
        open_ = ref != 0 && nwclient::OpenConnByReference(ref, 1, 0, handle_) == 0;
    }
    ~OwnHandle()
    {
        if (open_)
            nwclient::CloseConn(handle_);
    }
    // A copy would close the same handle a second time.
    OwnHandle(const OwnHandle&) = delete;
    OwnHandle& operator=(const OwnHandle&) = delete;
    bool open() const { return open_; }
    ConnHandle handle() const { return handle_; }

private:
    ConnHandle handle_ = 0;
    bool open_ = false;
};

} // namespace

qint64 TVolumeStats::Percent(std::int64_t part, std::int64_t total)
{
    // A volume of no size has no percentages (rather than a division by 0).
    if (total <= 0)
        return -1;
    // Ties go to the even number in the default rounding mode: 1 of 8 is 12.5 and gives 12, 3 of 8
    // is 37.5 and gives 38.
    return static_cast<qint64>(std::nearbyint(double(part) / double(total) * 100.0));
}

TVolumeStats::TVolumeStats()
{
    SetName(QStringLiteral("Volume"));
}

void TVolumeStats::Retrieve(ConnHandle handle)
{
    BeginSample();
    TVolInfo info;
    bool ok = false;
    try {
        ok = GetVolumeInfo(handle, Parameter(), info);
    } catch (const std::exception&) {
        return;
    }
    if (!ok) {
        AddCost(15);
        return;
    }
    AddCost(237);
    // Sizes are scaled by 1024 once here, so that the percentages and the size counters below
    // share one unit.
    const std::int64_t total = info.Total * 1024, avail = info.Free * 1024;
    const std::int64_t compressed = info.Compressed * 1024, reserved = info.Reserved * 1024;
    const std::int64_t purgeable = info.Salvageable * 1024;
    // What the files take beside their compressed part and the reserve.
    const std::int64_t bytesUsed = std::max<std::int64_t>(0, total - avail - compressed - reserved);
    // Adds back what bytesUsed left out. With total 1000, available 300, compressed 200 and
    // reserved 100, bytesUsed is 400 and used is 700, so 70% used and 30% free. Where bytesUsed
    // was held at 0, used is the compressed and reserved parts alone.
    const std::int64_t used = bytesUsed + compressed + reserved;
    const qint64 usedPercent = Percent(used, total);
    SetValue(QStringLiteral("% Used"), usedPercent);
    // Taken from the rounded figure, so that used and free add up to 100; the -1 of a volume
    // without size is handed on instead of becoming 101.
    SetValue(QStringLiteral("% Free"), usedPercent < 0 ? -1 : 100 - usedPercent);
    SetValue(QStringLiteral("% Purgeable"), Percent(purgeable, total));
    SetValue(QStringLiteral("% Compressed"), Percent(compressed, total));
    SetValue(QStringLiteral("Used Size"), used);
    SetValue(QStringLiteral("Total Size"), total);
    SetValue(QStringLiteral("Avail Size"), avail);
    SetValue(QStringLiteral("Purge Size"), purgeable);
    SetValue(QStringLiteral("Uncompressed Size"), info.Uncompressed * 1024);
    SetValue(QStringLiteral("Compressed Size"), compressed);
    SetValue(QStringLiteral("Reserved"), reserved);
    SetValue(QStringLiteral("Bytes Used"), bytesUsed);
    SetValue(QStringLiteral("Total Entries"), info.TotalDirEntries);
    SetValue(QStringLiteral("Avail Entries"), info.AvailableDirEntries);
    SetValue(QStringLiteral("Data Files"), info.TotalFiles);
    SetValue(QStringLiteral("Erased Files"), info.ErasedFiles);
    SetValue(QStringLiteral("Compressed Files"), info.CompressedFiles);
    SetValue(QStringLiteral("NonCompressible Files"), info.NotCompressibleFiles);
    SetValue(QStringLiteral("Migrated Files"), info.MigratedFiles);
}

void TVolumeStats::GetInstances(ConnRef ref, QStringList& list)
{
    OwnHandle h(ref);
    if (!h.open())
        return;
    TVolumeList volumes;
    FillVolumeList(h.handle(), volumes);
    list.clear();
    for (const TVolumeItem& v : volumes)
        list << v.Name;
}

TUserStats::TUserStats()
{
    SetName(QStringLiteral("User"));
}

void TUserStats::Retrieve(ConnHandle handle)
{
    BeginSample();
    const QString user = Parameter();
    // The totals are 64 bits wide because they add up the counters of many connections.
    std::uint64_t read = 0, written = 0, requests = 0, openFiles = 0, connections = 0;
    bool sawConnection = false;
    try {
        ConnRef ref = GetConnRef(handle);
        ConnInfoRecord info{};
        // Chooses how the user is looked up: by object ID for a directory connection, by name
        // otherwise. A failed read of the connection info also leads to the lookup by name.
        bool directory = ReadConnInfoRecord(ref, 2, info) == 0 && info.authenticationState == 2;
        QList<std::uint32_t> numbers;
        if (directory) {
            std::uint32_t id = GetObjectID(handle, user);
            AddCost(135);
            std::int32_t code = NWGetConnListFromObject(handle, id, DirectoryConnMax, numbers);
            SetLastError(code);
            if (code == 0) {
                AddCost(60);
            } else {
                // A failed lookup is reported but does not return; with no numbers the loop is
                // skipped and no counters are set.
                SetError(QStringLiteral("NWGetConnListFromObject Error"));
                AddCost(15);
            }
        } else {
            std::int32_t code = NWGetObjectConnectionNumbers(handle, user, 256, BinderyConnMax, numbers);
            SetLastError(code);
            if (code == 0) {
                AddCost(195);
            } else {
                SetError(QStringLiteral("NWGetObjectConnectionNumbers Error"));
                AddCost(15);
            }
        }
        // Servers from version 400 on answer the library's usage call; for older ones the agent is
        // asked.
        const bool libraryStats = GetServerVersion(ref) >= 400;
        const stats::Table& t = stats::connUsageTable();
        for (std::uint32_t number : numbers) {
            if (number == 0)
                continue;
            // Set before the statistics are read, so a user whose connections all fail to answer
            // still gets counters, at zero, whereas a user without connections gets none.
            sawConnection = true;
            if (libraryStats) {
                QByteArray record;
                if (NWGetConnectionUsageStats(handle, number, record) != 0) {
                    AddCost(15);
                    continue;
                }
                read += stats::readUnsigned(record, *stats::findField(t, "Bytes Read"));
                written += stats::readUnsigned(record, *stats::findField(t, "Bytes Written"));
                requests += stats::readUnsigned(record, *stats::findField(t, "Requests"));
                openFiles += stats::readUnsigned(record, *stats::findField(t, "Open Files"));
            } else {
                QByteArray buffer;
                // The last field read starts at offset 20 and takes four bytes, hence at least 24.
                if (AgentGetConnStats(ref, number, buffer) != 0 || buffer.size() < 24) {
                    AddCost(15);
                    continue;
                }
                read += agent::Get32(buffer, 4);
                written += agent::Get32(buffer, 8);
                requests += agent::Get32(buffer, 12);
                openFiles += agent::Get32(buffer, 20);
            }
            AddCost(117);
            // Counts only connections whose statistics arrived, so it may be lower than the number
            // found.
            ++connections;
        }
    } catch (const std::exception&) {
        return;
    }
    SetSampleTick(platform::ticks::now());
    if (!sawConnection)
        return;
    // Division comes after summing, and the transmitted figure is divided on its own: 1536 bytes
    // each way give 1 KB read, 1 KB written and 3 KB transmitted.
    SetValue(QStringLiteral("KB Read"), qint64(read / 1024));
    SetValue(QStringLiteral("KB Write"), qint64(written / 1024));
    SetValue(QStringLiteral("KB Transmitted"), qint64((read + written) / 1024));
    SetValue(QStringLiteral("Requests"), qint64(requests));
    SetValue(QStringLiteral("Open Files"), qint64(openFiles));
    SetValue(QStringLiteral("Connections"), qint64(connections));
}

void TUserStats::GetInstances(ConnRef ref, QStringList& list)
{
    list.clear();
    OwnHandle h(ref);
    if (!h.open())
        return;
    TaggedStringList users;
    ScanLoggedInUsers(h.handle(), users, false);
    for (qsizetype i = 0; i < users.size(); ++i) {
        // The tag carries the object ID found by the scan. A user without a full name is listed
        // under the scanned name.
        QString full = GetObjectFullName(h.handle(), static_cast<std::uint32_t>(users.tag(i)));
        list << (full.isEmpty() ? users.text(i) : full);
    }
}

TProcessorStats::TProcessorStats()
{
    SetName(QStringLiteral("Processor"));
}

void TProcessorStats::Retrieve(ConnHandle handle)
{
    BeginSample();
    const int processor = GetParam();
    platform::ticks::Tick tick = 0;
    // An owner's block comes with the tick at which it was read, which must go with it; a block
    // fetched here is stamped after the reply.
    const QByteArray* shared = Owner() ? Owner()->UtilizationBlock(tick) : nullptr;
    QByteArray block;
    if (shared) {
        block = *shared;
        SetSampleTick(tick);
    } else {
        bool ok = false;
        try {
            ok = AgentGetProcessorStats(handle, block);
        } catch (const std::exception&) {
            return;
        }
        if (!ok) {
            Clear();
            return;
        }
        SetSampleTick(platform::ticks::now());
    }
    // The block holds one byte per processor, indexed by its number. A number outside the block
    // sets no value, and the cast keeps the byte signed where plain char is not.
    if (processor >= 0 && processor < block.size())
        SetValue(QStringLiteral("% Utilization"), static_cast<qint8>(block[processor]));
}

void TProcessorStats::GetInstances(ConnRef ref, QStringList& list)
{
    list.clear();
    OwnHandle h(ref);
    if (!h.open())
        return;
    QByteArray record;
    QStringList texts;
    if (NWGetCPUInfo(h.handle(), 0, record, texts) != 0)
        return;
    auto count = stats::readUnsigned(record, *stats::findField(stats::cpuTable(), "Number of processors"));
    // Capped at 32 whatever the server claims: a count of 4 lists "0" to "3", a count of 40 stops
    // at "31".
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, 32); ++i)
        list << QString::number(i);
}

bool GetStatsInstances(const QString& objectName, ConnRef ref, QStringList& list)
{
    std::unique_ptr<TNWCustomCountersList> group;
    if (objectName.compare(QLatin1String("Volume"), Qt::CaseInsensitive) == 0)
        group = std::make_unique<TVolumeStats>();
    else if (objectName.compare(QLatin1String("User"), Qt::CaseInsensitive) == 0)
        group = std::make_unique<TUserStats>();
    else if (objectName.compare(QLatin1String("Processor"), Qt::CaseInsensitive) == 0)
        group = std::make_unique<TProcessorStats>();
    else
        return false;
    // The group is a temporary without an owner, used just for this call. The result is true even
    // when no instances were found, so true means a known object, not a filled list.
    group->GetInstances(ref, list);
    return true;
}
