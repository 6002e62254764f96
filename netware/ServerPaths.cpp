#include "netware/ServerPaths.h"

#include "foundation/Exception.h"
#include "netware/ConnHandleScope.h"
#include "netware/NWErrors.h"
#include "netware/Volumes.h"
#include "platform/CodePages.h"
#include "netware/client/DriveTable.h"
#include "netware/client/ServerFiles.h"

#include <QFile>
#include <QSaveFile>

using namespace nwclient;

namespace {

QString serverOfRef(ConnRef ref)
{
    char name[49] = {};
    if (ref == 0 || GetConnRefInfo(ref, conninfo::ServerName, sizeof name, name) != 0)
        return {};
    return platform::codepages::fromOem(name);
}

// "VOL\DIR" of "VOL:DIR" and "VOL:\DIR".
QString colonToBackslash(QString path)
{
    qsizetype colon = path.indexOf(u':');
    if (colon < 0)
        return path;
    if (colon + 1 < path.size() && path[colon + 1] == u'\\')
        path.remove(colon, 1);
    else
        path[colon] = u'\\';
    return path;
}

bool driveIsMapped(int number, DriveMapping& mapping)
{
    std::uint16_t status = 0;
    return GetDriveStatus(number, status, mapping) == 0 && (status & drive::Network);
}

[[noreturn]] void fileError(const QString& what, const QString& file, const QString& reason)
{
    throw Exception(QStringLiteral("%1 \"%2\". %3").arg(what, file, reason));
}

} // namespace

QString JoinServerPath(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return name;
    if (name.isEmpty())
        return dir;
    if (dir.endsWith(u'/') || dir.endsWith(u':') || dir.endsWith(u'\\'))
        return dir + (name.startsWith(u'\\') ? name.mid(1) : name);
    return name.startsWith(u'\\') ? dir + name : dir + u'\\' + name;
}

QString ExtractParentPath(const QString& path)
{
    if (path.endsWith(u':'))
        return {};
    qsizetype cut = std::max(path.lastIndexOf(u':'), path.lastIndexOf(u'\\'));
    if (cut < 0)
        return {};
    return path[cut] == u':' ? path.left(cut + 1) : path.left(cut);
}

QString BuildUNCPath(ConnRef ref, const QString& path)
{
    QString server = serverOfRef(ref);
    if (!path.contains(u':'))
        return path;
    return QStringLiteral("\\\\") + server + u'\\' + colonToBackslash(path);
}

QString GetUNCPath(ConnHandle handle, const QString& path)
{
    if (path.startsWith(QLatin1String("\\\\")) || (path.size() >= 2 && path[1] == u':'))
        return path;
    QString p = path;
    qsizetype slash = p.indexOf(u'/');
    if (slash >= 0)
        p.remove(0, slash + 1);
    char server[49] = {};
    if (GetConnInfo(handle, conninfo::ServerName, sizeof server, server) != 0)
        return {};
    return QStringLiteral("\\\\") + platform::codepages::fromOem(server) + u'\\' + colonToBackslash(p);
}

QString GetUNCPathEx(ConnHandle handle, const QString& path)
{
    if (path.startsWith(QLatin1String("\\\\")) || !path.contains(u'/'))
        return GetUNCPath(handle, path);
    ConnRef ref = 0;
    GetConnRef(handle, ref);
    ServerLocation loc;
    if (ParseServerPath(path, ref, loc) != 0)
        return path;
    return JoinServerPath(QStringLiteral("\\\\") + loc.server + u'\\' + loc.volume, loc.path);
}

QString GetUNCPathByRef(ConnRef ref, const QString& path)
{
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return path;
    return GetUNCPathEx(conn.handle(), path);
}

QString ReplaceVolumeByDrive(ConnRef, const QString& path, char drive)
{
    QString rest = path.mid(path.indexOf(u':') + 1);
    if (rest.startsWith(u'\\'))
        rest.remove(0, 1);
    return QString(QLatin1Char(drive)) + QStringLiteral(":\\") + rest;
}

