/*
 * Sends reads, writes and deletes of a server's files either to the memory store or to a real file
 * under a mounted volume. Each operation first normalizes the path, asks onVolumes which side
 * keeps it, and for a volume path has locate resolve it to an entry. Loading or unloading the
 * module named by dosfat::ModuleFile mounts or dismounts the DOS FAT volume, so the same C: path
 * can lead to memory at one time and to a volume at another.
 */
#include "nwsim/VolumeServerFiles.h"

#include "nwsim/DosFatVolume.h"
#include "nwsim/SimState.h"
#include "nwsim/Volume.h"
#include "nwsim/VolumeStore.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace nwsim {

namespace {

constexpr int LongNameSpace = 4;

struct VolumePath {
    // Null when locate failed; entry may be read only when this is set.
    Volume* volume = nullptr;
    Resolved entry;
};

// The volume entry of a normalized "VOL:DIR\NAME"; no volume when the
// volume is not mounted or a folder on the way is missing. With
// makeFolders the missing folders are made first, as the server's own
// writes do.
VolumePath locate(VolumeStore& volumes, const Server& server, const QString& normalized, bool makeFolders = false)
{
    VolumePath out;
    const qsizetype colon = normalized.indexOf(u':');
    const QStringList names = normalized.mid(colon + 1).split(u'\\', Qt::SkipEmptyParts);
    Volume* volume = volumes.findMounted(server.name, normalized.left(colon));
    if (!volume || names.isEmpty())
        return out;
    // Stops short of the last name, which is the file itself. For SYS:A\B\F.TXT it resolves A,
    // then A\B, and each round relies on the folder made in the one before.
    for (qsizetype depth = 1; makeFolders && depth < names.size(); ++depth) {
        Resolved folder;
        if (volume->resolve(QString(), names.mid(0, depth), LongNameSpace, folder) != 0)
            return out;
        if (!folder.exists && volume->createDirectory(folder.parent, folder.name, 0) != 0)
            return out;
    }
    if (volume->resolve(QString(), names, LongNameSpace, out.entry) != 0)
        return out;
    out.volume = volume;
    return out;
}

// A server that the scenario gives no volumes keeps its files in memory.
bool hasVolumes(const Server& server)
{
    return !server.volumes.isEmpty();
}

} // namespace

std::optional<QString> VolumeServerFiles::onVolumes(const Server& server, const QString& normalized) const
{
    // An empty result means the path is not on the DOS partition. Otherwise C:\DIR\X.NLM becomes
    // DOSFAT_C:DIR\X.NLM while that volume is mounted, as mid(3) drops the drive, colon and
    // backslash.
    const QString dos = dosPartitionPath(server, normalized);
    if (dos.isEmpty())
        return hasVolumes(server) ? std::optional<QString>(normalized) : std::nullopt;
    // While its volume is mounted the partition's C: files live there.
    if (dos.startsWith(QLatin1String("C:\\")) && dosfat::mounted(*volumes_, server))
        return QStringLiteral("DOSFAT_C:") + dos.mid(3);
    // Other drives, and C: while its volume is not mounted, stay in memory.
    return std::nullopt;
}

void VolumeServerFiles::moduleChanged(Server& server, const QString& fileName, bool loaded)
{
    if (fileName.compare(QLatin1String(dosfat::ModuleFile), Qt::CaseInsensitive) != 0)
        return;
    if (loaded)
        dosfat::mount(*volumes_, server);
    else
        dosfat::dismount(*volumes_, server);
}

VolumeServerFiles::VolumeServerFiles(std::shared_ptr<VolumeStore> volumes) : volumes_(std::move(volumes)) {}

std::optional<ServerFile> VolumeServerFiles::read(Server& server, const QString& path)
{
    const QString n = normalizeServerPath(path);
    if (n.isEmpty())
        return std::nullopt;
    const std::optional<QString> onVolume = onVolumes(server, n);
    if (!onVolume)
        return memory_.read(server, n);
    VolumePath at = locate(*volumes_, server, *onVolume);
    if (!at.volume || !at.entry.exists || at.entry.isDir)
        return std::nullopt;
    const QString real = at.volume->absolute(at.entry.path);
    QFile file(real);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ServerFile{file.readAll(), QFileInfo(real).lastModified()};
}

bool VolumeServerFiles::write(Server& server, const QString& path, const QByteArray& data, bool failIfExists)
{
    const QString n = normalizeServerPath(path);
    if (n.isEmpty() || n.endsWith(u':'))
        return false;
    const std::optional<QString> onVolume = onVolumes(server, n);
    if (!onVolume)
        return memory_.write(server, n, data, failIfExists);
    VolumePath at = locate(*volumes_, server, *onVolume, true);
    if (!at.volume || at.entry.isDir || (at.entry.exists && failIfExists))
        return false;
    // For a new file createFile is handed this variable too, because the growth check, the open
    // and the time stamp below work on its path.
    QString real = at.entry.path;
    // Taken before the file is opened, since Truncate would make it 0. Replacing 10000 bytes by
    // 12000 gives checkGrowth the pair 10000 and 12000.
    const std::uint64_t oldSize = at.entry.exists ? QFileInfo(at.volume->absolute(real)).size() : 0;
    if (!at.entry.exists && at.volume->createFile(at.entry.parent, at.entry.name, 0, real) != 0)
        return false;
    // Comes before the truncating open, so a write refused for space leaves the old contents as
    // they were.
    if (at.volume->checkGrowth(real, oldSize, std::uint64_t(data.size()), 0) != 0)
        return false;
    QFile file(at.volume->absolute(real));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return false;
    // Closing writes out buffered data before touchModified runs.
    file.close();
    at.volume->touchModified(real, 0);
    return true;
}

bool VolumeServerFiles::remove(Server& server, const QString& path)
{
    const QString n = normalizeServerPath(path);
    if (n.isEmpty())
        return false;
    const std::optional<QString> onVolume = onVolumes(server, n);
    if (!onVolume)
        return memory_.remove(server, n);
    VolumePath at = locate(*volumes_, server, *onVolume);
    // Deletes through the volume, not through QFile, and counts completion code 0 as success.
    // Folders and missing entries give false.
    return at.volume && at.entry.exists && !at.entry.isDir && at.volume->deleteFile(at.entry.path, 0) == 0;
}

} // namespace nwsim
