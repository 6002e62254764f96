/*
 * Turns grids and charts into sections of printable rows and feeds them one by one to a report's
 * detail band. AddGrid and AddChart collect the sections, then Build works out each scale from the
 * page width and installs the callbacks. During layout NeedData steps section_ and row_, ShowRow
 * rebuilds the detail band for each row, and SetCaptions switches the column header. Sections have
 * to be added before Build, as a later one would print unscaled. The callbacks hold a plain
 * pointer to this object.
 */
#include "ui/report/preview/GridReport.h"

#include "ui/GridView.h"
#include "ui/Chart.h"
#include "ui/report/preview/ChartItem.h"

#include <cmath>

namespace {

constexpr double kRowMm = 5;
constexpr double kIndentMm = 4;

// The floor of 3 points also catches fonts sized in pixels, whose pointSizeF() is -1.
QFont Scaled(const QFont& font, double scale)
{
    QFont f = font;
    f.setPointSizeF(qMax(3.0, font.pointSizeF() * scale));
    return f;
}

} // namespace

// One step of the stream: a line of text cells or a whole chart. In a Caption row cells holds just
// the caption, otherwise it runs parallel to the section's columns; bars is filled for group and
// data rows only.
struct TGridReport::Row {
    enum Kind { Caption, Header, Group, Data, Footer, Chart } kind = Data;
    int level = 0;
    QStringList cells;
    std::vector<double> bars;  // NaN where the cell is no bar
};

// A grid or a chart with what is needed to print it. The lists from columns to barMaximum share
// one index, and a chart's section leaves them empty.
struct TGridReport::Section {
    QString caption;
    QList<int> columns;
    QStringList captions;
    std::vector<Qt::Alignment> alignments;
    std::vector<double> widthsMm;  // as shown, before shrinking
    std::vector<double> barMaximum;
    double scale = 1;
    std::vector<Row> rows;
    QPointer<TChart> chart;
    double chartMm = 0;
    // The row that prints the captions inline, -1 without one.
    int headerRow = -1;
};

// Defined here because destroying the sections needs the full Section type, which the header only
// declares.
TGridReport::TGridReport() = default;
TGridReport::~TGridReport() = default;

void TGridReport::AddGrid(const TGridView& grid, const QString& caption)
{
    auto section = std::make_unique<Section>();
    section->caption = caption;
    section->columns = grid.VisibleColumns();
    // Screen pixels become millimetres through the grid's own resolution: at 96 dpi a column of
    // 189 pixels is about 50 mm wide.
    const double pxPerMm = grid.logicalDpiX() / 25.4;
    const QAbstractItemModel* model = grid.model();
    for (int column : section->columns) {
        section->captions << grid.ColumnCaption(column);
        section->widthsMm.push_back(qMax(1, grid.columnWidth(column)) / pxPerMm);
        section->barMaximum.push_back(grid.BarMaximum(column));
        Qt::Alignment alignment = Qt::AlignLeft;
        // Without rows the columns stay left aligned. The mask drops the header's vertical flags,
        // since cells are centred vertically.
        if (model && model->rowCount() > 0) {
            const QVariant align = model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
            if (align.isValid())
                alignment = Qt::Alignment(align.toInt()) & Qt::AlignHorizontal_Mask;
        }
        section->alignments.push_back(alignment | Qt::AlignVCenter);
    }
    if (!caption.isEmpty())
        section->rows.push_back(Row{Row::Caption, 0, {caption}, {}});
    // The first section's captions stand in the column header from the start. A later section can
    // begin in the middle of a page, so it prints them as a row of its own: row 1 under a caption,
    // row 0 without one.
    if (!sections_.empty()) {
        section->headerRow = int(section->rows.size());
        section->rows.push_back(Row{Row::Header, 0, section->captions, {}});
    }
    const TGridGroupModel* groups = grid.GroupModel();
    // Depth first, so a group row is followed directly by its children, one level deeper. The rows
    // come from the model; whether the view shows a group expanded is not asked.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        if (!model)
            return;
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex first = model->index(r, 0, parent);
            Row row;
            row.kind = groups && groups->IsGroupRow(first) ? Row::Group : Row::Data;
            row.level = level;
            for (size_t i = 0; i < size_t(section->columns.size()); ++i) {
                const QModelIndex cell = model->index(r, section->columns[int(i)], parent);
                row.cells << cell.data(Qt::DisplayRole).toString();
                // NaN marks a cell without a bar because 0 is a valid bar value.
                const bool bar = row.kind == Row::Data && section->barMaximum[i] > 0;
                row.bars.push_back(bar ? cell.data(Qt::EditRole).toDouble() : std::nan(""));
            }
            if (row.kind == Row::Group) {
                // The group's caption ("Caption: value") stands in the first
                // column the view shows it in, whichever that is.
                const QString text = first.data(Qt::DisplayRole).toString();
                // If model column 0 comes first, its cell already holds this text.
                if (!section->columns.isEmpty() && section->columns.first() != 0)
                    row.cells[0] = text;
            }
            section->rows.push_back(row);
            // A row without children has a row count of 0, which ends the recursion.
            walk(first, level + 1);
        }
    };
    walk(QModelIndex(), 0);
    if (grid.FooterVisible()) {
        Row footer{Row::Footer, 0, {}, {}};
        bool any = false;
        for (int column : section->columns) {
            footer.cells << grid.FooterText(column);
            any = any || !footer.cells.last().isEmpty();
        }
        // A footer with nothing but empty cells takes no line.
        if (any)
            section->rows.push_back(footer);
    }
    sections_.push_back(std::move(section));
}

