/*
 * Turns a list's rows into a CSV, HTML or XML document and writes it to a stream or a file.
 * Execute calls PrepareExport, then FormatLines refills the tree in data_ through GetRows and
 * FillData and has the format's export method produce text lines, which ExportLinesBytes encodes
 * as UTF-8. WriteHtml and WriteXml wrap content in a complete document, and the Make helpers build
 * the node trees they are given. A failed write throws EExportError.
 */
#include "ui/CustomExport.h"

#include "ui/BusyCursor.h"
#include "ui/ExportMarkup.h"
#include "foundation/XMLWriter.h"

#include "foundation/HTMLParser.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

TCustomExport::TCustomExport(QObject* owner) : QObject(owner), data_(std::make_unique<TTagNode>(QStringLiteral("data"), TagKind::Element))
{
}

TCustomExport::~TCustomExport() = default;

bool TCustomExport::Execute(QIODevice* stream)
{
    QString fileName = FileName;
    TExportDataFormat format = ExportFormat;
    // Cleared first, so that after a stream export, a failure or a run without a chosen file it
    // does not name the file of an earlier run.
    writtenFileName_.clear();
    PrepareExport();
    if (stream) {
        const QByteArray bytes = ExportLinesBytes(FormatLines(format), format);
        if (stream->write(bytes) != bytes.size())
            throw EExportError(QStringLiteral("Cannot write the export. %1").arg(stream->errorString()));
        return true;
    }
    if (!SelectFile(fileName, format))
        return true;
    BusyCursor busy;
    // The text is complete before the file is touched: a refused format or
    // a failure on the way leaves no file.
    WriteExportFile(fileName, ExportLinesBytes(FormatLines(format), format));
    writtenFileName_ = fileName;
    return true;
}

QStringList TCustomExport::GetLines()
{
    return FormatLines(ExportFormat);
}

void TCustomExport::BuildData()
{
    // data_ lives as long as the exporter, so what the last build left has to go first; otherwise
    // a second export would repeat the earlier rows.
    data_->FreeChildren();
    data_->Attributes().Clear();
    data_->SetText(QString());
    TExportRows rows;
    GetRows(rows);
    FillData(rows);
}

QStringList TCustomExport::FormatLines(TExportDataFormat format)
{
    BuildData();
    QStringList lines;
    switch (format) {
    case efCSV: ExportCSV(lines); break;
    case efHTML: ExportHTML(lines); break;
    case efXML: ExportXML(lines); break;
    case efXLS: ExportXLS(lines); break;
    }
    return lines;
}

void TCustomExport::ExportXLS(QStringList&)
{
    throw EExportError(QStringLiteral("This list cannot be saved as an Excel file. Choose CSV, HTML or XML."));
}

// --- building blocks

std::unique_ptr<TTagNode> TCustomExport::MakeHtmlNode(const QString& name)
{
    auto node = std::make_unique<TTagNode>(name, TagKind::Element);
    node->Attributes().SetAutoSort(false);
    return node;
}

std::unique_ptr<TTagNode> TCustomExport::MakeHtmlText(const QString& text)
{
    auto node = std::make_unique<TTagNode>(QStringLiteral("PCDATA"), TagKind::Text);
    node->SetText(text);
    return node;
}

std::unique_ptr<TTagNode> TCustomExport::MakeHtmlDiv(const QString& text, const QString& cssClass)
{
    auto div = MakeHtmlNode(QStringLiteral("div"));
    if (!cssClass.isEmpty())
        AddAttribute(*div, QStringLiteral("class"), cssClass);
    if (!text.isEmpty())
        div->AddChild(MakeHtmlText(text));
    return div;
}

// The text sits on the element itself, not in a text child as MakeHtmlDiv has it;
// MoveTextToChildren turns the first form into the second.
std::unique_ptr<TTagNode> TCustomExport::MakeHtmlElement(const QString& name, const QString& text)
{
    auto node = MakeHtmlNode(name);
    node->SetText(text);
    return node;
}

std::unique_ptr<TTagNode> TCustomExport::MakeHtmlRow(const QString& text, const QStringList& attributes)
{
    auto row = MakeHtmlNode(QStringLiteral("tr"));
    TTagNode* cell = row->AddChild(MakeHtmlNode(QStringLiteral("td")));
    for (const QString& attribute : attributes) {
        // Splits at the first equals sign, so "style=a=b" sets style to "a=b". Entries without the
        // sign or without a name before it are skipped. The attributes go to the cell, not the
        // row.
        const qsizetype eq = attribute.indexOf(QLatin1Char('='));
        if (eq > 0)
            AddAttribute(*cell, attribute.left(eq), attribute.mid(eq + 1));
    }
    cell->AddChild(MakeHtmlText(text));
    return row;
}

