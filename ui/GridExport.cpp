/*
 * Turns the visible columns of a grid into XML, CSV or HTML and saves or mails the result. The XML
 * exporter and the HTML writer walk the group model recursively, through groups and into the
 * detail rows of records, while CSV flattens the groups with a stack. ExportGridToFile asks for a
 * name and format and passes them to ExportGridToFileAs, which picks the producer. Export failures
 * raised here are thrown as EExportError; a false result from ExportGridToFile means no grid or a
 * cancelled dialog.
 */
#include "ui/GridExport.h"

#include "ui/BusyCursor.h"
#include "ui/ExecFile.h"
#include "ui/ExportSaveDlgs.h"
#include "ui/GridView.h"
#include "ui/SendExportData.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QRegularExpression>

namespace {

using RowKind = TGridGroupModel::RowKind;

QString Escaped(const QString& text)
{
    return EscapeMarkup(text, TXmlEscaping::Strict);
}

// Qt reports a row as selected when all of its items are, so a row with some selected cells
// doesn't count. Without a selection model no row is selected.
bool IsSelected(const TGridView& grid, const QModelIndex& row)
{
    const QItemSelectionModel* selection = grid.selectionModel();
    return selection && selection->isRowSelected(row.row(), row.parent());
}

// The HTML table of a grid, written with a strict producer.
class GridHtmlWriter {
public:
    // Keeps references to the grid and its model, so both must outlive the writer, and the grid
    // must have a group model.
    GridHtmlWriter(const TGridView& grid, QString prefix) : grid_(grid), model_(*grid.GroupModel()), prefix_(std::move(prefix))
    {
        producer_.Escaping = TXmlEscaping::Strict;
        columns_ = grid.VisibleColumns();
    }

    // The class names are the prefix plus Table, Header, Group, Footer and Detail. The methods
    // below put the same names on the elements, so a rename has to be made in both places.
    QString Style() const
    {
        const QString p = QLatin1Char('.') + prefix_;
        return QStringList{
            p + QStringLiteral("Table { border-collapse: collapse; font-family: sans-serif; font-size: 10pt; }"),
            p + QStringLiteral("Header th { background-color: #d8dfea; text-align: left; }"),
            p + QStringLiteral("Group td { background-color: #eef1f6; font-weight: bold; }"),
            p + QStringLiteral("Footer td { background-color: #d8dfea; font-weight: bold; }"),
            p + QStringLiteral("Detail > td { padding-left: 24px; }"),
        }.join(QStringLiteral("\r\n"));
    }

    // Call it once per writer: the producer collects the output and isn't cleared in between.
    QString Body()
    {
        Table(QModelIndex());
        return producer_.GetText();
    }

private:
    void Cell(const QString& tag, const QString& text, const QString& attributes = {})
    {
        // The three-argument form of arg replaces all markers in one pass, so a "%1" inside a
        // cell's text is left as it is. The text is escaped here, but attributes are inserted
        // unchanged and must come from Attribute. An empty cell gets a no-break space, written as
        // a numeric reference because XML doesn't define the named one.
        producer_.AddText(QStringLiteral("<%1%2>%3</%1>")
                              .arg(tag, attributes, text.isEmpty() ? QStringLiteral("&#160;") : Escaped(text)));
    }

    static QString Attribute(const QString& name, const QString& value)
    {
        // The leading space lets the result follow the tag name or another attribute directly.
        return QStringLiteral(" %1=\"%2\"").arg(name, EscapeMarkup(value, TXmlEscaping::Strict, true));
    }

    QString Indent(int depth, bool first) const
    {
        // Shows the group depth in the first cell of a row: depth 1 is padded by 19 pixels, depth
        // 2 by 35.
        return first && depth > 0 ? Attribute(QStringLiteral("style"), QStringLiteral("padding-left: %1px").arg(depth * 16 + 3))
                                  : QString();
    }

    // Writes the outermost table for an invalid parent and a nested one for a record with details.
    // Attributes are added before the OpenTag they belong to, so the order of these calls matters.
    void Table(const QModelIndex& parent)
    {
        producer_.AddAttr(QStringLiteral("class"), prefix_ + QStringLiteral("Table"));
        producer_.AddIntAttr(QStringLiteral("border"), 1);
        producer_.AddIntAttr(QStringLiteral("cellspacing"), 0);
        producer_.AddIntAttr(QStringLiteral("cellpadding"), 3);
        producer_.OpenTag(QStringLiteral("table"));
        producer_.AddAttr(QStringLiteral("class"), prefix_ + QStringLiteral("Header"));
        producer_.OpenTag(QStringLiteral("tr"));
        for (int column : columns_)
            Cell(QStringLiteral("th"), GridColumnCaption(grid_, column));
        producer_.CloseTag();
        Rows(parent, 0);
        // Summaries belong to the whole grid, so a nested detail table gets no footer.
        if (!parent.isValid())
            Footer();
        producer_.CloseTag();
    }

