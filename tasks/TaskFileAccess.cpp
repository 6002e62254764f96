/*
 * Lets callers list, create, copy and name files without caring whether a path is on the
 * workstation or on a server. The path functions ask IsOnServer first and then take either the Qt
 * route or the nwclient one, where a result of 0 counts as success. Nothing is remembered between
 * calls, so they can come in any order. Failure codes turn into false, 0, or an empty text or
 * list.
 */
#include "tasks/TaskFileAccess.h"

#include "netware/FileMatch.h"
#include "netware/Volumes.h"
#include "netware/client/ServerFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace taskfiles {

namespace {

// A failed listing drops whatever it had gathered, so callers see an empty folder rather than part
// of one.
QList<nwclient::ServerEntry> ServerListing(const QString& folder)
{
    QList<nwclient::ServerEntry> entries;
    if (nwclient::ListServerDirectory(folder, QStringLiteral("*"), entries) != 0)
        entries.clear();
    return entries;
}

QChar Separator(const QString& path)
{
    return IsOnServer(path) ? QChar(u'\\') : QChar(u'/');
}

} // namespace

bool IsOnServer(const QString& path)
{
    return nwclient::IsServerPath(path);
}

QString PathServer(const QString& path)
{
    if (!IsOnServer(path))
        return QString();
    nwclient::ServerLocation loc;
    return nwclient::ParseServerPath(path, 0, loc) == 0 ? loc.server : QString();
}

QString JoinPath(const QString& path, const QString& name)
{
    const QChar sep = Separator(path);
    return path.endsWith(sep) ? path + name : path + sep + name;
}

bool FolderExists(const QString& path)
{
    if (!IsOnServer(path))
        return QFileInfo(path).isDir();
    // A volume root has no entry of its own: it exists when it lists.
    QList<nwclient::ServerEntry> entries;
    nwclient::ServerLocation loc;
    if (nwclient::ParseServerPath(path, 0, loc) == 0 && loc.path.isEmpty())
        return nwclient::ListServerDirectory(path, QStringLiteral("*"), entries) == 0;
    nwclient::ServerEntry entry;
    return nwclient::StatServerEntry(path, entry) == 0 && entry.isDirectory;
}

QStringList ListFiles(const QString& folder, const QString& masks)
{
    QStringList names;
    if (IsOnServer(folder)) {
        for (const auto& e : ServerListing(folder))
            if (!e.isDirectory && MatchesFileMasks(e.name, masks))
                names << e.name;
    } else {
        const QDir dir(folder);
        // QDir leaves hidden and system entries out unless asked for them. Names come sorted here,
        // while the server branch keeps the order of its listing.
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            if (MatchesFileMasks(name, masks))
                names << name;
    }
    return names;
}

QStringList ListSubfolders(const QString& folder)
{
    QStringList names;
    if (IsOnServer(folder)) {
        for (const auto& e : ServerListing(folder))
            if (e.isDirectory)
                names << e.name;
    } else {
        names = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    return names;
}

bool MakeFolders(const QString& path)
{
    if (!IsOnServer(path))
        return QDir().mkpath(path);
    if (FolderExists(path))
        return true;
    nwclient::ServerLocation loc;
    if (nwclient::ParseServerPath(path, 0, loc) != 0)
        return false;
    // Parents must exist before their children, so the path grows one part at a time: for A\B,
    // first \\server\volume\A is checked or made, then \\server\volume\A\B. Folders made before a
    // failure stay.
    QString built = QStringLiteral("\\\\%1\\%2").arg(loc.server, loc.volume);
    for (const QString& part : loc.path.split(u'\\', Qt::SkipEmptyParts)) {
        built += u'\\' + part;
        if (!FolderExists(built) && nwclient::CreateServerDirectory(built) != 0)
            return false;
    }
    return true;
}

bool FileExists(const QString& path)
{
    if (!IsOnServer(path))
        return QFileInfo(path).isFile();
    nwclient::ServerEntry entry;
    return nwclient::StatServerEntry(path, entry) == 0 && !entry.isDirectory;
}

std::uint32_t Attributes(const QString& path)
{
    // A result of 0 can mean a failed lookup as well as an entry with no bits set.
    nwclient::ServerEntry entry;
    if (!IsOnServer(path) || nwclient::StatServerEntry(path, entry) != 0)
        return 0;
    return entry.attributes;
}

bool SetAttributes(const QString& path, std::uint32_t attributes)
{
    return !IsOnServer(path) || nwclient::SetServerEntryAttributes(path, attributes) == 0;
}

bool CopyFile(const QString& source, const QString& target)
{
    QByteArray data;
    if (IsOnServer(source)) {
        if (nwclient::ReadServerFile(source, data) != 0)
            return false;
    } else {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        data = in.readAll();
        // readAll hands back what it got even when reading broke off, so without this test a
        // shortened copy could pass as complete.
        if (in.error() != QFileDevice::NoError)
            return false;
    }
    if (IsOnServer(target))
        return nwclient::WriteServerFile(target, data) == 0;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves an existing target as it was.
    QSaveFile out(target);
    return out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.commit();
}

namespace {

bool IsDosChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || QStringLiteral("_-!#$%&'()@^`{}~").contains(c);
}

// Characters DOS does not take are dropped, not replaced: "Long Name" at length 6 gives "LONGNA".
QString DosPart(const QString& text, int length)
{
    QString out;
    for (QChar c : text.toUpper())
        if (IsDosChar(c) && out.size() < length)
            out += c;
    return out;
}

} // namespace

QString ShortName(const QString& path, const QStringList& taken)
{
    const QString name = path.section(Separator(path), -1);
    if (IsOnServer(path)) {
        nwclient::ServerLocation loc;
        if (nwclient::ParseServerPath(path, 0, loc) != 0)
            return QString();
        // The folder is the path without its last part: volume SYS and path A\B\F.TXT give
        // "SYS:A\B".
        const QString folder = loc.volume + u':' + loc.path.section(u'\\', 0, -2);
        try {
            return GetDosNameByRef(loc.ref, folder, name).section(u'\\', -1).section(u':', -1);
        } catch (...) {
            return QString();
        }
    }
    // A leading dot starts no extension: ".profile" is all base, loses its dot in DosPart and ends
    // as "PROFIL~1".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot + 1) : QString();
    const QString dosBase = DosPart(base, 8);
    const QString dosExt = DosPart(ext, 3);
    const QString plain = dosExt.isEmpty() ? dosBase : dosBase + u'.' + dosExt;
    // A name that is 8.3 already keeps its letters, in upper case.
    if (!dosBase.isEmpty() && plain == name.toUpper())
        return plain;
    const QString stem = DosPart(base, 6).isEmpty() ? QStringLiteral("FILE") : DosPart(base, 6);
    // The stem shrinks as the number grows, keeping the base within eight characters: "LONGNA~1",
    // then "LONGN~10".
    for (int n = 1; n < 1000000; ++n) {
        const QString tail = u'~' + QString::number(n);
        QString candidate = stem.left(8 - tail.size()) + tail;
        if (!dosExt.isEmpty())
            candidate += u'.' + dosExt;
        if (!taken.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
    return QString();
}

// The colon is refused along with the slashes because it ends the volume name in a server path.
bool IsPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
}

} // namespace taskfiles
