/*
 * Keeps the files of the simulated servers in memory, in two stores: files on a DOS partition lie
 * in the server's own system data, all others in files_, keyed by server name and path. Reading,
 * writing and removing first normalize the path and then let dosPartitionPath choose the store, so
 * different spellings reach the same file. bytes_ is the total size of the data in files_ and must
 * change with it; DOS files do not count towards it or the limits.
 */
#include "nwsim/ServerFiles.h"

#include "nwsim/SimState.h"

#include <QStringList>

namespace nwsim {

QString normalizeServerPath(const QString& path)
{
    QString t = path.trimmed();
    for (QChar c : t)
        if (c.unicode() < 0x20)
            return {};
    t.replace(u'/', u'\\');
    qsizetype colon = t.indexOf(u':');
    // Exactly one colon is allowed, with a volume name before it.
    if (colon <= 0 || t.indexOf(u':', colon + 1) >= 0)
        return {};
    QString volume = t.left(colon).toUpper();
    if (volume.contains(u'\\'))
        return {};
    QStringList parts;
    for (const QString& part : t.mid(colon + 1).split(u'\\', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        parts << part.toUpper();
    }
    return volume + u':' + parts.join(u'\\');
}

// An empty result means the path is not on a DOS partition. C:A.TXT becomes C:\A.TXT, and from
// major version 6 on DOSFAT_C:A.TXT leads to the same file.
QString dosPartitionPath(const Server& server, const QString& normalizedPath)
{
    qsizetype colon = normalizedPath.indexOf(u':');
    if (colon <= 0)
        return {};
    QString volume = normalizedPath.left(colon);
    QString rest = normalizedPath.mid(colon + 1);
    QChar drive;
    if (volume.size() == 1 && volume[0].isLetter())
        drive = volume[0];
    else if (server.major >= 6 && volume.size() == 8 && volume.startsWith(QLatin1String("DOSFAT_")) &&
             volume[7].isLetter())
        drive = volume[7];
    else
        return {};
    return QString(drive) + QStringLiteral(":\\") + rest;
}

std::optional<ServerFile> MemoryServerFiles::read(Server& server, const QString& path)
{
    QString n = normalizeServerPath(path);
    if (n.isEmpty())
        return std::nullopt;
    if (QString dos = dosPartitionPath(server, n); !dos.isEmpty()) {
        auto it = server.system.dosFiles.find(dos);
        if (it == server.system.dosFiles.end())
            return std::nullopt;
        return *it;
    }
    auto it = files_.find(server.name + u'|' + n);
    if (it == files_.end())
        return std::nullopt;
    return *it;
}

bool MemoryServerFiles::write(Server& server, const QString& path, const QByteArray& data, bool failIfExists)
{
    QString n = normalizeServerPath(path);
    // A path that ends in the colon names only a volume, so there is no file to write.
    if (n.isEmpty() || n.endsWith(u':'))
        return false;
    ServerFile file{data, QDateTime::currentDateTime()};
    if (QString dos = dosPartitionPath(server, n); !dos.isEmpty()) {
        if (failIfExists && server.system.dosFiles.contains(dos))
            return false;
        server.system.dosFiles.insert(dos, file);
        return true;
    }
    QString key = server.name + u'|' + n;
    auto it = files_.find(key);
    if (it != files_.end() && failIfExists)
        return false;
    // Replacing a file frees its old size first: 150 bytes over 100 add only 50. The limit on the
    // number of files applies only to a new key.
    qsizetype replaced = it != files_.end() ? it->data.size() : 0;
    if ((it == files_.end() && files_.size() >= MaxFiles) || bytes_ - replaced + data.size() > MaxBytes)
        return false;
    bytes_ += data.size() - replaced;
    files_.insert(key, file);
    return true;
}

bool MemoryServerFiles::remove(Server& server, const QString& path)
{
    QString n = normalizeServerPath(path);
    if (n.isEmpty())
        return false;
    if (QString dos = dosPartitionPath(server, n); !dos.isEmpty())
        return server.system.dosFiles.remove(dos) > 0;
    auto it = files_.find(server.name + u'|' + n);
    if (it == files_.end())
        return false;
    // The size must be taken off before erase, which makes the iterator invalid.
    bytes_ -= it->data.size();
    files_.erase(it);
    return true;
}

} // namespace nwsim
