/*
 * Maps style names to .sty files by searching the styles folders in the order StylesFolders gives
 * them. The first folder holding a name wins, for lookup and listing alike.
 */
#include "reporter/model/StyleFiles.h"

#include "reporter/ReporterState.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

bool IsPlainStyleName(const QString& name)
{
    // Both slashes are refused whatever the platform, so a template gives the same answer
    // everywhere.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(QChar(0));
}

QString FindStyleFile(const QString& storedName)
{
    if (!IsPlainStyleName(storedName))
        return {};
    for (const QString& folder : reporter::StylesFolders()) {
        const QString path = QDir(folder).filePath(storedName);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString StyleFileName(const QString& name)
{
    if (!IsPlainStyleName(name))
        return {};
    const QString fileName = name + QStringLiteral(".sty");
    const QString found = FindStyleFile(fileName);
    // The file at this fallback path need not exist, so callers that read must allow for that.
    return found.isEmpty() ? QDir(reporter::StylesFolder()).filePath(fileName) : found;
}

void ListStyleFiles(QStringList& list)
{
    list.clear();
    QSet<QString> seen;
    for (const QString& folder : reporter::StylesFolders()) {
        const QFileInfoList files =
            QDir(folder).entryInfoList({QStringLiteral("*.sty")}, QDir::Files | QDir::Readable | QDir::Hidden);
        for (const QFileInfo& file : files) {
            // Cuts only the last extension: "My.Blue.sty" gives "My.Blue", which StyleFileName
            // turns back into the same file. A file called just ".sty" gives an empty name and is
            // left out.
            const QString name = file.completeBaseName();
            if (!name.isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                list.append(name);
            }
        }
    }
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}
