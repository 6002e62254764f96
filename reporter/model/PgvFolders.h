#pragma once
// Where templates and reports live: under the Reports folder of the data
// folder, each template in a folder named by its id (Reports/101/
// template.dtp), its reports by year and day of the year (Reports/101/
// 2024/36.pgr, then 36_1.pgr).
#include <QList>
#include <QPair>
#include <QString>

// The largest integer folder name in Reports (at least 100) plus one; a
// name that is no integer counts as 0.
qint32 NewTemplateId();
QString TemplateFolder(qint32 id);

class TPgvReportTemplate;
// Reads the header of a template file into header; false when the file is
// missing or does not read (then problem, when given, says why; it stays
// empty for a missing file).
bool ReadTemplateHeader(const QString& file, TPgvReportTemplate& header, QString* problem = nullptr);

// Name and id of every template whose header reads; others are skipped.
using TTemplateEntry = QPair<QString, qint32>;
void ListTemplates(QList<TTemplateEntry>& list);
bool AnyTemplateExists();
// The folder holds a .pgr file.
bool ReportsExistIn(const QString& folder);
bool AnyReportExists();
