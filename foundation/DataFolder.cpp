/*
 * Builds the paths of the data folder and of files in it from configurable folder names,
 * converting "\" to "/" on the way. The setters and lookups share the names and a cached base
 * folder under one mutex. Names should be set before paths are requested, since paths already
 * handed out do not change. A file lookup tries the profile folder first and falls back to the
 * program folder.
 */
#include "foundation/DataFolder.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

std::mutex stateMutex;
QString productFolderName;
QString versionFolderName;
QString profileFolderName = QStringLiteral("Default\\");
// Empty means not yet worked out.
QString cachedBase;

bool isDelimiter(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

QString withoutTrailingDelimiter(QString path)
{
    while (!path.isEmpty() && isDelimiter(path.back()))
        path.chop(1);
    return path;
}

QString withoutLeadingDelimiters(const QString& path)
{
    qsizetype start = 0;
    while (start < path.size() && isDelimiter(path[start]))
        ++start;
    return path.mid(start);
}

// The suite's names use "\"; the file system wants "/".
QString toLocal(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

QString withTrailingSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The caller holds stateMutex, which is not re-entrant. Product "Kalmora", sub folder "Logs\" and
// version "6.x" give <machine data>/Kalmora/Logs/6.x/.
QString dataFolderLocked(const QString& subFolder)
{
    QString relative = withoutTrailingDelimiter(subFolder);
    if (!productFolderName.isEmpty())
        relative = withoutTrailingDelimiter(productFolderName + QLatin1Char('\\') + relative);
    QString folder = platform::paths::machineDataFolder() + QLatin1Char('/') + toLocal(relative) + QLatin1Char('/');
    if (!versionFolderName.isEmpty())
        folder += toLocal(withoutTrailingDelimiter(versionFolderName)) + QLatin1Char('/');
    folder = QDir::cleanPath(folder);
    if (!QDir().mkpath(folder))
        return withTrailingSlash(platform::paths::programFolder());
    // cleanPath removes the final slash, so it is put back.
    return withTrailingSlash(folder);
}

} // namespace

void SetDataFolderNames(const QString& productFolder, const QString& versionFolder)
{
    std::lock_guard lock(stateMutex);
    productFolderName = productFolder;
    versionFolderName = versionFolder;
    // The base depends on both names and must be worked out again.
    cachedBase.clear();
}

void SetDataProfileFolder(const QString& profileFolder)
{
    std::lock_guard lock(stateMutex);
    // The cached base stays valid, because the profile is appended at each lookup.
    profileFolderName = profileFolder;
}

QString GetDataFolder(const QString& subFolder)
{
    std::lock_guard lock(stateMutex);
    return dataFolderLocked(subFolder);
}

QString GetDataFilePath(const QString& name)
{
    QString base;
    QString profile;
    {
        std::lock_guard lock(stateMutex);
        if (cachedBase.isEmpty())
            cachedBase = dataFolderLocked(QString());
        base = cachedBase;
        profile = profileFolderName;
    }
    QString inData = base + toLocal(withoutLeadingDelimiters(profile));
    inData = withTrailingSlash(inData) + toLocal(withoutLeadingDelimiters(name));
    // The disk is checked after the mutex is released, on copies of the shared values.
    if (QFileInfo::exists(inData))
        return QDir::cleanPath(inData);
    // Returned without checking that it exists.
    return QDir::cleanPath(withTrailingSlash(platform::paths::programFolder()) + toLocal(name));
}
