/*
 * Moves a server's C: files between its dosFiles map and the folder of a volume. mount() finds or
 * creates the volume, empties the folder, writes the files out and sets the mounted flag last.
 * dismount() reads the folder back into the map, empties it and clears the flag. mounted() asks
 * the volume store for that state, and both directions consult it before they touch a file.
 */
#include "nwsim/DosFatVolume.h"

#include "nwsim/SimState.h"
#include "nwsim/Volume.h"
#include "nwsim/VolumeStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace nwsim::dosfat {

namespace {

// Three characters long, which the mid(3) in mount() relies on.
const QString DrivePrefix = QStringLiteral("C:\\");

// The partition's size as its volume reports it.
constexpr int PartitionMB = 500;

// Empties the volume's folder; its metadata stays, so a file that comes
// back at the next mount keeps its owner and attributes.
void clearFolder(const Volume& volume)
{
    QDir folder(volume.folder());
    for (const QFileInfo& fi : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // A link to a folder is removed as a link; following it would delete files outside the
        // volume.
        if (fi.isDir() && !fi.isSymLink())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
}

bool writeInto(const Volume& volume, const QString& relative, const ServerFile& file)
{
    const QString target = QDir(volume.folder()).filePath(QString(relative).replace(u'\\', u'/'));
    if (!QDir().mkpath(QFileInfo(target).path()))
        return false;
    QFile out(target);
    // A short write counts as a failure, so mount() keeps the entry in the map.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.data) != file.data.size())
        return false;
    if (file.modified.isValid())
        out.setFileTime(file.modified, QFileDevice::FileModificationTime);
    return true;
}

} // namespace

bool isVolumeName(const QString& name)
{
    QString bare = name.endsWith(u':') ? name.chopped(1) : name;
    return bare.compare(QLatin1String(VolumeName), Qt::CaseInsensitive) == 0;
}

bool moduleRunning(const Server& server)
{
    return server.system.nlms.findLoaded(QLatin1String(ModuleFile)) != nullptr;
}

Volume* mounted(VolumeStore& volumes, const Server& server)
{
    return volumes.findMounted(server.name, QLatin1String(VolumeName));
}

Volume* mount(VolumeStore& volumes, Server& server)
{
    if (!moduleRunning(server) || server.volumes.isEmpty())
        return nullptr;
    if (Volume* v = mounted(volumes, server))
        return v;
    // This search also finds the volume while it is not mounted, so a second mount reuses it.
    Volume* volume = volumes.find(server.name, QLatin1String(VolumeName));
    if (!volume) {
        VolumeConfig config;
        config.name = QLatin1String(VolumeName);
        config.sizeMB = PartitionMB;
        config.blockKB = 4;
        config.nameSpaces = {0}; // a FAT partition: 8.3 names only
        config.mounted = false;
        volume = volumes.addVolume(server, config);
        if (!volume)
            return nullptr;
    }
    // Files left from before would otherwise enter the map at the next dismount.
    clearFolder(*volume);
    QMap<QString, ServerFile>& dos = server.system.dosFiles;
    for (auto it = dos.begin(); it != dos.end();) {
        // An entry leaves the map only once it is on disk. For "C:\NW\A.NCF" mid(3) gives
        // "NW\A.NCF", which is written as NW/A.NCF.
        if (it.key().startsWith(DrivePrefix, Qt::CaseInsensitive) && writeInto(*volume, it.key().mid(3), *it))
            it = dos.erase(it);
        else
            ++it;
    }
    volume->config().mounted = true;
    return volume;
}

bool dismount(VolumeStore& volumes, Server& server)
{
    Volume* volume = mounted(volumes, server);
    if (!volume)
        return false;
    const QDir root(volume->folder());
    QDirIterator it(volume->folder(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        QFile in(fi.filePath());
        if (fi.isSymLink() || !in.open(QIODevice::ReadOnly))
            continue;
        // NW/a.ncf becomes C:\NW\A.NCF, the form of key that mount() looks for.
        const QString key = DrivePrefix + root.relativeFilePath(fi.filePath()).toUpper().replace(u'/', u'\\');
        server.system.dosFiles.insert(key, ServerFile{in.readAll(), fi.lastModified()});
    }
    clearFolder(*volume);
    volume->config().mounted = false;
    return true;
}

} // namespace nwsim::dosfat
