// The layout pass: where bands go, page breaks, groups, skipped bands,
// sub-details, stretching memos, page numbers, images and charts.
#include "ReportFixture.h"

#include "ui/Chart.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/preview/ChartItem.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace reporttest;

namespace {

// Compares the four numbers separately and without stopping, so one run shows each side that is
// off; the last argument names the rectangle in the message.
void ExpectRect(const QRectF& actual, const QRectF& expected, const QString& what)
{
    const double eps = 0.01;
    EXPECT_NEAR(actual.x(), expected.x(), eps) << what.toStdString();
    EXPECT_NEAR(actual.y(), expected.y(), eps) << what.toStdString();
    EXPECT_NEAR(actual.width(), expected.width(), eps) << what.toStdString();
    EXPECT_NEAR(actual.height(), expected.height(), eps) << what.toStdString();
}

// Share of non-white pixels of the image inside the rectangle (mm).
double Ink(const QImage& image, const QRectF& mm, double dpi)
{
    // Millimetres become pixels at 25.4 mm to the inch: at 100 dpi, 20 mm is 78.7 pixels.
    // toAlignedRect grows outwards to whole pixels, and the intersection keeps the pixel reads
    // inside the image.
    const QRect r = QRectF(mm.x() * dpi / 25.4, mm.y() * dpi / 25.4, mm.width() * dpi / 25.4, mm.height() * dpi / 25.4)
                        .toAlignedRect()
                        .intersected(image.rect());
    // Greys of 200 and above count as paper, so faint edge smoothing does not register as ink.
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ++ink;
    // A rectangle wholly off the image has no pixels and gives 0 instead of a division by zero. A
    // check for no ink would therefore pass there too.
    return r.isEmpty() ? 0.0 : double(ink) / (r.width() * r.height());
}

} // namespace

TEST(ReportLayout, FixtureBandsLandOnTheirRectangles)
{
    Fixture fixture;
    const TReportDocument doc = LayOutReport(fixture.report);
    ASSERT_EQ(doc.PageCount(), 1);
    const TReportPage& page = doc.pages[0];
    struct Expected {
        const char* kind;
        QRectF rect;
    };
    // Each band starts where the one above ends: 10 + 8 = 18, 18 + 12 = 30, 30 + 6 = 36, and so on
    // down to the summary at 75. The page footer is placed from the paper's bottom instead: 297 -
    // 10 - 6 = 281.
    const std::vector<Expected> expected = {
        {"PageHeader", {10, 10, 190, 8}},   {"Title", {10, 18, 190, 12}},      {"ColumnHeader", {10, 30, 190, 6}},
        {"GroupHeader", {10, 36, 190, 6}},  {"Detail", {10, 42, 190, 5}},      {"Detail", {10, 47, 190, 5}},
        {"GroupFooter", {10, 52, 190, 6}},  {"GroupHeader", {10, 58, 190, 6}}, {"Detail", {10, 64, 190, 5}},
        {"GroupFooter", {10, 69, 190, 6}},  {"Summary", {10, 75, 190, 6}},     {"PageFooter", {10, 281, 190, 6}},
    };
    // The loop below indexes both lists with one counter, so unequal lengths must stop the test
    // first.
    ASSERT_EQ(page.bands.size(), expected.size()) << BandKinds(page).join(QLatin1Char(' ')).toStdString();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(KindName(page.bands[i].kind), QLatin1String(expected[i].kind)) << i;
        ExpectRect(page.bands[i].rectMm, expected[i].rect, QStringLiteral("band %1").arg(i));
    }
    // Items sit inside their bands, and sums add up per group and in all.
    ExpectRect(FindText(page, QStringLiteral("Gamma"))->rectMm, QRectF(10, 64, 60, 5), QStringLiteral("Gamma"));
    // The second group's header follows the first group's footer, which ends at 52 + 6 = 58.
    ExpectRect(FindText(page, QStringLiteral("Region: South"))->rectMm, QRectF(10, 58, 80, 6), QStringLiteral("South"));
    // Group sums start over with each group, 10 + 20 = 30 and then 5, while the grand total runs
    // on to 35.
    EXPECT_EQ(PageTexts(doc, 0),
              QStringList({"Kalmora fixture", "Fixture Report", "Name", "Amount", "Region: North", "Alpha", "10", "Beta",
                           "20", "Total", "30", "Region: South", "Gamma", "5", "Total", "5", "Grand total", "35",
                           "Page 1 of 1"}));
    // The CSV rows are the printed detail rows.
    ASSERT_EQ(doc.detailRows.size(), 3u);
    // A detail row is a list of pairs with the printed text second; row 1 is the second row, and
    // its first pair is the name.
    EXPECT_EQ(doc.detailRows[1][0].second, QStringLiteral("Beta"));
}

