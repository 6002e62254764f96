#pragma once
// Exports of the grid view: XML with its groups and nested details, CSV,
// HTML (a page, or its style and body for composite reports), and mail.
// The exports read the grid's rows directly, so nothing is expanded or
// collapsed on screen; by default every row is written, collapsed ones
// included.
//
// XML: the declaration, then "all" holding "header", one "data" element
// with "cols" (a "cell" per visible column caption) and the rows: "group"
// elements with a "name" attribute (nested as the grid groups), "row"
// elements of "cell" elements, a detail's own "data" element inside its
// master's "row"; then "footer". Texts are escaped by the strict rule.
// CSV: the captions, then one line per data row (details left out; group
// values are in the rows' own cells), every field in double quotes with
// its quotes doubled, separated by ",".
// HTML: a table with a caption row, group rows spanning the row with the
// group's summaries, data rows, details in nested tables, and a footer row
// with the total summaries.
#include "ui/CustomExport.h"
#include "foundation/XMLWriter.h"

#include <QString>
#include <QStringList>

class TGridView;

class TcxGridXMLExport {
public:
    explicit TcxGridXMLExport(const TGridView* grid);

    QString FileName;
    QString Header;
    QString Footer;
    const TGridView* Grid;
    // Leave the rows of collapsed groups and masters out.
    bool KeepCollapsed = false;
    // Only the selected data rows (with their details).
    bool SelectedOnly = false;
    TXMLProducer Producer;

    // Writes the document into Producer; false when that failed.
    bool BuildXml();
    // BuildXml, then the file when FileName is set; throws EExportError
    // when the file cannot be written.
    bool Execute();

private:
    void WriteView(const QModelIndex& parent);
    void WriteRows(const QModelIndex& parent);
    void WriteRecord(const QModelIndex& row);
};

// "Column %02d" with the 1-based column number for a column without a
// caption.
QString GridColumnCaption(const TGridView& grid, int column);
void ExportGridToXmlFile(const QString& fileName, const TGridView* grid, const QString& header, bool allRows,
                         bool expand, const QString& footer);
QStringList GridCsvLines(const TGridView& grid);
// The style rules and the body fragment of the grid's HTML; class names
// begin with the grid's object name (or "Grid") and "STYLE", so that
// several grids share one page.
void GetGridHtmlParts(const TGridView* grid, QString& style, QString& body);
// A whole page of the grid titled title; with headings the title and the
// caption, when given, also stand as headings above and below the grid.
QString GridHtmlPage(const TGridView& grid, const QString& title = {}, const QString& caption = {},
                     bool headings = true);
// Adds the title (an h3 heading) at the start of the file's body and the
// caption (h4) at its end; the page stays well-formed.
void WrapHtmlFile(const QString& fileName, const QString& title, const QString& caption);
// Writes the grid in the format (CSV, HTML with WrapHtmlFile, or XML with
// the title as header and the caption as footer); XLS is refused with an
// EExportError.
void ExportGridToFileAs(const TGridView& grid, const QString& fileName, TExportDataFormat format,
                        const QString& caption, const QString& title);
// Asks for the file (HTML preselected), exports, and opens it when
// "Preview in browser" was ticked. False when the user cancelled.
bool ExportGridToFile(TGridView* grid, const QString& caption, const QString& title);
// Mails the grid as an HTML page (TSendExportData, to the desktop's mail
// program). False when nothing was handed on.
bool SendGridByMail(TGridView* grid, const QString& subject, const QString& caption, const QString& title);
// The whole file as text (UTF-8); empty when it cannot be read.
QString ReadFileText(const QString& fileName);