// Cells are appended row by row, so with a vector that starts empty, cell (r, c) is at r * cols +
// c: with 3 columns, row 1 and column 2 give 5. The pointers refer to nodes of the returned table
// and are valid only while it lives. A width of "0" leaves the attribute out.
std::unique_ptr<TTagNode> TCustomExport::MakeHtmlTable(int rows, int cols, std::vector<TTagNode*>& cells,
                                                       const QString& width, int border, int cellSpacing,
                                                       int cellPadding)
{
    auto table = MakeHtmlNode(QStringLiteral("table"));
    AddAttribute(*table, QStringLiteral("cellpadding"), QString::number(cellPadding));
    AddAttribute(*table, QStringLiteral("cellspacing"), QString::number(cellSpacing));
    AddAttribute(*table, QStringLiteral("border"), QString::number(border));
    if (width != QLatin1String("0"))
        AddAttribute(*table, QStringLiteral("width"), width);
    for (int r = 0; r < rows; ++r) {
        TTagNode* row = table->AddChild(MakeHtmlNode(QStringLiteral("tr")));
        for (int c = 0; c < cols; ++c)
            cells.push_back(row->AddChild(MakeHtmlNode(QStringLiteral("td"))));
    }
    return table;
}

void TCustomExport::AddToHtmlCell(std::unique_ptr<TTagNode> node, int index, const std::vector<TTagNode*>& cells)
{
    // With an index out of range the node is freed when the function returns, and no cell changes.
    if (index >= 0 && size_t(index) < cells.size())
        cells[size_t(index)]->AddChild(std::move(node));
}

void TCustomExport::AddHtmlFragment(TTagNode& node, const QString& html)
{
    if (html.isEmpty()) {
        node.AddChild(MakeHtmlText(EmptyCellMark()));
        return;
    }
    THTMLParser parser;
    parser.Parse(html);
    MoveChildNodes(parser.Root(), node);
}

std::unique_ptr<TTagNode> TCustomExport::LoadCssStyle(const QString& fileName)
{
    if (fileName.isEmpty())
        return nullptr;
    QString path = fileName;
    // A name that exists as given is used first; otherwise it is taken relative to the program
    // data folder, and a missing suffix is added last, so "report", when not found, becomes
    // report.css in that folder. filePath leaves an absolute name as it is.
    if (!QFileInfo::exists(path))
        path = QDir(platform::paths::programDataFolder()).filePath(path);
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".css");
    QFile file(path);
    // An unreadable or blank file gives null, and WriteHtml then leaves the style element out
    // rather than fail the export.
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QString text = QString::fromUtf8(file.readAll());
    if (text.trimmed().isEmpty())
        return nullptr;
    auto style = MakeHtmlNode(QStringLiteral("style"));
    AddAttribute(*style, QStringLiteral("type"), QStringLiteral("text/css"));
    style->AddChild(MakeHtmlText(text));
    return style;
}

QString TCustomExport::AlignText(int align)
{
    switch (align) {
    case 0: return QStringLiteral("left");
    case 1: return QStringLiteral("right");
    case 2: return QStringLiteral("center");
    default: return QString();
    }
}

QString TCustomExport::WidthText(int width, bool inPercent)
{
    return inPercent ? QStringLiteral("%1%").arg(width) : QString::number(width);
}

QString TCustomExport::EmptyCellMark()
{
    return QString(QChar(0xA0));
}

QString TCustomExport::TextOrEmptyMark(const QString& text)
{
    return text.isEmpty() ? EmptyCellMark() : text;
}

void TCustomExport::MoveChildNodes(THierarchyNode& from, THierarchyNode& to)
{
    // Taking the first child each time keeps the order. The two nodes must differ, or the loop
    // would never end.
    while (from.ChildCount() > 0) {
        std::unique_ptr<THierarchyNode> child = from.RemoveChild(from.GetChild(0));
        to.AddChild(std::move(child));
    }
}

