#pragma once
// The base of the exports of lists, trees and grids: an export collects the
// rows of its source into a tag tree ("data"), asks for the file and format
// (or takes a stream), and writes CSV, HTML, XML or an Excel spreadsheet.
//
// What every file looks like:
// - CSV: fields separated by ";", a field holding the separator, a double
//   quote, CR or LF enclosed in double quotes with its quotes doubled
//   (RFC 4180); lines end with CR LF; the file starts with a UTF-8
//   byte-order mark so spreadsheet programs read it as UTF-8.
// - HTML: a page that is well-formed XML as well (ExportMarkup.h), UTF-8,
//   declared by <meta charset="utf-8"/>; empty cells hold a non-breaking
//   space so that no table cell collapses.
// - XML: UTF-8 with the declaration <?xml version="1.0" encoding="UTF-8"?>,
//   an optional style-sheet instruction, and the element "all" holding the
//   header, the data and the footer.
// - XLS: an Excel 2003 XML spreadsheet (SpreadsheetML) for exports that
//   have a writer for it; the others refuse the format with an
//   EExportError before anything is written.
//
// Exports live on the main thread and read the widgets of the form that
// owns them.
#include "foundation/Exception.h"
#include "foundation/TagNode.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;

enum TExportDataFormat { efCSV = 0, efHTML = 1, efXML = 2, efXLS = 3 };

// Texts written around the exported content (all empty by default).
struct THTMLOptions {
    QString TableHeader;  // one-line title, the first row of a table
    QString CSSFile;      // style sheet copied into the page's head
    QString Footer;       // written after the content
    QString Header;       // written before the content
};

// A failed export: a file that cannot be written, a format the export
// cannot write. The message says which.
class EExportError : public Exception {
public:
    using Exception::Exception;
};

// One row of cell texts; a tree row starts with one empty text per level.
using TExportRows = std::vector<QStringList>;

class TCustomExport : public QObject {
    Q_OBJECT
public:
    explicit TCustomExport(QObject* owner = nullptr);
    ~TCustomExport() override;

    // The file to write; when empty Execute asks for one.
    QString FileName;
    TExportDataFormat ExportFormat = efCSV;
    THTMLOptions HTMLOptions;
    // When set, the XML output names it as its XSL style sheet.
    QString XslFile;
    // Write the XML declaration line.
    bool XmlDeclaration = true;
    // Owner of the program starter that opens a previewed file; the
    // export's own owner when null.
    QPointer<QObject> PreviewParent;
    // The key under HKEY_CURRENT_USER where the save dialog keeps its check
    // boxes between runs; empty (the default) keeps nothing.
    QString OptionsKey;

    // The intermediate tree of the last export: an element "data" holding
    // "row" elements of "cell" elements (tables) or nested "node" elements
    // (trees).
    TTagNode& Data() { return *data_; }
    // The file the last Execute wrote (after the dialog's and the
    // extension's rules); empty before.
    QString WrittenFileName() const { return writtenFileName_; }

    // With a stream the export is written into it in ExportFormat and no
    // dialog is shown. Without one FileName is used, or the user is asked;
    // the file's folder is made and the file written through a temporary
    // file. True also when the user cancels the file dialog (see
    // WrittenFileName); a file that cannot be written or a refused format
    // throws EExportError, and no file is left behind.
    virtual bool Execute(QIODevice* stream = nullptr);
    // The export in ExportFormat as lines; no dialog, no file, and no
    // PrepareExport (the mail sender uses it).
    virtual QStringList GetLines();