TEST(ReportLayout, ADetailThatDoesNotFitMovesOnWithTheHeadersRepeated)
{
    // Page 1 holds (281 - 36 - 6) / 5 = 47 rows of 5 mm under the group header.
    Fixture fixture(ManyRows(60));
    const TReportDocument doc = LayOutReport(fixture.report);
    ASSERT_EQ(doc.PageCount(), 2);
    // The top of the page footer, 281 mm. Other bands may touch this line but not cross it.
    const double bodyBottom = 297 - 10 - 6;
    for (const TReportPage& page : doc.pages)
        for (const TPlacedBand& band : page.bands)
            if (band.kind != TBandKind::PageFooter)
                EXPECT_LE(band.rectMm.bottom(), bodyBottom + 1e-6);
    const QStringList second = BandKinds(doc.pages[1]);
    ASSERT_GE(second.size(), 3);
    EXPECT_EQ(second.mid(0, 3), QStringList({"PageHeader", "ColumnHeader", "Detail"}));
    // Page 2 has neither title nor group header above its rows, so the first one starts at 10 + 8
    // + 6 = 24 mm.
    ExpectRect(doc.pages[1].bands[2].rectMm, QRectF(10, 24, 190, 5), QStringLiteral("first row of page 2"));
    EXPECT_FALSE(second.contains(QStringLiteral("Title")));
    // The row that did not fit is the first of page 2, and no row is lost.
    int details = 0;
    for (const TReportPage& page : doc.pages)
        details += int(BandKinds(page).count(QStringLiteral("Detail")));
    // 47 rows on page 1 and 13 on page 2.
    EXPECT_EQ(details, 60);
    const TPlacedItem* first = FindText(doc.pages[1], QStringLiteral("Row 48"));
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->rectMm.top(), 24, 0.01);
    // The row must have moved as a whole, not been printed on both pages.
    EXPECT_EQ(FindText(doc.pages[0], QStringLiteral("Row 48")), nullptr);
}

TEST(ReportLayout, AGroupThatStartsAPageAndARepeatedGroupHeader)
{
    Fixture fixture;
    fixture.group->startsPage = true;
    const TReportDocument doc = LayOutReport(fixture.report);
    // Two groups give two pages, not three: a page break before the first group would leave an
    // empty page in front.
    ASSERT_EQ(doc.PageCount(), 2);
    // The first group begins on the first page (its body is still empty).
    EXPECT_NE(FindText(doc.pages[0], QStringLiteral("Region: North")), nullptr);
    EXPECT_EQ(BandKinds(doc.pages[1]).mid(0, 3), QStringList({"PageHeader", "ColumnHeader", "GroupHeader"}));
    EXPECT_NE(FindText(doc.pages[1], QStringLiteral("Region: South")), nullptr);

    Fixture repeated(ManyRows(60));
    // Here a single group of 60 rows runs over the page, so the header on page 2 can only come
    // from this flag. The earlier test with the same rows shows the default without it.
    repeated.group->repeatHeader = true;
    const TReportDocument again = LayOutReport(repeated.report);
    ASSERT_EQ(again.PageCount(), 2);
    EXPECT_EQ(BandKinds(again.pages[1]).mid(0, 4), QStringList({"PageHeader", "ColumnHeader", "GroupHeader", "Detail"}));
}

