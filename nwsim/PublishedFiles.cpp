/*
 * Writes XML files of made-up server figures and volume sizes to the SYS volume of each server
 * that qualifies, and a volume's inventory on request. start writes everything at once; after that
 * a single-shot timer runs writeSlice, which works through the server list in short turns and sets
 * the next delay itself. next_ and round_ carry the position and the running time of a round from
 * one slice to the next. Every write goes through publish, which pads the data and handles the
 * volume's metadata.
 */
#include "nwsim/PublishedFiles.h"

#include "nwsim/SimState.h"
#include "nwsim/Volume.h"
#include "nwsim/VolumeServerFiles.h"
#include "nwsim/VolumeStore.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace nwsim {

const char* const ServerStatsPath = "SYS:SYSTEM\\KLSTATS\\server_stats.xml";
const char* const VolumeListPath = "SYS:SYSTEM\\KLSTATS\\volumes.xml";

namespace {

// A stable number per server, so two servers' figures differ.
quint32 seedOf(const QString& name)
{
    // FNV-1a over the UTF-16 units of the name. The unsigned multiplication is meant to wrap, and
    // unlike a randomly seeded hash the result is the same in every run.
    quint32 h = 2166136261u;
    for (QChar c : name) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

// A value that swings around base with the time.
qint64 swing(qint64 base, qint64 amplitude, qint64 seconds, int period, quint32 seed)
{
    // The seed shifts the curve by 0 to 96 seconds, and the last factor is a full turn in radians.
    // With base 40, amplitude 15, period 60 and no shift, second 15 gives 55 and second 45 gives
    // 25.
    const double phase = double((seconds + seed % 97) % period) / period * 6.283185307179586;
    return base + qint64(std::lround(amplitude * std::sin(phase)));
}

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

bool publishes(const Server& server)
{
    // Only the configuration is looked at here. A SYS volume that is listed but not mounted
    // passes, and publish then returns false for it.
    if (server.oes)
        return false;
    for (const VolumeConfig& v : server.volumes)
        if (v.name.compare(QLatin1String("SYS"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString volumeInventoryPath(const QString& volume)
{
    // The base name must stay the one writeInventory leaves out of its count.
    return volume.toUpper() + QStringLiteral(":Volume_Inventory.xml");
}

QByteArray padLikeServer(const QByteArray& text)
{
    // At least one zero byte always follows the text: 100 bytes become 4096, and exactly 4096
    // become 8192. A reader has to stop at the first zero.
    const qsizetype size = (text.size() / 4096 + 1) * 4096;
    return text + QByteArray(size - text.size(), '\0');
}

QByteArray serverStatsXml(const Server& server, qint64 seconds)
{
    const quint32 seed = seedOf(server.name);
    // The counters below start over every 100,000,000 seconds, a little more than three years. In
    // between they rise evenly: two reads 10 seconds apart differ by 370 requests and 520000
    // bytes.
    const qint64 up = seconds % 100000000;
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    x += "<stats server=\"" + escaped(server.name) + "\" time=\"" + QByteArray::number(seconds) + "\">\r\n";
    x += "  <server>\r\n";
    // Counts that only grow: rates follow from two reads.
    x += "    <requests>" + QByteArray::number(qint64(seed % 100000) + up * 37) + "</requests>\r\n";
    x += "    <bytesread>" + QByteArray::number(qint64(seed % 1000000) * 1024 + up * 52000) + "</bytesread>\r\n";
    x += "    <cachebytes>" + QByteArray::number(swing(512 * 1024 * 1024, 64 * 1024 * 1024, seconds, 120, seed)) +
         "</cachebytes>\r\n";
    x += "    <openfiles>" + QByteArray::number(swing(40, 15, seconds, 60, seed)) + "</openfiles>\r\n";
    // The server writes 4294967295 while it has not counted yet: every
    // third minute here.
    const bool counted = (seconds / 60) % 3 != 0;
    x += "    <abendedthreads>" + (counted ? QByteArray::number(qint64(seed % 3)) : QByteArray("4294967295")) +
         "</abendedthreads>\r\n";
    // The text carries a " %" after the number, which a reader must strip before converting it.
    x += "    <utilization>" + QByteArray::number(swing(35, 20, seconds, 90, seed)) + " %</utilization>\r\n";
    x += "  </server>\r\n";
    x += "  <queues>\r\n";
    int n = 0;
    for (const char* queue : {"Disk", "Network", "Print"}) {
        ++n;
        x += "    <queue name=\"" + QByteArray(queue) + "\">";
        // Base and amplitude are equal, so the curve just touches 0 at its lowest. The first queue
        // runs from 0 to 8 in 40 seconds, the third from 0 to 24 in 60.
        x += "<waiting>" + QByteArray::number(std::max<qint64>(0, swing(4 * n, 4 * n, seconds, 30 + n * 10, seed))) +
             "</waiting>";
        x += "<processed>" + QByteArray::number(up * 11 * n) + "</processed>";
        x += "</queue>\r\n";
    }
    x += "  </queues>\r\n";
    x += "</stats>\r\n";
    return x;
}

QByteArray volumeListXml(const Server& server, qint64 seconds)
{
    const quint32 seed = seedOf(server.name);
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    x += "<volumes server=\"" + escaped(server.name) + "\">\r\n";
    // Not in volume order: readers sort the names themselves.
    QList<VolumeConfig> volumes = server.volumes;
    // Reverses a copy; the server's own list keeps its order.
    std::reverse(volumes.begin(), volumes.end());
    for (const VolumeConfig& v : volumes) {
        if (!v.mounted)
            continue;
        const qint64 sizeKB = qint64(v.sizeMB) * 1024;
        // Adds 10240 to 30720 KB to the configured use and caps it at the size, so the free space
        // never goes negative. For 95 of 100 MB used, 97280 + 20480 would exceed 102400, so the
        // volume shows as full. All volumes of a server swing together, as they share its seed.
        const qint64 usedKB = std::min(sizeKB, qint64(v.usedMB) * 1024 + swing(20480, 10240, seconds, 80, seed));
        x += "  <volume name=\"" + escaped(v.name) + "\">";
        x += "<sizekb>" + QByteArray::number(sizeKB) + "</sizekb>";
        x += "<usedkb>" + QByteArray::number(usedKB) + "</usedkb>";
        x += "<freekb>" + QByteArray::number(sizeKB - usedKB) + "</freekb>";
        x += "</volume>\r\n";
    }
    x += "</volumes>\r\n";
    return x;
}

// Writes files of one volume as the server's own work: a volume's metadata
// that no client has opened yet is closed again afterwards (clients open it
// on their first use; closing it syncs it to the disk, once for all the
// files), and a damaged one fails the write, not the process.
bool PublishedFiles::publish(Server& server, const QList<std::pair<QString, QByteArray>>& files)
{
    if (files.isEmpty())
        return true;
    // The volume is taken from the first path only, so all files of one call must lie on the same
    // volume.
    const QString& first = files.first().first;
    Volume* volume = volumes_->findMounted(server.name, first.left(first.indexOf(u':')));
    if (!volume)
        return false;
    // Must be read before the first write, which may itself open the metadata.
    const bool wasOpen = volume->metadataOpen();
    bool ok = true;
    for (const auto& [path, data] : files) {
        try {
            // The write stands left of the &&, so the remaining files are still written after one
            // has failed.
            ok = files_->write(server, path, padLikeServer(data)) && ok;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    if (!wasOpen)
        volume->releaseMetadata();
    return ok;
}

PublishedFiles::PublishedFiles(SimState& state, std::shared_ptr<VolumeStore> volumes, QObject* parent)
    : QObject(parent), state_(state), volumes_(volumes), files_(std::make_unique<VolumeServerFiles>(volumes))
{
}

PublishedFiles::~PublishedFiles() = default;

void PublishedFiles::start(int periodMs)
{
    // Runs before the timer is set, so the first set of files has been attempted when start
    // returns.
    writeAll();
    periodMs_ = periodMs;
    // Places the position behind the last server, so the first timeout begins a new round. Servers
    // added before then are written first.
    next_ = state_.servers().size();
    round_.start();
    if (!timer_) {
        timer_ = new QTimer(this);
        // writeSlice chooses each delay after its work is done, so slow slices cannot pile up. A
        // second call of start reuses this timer with the new period.
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, [this] { writeSlice(); });
    }
    timer_->start(periodMs);
}

void PublishedFiles::publishServer(Server& server, qint64 now)
{
    // The result of publish is not passed on; a file that could not be written is tried again in
    // the next round.
    if (!publishes(server))
        return;
    // Both files lie on SYS.
    publish(server, {{QString::fromLatin1(ServerStatsPath), serverStatsXml(server, now)},
                     {QString::fromLatin1(VolumeListPath), volumeListXml(server, now)}});
}

void PublishedFiles::writeAll()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (Server& server : state_.servers())
        publishServer(server, now);
}

void PublishedFiles::writeSlice()
{
    // Servers are looked up by index on every slice: the list may grow
    // between two slices.
    if (next_ >= state_.servers().size()) {
        // Begins a new round and restarts its clock, from which the last slice works out the wait:
        // with a period of 10000 ms and a round of 3000 ms it is 7000 ms, and a round that overran
        // is followed at once. With no servers the timer just keeps ticking once per period.
        next_ = 0;
        round_.start();
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QElapsedTimer slice;
    slice.start();
    // The time is checked between servers, so one server's files are never split over two slices,
    // though a slow one can overrun the limit. The index advances even when a write fails, so a
    // failing server does not hold up the round.
    while (next_ < state_.servers().size() && slice.elapsed() < SliceMs)
        publishServer(state_.servers()[next_++], now);
    // A slice that took long (a slow disk syncs each volume) waits the
    // longer, so that requests keep at least two thirds of the time.
    if (next_ < state_.servers().size())
        timer_->start(int(std::max<qint64>(PauseMs, 2 * slice.elapsed())));
    else
        timer_->start(int(std::max<qint64>(0, periodMs_ - round_.elapsed())));
}

bool PublishedFiles::writeInventory(const QString& serverName, const QString& volumeName)
{
    Server* server = state_.findServer(serverName);
    if (!server)
        return false;
    Volume* volume = volumes_->findMounted(server->name, volumeName);
    if (!volume)
        return false;
    qint64 files = 0, folders = 0, bytes = 0;
    QMap<QString, std::pair<qint64, qint64>> byExtension; // files, bytes
    const QString inventoryName = QStringLiteral("Volume_Inventory");
    // Hidden and system entries are asked for explicitly, as the iterator would otherwise leave
    // them out of the totals.
    QDirIterator it(volume->folder(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Tested before isDir, which looks at the target of a link and would count it as a folder.
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            ++folders;
            continue;
        }
        if (info.completeBaseName().compare(inventoryName, Qt::CaseInsensitive) == 0)
            continue; // the inventory does not count itself
        ++files;
        bytes += info.size();
        // Upper case puts "a.dbf" and "B.DBF" under one key, and a new entry starts at zero for
        // both numbers. Files without a suffix collect under the empty key, printed as "(none)";
        // the map keeps the extensions sorted.
        auto& e = byExtension[info.suffix().toUpper()];
        ++e.first;
        e.second += info.size();
    }
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    x += "<inventory server=\"" + escaped(server->name) + "\" volume=\"" + escaped(volume->name()) +
         "\" generated=\"" + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\">\r\n";
    x += "  <totals><files>" + QByteArray::number(files) + "</files><directories>" + QByteArray::number(folders) +
         "</directories><bytes>" + QByteArray::number(bytes) + "</bytes></totals>\r\n";
    x += "  <extensions>\r\n";
    for (auto e = byExtension.cbegin(); e != byExtension.cend(); ++e)
        x += "    <extension name=\"" + escaped(e.key().isEmpty() ? QStringLiteral("(none)") : e.key()) +
             "\"><files>" + QByteArray::number(e->first) + "</files><bytes>" + QByteArray::number(e->second) +
             "</bytes></extension>\r\n";
    x += "  </extensions>\r\n";
    x += "</inventory>\r\n";
    // The text is complete before publish is called, so the walk over the folder is over when the
    // inventory file is written.
    return publish(*server, {{volumeInventoryPath(volume->name()), x}});
}

} // namespace nwsim
