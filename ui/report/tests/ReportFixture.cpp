/*
 * Builds a small sales report in code and turns laid-out pages into values that tests can compare.
 * The Fixture constructor fills the bands of its report and attaches callbacks that share one
 * cursor, current. BeforePrint puts it before the first row, the detail band's NeedData moves it
 * on, and the group key and group header read the row it points at. The layout must therefore call
 * BeforePrint first and ask for the group only after NeedData has returned true. The functions at
 * the end look up or list what was placed on a page.
 */
#include "ReportFixture.h"

namespace reporttest {

// Rows of a region stand together, which gives two groups with sums of 30 and 5 and a grand total
// of 35.
std::vector<Sale> Fixture::DefaultRows()
{
    return {{QStringLiteral("North"), QStringLiteral("Alpha"), 10},
            {QStringLiteral("North"), QStringLiteral("Beta"), 20},
            {QStringLiteral("South"), QStringLiteral("Gamma"), 5}};
}

// The amount equals the row number, so the sum is easy to predict: 100 rows add up to 5050. A
// count of 0 gives no rows.
std::vector<Sale> ManyRows(int count, const QString& region)
{
    std::vector<Sale> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({region, QStringLiteral("Row %1").arg(i), i});
    return rows;
}

// The callbacks capture this, so a Fixture must stay where it was built: the report in a copy
// would still read the rows and cursor of the original.
Fixture::Fixture(std::vector<Sale> data) : rows(std::move(data))
{
    report.title = QStringLiteral("Fixture Report");
    report.page.marginsMm = QMarginsF(10, 10, 10, 10);
    // Resetting the cursor lets the same report be laid out more than once.
    report.BeforePrint = [this] {
        current = -1;
        return true;
    };
    report.PageHeader().SetHeight(8);
    report.PageHeader().Add(TReportItem::Label(QRectF(0, 0, 100, 8), QStringLiteral("Kalmora fixture")));
    report.Title().SetHeight(12);
    report.Title().Add(TReportItem::Label(QRectF(0, 0, 190, 12), QStringLiteral("Fixture Report")).Aligned(Qt::AlignCenter));
    report.ColumnHeader().SetHeight(6);
    report.ColumnHeader().Add(TReportItem::Label(QRectF(0, 0, 60, 6), QStringLiteral("Name")));
    report.ColumnHeader().Add(
        TReportItem::Label(QRectF(100, 0, 40, 6), QStringLiteral("Amount")).Aligned(Qt::AlignRight | Qt::AlignVCenter));

    // With current at -1 the cast would give a huge index, so the key may be asked for only while
    // a row is current.
    group = &report.AddGroup([this] { return rows[size_t(current)].region; }, 6, 6);
    group->header->Add(TReportItem::Label(QRectF(0, 0, 80, 6), QString(), QStringLiteral("region")));
    // The region is not known when the bands are built, so the text is set just before printing,
    // for example "Region: North".
    group->header->BeforePrint = [this](TBandPrintChoice&) {
        group->header->SetText(QStringLiteral("region"), QStringLiteral("Region: ") + rows[size_t(current)].region);
    };
    group->footer->Add(TReportItem::Label(QRectF(60, 0, 30, 6), QStringLiteral("Total")));
    // Shares the name "amount" with the detail item below; rename them together, along with the
    // sum in the summary.
    group->footer->Add(TReportItem::Sum(QRectF(100, 0, 40, 6), QStringLiteral("amount")));

    TReportBand& detail = report.Detail();
    detail.SetHeight(5);
    detail.Add(TReportItem::Label(QRectF(0, 0, 60, 5), QString(), QStringLiteral("name")));
    detail.Add(TReportItem::Label(QRectF(100, 0, 40, 5), QString(), QStringLiteral("amount"))
                   .Aligned(Qt::AlignRight | Qt::AlignVCenter));
    // Moves to the next row and puts its values into the detail items; false means there are no
    // more rows.
    detail.NeedData = [this, &detail] {
        // Tested before moving, so current stays on the last row at the end: with three rows it
        // stops at 2, and the group callbacks can still index it. With no rows, 0 >= 0 ends at
        // once.
        if (current + 1 >= int(rows.size()))
            return false;
        ++current;
        detail.SetText(QStringLiteral("name"), rows[size_t(current)].name);
        detail.SetText(QStringLiteral("amount"), QString::number(rows[size_t(current)].amount));
        return true;
    };

    report.Summary().SetHeight(6);
    report.Summary().Add(TReportItem::Label(QRectF(40, 0, 50, 6), QStringLiteral("Grand total")));
    report.Summary().Add(TReportItem::Sum(QRectF(100, 0, 40, 6), QStringLiteral("amount")));

    report.PageFooter().SetHeight(6);
    report.PageFooter().Add(TReportItem::Field(QRectF(140, 0, 50, 6), TSystemField::PageNumberOfCount)
                                .Aligned(Qt::AlignRight | Qt::AlignVCenter));
}

QString KindName(TBandKind kind)
{
    switch (kind) {
    case TBandKind::Title: return QStringLiteral("Title");
    case TBandKind::PageHeader: return QStringLiteral("PageHeader");
    case TBandKind::ColumnHeader: return QStringLiteral("ColumnHeader");
    case TBandKind::GroupHeader: return QStringLiteral("GroupHeader");
    case TBandKind::Detail: return QStringLiteral("Detail");
    case TBandKind::SubDetail: return QStringLiteral("SubDetail");
    case TBandKind::GroupFooter: return QStringLiteral("GroupFooter");
    case TBandKind::Summary: return QStringLiteral("Summary");
    case TBandKind::PageFooter: return QStringLiteral("PageFooter");
    }
    // Reached only for a value outside the cases above. Leaving out a default lets compilers warn
    // when a new kind is added.
    return QString();
}

QStringList BandKinds(const TReportPage& page)
{
    QStringList kinds;
    for (const TPlacedBand& band : page.bands)
        kinds << KindName(band.kind);
    return kinds;
}

// Matches a whole text or a whole line of a wrapped one, not a part of it, and returns the first
// hit or null. The pointer leads into the page and is valid only as long as the page is.
const TPlacedItem* FindText(const TReportPage& page, const QString& text)
{
    for (const TPlacedItem& item : page.items)
        if (item.text == text || item.lines.contains(text))
            return &item;
    return nullptr;
}

// Flattens the lines into one list, in the order TextLines gives them. Page numbers start at 0
// here.
QStringList PageTexts(const TReportDocument& doc, int page)
{
    QStringList texts;
    for (const auto& line : doc.TextLines(page))
        for (const TTextPiece& piece : line)
            texts << piece.text;
    return texts;
}

} // namespace reporttest