    // Writes all rows below parent, whether or not they are expanded or selected in the view.
    // Groups recurse with a greater depth within the same table; details start a new table at
    // depth 0.
    void Rows(const QModelIndex& parent, int depth)
    {
        for (int r = 0; r < model_.rowCount(parent); ++r) {
            const QModelIndex row = model_.index(r, 0, parent);
            const bool group = model_.IsGroupRow(row);
            producer_.AddAttr(QStringLiteral("class"), prefix_ + (group ? QStringLiteral("Group") : QStringLiteral("Row")));
            producer_.OpenTag(QStringLiteral("tr"));
            for (int i = 0; i < columns_.size(); ++i) {
                // A group's caption is read from column 0 of its row, which need not be the first
                // visible column.
                const QString text = group && i == 0 ? row.data(Qt::DisplayRole).toString()
                                                     : row.siblingAtColumn(columns_[i]).data(Qt::DisplayRole).toString();
                Cell(QStringLiteral("td"), text, Indent(depth, i == 0));
            }
            producer_.CloseTag();
            if (group) {
                Rows(row, depth + 1);
            } else if (model_.hasChildren(row)) {
                producer_.AddAttr(QStringLiteral("class"), prefix_ + QStringLiteral("Detail"));
                producer_.OpenTag(QStringLiteral("tr"));
                // The detail table sits in one cell across the full width; the span is kept at 1
                // or more for a grid with no visible columns.
                producer_.AddIntAttr(QStringLiteral("colspan"), int(std::max<qsizetype>(1, columns_.size())));
                producer_.OpenTag(QStringLiteral("td"));
                Table(row);
                producer_.CloseTag();
                producer_.CloseTag();
            }
        }
    }

    void Footer()
    {
        bool any = false;
        // One visible column with a summary is enough for a footer row; the columns without one
        // then still get a cell, which keeps the others in line.
        for (int column : columns_)
            any = any || model_.Summary(column) != TSummaryKind::None;
        if (!any)
            return;
        producer_.AddAttr(QStringLiteral("class"), prefix_ + QStringLiteral("Footer"));
        producer_.OpenTag(QStringLiteral("tr"));
        for (int column : columns_)
            Cell(QStringLiteral("td"), grid_.FooterText(column), Attribute(QStringLiteral("align"), QStringLiteral("right")));
        producer_.CloseTag();
    }

    const TGridView& grid_;
    const TGridGroupModel& model_;
    QString prefix_;
    QList<int> columns_;
    TXMLProducer producer_;
};

// Reduces the object name to letters, digits and underscores so that it can serve in a CSS class
// name: "my grid-1" becomes "mygrid1STYLE", and a name with nothing left becomes "GridSTYLE".
QString HtmlPrefix(const TGridView& grid)
{
    QString name = grid.objectName();
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
    return (name.isEmpty() ? QStringLiteral("Grid") : name) + QStringLiteral("STYLE");
}

} // namespace

QString GridColumnCaption(const TGridView& grid, int column)
{
    const QString caption = grid.ColumnCaption(column);
    // Numbers start at 1 and are padded to two digits, so an untitled column 0 becomes "Column
    // 01".
    return caption.isEmpty() ? QStringLiteral("Column %1").arg(column + 1, 2, 10, QLatin1Char('0')) : caption;
}

// --- XML

TcxGridXMLExport::TcxGridXMLExport(const TGridView* grid) : Grid(grid)
{
    Producer.Escaping = TXmlEscaping::Strict;
}

bool TcxGridXMLExport::BuildXml()
{
    // Starts afresh, so the exporter can be used again.
    Producer.Clear();
    if (!Grid)
        return false;
    try {
        Producer.OpenTag(QStringLiteral("all"));
        Producer.AddElement(QStringLiteral("header"), Header);
        WriteView(QModelIndex());
        Producer.AddElement(QStringLiteral("footer"), Footer);
        Producer.CloseTag();
    } catch (const std::exception&) {
        // Drops the partly built document, so a failed build doesn't leave half a tree in
        // Producer.
        Producer.Clear();
        return false;
    }
    return true;
}

// Returns true or throws, never false. With an empty FileName nothing is written and the document
// stays in Producer for the caller.
bool TcxGridXMLExport::Execute()
{
    if (!BuildXml())
        throw EExportError(QStringLiteral("The grid could not be exported as XML"));
    if (!FileName.isEmpty()) {
        try {
            Producer.SaveToFile(FileName);
        } catch (const Exception& error) {
            throw EExportError(error.message());
        }
    }
    return true;
}

