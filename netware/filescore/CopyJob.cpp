/*
 * Takes the paths of a copy job apart and builds the forms that copying needs: UNC names,
 * connection handles and the folder a directory copy lands in; it also lists local folders. An
 * empty server stands for a local path, and SplitJobPath decides this for
 * DirectoryCopyDestination. Nothing here keeps state between calls.
 */
#include "netware/filescore/CopyJob.h"

#include "netware/FileMatch.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"

#include <QDir>

void InitCopyJob(::ConnRef ref, TCopyJob& job)
{
    job = TCopyJob();
    job.Connection = ref;
}

TJobPath SplitJobPath(const QString& text)
{
    if (text.startsWith(u'/'))
        return {QString(), text};
    // "FS1/VOL:DIR": the server name ends at the first '/' before any ':'.
    const qsizetype slash = text.indexOf(u'/');
    const qsizetype colon = text.indexOf(u':');
    // A slash after the colon belongs to the path: "FS1/VOL:DIR" gives "FS1" and "VOL:DIR", while
    // "VOL:A/B" stays whole with no server.
    if (slash > 0 && (colon < 0 || slash < colon))
        return {text.left(slash), text.mid(slash + 1)};
    return {QString(), text};
}

QString ServerUncPath(const QString& server, const QString& path)
{
    QString volume = path.section(u':', 0, 0);
    QString rest = path.section(u':', 1);
    while (rest.startsWith(u'\\'))
        rest.remove(0, 1);
    QString unc = QStringLiteral("\\\\") + server + u'\\' + volume;
    if (!rest.isEmpty())
        unc += u'\\' + rest;
    return unc;
}

QString LastPathPart(const QString& path)
{
    qsizetype at = -1;
    for (QChar sep : {u':', u'\\', u'/'})
        at = std::max(at, path.lastIndexOf(sep));
    return path.mid(at + 1);
}

void ParseServerPath(const QString& path, QString& server, QString& volume, ConnHandle& handle, QString& dirPath)
{
    server.clear();
    volume.clear();
    handle = 0;
    dirPath = path;
    nwclient::ServerLocation at;
    if (nwclient::ParseServerPath(path, 0, at) != 0)
        return;
    server = at.server.left(48);
    volume = at.volume.left(17);
    dirPath = at.path.left(1023);
    // The opened handle goes to the caller, as nothing here closes it. A failed open leaves 0 but
    // keeps the parsed names.
    if (at.ref && nwclient::OpenConnByReference(at.ref, 1, 0, handle) != 0)
        handle = 0;
}

void GetPathServer(const QString& path, ConnHandle& handle, QString& server)
{
    QString volume;
    QString dir;
    ParseServerPath(path, server, volume, handle, dir);
}

QStringList ListLocalFiles(const QString& dir, const QString& masks)
{
    const QStringList maskList = SplitFileMasks(masks, false);
    QStringList names;
    const QStringList all =
        QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : all)
        if (maskList.isEmpty() || MatchesMaskList(maskList, name))
            names.append(name);
    return names;
}

QStringList ListLocalSubdirs(const QString& dir)
{
    return QDir(dir).entryList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString DirectoryCopyDestination(const QString& source, const QString& dest, bool contentsOnly, bool destExists)
{
    if (contentsOnly || !destExists)
        return dest;
    const QString name = LastPathPart(source);
    // A source such as "VOL:" has no last part, so there is no subfolder name to append.
    if (name.isEmpty())
        return dest;
    // isLocal() is also true for a bare "VOL:DIR", so the leading slash is tested too; only a real
    // local folder is joined with '/'.
    if (SplitJobPath(dest).isLocal() && dest.startsWith(u'/'))
        return dest.endsWith(u'/') ? dest + name : dest + u'/' + name;
    return JoinServerPath(dest, name);
}
