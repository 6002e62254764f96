/*
 * Turns rows of cell texts into a table in CSV, HTML, XML or spreadsheet form. PrepareExport sets
 * up Columns and their widths, FillData builds a tree of row and cell nodes, and the format
 * methods walk that tree to fill the line list. The cells of a row stand for visible columns only,
 * so VisibleColumns translates a cell's position into the index that Columns and the events use;
 * it has to be rebuilt before a walk that needs it. With ColumnCaptions on, the first row node
 * holds the captions, and the events count data rows from the one after it.
 */
#include "ui/ExportTable.h"

#include "ui/ExecFile.h"
#include "ui/ExportSaveDlgs.h"
#include "ui/SpreadsheetWriter.h"

#include <QWidget>

#include <cmath>

void TColumnsProperty::SetCount(int count)
{
    // A negative count would keep the shrinking loop running on an empty vector, since size 0 is
    // still greater than -1.
    count = std::max(count, 0);
    while (int(items_.size()) > count)
        items_.pop_back();
    while (int(items_.size()) < count)
        items_.push_back(std::make_unique<TColumnProperty>());
}

int TColumnsProperty::VisibleCount() const
{
    return int(std::count_if(items_.begin(), items_.end(), [](const auto& c) { return c->Visible; }));
}

void TColumnsProperty::NormalizeWidths()
{
    // Only visible columns share the width: summing hidden ones too would
    // leave the visible shares short of (or beyond) 100.
    double sum = 0;
    for (const auto& column : items_) {
        if (column->Visible)
            sum += column->Width;
    }
    // With no visible column, or only zero widths, there is nothing to share out and the division
    // below would have no usable divisor.
    if (sum <= 0)
        return;
    // Hidden percent columns are scaled by the same factor and so keep their proportion. If 50, 25
    // and 25 lose the first column, the sum is 50, the factor 2, and the visible two become 50
    // each. Rounding can miss 100: three equal columns get 33 each.
    const double factor = 100.0 / sum;
    for (auto& column : items_) {
        if (column->WidthInPercent)
            column->Width = int(std::nearbyint(factor * column->Width));
    }
}

TCustomExportTable::TCustomExportTable(QObject* owner) : TCustomExport(owner)
{
    ExportFormat = efHTML;
}

bool TCustomExportTable::Execute(QIODevice* stream)
{
    const bool done = TCustomExport::Execute(stream);
    // A stream export leaves no file to open, so the preview needs both a null stream and a
    // written file name.
    if (done && Preview && !stream && !WrittenFileName().isEmpty())
        ExecuteFile(PreviewParent ? PreviewParent.data() : parent(), WrittenFileName());
    return done;
}

QStringList TCustomExportTable::GetLines()
{
    // The column events fill the widths; without them a mailed page would
    // carry the widths of the last file export, or none.
    PrepareExport();
    return TCustomExport::GetLines();
}

void TCustomExportTable::UpdateVisibleColumns()
{
    VisibleColumns.clear();
    for (int i = 0; i < Columns.Count(); ++i) {
        if (Columns[i].Visible)
            VisibleColumns.push_back(i);
    }
}

void TCustomExportTable::PrepareExport()
{
    // The order matters: GetColumns sets the count the loop runs to, the HTML event sees and can
    // override what OnColumnProperty set, and the widths are normalized last because both events
    // may change them or hide columns. Both run whatever the export format is.
    GetColumns(Columns);
    for (int i = 0; i < Columns.Count(); ++i) {
        if (OnColumnProperty)
            OnColumnProperty(i, Columns[i]);
        if (OnHTMLColumnProperty)
            OnHTMLColumnProperty(i, Columns[i]);
    }
    Columns.NormalizeWidths();
}

bool TCustomExportTable::SelectFile(QString& fileName, TExportDataFormat& format)
{
    // Preview and SelectedOnly go by reference, so the answers land in the members. An owner that
    // is not a widget gives the dialog a null parent.
    const bool chosen = AskTableExportFile(fileName, format, Preview, SelectedOnly, ShowOptions, AllowSelectedOnly,
                                           &Columns, qobject_cast<QWidget*>(parent()), OptionsKey);
    // The options may have hidden columns.
    Columns.NormalizeWidths();
    return chosen;
}

