/*
 * Ties a table model to a report through two callbacks: one rewinds the row counter before
 * printing, the other fills the detail band's named items from the next model row and returns
 * false once the rows run out. BuildTable sets up the bands and their items first and calls Attach
 * last, with the bindings it has gathered. The callbacks refer to the feed and the band
 * themselves, so both must still exist when the report is laid out.
 */
#include "ui/report/ReportTableFeed.h"

void TReportTableFeed::Attach(TReport& report, const QList<Binding>& bindings)
{
    bindings_ = bindings;
    // A BeforePrint set earlier is kept: it runs after the rewind and its answer is passed on.
    auto before = report.BeforePrint;
    report.BeforePrint = [this, before] {
        row_ = 0;
        return before ? before() : true;
    };
    TReportBand& band = report.Detail();
    band.NeedData = [this, &band] { return Next(band); };
}

bool TReportTableFeed::Next(TReportBand& band)
{
    if (!model_ || row_ >= model_->rowCount())
        return false;
    for (const auto& [column, name] : bindings_)
        band.SetText(name, model_->index(row_, column).data(Qt::DisplayRole).toString());
    // Counting up after the fill makes row_ the number of rows delivered, so the row on show is
    // row_ - 1.
    ++row_;
    return true;
}

QVariant TReportTableFeed::Value(int column, int role) const
{
    if (!model_ || row_ <= 0 || row_ > model_->rowCount())
        return QVariant();
    return model_->index(row_ - 1, column).data(role);
}

void TReportTableFeed::BuildTable(TReport& report, const QList<double>& widthsMm, bool wrapCells)
{
    if (!model_)
        return;
    const int columns = model_->columnCount();
    const QSizeF sheet = report.page.SizeMm();
    const double width = sheet.width() - report.page.marginsMm.left() - report.page.marginsMm.right();
    QFont bold = report.font;
    bold.setBold(true);

    TReportBand& header = report.PageHeader();
    header.SetHeight(8);
    header.Add(TReportItem::Label(QRectF(0, 0, width, 6), report.title).WithFont(bold));
    TReportBand& captions = report.ColumnHeader();
    captions.SetHeight(6);
    TReportBand& detail = report.Detail();
    detail.SetHeight(5);
    QList<Binding> bindings;
    double x = 0;
    for (int c = 0; c < columns; ++c) {
        // Without a given width, 180 mm over 4 columns makes 45 mm each; the items are 1 mm
        // narrower, which leaves a gap between neighbours.
        const double w = c < widthsMm.size() ? widthsMm[c] : width / qMax(1, columns);
        const QString name = QStringLiteral("col%1").arg(c);
        const bool number = model_->rowCount() > 0 && model_->index(0, c).data().typeId() != QMetaType::QString;
        const Qt::Alignment align = (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        captions.Add(TReportItem::Label(QRectF(x, 0, w - 1, 6), model_->headerData(c, Qt::Horizontal).toString())
                         .WithFont(bold)
                         .Aligned(align));
        const QRectF rect(x, 0, w - 1, 5);
        TReportItem cell = wrapCells ? TReportItem::Memo(rect, QString(), name) : TReportItem::Label(rect, QString(), name);
        cell.alignment = align;
        detail.Add(cell);
        bindings << Binding{c, name};
        x += w;
    }
    captions.Add(TReportItem::Shape(QRectF(0, 0, width, 6), TShapeKind::BottomLine));
    TReportBand& footer = report.PageFooter();
    footer.SetHeight(6);
    footer.Add(TReportItem::Shape(QRectF(0, 0, width, 6), TShapeKind::TopLine));
    footer.Add(TReportItem::Field(QRectF(0, 0.5, width, 5.5), TSystemField::PageNumberOfCount)
                   .Aligned(Qt::AlignRight | Qt::AlignVCenter));
    Attach(report, bindings);
}