// A chart becomes a section of one Chart row, preceded by its caption if it has one. The section
// holds a guarded pointer, so the chart stays owned by others.
void TGridReport::AddChart(TChart* chart, double heightMm, const QString& caption)
{
    auto section = std::make_unique<Section>();
    section->caption = caption;
    section->chart = chart;
    section->chartMm = heightMm;
    if (!caption.isEmpty())
        section->rows.push_back(Row{Row::Caption, 0, {caption}, {}});
    section->rows.push_back(Row{Row::Chart, 0, {}, {}});
    sections_.push_back(std::move(section));
}

// An index out of range gives 1, and so does each section until Build has run.
double TGridReport::Scale(int section) const
{
    return section >= 0 && section < int(sections_.size()) ? sections_[size_t(section)]->scale : 1.0;
}

// Refills the column header for one section. Null, or a section without columns such as a chart,
// empties the band to height 0, so that the pages begun after it carry no captions.
void TGridReport::SetCaptions(TReport& report, const Section* section)
{
    TReportBand& band = report.ColumnHeader();
    band.ClearItems();
    if (!section || section->columns.isEmpty()) {
        band.SetHeight(0);
        return;
    }
    // Row height stops shrinking at 0.6 while the column widths go on: at scale 0.4 a row is 3 mm
    // high and this band 4 mm.
    band.SetHeight(kRowMm * qMax(0.6, section->scale) + 1);
    QFont bold = Scaled(report.font, section->scale);
    bold.setBold(true);
    double x = 0;
    for (size_t i = 0; i < section->widthsMm.size(); ++i) {
        const double w = section->widthsMm[i] * section->scale;
        // Half a millimetre stays free on each side of the text; the floor of 0.1 keeps the width
        // positive in very narrow columns.
        band.Add(TReportItem::Label(QRectF(x + 0.5, 0, qMax(0.1, w - 1), band.Height()), section->captions[int(i)])
                     .WithFont(bold)
                     .Aligned(section->alignments[i]));
        x += w;
    }
    band.Add(TReportItem::Shape(QRectF(0, 0, x, band.Height()), TShapeKind::BottomLine));
}

// Builds the detail band anew for each row, because the kinds differ in items and height. Caption
// and Chart rows span the page and return early; the others go through the cell loop.
void TGridReport::ShowRow(TReport& report, const Section& section, const Row& row)
{
    TReportBand& band = report.Detail();
    band.ClearItems();
    // Headings ask to stay with the row after them, so that they do not end a page alone.
    band.keepWithNext = row.kind == Row::Caption || row.kind == Row::Header || row.kind == Row::Group;
    const double rowMm = kRowMm * qMax(0.6, section.scale);
    band.SetHeight(rowMm);
    QFont font = Scaled(report.font, section.scale);
    QFont bold = font;
    bold.setBold(true);
    switch (row.kind) {
    case Row::Caption: {
        QFont big = report.font;
        big.setBold(true);
        big.setPointSizeF(report.font.pointSizeF() * 1.2);
        band.SetHeight(8);
        band.Add(TReportItem::Label(QRectF(0, 1, width_, 7), row.cells.value(0)).WithFont(big));
        return;
    }
    case Row::Chart:
        band.SetHeight(section.chartMm);
        band.Add(ChartItem(QRectF(0, 0, width_, section.chartMm), section.chart));
        return;
    default:
        break;
    }
    double x = 0;
    double total = 0;
    // Summed before the loop, because a group's label needs the whole width while the first cell
    // is being placed.
    for (double w : section.widthsMm)
        total += w * section.scale;
    for (int i = 0; i < row.cells.size() && i < int(section.widthsMm.size()); ++i) {
        const double w = section.widthsMm[size_t(i)] * section.scale;
        // The first cell alone is indented, and it narrows by the same amount, so the other
        // columns keep their places. Level 2 at scale 0.5 gives 2 * 4 * 0.5 = 4 mm.
        const double indent = i == 0 ? row.level * kIndentMm * section.scale : 0.0;
        const QRectF cell(x + 0.5 + indent, 0, qMax(0.1, w - 1 - indent), rowMm);
        if (row.kind == Row::Data && i < int(row.bars.size()) && !std::isnan(row.bars[size_t(i)])) {
            TReportItem bar;
            bar.kind = TReportItemKind::Bar;
            bar.rect = cell;
            bar.value = row.bars[size_t(i)];
            bar.maximum = section.barMaximum[size_t(i)];
            bar.color = QColor(0x7f, 0xa7, 0xe0);
            band.Add(bar);
        }
        TReportItem label = TReportItem::Label(cell, row.cells[i]);
        label.font = row.kind == Row::Data ? font : bold;
        label.alignment = section.alignments[size_t(i)];
        if (row.kind == Row::Data)
            label.name = section.captions.value(i);
        // A group's caption may run across the empty cells beside it.
        if (row.kind == Row::Group && i == 0)
            label.rect.setWidth(qMax(cell.width(), total - indent - 1));
        // Data cells carry their column's caption as a name and are added even when empty. Empty
        // cells of the other kinds are left out, which clears the way for a group's caption.
        if (!row.cells[i].isEmpty() || !label.name.isEmpty())
            band.Add(label);
        x += w;
    }
    if (row.kind == Row::Footer || row.kind == Row::Header)
        band.Add(TReportItem::Shape(QRectF(0, 0, total, rowMm), row.kind == Row::Footer ? TShapeKind::TopLine
                                                                                       : TShapeKind::BottomLine));
}

