#pragma once
// The file formats a laid-out report is written to: PDF, HTML (positioned
// text; images beside the file or inline), plain text in reading order,
// CSV of the detail rows' named fields, and per page PNG, JPEG, BMP and
// SVG. Every file is written to a temporary name and renamed into place.
#include "ui/report/ReportDocument.h"

#include <QString>
#include <QStringList>

#include <vector>

enum class TReportFormat { Pdf, Html, Text, Csv, Png, Jpeg, Bmp, Svg };

struct TReportFormatInfo {
    TReportFormat format;
    QString filter;     // "PDF document (*.pdf)"
    QString extension;  // "pdf"
};

// PDF first, as save dialogs offer them.
const std::vector<TReportFormatInfo>& ReportFormats();
// The save dialog's filter list (";;" between the entries).
QString ReportFormatFilters();
// The format of a filter of the list; false when it names none.
bool ReportFormatOfFilter(const QString& filter, TReportFormat& format);
// A name without "." gets "." and the extension of the filter's pattern
// (the text after its first ".").
QString WithFilterExtension(const QString& fileName, const QString& filter);

struct TReportExportOptions {
    // HTML: images as data inside the file instead of a folder beside it.
    bool inlineImages = false;
    // PNG, JPEG, BMP.
    double imageDpi = 150;
    int jpegQuality = 90;
};

// The files a per-page format writes for fileName: the name itself for a
// one-page report, else "<base>_<n>.<ext>" for each page.
QStringList PageFileNames(const QString& fileName, int pageCount);

// Writes the report; false with a message in error when it could not.
bool ExportReport(const TReportDocument& doc, TReportFormat format, const QString& fileName, QString* error,
                  const TReportExportOptions& options = {});

// The single writers behind ExportReport.
bool WriteReportPdf(const TReportDocument& doc, const QString& fileName, QString* error);
QString ReportToText(const TReportDocument& doc);
QString ReportToCsv(const TReportDocument& doc);
// imageFolder: where images go, relative to the HTML file (with the files
// to write returned in images); empty for inline images.
QString ReportToHtml(const TReportDocument& doc, const QString& imageFolder,
                     std::vector<std::pair<QString, QImage>>* images);

// The name of the program that made the files, as they record it.
inline const char* ReportCreator() { return "Tovik Kalmora"; }