void TCustomExportTable::FillData(const TExportRows& rows)
{
    for (const QStringList& cells : rows) {
        TTagNode* row = Data().AddChild(MakeHtmlNode(QStringLiteral("row")));
        for (const QString& text : cells)
            row->AddChild(MakeHtmlElement(QStringLiteral("cell"), text));
    }
}

void TCustomExportTable::ExportCSV(QStringList& lines)
{
    UpdateVisibleColumns();
    lines.clear();
    for (int i = 0; i < Data().ChildCount(); ++i) {
        const THierarchyNode* row = Data().GetChild(i);
        QStringList fields;
        for (int k = 0; k < row->ChildCount(); ++k) {
            QString text = row->GetChild(k)->Text();
            // With captions on, tree row 1 is data row 0 for the event; with column 1 hidden, cell
            // 1 reports column 2. Caption cells skip the event, and so do cells beyond the visible
            // columns, though they are still written.
            if (i >= CaptionRows() && OnCSVCellText && size_t(k) < VisibleColumns.size())
                OnCSVCellText(i - CaptionRows(), VisibleColumns[size_t(k)], text);
            fields << CsvField(text, QLatin1Char(';'));
        }
        lines << fields.join(QLatin1Char(';'));
    }
}

std::unique_ptr<TTagNode> TCustomExportTable::MakeTable()
{
    TTableProperty property;
    // Set before the event, so a handler starts from 98 and can still replace it.
    property.Width = 98;
    if (OnHTMLTableProperty)
        OnHTMLTableProperty(property);
    auto table = MakeHtmlNode(QStringLiteral("table"));
    AddAttribute(*table, QStringLiteral("cellpadding"), QString::number(property.CellPadding));
    AddAttribute(*table, QStringLiteral("cellspacing"), QString::number(property.CellSpacing));
    AddAttribute(*table, QStringLiteral("border"), QString::number(property.Border));
    AddAttribute(*table, QStringLiteral("width"), WidthText(property.Width, property.WidthInPercent));
    return table;
}

static void AddParams(THierarchyNode& node, const TParamList& params)
{
    for (int i = 0; i < params.Count(); ++i)
        TCustomExport::AddAttribute(node, params.GetName(i), params.GetValueAt(i));
}

void TCustomExportTable::ExportHTML(QStringList& lines)
{
    lines.clear();
    UpdateVisibleColumns();
    auto table = MakeTable();
    const int visible = int(VisibleColumns.size());
    if (!HTMLOptions.TableHeader.isEmpty())
        table->AddChild(MakeHtmlRow(HTMLOptions.TableHeader,
                                    {QStringLiteral("class=TabHead"), QStringLiteral("colspan=%1").arg(visible)}));
    // The captions are taken from Columns, not from the caption row in the tree, which the data
    // loop below skips.
    if (ColumnCaptions && Data().ChildCount() > 0) {
        TTagNode* row = table->AddChild(MakeHtmlNode(QStringLiteral("tr")));
        AddAttribute(*row, QStringLiteral("class"), QStringLiteral("ColCap"));
        for (int c : VisibleColumns) {
            const TColumnProperty& column = Columns[c];
            TTagNode* cell = row->AddChild(MakeHtmlNode(QStringLiteral("td")));
            AddParams(*cell, column.Params);
            AddAttribute(*cell, QStringLiteral("width"), WidthText(column.Width, column.WidthInPercent));
            AddAttribute(*cell, QStringLiteral("align"), AlignText(column.CaptionAlign));
            cell->AddChild(MakeHtmlText(TextOrEmptyMark(column.Caption)));
        }
    }
    for (int i = CaptionRows(); i < Data().ChildCount(); ++i) {
        const THierarchyNode* source = Data().GetChild(i);
        TTagNode* row = table->AddChild(MakeHtmlNode(QStringLiteral("tr")));
        AddAttribute(*row, QStringLiteral("class"), QStringLiteral("Data"));
        for (int k = 0; k < visible; ++k) {
            const int c = VisibleColumns[size_t(k)];
            const TColumnProperty& column = Columns[c];
            TTagNode* cell = row->AddChild(MakeHtmlNode(QStringLiteral("td")));
            AddParams(*cell, column.Params);
            AddAttribute(*cell, QStringLiteral("align"), AlignText(column.Align));
            // Without captions the first data row carries the widths, which otherwise sit on the
            // caption row.
            if (i == 0)
                AddAttribute(*cell, QStringLiteral("width"), WidthText(column.Width, column.WidthInPercent));
            // A row shorter than the visible columns is filled up with empty texts, which keeps
            // the columns aligned.
            QString text = k < source->ChildCount() ? source->GetChild(k)->Text() : QString();
            bool plainText = true;
            if (OnHTMLCellText)
                OnHTMLCellText(i - CaptionRows(), c, text, plainText);
            if (plainText)
                cell->AddChild(MakeHtmlText(TextOrEmptyMark(text)));
            else
                AddHtmlFragment(*cell, text);
        }
    }
    WriteHtml(std::move(table), lines);
}