void TCustomExport::MoveTextToChildren(THierarchyNode& node)
{
    // The text goes in at index 0 to stay ahead of existing children. Text nodes are left alone;
    // otherwise each new text node would get a text child of its own, without end. release hands
    // the new node over to InsertChild.
    if (node.Kind() != TagKind::Text && !node.Text().isEmpty()) {
        node.InsertChild(0, MakeHtmlText(node.Text()).release());
        node.SetText(QString());
    }
    for (int i = 0; i < node.ChildCount(); ++i)
        MoveTextToChildren(*node.GetChild(i));
}

void TCustomExport::AddAttribute(THierarchyNode& node, const QString& name, const QString& value)
{
    node.Attributes().SetAutoSort(false);
    node.Attributes().SetParam(name, value);
}

QString TCustomExport::CsvField(const QString& text, QChar separator)
{
    // The separator, quotes and line breaks would be read as CSV structure, so such fields are
    // quoted and their inner quotes doubled: say "hi" becomes "say ""hi""". Other text stays
    // unchanged.
    const bool quote = text.contains(separator) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\r'))
                       || text.contains(QLatin1Char('\n'));
    if (!quote)
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1StringView("\"\"")) + QLatin1Char('"');
}

// --- documents

void TCustomExport::WriteHtml(std::unique_ptr<TTagNode> content, QStringList& lines)
{
    auto html = MakeHtmlNode(QStringLiteral("html"));
    TTagNode* head = html->AddChild(MakeHtmlNode(QStringLiteral("head")));
    TTagNode* meta = head->AddChild(MakeHtmlNode(QStringLiteral("meta")));
    // Has to agree with ExportLinesBytes, which encodes the lines as UTF-8.
    AddAttribute(*meta, QStringLiteral("charset"), QStringLiteral("utf-8"));
    QString title = HTMLOptions.Header.isEmpty() ? HTMLOptions.TableHeader : HTMLOptions.Header;
    head->AddChild(MakeHtmlElement(QStringLiteral("title"), title.isEmpty() ? QStringLiteral("Export") : title));
    if (auto style = LoadCssStyle(HTMLOptions.CSSFile))
        head->AddChild(std::move(style));
    TTagNode* body = html->AddChild(MakeHtmlNode(QStringLiteral("body")));
    if (!HTMLOptions.Header.isEmpty())
        body->AddChild(MakeHtmlDiv(HTMLOptions.Header, QStringLiteral("header")));
    body->AddChild(GetHTMLContent(std::move(content)));
    if (!HTMLOptions.Footer.isEmpty())
        body->AddChild(MakeHtmlDiv(HTMLOptions.Footer, QStringLiteral("footer")));
    lines = SplitExportLines(QStringLiteral("<!DOCTYPE html>\r\n") + WriteMarkup(*html, TMarkupMode::Html, true));
}

void TCustomExport::WriteXml(THierarchyNode& content, QStringList& lines)
{
    QString text;
    if (XmlDeclaration)
        text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    if (!XslFile.isEmpty())
        text += QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"%1\"?>\r\n")
                    .arg(EscapeMarkup(XslFile, TXmlEscaping::Strict, true));
    // XML allows one root element, so header, content and footer are gathered under this one.
    text += QStringLiteral("<all>\r\n");
    if (!HTMLOptions.Header.isEmpty())
        text += WriteMarkup(*MakeHtmlElement(QStringLiteral("header"), HTMLOptions.Header), TMarkupMode::Xml, true, 1);
    text += WriteMarkup(content, TMarkupMode::Xml, true, 1);
    if (!HTMLOptions.Footer.isEmpty())
        text += WriteMarkup(*MakeHtmlElement(QStringLiteral("footer"), HTMLOptions.Footer), TMarkupMode::Xml, true, 1);
    text += QStringLiteral("</all>\r\n");
    lines = SplitExportLines(text);
}

QStringList SplitExportLines(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Text that ends in a line break splits into one empty piece too many, and only that piece
    // goes: two lines that each end in a break give two entries. Empty text gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray ExportLinesBytes(const QStringList& lines, TExportDataFormat format)
{
    QByteArray bytes;
    // The UTF-8 byte order mark lets spreadsheet programs recognise the encoding, which CSV itself
    // has no place to declare.
    if (format == efCSV)
        bytes = QByteArray("\xEF\xBB\xBF");
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

void WriteExportFile(const QString& fileName, const QByteArray& bytes)
{
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        throw EExportError(QStringLiteral("Cannot create the folder \"%1\".").arg(info.absolutePath()));
    // QSaveFile writes to a temporary file and puts it in place only on commit, which is reached
    // only when the write took every byte. A failed write therefore leaves an existing file as it
    // was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EExportError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EExportError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}