// Writes one level as captions followed by rows. WriteRecord calls it again for a record's
// details, so nested data has the same shape as the top level.
void TcxGridXMLExport::WriteView(const QModelIndex& parent)
{
    Producer.OpenTag(QStringLiteral("data"));
    Producer.OpenTag(QStringLiteral("cols"));
    for (int column : Grid->VisibleColumns())
        Producer.AddElement(QStringLiteral("cell"), GridColumnCaption(*Grid, column));
    Producer.CloseTag();
    WriteRows(parent);
    Producer.CloseTag();
}

void TcxGridXMLExport::WriteRows(const QModelIndex& parent)
{
    const TGridGroupModel& model = *Grid->GroupModel();
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex row = model.index(r, 0, parent);
        if (model.IsGroupRow(row)) {
            Producer.AddAttr(QStringLiteral("name"), row.data(TGridGroupModel::GroupTextRole).toString());
            Producer.OpenTag(QStringLiteral("group"));
            // A collapsed group is still written with its name, but without its rows. The
            // selection is tested per record, so a group with no selected record also appears,
            // empty.
            if (!KeepCollapsed || Grid->isExpanded(row))
                WriteRows(row);
            Producer.CloseTag();
        } else if (!SelectedOnly || IsSelected(*Grid, row)) {
            WriteRecord(row);
        }
    }
}

void TcxGridXMLExport::WriteRecord(const QModelIndex& row)
{
    const QList<int> columns = Grid->VisibleColumns();
    const TGridGroupModel& model = *Grid->GroupModel();
    // Details follow the same rule as groups: when KeepCollapsed is set they are written for
    // expanded records only.
    const bool details = model.hasChildren(row) && (!KeepCollapsed || Grid->isExpanded(row));
    if (columns.isEmpty() && !details) {
        // Opened with true and not followed by CloseTag, unlike the row below; adding one would
        // close the enclosing element.
        Producer.OpenTag(QStringLiteral("row"), true);
        return;
    }
    Producer.OpenTag(QStringLiteral("row"));
    for (int column : columns)
        Producer.AddElement(QStringLiteral("cell"), row.siblingAtColumn(column).data(Qt::DisplayRole).toString());
    if (details)
        WriteView(row);
    Producer.CloseTag();
}

// The flags are inverted on the way: allRows clears SelectedOnly and expand clears KeepCollapsed.
// A null grid ends in the EExportError thrown by Execute.
void ExportGridToXmlFile(const QString& fileName, const TGridView* grid, const QString& header, bool allRows,
                         bool expand, const QString& footer)
{
    TcxGridXMLExport exporter(grid);
    exporter.FileName = fileName;
    exporter.Header = header;
    exporter.Footer = footer;
    exporter.SelectedOnly = !allRows;
    exporter.KeepCollapsed = !expand;
    exporter.Execute();
}

// --- CSV

QStringList GridCsvLines(const TGridView& grid)
{
    // Quotes each field and doubles the quotes inside it, so commas and line breaks in a text
    // don't split the field.
    auto quoted = [](const QString& text) {
        return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1StringView("\"\"")) + QLatin1Char('"');
    };
    const QList<int> columns = grid.VisibleColumns();
    QStringList lines;
    QStringList fields;
    for (int column : columns)
        fields << quoted(GridColumnCaption(grid, column));
    lines << fields.join(QLatin1Char(','));
    const TGridGroupModel& model = *grid.GroupModel();
    std::vector<QModelIndex> stack;
    // Pushed in reverse so that rows are popped in display order. For a group with rows a and b
    // followed by a row c, the group is popped first and replaced by b and a, and the lines come
    // out as a, b, c.
    for (int r = model.rowCount() - 1; r >= 0; --r)
        stack.push_back(model.index(r, 0));
    while (!stack.empty()) {
        const QModelIndex row = stack.back();
        stack.pop_back();
        if (model.IsGroupRow(row)) {
            // A group gives no line of its own, just those of its rows. Detail rows of a record
            // are not followed.
            for (int r = model.rowCount(row) - 1; r >= 0; --r)
                stack.push_back(model.index(r, 0, row));
            continue;
        }
        fields.clear();
        for (int column : columns)
            fields << quoted(row.siblingAtColumn(column).data(Qt::DisplayRole).toString());
        lines << fields.join(QLatin1Char(','));
    }
    return lines;
}

// --- HTML

void GetGridHtmlParts(const TGridView* grid, QString& style, QString& body)
{
    // Cleared first, so a null grid yields two empty strings and not the caller's old contents.
    style.clear();
    body.clear();
    if (!grid)
        return;
    GridHtmlWriter writer(*grid, HtmlPrefix(*grid));
    style = writer.Style();
    body = writer.Body();
}

