#pragma once
// The printed list of parameters (or statistics counters) of a server on
// the report engine: the print time and the title at the top, one line per
// entry (a heading in bold, or a name and its value), "Page n" at the
// bottom.
//
// A line is a heading when it has no separator. SET lines ("name=value")
// are split at the first "=", so a value may hold "|" or "="; statistics
// lines are split at the first "|", or at the first "=" when they have no
// "|".
#include "ui/report/Report.h"

#include <QStringList>
#include <memory>

enum class TReportLines { SetLines, StatisticsLines };

class TRepSetsForm {
public:
    TRepSetsForm();
    void SetData(const QString& title, const QStringList& lines, TReportLines kind = TReportLines::SetLines);
    TReport& Report() { return *report_; }

    // A line split into name and value; false for a heading.
    static bool SplitLine(const QString& line, TReportLines kind, QString& name, QString& value);

private:
    std::unique_ptr<TReport> report_;
    QStringList lines_;
    TReportLines kind_ = TReportLines::SetLines;
    int next_ = 0;
};