bool IsDriveOnVolume(char drive, const QString& volume)
{
    DriveMapping m;
    if (!driveIsMapped(DriveNumber(QLatin1Char(drive)), m))
        return false;
    QString wanted = volume.endsWith(u':') ? volume : volume + u':';
    return m.path.compare(wanted, Qt::CaseInsensitive) == 0;
}

char FindMappedDrive(ConnRef ref, const QString& path)
{
    QString server = serverOfRef(ref);
    QString volume = ExtractVolumeName(path);
    if (server.isEmpty() || volume.isEmpty())
        return 0;
    for (int n = 4; n <= 26; ++n) {
        DriveMapping m;
        if (driveIsMapped(n, m) && serverOfRef(m.ref).compare(server, Qt::CaseInsensitive) == 0 &&
            IsDriveOnVolume(DriveLetter(n), volume))
            return DriveLetter(n);
    }
    return 0;
}

char FindFreeDrive()
{
    for (int n = 26; n >= 4; --n) {
        std::uint16_t status = 0;
        DriveMapping m;
        if (GetDriveStatus(n, status, m) == 0 && status == drive::Unused)
            return DriveLetter(n);
    }
    return 0;
}

bool MapDrive(ConnRef ref, char drive, const QString& path)
{
    ConnHandleScope conn(ref);
    return conn.isOpen() && MapNetworkDrive(DriveNumber(QLatin1Char(drive)), conn.handle(), path) == 0;
}

QString GetMappedPath(ConnRef ref, const QString& path)
{
    QString result = GetUNCPathByRef(ref, path);
    qsizetype colon = path.indexOf(u':');
    if (colon < 0)
        return result;
    QString volume = path.left(colon);
    QString rest = path.mid(colon + 1);
    if (rest.startsWith(u'\\'))
        rest.remove(0, 1);
    if (char d = FindMappedDrive(ref, path))
        return QString(QLatin1Char(d)) + QStringLiteral(":\\") + rest;
    for (int n = 4; n <= 26; ++n) {
        DriveMapping m;
        if (driveIsMapped(n, m) && m.ref == ref && IsDriveOnVolume(DriveLetter(n), volume))
            return QString(QLatin1Char(DriveLetter(n))) + QStringLiteral(":\\") + rest;
    }
    if (char d = FindFreeDrive(); d && MapDrive(ref, d, volume))
        return QString(QLatin1Char(d)) + QStringLiteral(":\\") + rest;
    return result;
}

QByteArray OemToAnsi(const QByteArray& text)
{
    return platform::codepages::oemToAnsi(text);
}

QByteArray AnsiToOem(const QByteArray& text)
{
    return platform::codepages::ansiToOem(text);
}

void CopyFileOver(const QString& source, const QString& dest)
{
    QByteArray data;
    if (IsServerPath(source)) {
        if (std::int32_t code = ReadServerFile(source, data))
            fileError(QStringLiteral("Cannot open file"), source, NWErrorText(code));
    } else {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            fileError(QStringLiteral("Cannot open file"), source, in.errorString());
        data = in.readAll();
    }

    if (IsServerPath(dest)) {
        constexpr std::uint32_t guarded = attr::ReadOnly | attr::System;
        ServerEntry existing;
        bool restore = StatServerEntry(dest, existing) == 0 && (existing.attributes & guarded);
        if (restore)
            SetServerEntryAttributes(dest, existing.attributes & ~guarded);
        std::int32_t code = WriteServerFile(dest, data);
        if (restore)
            SetServerEntryAttributes(dest, existing.attributes);
        if (code)
            fileError(QStringLiteral("Cannot create file"), dest, NWErrorText(code));
        return;
    }
    // The mode bits only: the "User" flags tell what the caller may do.
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                        QFile::ExeOther;
    QFile::Permissions before = QFile::permissions(dest) & modeBits;
    bool restore = QFile::exists(dest) && !(before & QFile::WriteOwner);
    QSaveFile out(dest);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        fileError(QStringLiteral("Cannot create file"), dest, out.errorString());
    if (restore)
        QFile::setPermissions(dest, before);
}