TEST(ReportLayout, AGroupHeaderGoesOnWithItsFirstRow)
{
    // 45 rows end at 267 mm, the footer at 273 mm; South's header would
    // fit above 281 mm, its first row would not.
    std::vector<Sale> rows = ManyRows(45);
    // South's header would end at 273 + 6 = 279 mm and its row at 284 mm, past the body's bottom
    // at 281 mm.
    rows.push_back({QStringLiteral("South"), QStringLiteral("Gamma"), 5});
    // Both settings have to give the same pages. With repeating on, the header moved along with
    // its row could also be printed as a repeated one, hence the count of 1 below.
    for (bool repeat : {false, true}) {
        Fixture fixture(rows);
        fixture.group->repeatHeader = repeat;
        const TReportDocument doc = LayOutReport(fixture.report);
        ASSERT_EQ(doc.PageCount(), 2);
        // Page 1 closes with North's footer; a South header left alone above the page footer would
        // show up in these three.
        EXPECT_EQ(BandKinds(doc.pages[0]).mid(BandKinds(doc.pages[0]).size() - 3),
                  QStringList({"Detail", "GroupFooter", "PageFooter"}));
        EXPECT_EQ(BandKinds(doc.pages[1]).mid(0, 4), QStringList({"PageHeader", "ColumnHeader", "GroupHeader", "Detail"}))
            << repeat;
        EXPECT_EQ(BandKinds(doc.pages[1]).count(QStringLiteral("GroupHeader")), 1);
        EXPECT_NE(FindText(doc.pages[1], QStringLiteral("Region: South")), nullptr);
    }
}

TEST(ReportLayout, ASkippedBandLeavesNoGapAndANewPageAfterABand)
{
    Fixture fixture;
    // Called before each detail band prints, with fixture.current already on that band's row.
    // Alpha is dropped and Beta asks for a page break behind it.
    fixture.report.Detail().BeforePrint = [&](TBandPrintChoice& choice) {
        choice.print = fixture.rows[size_t(fixture.current)].name != QLatin1String("Alpha");
        choice.newPageAfter = fixture.rows[size_t(fixture.current)].name == QLatin1String("Beta");
    };
    const TReportDocument doc = LayOutReport(fixture.report);
    ASSERT_EQ(doc.PageCount(), 2);
    EXPECT_EQ(FindText(doc.pages[0], QStringLiteral("Alpha")), nullptr);
    // Beta takes the place at 42 mm that Alpha has in the plain fixture, so the dropped band used
    // no height.
    ExpectRect(FindText(doc.pages[0], QStringLiteral("Beta"))->rectMm, QRectF(10, 42, 60, 5), QStringLiteral("Beta"));
    // The sum counts only printed rows.
    const TPlacedItem* footer = nullptr;
    // The sum is the right-aligned item of the footer band. South's footer is on this page too, so
    // the search keeps the first match, which is North's.
    for (const TPlacedItem& item : doc.pages[1].items)
        if (item.band == TBandKind::GroupFooter && item.alignment & Qt::AlignRight && !footer)
            footer = &item;
    ASSERT_NE(footer, nullptr);
    // Beta's 20 alone; with the dropped Alpha it would be 30.
    EXPECT_EQ(footer->text, QStringLiteral("20"));
    // A dropped row stays out of the exported rows as well, which leaves Beta and Gamma.
    EXPECT_EQ(doc.detailRows.size(), 2u);
    // After Beta a new page: the group's footer and South go there.
    EXPECT_EQ(BandKinds(doc.pages[1]).mid(0, 3), QStringList({"PageHeader", "ColumnHeader", "GroupFooter"}));
}

