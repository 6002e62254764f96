#pragma once
// The layout pass: asks the report's data bands for their rows, places the
// bands on pages (a band that does not fit goes to the next page, headers
// repeat, a memo taller than the rest of a page breaks across it), then
// draws every page once the page count is known.
#include "ui/report/Report.h"
#include "ui/report/ReportDocument.h"

#include <QDateTime>

// printTime is what the date and time fields show (now when invalid).
TReportDocument LayOutReport(TReport& report, const QDateTime& printTime = QDateTime());

// Fills successive "%d" of a format with the numbers ("%%" is a percent
// sign); anything else stays as it is, so a format cannot misread them.
QString FillNumbers(const QString& format, std::initializer_list<int> numbers);