void TGridReport::Build(TReport& report, const TGridPrintTitles& titles)
{
    const QSizeF sheet = report.page.SizeMm();
    width_ = sheet.width() - report.page.marginsMm.left() - report.page.marginsMm.right();
    // Columns totalling 300 mm on 190 mm of usable width get a scale of about 0.63; narrower grids
    // are not enlarged.
    for (auto& section : sections_) {
        double total = 0;
        for (double w : section->widthsMm)
            total += w;
        section->scale = total > width_ ? width_ / total : 1.0;
    }
    // A title the caller has already set wins over the centre title.
    if (report.title.isEmpty())
        report.title = titles.centre;

    TReportBand& header = report.PageHeader();
    header.ClearItems();
    header.SetHeight(10);
    QFont titleFont = report.font;
    titleFont.setBold(true);
    titleFont.setPointSizeF(report.font.pointSizeF() * 1.2);
    // The three titles share one full-width rectangle and differ in alignment, so the centre one
    // stays in the middle of the page whatever the sides hold.
    const QRectF line(0, 0, width_, 8);
    if (!titles.left.isEmpty())
        header.Add(TReportItem::Label(line, titles.left).Aligned(Qt::AlignLeft | Qt::AlignVCenter));
    if (!titles.centre.isEmpty())
        header.Add(TReportItem::Label(line, titles.centre).WithFont(titleFont).Aligned(Qt::AlignCenter));
    if (!titles.right.isEmpty())
        header.Add(TReportItem::Label(line, titles.right).Aligned(Qt::AlignRight | Qt::AlignVCenter));

    TReportBand& footer = report.PageFooter();
    footer.ClearItems();
    footer.SetHeight(7);
    footer.Add(TReportItem::Shape(QRectF(0, 0, width_, 7), TShapeKind::TopLine));
    footer.Add(TReportItem::Field(QRectF(0, 1, width_ / 2, 6), TSystemField::DateTime));
    footer.Add(TReportItem::Field(QRectF(width_ / 2, 1, width_ / 2, 6), TSystemField::PageNumberOfCount)
                   .Aligned(Qt::AlignRight | Qt::AlignVCenter));

    auto before = report.BeforePrint;
    // Rewinds the stream, so the report can be laid out again, and sets the first section's
    // captions before any row is asked for. row_ starts at -1 because NeedData advances it before
    // reading. A hook set earlier runs last and its result is returned.
    report.BeforePrint = [this, &report, before] {
        section_ = 0;
        row_ = -1;
        if (!sections_.empty())
            SetCaptions(report, sections_.front().get());
        return before ? before() : true;
    };
    // Delivers one row per call. A section that has run out passes on to the next within the same
    // call, and false after the last section ends the detail.
    report.Detail().NeedData = [this, &report] {
        while (section_ < sections_.size()) {
            const Section& section = *sections_[section_];
            if (++row_ < int(section.rows.size())) {
                // A later grid prints its captions inline under its own
                // caption; pages it runs on to repeat them from its second
                // row on. Until then (and over charts) pages begin without.
                if (row_ == 0 && section_ > 0)
                    SetCaptions(report, nullptr);
                // Under a caption headerRow is 1, so the captions come back when row 3 is fetched.
                // A section with a single row below its header never gets that far.
                if (section.headerRow >= 0 && row_ == section.headerRow + 2)
                    SetCaptions(report, &section);
                ShowRow(report, section, section.rows[size_t(row_)]);
                return true;
            }
            ++section_;
            row_ = -1;
        }
        return false;
    };
}

void BuildGridReport(TReport& report, const TGridView& grid, const TGridPrintTitles& titles)
{
    auto printer = std::make_shared<TGridReport>();
    printer->AddGrid(grid);
    printer->Build(report, titles);
    // The callbacks point into this object, so the report has to hold on to it.
    report.keepAlive.push_back(printer);
}