TEST(ReportLayout, SubDetailRowsFollowEachDetailUntilNoMoreData)
{
    Fixture fixture;
    // Sub-rows for each detail row in turn: two for Alpha, none for Beta, one for Gamma.
    const std::vector<int> children = {2, 0, 1};
    int child = 0;
    TReportBand& sub = fixture.report.AddSubDetail(4);
    sub.Add(TReportItem::Label(QRectF(10, 0, 50, 4), QString(), QStringLiteral("child")));
    sub.NeedData = [&] {
        // Returning false ends the sub-rows of the current detail row. The counter must go back to
        // 0 at that moment, or the next detail row would start with the count of this one.
        if (child >= children[size_t(fixture.current)]) {
            child = 0;
            return false;
        }
        ++child;
        sub.SetText(QStringLiteral("child"), QStringLiteral("%1.%2").arg(fixture.rows[size_t(fixture.current)].name).arg(child));
        return true;
    };
    const TReportDocument doc = LayOutReport(fixture.report);
    ASSERT_EQ(doc.PageCount(), 1);
    QStringList kinds = BandKinds(doc.pages[0]);
    // The group bands are taken out so that the list shows just how details and sub-details
    // alternate.
    kinds.removeAll(QStringLiteral("GroupHeader"));
    kinds.removeAll(QStringLiteral("GroupFooter"));
    EXPECT_EQ(kinds, QStringList({"PageHeader", "Title", "ColumnHeader", "Detail", "SubDetail", "SubDetail", "Detail",
                                  "Detail", "SubDetail", "Summary", "PageFooter"}));
    const TPlacedItem* alpha2 = FindText(doc.pages[0], QStringLiteral("Alpha.2"));
    ASSERT_NE(alpha2, nullptr);
    // Alpha starts at 42 mm and is 5 mm high, then Alpha.1 takes 4 mm, which puts Alpha.2 at 51
    // mm.
    EXPECT_NEAR(alpha2->rectMm.top(), 42 + 5 + 4, 0.01);
    EXPECT_NE(FindText(doc.pages[0], QStringLiteral("Gamma.1")), nullptr);
    EXPECT_EQ(FindText(doc.pages[0], QStringLiteral("Beta.1")), nullptr);
}

