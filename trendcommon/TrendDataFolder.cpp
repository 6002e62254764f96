/*
 * Turns a data file's name into a full path, for reading or for writing.
 */
#include "trendcommon/TrendDataFolder.h"

#include "foundation/DataFolder.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace trenddata {

namespace {

QString Relative(const QString& name)
{
    QString local = name;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    qsizetype start = 0;
    // "\Styles\a.txt" becomes "Styles/a.txt", which can be appended to a folder.
    while (start < local.size() && local[start] == QLatin1Char('/'))
        ++start;
    return local.mid(start);
}

} // namespace

QString GetDataFilePath(const QString& name)
{
    // Joined without a separator, so GetDataFolder must end with one.
    const QString inData = QDir::cleanPath(GetDataFolder() + Relative(name));
    if (QFileInfo::exists(inData))
        return inData;
    // Returned without a check that the file exists.
    return QDir::cleanPath(platform::paths::programDataFolder() + QLatin1Char('/') + Relative(name));
}

QString GetDataFilePathForWrite(const QString& name, bool createFolder)
{
    const QString relative = Relative(name);
    const QString path = GetDataFolder() + relative;
    if (createFolder) {
        const QString folder = relative.isEmpty() ? path : QFileInfo(path).absolutePath();
        QDir().mkpath(folder);
    }
    // cleanPath would strip the ending separator, so the bare folder is returned as it is.
    return relative.isEmpty() ? path : QDir::cleanPath(path);
}

} // namespace trenddata