// The title always goes into the page head, as "Export" when empty. The visible headings are
// optional because ExportGridToFileAs has WrapHtmlFile add them afterwards.
QString GridHtmlPage(const TGridView& grid, const QString& title, const QString& caption, bool headings)
{
    QString style;
    QString body;
    GetGridHtmlParts(&grid, style, body);
    QString page = QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\"/>\r\n");
    page += QStringLiteral("<title>%1</title>\r\n").arg(Escaped(title.isEmpty() ? QStringLiteral("Export") : title));
    page += QStringLiteral("<style type=\"text/css\">\r\n%1\r\n</style>\r\n</head>\r\n<body>\r\n").arg(style);
    if (headings && !title.isEmpty())
        page += QStringLiteral("<h3>%1</h3>\r\n").arg(Escaped(title));
    page += body;
    if (headings && !caption.isEmpty())
        page += QStringLiteral("<h4>%1</h4>\r\n").arg(Escaped(caption));
    page += QStringLiteral("</body>\r\n</html>\r\n");
    return page;
}

// An unreadable file and an empty one both give an empty string, so the caller can't tell them
// apart.
QString ReadFileText(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Reads the whole file, puts the title above and the caption below its content, and writes it back
// under the same name. Either text may be empty and then adds nothing.
void WrapHtmlFile(const QString& fileName, const QString& title, const QString& caption)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EExportError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    const QString heading = title.isEmpty() ? QString() : QStringLiteral("<h3>%1</h3>\r\n").arg(Escaped(title));
    const QString footing = caption.isEmpty() ? QString() : QStringLiteral("<h4>%1</h4>\r\n").arg(Escaped(caption));
    static const QRegularExpression bodyStart(QStringLiteral("<body[^>]*>\\s*"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch start = bodyStart.match(text);
    // Searched from the end, so the last closing body tag counts. With none the result is -1 and
    // the plain concatenation below is used.
    const qsizetype end = text.lastIndexOf(QLatin1StringView("</body>"), -1, Qt::CaseInsensitive);
    if (start.hasMatch() && end > start.capturedEnd()) {
        // Inside the body, so the page stays one well-formed document.
        text.insert(end, footing);
        // The footing went in first because it lies further back: inserting the heading earlier
        // would have shifted the position held in end.
        text.insert(start.capturedEnd(), heading);
    } else {
        text = heading + text + footing;
    }
    WriteExportFile(fileName, text.toUtf8());
}

// --- files and mail

void ExportGridToFileAs(const TGridView& grid, const QString& fileName, TExportDataFormat format,
                        const QString& caption, const QString& title)
{
    switch (format) {
    case efCSV:
        WriteExportFile(fileName, ExportLinesBytes(GridCsvLines(grid), efCSV));
        break;
    case efHTML:
        // Written without headings, since WrapHtmlFile adds them next; passing true here would
        // show them twice.
        WriteExportFile(fileName, GridHtmlPage(grid, title, caption, false).toUtf8());
        WrapHtmlFile(fileName, title, caption);
        break;
    case efXML:
        // The title becomes the header and the caption the footer. All rows are exported and
        // expanded, whatever the view shows.
        ExportGridToXmlFile(fileName, &grid, title, true, true, caption);
        break;
    case efXLS:
        // Thrown before anything is written, so an existing file of that name stays as it was.
        throw EExportError(QStringLiteral("A grid cannot be saved as an Excel file. Choose CSV, HTML or XML."));
    }
}

bool ExportGridToFile(TGridView* grid, const QString& caption, const QString& title)
{
    if (!grid)
        return false;
    TSaveDlgTable dialog(grid);
    dialog.SetFilterIndex(2);
    if (!dialog.Execute(nullptr))
        return false;
    // Filter positions count from 1 and the format values from 0, so the dialog's filters must
    // stay in the order of TExportDataFormat.
    const TExportDataFormat format = TExportDataFormat(dialog.FilterIndex() - 1);
    const QString fileName = ApplyFormatExt(dialog.FileName(), format);
    {
        // The inner block ends the busy cursor before the preview is opened, and also when the
        // export throws.
        BusyCursor busy;
        ExportGridToFileAs(*grid, fileName, format, caption, title);
    }
    if (dialog.GetPreview())
        ExecuteFile(grid, fileName);
    return true;
}

// Sends the grid as a complete HTML page without writing a file here. Returns false without a
// grid, otherwise whatever Send reports.
bool SendGridByMail(TGridView* grid, const QString& subject, const QString& caption, const QString& title)
{
    if (!grid)
        return false;
    TSendExportData sender(grid);
    sender.SendByOutlookExpress = false;
    sender.MailOptions.Subject = subject;
    sender.SetData(GridHtmlPage(*grid, title, caption));
    return sender.Send();
}