TEST(ReportLayout, AMemoStretchesItsBandAndBreaksAcrossAPage)
{
    QStringList words;
    for (int i = 1; i <= 40; ++i)
        words << QStringLiteral("word%1").arg(i);
    Fixture fixture({{QStringLiteral("North"), QStringLiteral("Alpha"), 1}});
    TReportBand& detail = fixture.report.Detail();
    detail.Add(TReportItem::Memo(QRectF(60, 0, 30, 5), QString(), QStringLiteral("memo")));
    int lines = 8;
    // A copy of the fixture's own row provider. The replacement calls it to step to the next row
    // and then adds the memo text; calling detail.NeedData from inside instead would call itself
    // without end.
    auto fill = detail.NeedData;
    detail.NeedData = [&, fill] {
        if (!fill())
            return false;
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("line %1").arg(i);
        detail.SetText(QStringLiteral("memo"), text.join(QLatin1Char('\n')));
        return true;
    };
    // Eight lines stretch the 5 mm band; the next band follows it.
    TReportDocument doc = LayOutReport(fixture.report);
    ASSERT_EQ(doc.PageCount(), 1);
    const TPlacedItem* memo = FindText(doc.pages[0], QStringLiteral("line 8"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->lines.size(), 8);
    const TPlacedBand* detailBand = nullptr;
    const TPlacedBand* footer = nullptr;
    for (const TPlacedBand& band : doc.pages[0].bands) {
        if (band.kind == TBandKind::Detail)
            detailBand = &band;
        if (band.kind == TBandKind::GroupFooter)
            footer = &band;
    }
    ASSERT_TRUE(detailBand && footer);
    // The band grows to exactly the height of its eight lines, with no padding added to its
    // designed 5 mm.
    EXPECT_NEAR(detailBand->rectMm.height(), 8 * memo->lineHeightMm, 0.01);
    EXPECT_GT(detailBand->rectMm.height(), 20);
    // The stretch pushes the following band down rather than letting it print over the memo.
    EXPECT_NEAR(footer->rectMm.top(), detailBand->rectMm.bottom(), 0.01);

    // A memo longer than a page breaks between its lines, every line once.
    lines = 120;
    // The provider reads the line count by reference, so the same report now gets 120 lines. The
    // assignment replaces the pages, so memo, detailBand and footer must not be used after it.
    doc = LayOutReport(fixture.report);
    ASSERT_GE(doc.PageCount(), 2);
    QStringList printed;
    for (const TReportPage& page : doc.pages)
        for (const TPlacedItem& item : page.items)
            if (item.kind == TReportItemKind::Memo)
                printed << item.lines;
    ASSERT_EQ(printed.size(), 120);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(printed[i], QStringLiteral("line %1").arg(i + 1));
    // Index 4 is the first detail piece, after page header, title, column header and group header.
    // It is expected to reach the bottom of the body.
    const TPlacedBand& firstPiece = doc.pages[0].bands[4];
    EXPECT_EQ(firstPiece.kind, TBandKind::Detail);
    EXPECT_NEAR(firstPiece.rectMm.bottom(), 281, 0.01);
    const QStringList second = BandKinds(doc.pages[1]);
    EXPECT_EQ(second.mid(0, 3), QStringList({"PageHeader", "ColumnHeader", "Detail"}));
    // Pieces count from 0, so 1 marks the first continuation of the broken band.
    EXPECT_EQ(doc.pages[1].bands[2].piece, 1);
    for (const TReportPage& page : doc.pages)
        for (const TPlacedItem& item : page.items)
            if (item.kind == TReportItemKind::Memo)
                EXPECT_LE(item.rectMm.bottom(), 281 + 1e-6);

    // Long words wrap within the memo's width.
    lines = 0;
    // Built on the saved provider again, so it replaces the 120-line version instead of wrapping
    // it.
    detail.NeedData = [&, fill] {
        if (!fill())
            return false;
        detail.SetText(QStringLiteral("memo"), words.join(QLatin1Char(' ')));
        return true;
    };
    doc = LayOutReport(fixture.report);
    for (const TPlacedItem& item : doc.pages[0].items)
        if (item.kind == TReportItemKind::Memo) {
            EXPECT_GT(item.lines.size(), 5);
            // Joining the lines with spaces gives the input back, so wrapping breaks at spaces and
            // neither loses, splits nor repeats a word.
            EXPECT_EQ(item.lines.join(QLatin1Char(' ')), words.join(QLatin1Char(' ')));
        }
}

TEST(ReportLayout, PageNumbersKnowThePageCount)
{
    // 100 rows: 47 on page 1, 51 on page 2, the rest on page 3.
    Fixture fixture(ManyRows(100));
    const TReportDocument doc = LayOutReport(fixture.report);
    // Page 2 starts its rows at 24 mm and holds (281 - 24) / 5 = 51 whole rows, which leaves 100 -
    // 47 - 51 = 2 for page 3.
    ASSERT_EQ(doc.PageCount(), 3);
    for (int page = 0; page < 3; ++page) {
        // Page 1 already has to name the total of 3, which is known only after the last page has
        // been laid out.
        const TPlacedItem* footer = FindText(doc.pages[size_t(page)], QStringLiteral("Page %1 of 3").arg(page + 1));
        ASSERT_NE(footer, nullptr) << page;
        ExpectRect(footer->rectMm, QRectF(150, 281, 50, 6), QStringLiteral("footer"));
    }
    EXPECT_EQ(FillNumbers(QStringLiteral("Page %d of %d"), {2, 3}), QStringLiteral("Page 2 of 3"));
    // Formats cannot misread the numbers.
    EXPECT_EQ(FillNumbers(QStringLiteral("%s %d%% %n %d %d"), {7, 8}), QStringLiteral("%s 7% %n 8 %d"));
}

TEST(ReportLayout, NothingPrintsWhenTheReportSaysSo)
{
    Fixture fixture;
    fixture.report.BeforePrint = [] { return false; };
    // A refused report has no pages at all, not one blank page.
    EXPECT_EQ(LayOutReport(fixture.report).PageCount(), 0);
    // No rows at all still print the frame of the report.
    Fixture empty(std::vector<Sale>{});
    const TReportDocument doc = LayOutReport(empty.report);
    ASSERT_EQ(doc.PageCount(), 1);
    // Without rows no group ever opens, so neither group header nor group footer appears.
    EXPECT_EQ(BandKinds(doc.pages[0]), QStringList({"PageHeader", "Title", "ColumnHeader", "Summary", "PageFooter"}));
}

TEST(ReportLayout, AChartAndAnImageDrawAtTheirPlaces)
{
    TReport report;
    report.page.marginsMm = QMarginsF(10, 10, 10, 10);
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    TChart chart;
    chart.resize(400, 300);
    TChartSeries* series = chart.AddSeries(TSeriesKind::skBar, QStringLiteral("Code"));
    for (int i = 0; i < 5; ++i)
        series->Add(10 + i * 5);
    TReportBand& title = report.Title();
    title.SetHeight(60);
    // Item rectangles are relative to their band. The title starts at the margins, 10 mm in and 10
    // mm down, so (20, 5) lands at (30, 15) on the page.
    title.Add(TReportItem::Picture(QRectF(20, 5, 30, 20), picture));
    title.Add(ChartItem(QRectF(70, 5, 100, 50), &chart));
    title.Add(ChartItem(QRectF(20, 30, 25, 25), &chart, true));
    const TReportDocument doc = LayOutReport(report);
    ASSERT_EQ(doc.PageCount(), 1);
    std::vector<QRectF> rects;
    for (const TPlacedItem& item : doc.pages[0].items)
        rects.push_back(item.rectMm);
    ASSERT_EQ(rects.size(), 3u);
    ExpectRect(rects[0], QRectF(30, 15, 30, 20), QStringLiteral("image"));
    ExpectRect(rects[1], QRectF(80, 15, 100, 50), QStringLiteral("chart"));

    const double dpi = 100;
    const QImage page = doc.RenderPage(0, dpi);
    // The 1 mm inset leaves out the picture's edges, where pixels partly covered by it could lower
    // the share.
    EXPECT_GT(Ink(page, rects[0].adjusted(1, 1, -1, -1), dpi), 0.95);
    // A chart is mostly background, so a hundredth of its area in ink is enough to show that it
    // was drawn.
    EXPECT_GT(Ink(page, rects[1], dpi), 0.01);
    EXPECT_GT(Ink(page, rects[2], dpi), 0.01);
    // Nothing is drawn beside them.
    EXPECT_EQ(Ink(page, QRectF(0, 0, 210, 14), dpi), 0.0);
    // The lowest items end at 65 mm, so the paper from 66 mm to its end at 297 mm must be blank.
    EXPECT_EQ(Ink(page, QRectF(0, 66, 210, 231), dpi), 0.0);
    // The gap between the picture, which ends at 60 mm, and the chart, which begins at 80 mm.
    EXPECT_EQ(Ink(page, QRectF(61, 15, 18, 50), dpi), 0.0);
}

TEST(ReportLayout, EndlessRowsAndOversizedBandsStillEnd)
{
    // Rows that never end stop at the page limit, each page complete.
    Fixture endless(ManyRows(1));
    endless.report.maxPages = 5;
    // Reports another row each time and keeps the index on the one row that exists, so the page
    // limit is what ends this layout.
    endless.report.Detail().NeedData = [&] {
        endless.current = 0;
        return true;
    };
    TReportDocument doc = LayOutReport(endless.report);
    // The flag tells a report cut off at the limit from one that came to its own end.
    EXPECT_TRUE(doc.truncated);
    ASSERT_EQ(doc.PageCount(), 5);
    for (const TReportPage& page : doc.pages)
        EXPECT_EQ(BandKinds(page).last(), QStringLiteral("PageFooter"));

    // A page header taller than the page leaves no room for a memo line:
    // every page still takes one line, and the report ends.
    Fixture cramped({{QStringLiteral("North"), QStringLiteral("Alpha"), 1}});
    // The paper is 297 mm high, so the header alone overfills each page and the body has no height
    // left.
    cramped.report.PageHeader().SetHeight(400);
    cramped.report.Detail().Add(TReportItem::Memo(QRectF(60, 0, 30, 5), QStringLiteral("a\nb\nc")));
    doc = LayOutReport(cramped.report);
    // The page limit played no part here; the layout ended because the memo ran out of lines.
    EXPECT_FALSE(doc.truncated);
    QStringList lines;
    for (const TReportPage& page : doc.pages)
        for (const TPlacedItem& item : page.items)
            if (item.kind == TReportItemKind::Memo)
                lines << item.lines;
    EXPECT_EQ(lines, QStringList({"a", "b", "c"}));
    // Three lines at one a page, with some room for the remaining bands; a layout that stopped
    // advancing would go well past this.
    EXPECT_LE(doc.PageCount(), 8);
}