std::unique_ptr<TTagNode> TCustomExportTable::GetHTMLContent(std::unique_ptr<TTagNode> content)
{
    // Wraps the table in a centred one-cell frame. The frame takes over the table's width and the
    // table then fills the frame, so a width of 98 percent applies only once; it must be read
    // before it is replaced by 100%.
    auto div = MakeHtmlNode(QStringLiteral("div"));
    AddAttribute(*div, QStringLiteral("align"), QStringLiteral("center"));
    std::vector<TTagNode*> cells;
    const QString width = content->Attributes().GetValue(QStringLiteral("width"));
    TTagNode* frame = div->AddChild(MakeHtmlTable(1, 1, cells, width.isEmpty() ? QStringLiteral("0") : width, 1, 0, 1));
    AddAttribute(*frame, QStringLiteral("class"), QStringLiteral("BeautyTab"));
    content->Attributes().SetValue(QStringLiteral("width"), QStringLiteral("100%"));
    AddToHtmlCell(std::move(content), 0, cells);
    return div;
}

void TCustomExportTable::ExportXML(QStringList& lines)
{
    UpdateVisibleColumns();
    lines.clear();
    if (Data().ChildCount() > 0 && ColumnCaptions)
        Data().GetChild(0)->SetName(QStringLiteral("cols"));
    for (int i = 0; i < Data().ChildCount(); ++i) {
        THierarchyNode* row = Data().GetChild(i);
        for (int k = 0; k < row->ChildCount(); ++k) {
            THierarchyNode* cell = row->GetChild(k);
            if (size_t(k) >= VisibleColumns.size())
                break;
            const int c = VisibleColumns[size_t(k)];
            if (i >= CaptionRows() && OnXMLCellText) {
                // The changed text is stored in the tree itself, because WriteXml is given Data,
                // whereas the CSV export changes only a copy.
                QString text = cell->Text();
                OnXMLCellText(i - CaptionRows(), c, text);
                cell->SetText(text);
            }
            // Column attributes go on the caption cells alone, so without captions they are not
            // written.
            if (ColumnCaptions && i == 0)
                AddParams(*cell, Columns[c].Params);
        }
    }
    WriteXml(Data(), lines);
}

void TCustomExportTable::ExportXLS(QStringList& lines)
{
    TSpreadsheetWriter sheet(HTMLOptions.TableHeader);
    for (int i = 0; i < Data().ChildCount(); ++i) {
        const THierarchyNode* row = Data().GetChild(i);
        QStringList cells;
        for (int k = 0; k < row->ChildCount(); ++k)
            cells << row->GetChild(k)->Text();
        // Texts go in as they stand, without events or column indexes, so VisibleColumns is not
        // needed here; the last argument is true for the caption row.
        sheet.AddRow(cells, 0, i < CaptionRows());
    }
    lines = sheet.Finish();
}
