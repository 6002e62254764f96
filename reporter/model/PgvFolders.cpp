/*
 * Works out ids and file names from the folders on disk, where a numeric name marks a template or
 * a year. Asking a template or a report for its file name also creates the folders on the way, and
 * a failure there throws. The listing and the existence checks only look.
 */
#include "reporter/model/PgvFolders.h"

#include "reporter/ReporterState.h"
#include "reporter/model/PgvReport.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

const QString kTemplateFile = QStringLiteral("template.dtp");

QDir BaseFolder() { return QDir(reporter::ReportsFolder()); }

QStringList SubFolders(const QDir& dir) { return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden); }

// The folder name as a positive number; 0 for any other name.
qint64 FolderNumber(const QString& name)
{
    bool ok = false;
    const qint64 value = name.toLongLong(&ok);
    return ok ? value : 0;
}

QString MakeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw EPgvReportException(QStringLiteral("Cannot create the folder \"%1\"").arg(path));
    return path;
}

} // namespace

// Folders 101, 205 and "old" give 206, and an empty Reports folder gives 101. No folder is made
// here, so a second call gives the same id until one exists.
qint32 NewTemplateId()
{
    qint64 largest = 100;
    for (const QString& name : SubFolders(BaseFolder())) {
        const qint64 number = FolderNumber(name);
        // A number no id can hold is no template folder.
        if (number > largest && number < std::numeric_limits<qint32>::max())
            largest = number;
    }
    return qint32(largest + 1);
}

QString TemplateFolder(qint32 id) { return BaseFolder().filePath(QString::number(id)); }

QString TPgvReportTemplate::GetFileName()
{
    // The id is drawn once and kept, so later calls name the same file.
    if (id_ == 0)
        id_ = NewTemplateId();
    return QDir(MakeFolder(TemplateFolder(id_))).filePath(kTemplateFile);
}

QString TPgvReport::GetFileName()
{
    const QDate date = ReportDate().date();
    const QDir folder(MakeFolder(QDir(TemplateFolder(Id())).filePath(QString::number(date.year()))));
    const QString day = QString::number(date.dayOfYear());
    QString name = folder.filePath(day + QStringLiteral(".pgr"));
    // Counts up to the first free name: with 36.pgr and 36_1.pgr present it gives 36_2.pgr. The
    // name is not reserved, so it stays free until a file is written.
    for (int k = 1; QFileInfo::exists(name); ++k)
        name = folder.filePath(QStringLiteral("%1_%2.pgr").arg(day).arg(k));
    return name;
}

bool ReadTemplateHeader(const QString& file, TPgvReportTemplate& header, QString* problem)
{
    if (!QFileInfo(file).isFile())
        return false;
    try {
        // A failure may come after part of the header was read, so header is of use only when this
        // returns true.
        header.LoadFromFile(file, true);
    } catch (const std::exception& e) {
        if (problem)
            *problem = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

// Appends without clearing the list first. The id comes from the header, not from the folder's
// name.
void ListTemplates(QList<TTemplateEntry>& list)
{
    const QDir base = BaseFolder();
    for (const QString& name : SubFolders(base)) {
        if (FolderNumber(name) == 0)
            continue;
        TPgvReportTemplate header;
        if (ReadTemplateHeader(QDir(base.filePath(name)).filePath(kTemplateFile), header))
            list.append({header.Name(), header.Id()});
    }
}

bool AnyTemplateExists()
{
    const QDir base = BaseFolder();
    const QStringList names = SubFolders(base);
    // Tests only that the file is there, without reading it, so this can be true while
    // ListTemplates finds nothing.
    return std::any_of(names.begin(), names.end(), [&](const QString& name) {
        return FolderNumber(name) != 0 && QFileInfo(QDir(base.filePath(name)).filePath(kTemplateFile)).isFile();
    });
}

bool ReportsExistIn(const QString& folder)
{
    return !QDir(folder).entryList({QStringLiteral("*.pgr")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

bool AnyReportExists()
{
    const QDir base = BaseFolder();
    for (const QString& name : SubFolders(base)) {
        if (FolderNumber(name) == 0)
            continue;
        const QDir templateFolder(base.filePath(name));
        // Only numeric folders below a template count as years, and the search stops at the first
        // one with a report.
        for (const QString& year : SubFolders(templateFolder))
            if (FolderNumber(year) != 0 && ReportsExistIn(templateFolder.filePath(year)))
                return true;
    }
    return false;
}