    // --- building blocks of the HTML and XML trees
    static std::unique_ptr<TTagNode> MakeHtmlNode(const QString& name);
    static std::unique_ptr<TTagNode> MakeHtmlText(const QString& text);
    // An element "div" with the class (when given) and a text child (when
    // given).
    static std::unique_ptr<TTagNode> MakeHtmlDiv(const QString& text, const QString& cssClass);
    // An element whose own text is the given text.
    static std::unique_ptr<TTagNode> MakeHtmlElement(const QString& name, const QString& text);
    // "TR" holding one "TD" with the attributes (name=value lines) and the
    // text.
    static std::unique_ptr<TTagNode> MakeHtmlRow(const QString& text, const QStringList& attributes);
    // "TABLE" with cellpadding, cellspacing, border and (unless width is
    // "0") width, holding rows × cols cells, which are appended to cells
    // row by row.
    static std::unique_ptr<TTagNode> MakeHtmlTable(int rows, int cols, std::vector<TTagNode*>& cells,
                                                   const QString& width, int border, int cellSpacing,
                                                   int cellPadding);
    static void AddToHtmlCell(std::unique_ptr<TTagNode> node, int index, const std::vector<TTagNode*>& cells);
    // Parses html with the tag parser and moves its top-level nodes into
    // node; an empty text adds EmptyCellMark.
    static void AddHtmlFragment(TTagNode& node, const QString& html);
    // A "style" element holding the style sheet's text; null when the file
    // cannot be read (or is empty). A name that is not found is looked for
    // in the program's data folder; ".css" is added to a name without
    // extension.
    static std::unique_ptr<TTagNode> LoadCssStyle(const QString& fileName);
    // 0 "left", 1 "right", 2 "center", else empty.
    static QString AlignText(int align);
    // "%d%" in percent, else "%d".
    static QString WidthText(int width, bool inPercent);
    // The mark of an empty cell or node text in HTML: a non-breaking space.
    static QString EmptyCellMark();
    static QString TextOrEmptyMark(const QString& text);
    static void MoveChildNodes(THierarchyNode& from, THierarchyNode& to);
    // For the node and its descendants, a non-empty own text becomes a
    // text node in front of the children.
    static void MoveTextToChildren(THierarchyNode& node);
    // An attribute appended in order (existing ones are not looked up).
    static void AddAttribute(THierarchyNode& node, const QString& name, const QString& value);
    // A CSV field quoted when it holds the separator, a quote, CR or LF.
    static QString CsvField(const QString& text, QChar separator);

protected:
    virtual void ExportCSV(QStringList& lines) = 0;
    virtual void ExportHTML(QStringList& lines) = 0;
    virtual void ExportXML(QStringList& lines) = 0;
    // The default refuses the format with an EExportError.
    virtual void ExportXLS(QStringList& lines);
    virtual void GetRows(TExportRows& rows) = 0;
    virtual void FillData(const TExportRows& rows) = 0;
    // The page body's node around the export's content.
    virtual std::unique_ptr<TTagNode> GetHTMLContent(std::unique_ptr<TTagNode> content) = 0;
    // True when a file was chosen; may change the name and the format.
    virtual bool SelectFile(QString& fileName, TExportDataFormat& format) = 0;
    // Runs first in Execute (not in GetLines).
    virtual void PrepareExport() {}

    // Rebuilds Data from GetRows and FillData.
    void BuildData();
    // The lines of the format (BuildData first).
    QStringList FormatLines(TExportDataFormat format);
    // The page around the content: head with the charset and the style
    // sheet, body with the header, GetHTMLContent(content) and the footer.
    void WriteHtml(std::unique_ptr<TTagNode> content, QStringList& lines);
    // The XML document: declaration, style-sheet instruction, "all" with
    // the header, the content and the footer.
    void WriteXml(THierarchyNode& content, QStringList& lines);
private:
    std::unique_ptr<TTagNode> data_;
    QString writtenFileName_;
};

// Splits text at CR LF, LF or CR into lines.
QStringList SplitExportLines(const QString& text);
// The bytes of the lines in the format: UTF-8, each line followed by CR LF;
// CSV with a byte-order mark in front.
QByteArray ExportLinesBytes(const QStringList& lines, TExportDataFormat format);
// Writes bytes through a temporary file renamed into place, making the
// folder first; throws EExportError naming the file.
void WriteExportFile(const QString& fileName, const QByteArray& bytes);
