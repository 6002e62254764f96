#pragma once
// Plain text as a report: the title in each page's header, the lines one
// under another in the given font, page numbers in the footer. A line
// wider than the page wraps onto the next printed lines; nothing is cut.
#include "ui/report/Report.h"

#include <QFont>
#include <QString>
#include <QStringList>

// Tabs become spaces up to the next stop of tabSize columns.
QString ExpandTabs(const QString& line, int tabSize = 8);

// Sets the report's title and bands; the lines are copied into the report.
void BuildTextReport(TReport& report, const QString& title, const QStringList& lines, const QFont& font);
