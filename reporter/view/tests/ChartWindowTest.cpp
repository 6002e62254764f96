// The trend chart window: series made from a definition, points as the
// analysis hands them over, labels, styles, and values kept in a report.
#include "reporter/view/TrendChartWin.h"
#include "reporter/view/ToolManager.h"

#include "reporter/model/ChartTemplate.h"
#include "reporter/model/TrendMessages.h"
#include "trendcommon/TrendQuery.h"
#include "trendcommon/ui/TrendChartStyle.h"
#include "ui/Chart.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// Labels follow the default locale, so the expected texts hold only while it is US English. The
// member before copies the old default ahead of the constructor body, and the destructor puts it
// back for later tests.
struct PinnedLocale {
    QLocale before;
    PinnedLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~PinnedLocale() { QLocale::setDefault(before); }
};

TTSerie* AddEntry(TChartDesc& desc, const QString& server, const QString& counter, int color)
{
    TTSerie* entry = desc.AddSeries();
    entry->Server = server;
    entry->Counter = counter;
    entry->Color = color;
    return entry;
}

// Member order matters here. The locale is pinned before the window is built and released after it
// is gone, and desc is declared ahead of window so that the pointer given to SetChartDesc stays
// valid until the window has been destroyed. The message callback captures the fixture and writes
// into messages, which outlives the window for the same reason.
struct ChartWindowTest : ::testing::Test {
    PinnedLocale locale;
    // Refreshing runs the analysis; no monitor runs here.
    QStringList messages;
    TChartTemplate desc;
    TTrendChartWin window;
    ChartWindowTest()
    {
        window.SetTrendMessages(std::make_shared<TTrendMessages>([this](const QString& text) { messages << text; }));
    }

    void Use(int chartType, int analysisKind, int granularity)
    {
        // The parameters are written before the hand-over, so the window already finds the type,
        // kind and granularity in place when it receives the description.
        desc.Params.ChartStyle = quint8(chartType);
        desc.Params.AnalysisKind = quint8(analysisKind);
        desc.Params.Granularity = quint8(granularity);
        window.SetChartDesc(&desc);
    }
};

TEST_F(ChartWindowTest, AMissingValueIsAGapWithItsLabel)
{
    Use(ctLine, 0, 3);
    TTSerie* entry = AddEntry(desc, QStringLiteral("FS1"), QStringLiteral("Server|% Utilization"), clBlue);
    entry->Multiplier = 2;
    const QDateTime day(QDate(2024, 2, 5), QTime(0, 0));
    window.AddValue(*entry, 0, 10, day);
    // The gap is sent as a point of its own at place 1. It must still count, giving 3 points, and
    // carry the label of its day, 2/6/24, one day after the start, so the axis does not close up
    // around the missing value.
    window.AddValue(*entry, 1, double(NoValue), day.addDays(1));
    window.AddValue(*entry, 2, 30, day.addDays(2));
    TChartSeries* series = window.SeriesOf(entry);
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->Count(), 3);
    EXPECT_DOUBLE_EQ(series->Point(0).Y, 20) << "the multiplier scales the value";
    EXPECT_TRUE(series->Point(1).Null);
    EXPECT_EQ(series->Point(1).Label, QStringLiteral("2/6/24"));
    EXPECT_EQ(series->Title(), QStringLiteral("FS1.Server|% Utilization.Avg"));
    // Lines carry a 2-pixel pointer; their marks are hidden.
    EXPECT_TRUE(series->Look().PointerVisible);
    EXPECT_EQ(series->Look().PointerSize, 2);
    EXPECT_FALSE(series->Look().MarksVisible);
}

TEST_F(ChartWindowTest, AClearLineIsDrawnSolidAndTheEntryKeepsClear)
{
    Use(ctLine, 0, 2);
    TTSerie* entry = AddEntry(desc, QStringLiteral("FS1"), QStringLiteral("Cache|Hits"), clRed);
    entry->PenStyle = quint8(TChartPenStyle::psClear);
    for (bool view3D : {false, true}) {
        desc.Params.View3D = view3D;
        window.RefreshChart();
        window.StartSerie(*entry);
        EXPECT_EQ(window.SeriesOf(entry)->Look().Pen.Style, TChartPenStyle::psSolid) << view3D;
        // The line is drawn solid although its entry says clear. Storing the settings must not
        // copy that drawn style back, or the entry would lose its own value; the loop checks this
        // with and without 3D.
        window.StoreSettings(false);
        EXPECT_EQ(entry->PenStyle, quint8(TChartPenStyle::psClear)) << view3D;
    }
}

TEST_F(ChartWindowTest, ASummaryPieHasOneSlicePerCounter)
{
    Use(ctPie, 4, 3);
    const int colors[] = {clRed, clBlue, clLime};
    std::vector<TTSerie*> entries;
    for (int i = 0; i < 3; ++i)
        entries.push_back(AddEntry(desc, QStringLiteral("FS1"), QStringLiteral("C%1").arg(i), colors[i]));
    for (int i = 0; i < 3; ++i) {
        // Each counter sends a single value at place 0, yet the three must not overwrite each
        // other: they share one pie series, and counter i becomes slice i with its own label,
        // colour and value, 10, 20 and 30.
        window.StartSerie(*entries[i]);
        window.AddValue(*entries[i], 0, 10.0 * (i + 1), QDateTime());
        window.FinishSerie(*entries[i]);
    }
    TChart* chart = window.GetChart();
    ASSERT_EQ(chart->SeriesCount(), 1);
    TChartSeries* pie = chart->Series(0);
    EXPECT_EQ(pie, window.SummarySeries());
    EXPECT_EQ(pie->Kind(), TSeriesKind::skPie);
    ASSERT_EQ(pie->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pie->Point(i).Label, QStringLiteral("FS1.C%1").arg(i));
        EXPECT_EQ(pie->PointColor(i), colors[i]);
        EXPECT_DOUBLE_EQ(pie->Point(i).Y, 10.0 * (i + 1));
    }
    EXPECT_TRUE(pie->Look().MarksVisible);
    EXPECT_EQ(pie->Look().MarksStyle, TMarksStyle::smsPercent);
    EXPECT_EQ(pie->Look().MarksArrowColor, TColor(8421504));
    // The legend lists the slices: drawn, it shows every counter's colour.
    window.resize(600, 400);
    const QImage image = chart->RenderToImage(QSize(600, 400));
    for (int color : colors) {
        // The colour integers hold red in the lowest byte and blue in the third, the reverse of
        // QRgb, so the bytes are taken apart and put together again. 0xFF0000 therefore becomes
        // qRgb(0, 0, 255).
        const QRgb rgb = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        // One pixel of exactly this colour is enough, and both loops stop at the first hit. A
        // blended edge pixel does not match, so some flat area of the colour has to be drawn.
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x)
                found = image.pixel(x, y) == rgb;
        EXPECT_TRUE(found) << std::hex << color;
    }
}

TEST_F(ChartWindowTest, PointLabels)
{
    const QDateTime at(QDate(2024, 2, 5), QTime(14, 30));
    // The kind decides what the index means. Kind 0 ignores it and formats the time, adding the
    // clock line at granularity 2; kind 1 reads it as the hour, kind 2 as the weekday with 0 for
    // Sunday, and kind 3 as the day of the month less one, so 30 gives "31". Kind 4 joins server
    // and counter.
    const struct {
        int kind;
        int granularity;
        int index;
        const char* label;
    } cases[] = {
        {0, 3, 0, "2/5/24"},           {0, 5, 0, "2/5/24"},        {0, 2, 0, "2:30\u202fPM\n2/5/24"},
        {1, 2, 0, "00:00"},            {1, 2, 23, "23:00"},        {2, 3, 0, "Sun"},
        {2, 3, 6, "Sat"},              {3, 3, 0, "1"},             {3, 3, 30, "31"},
        {4, 3, 0, "FS1.Cache|Hits"},
    };
    for (const auto& c : cases) {
        QString expected = QString::fromUtf8(c.label);
        const QString label = TChartViewer::FormatPointLabel(c.kind, c.granularity, QStringLiteral("Cache|Hits"),
                                                             QStringLiteral("FS1"), c.index, at);
        // Older locale data write a plain space before PM.
        if (c.kind == 0 && c.granularity == 2 && label.contains(QLatin1String(" PM")))
            expected.replace(QChar(0x202F), QLatin1Char(' '));
        EXPECT_EQ(label, expected) << c.kind << "/" << c.granularity << "/" << c.index;
    }

    // A by-hours chart labels its 24 points from 00:00 to 23:00.
    Use(ctVertBar, 1, 2);
    TTSerie* entry = AddEntry(desc, QStringLiteral("FS1"), QStringLiteral("Cache|Hits"), clRed);
    // The times passed here are null, so the labels can only come from the place: h = 7 has to
    // read 07:00.
    for (int h = 0; h < 24; ++h)
        window.AddValue(*entry, h, h, QDateTime());
    TChartSeries* series = window.SeriesOf(entry);
    ASSERT_EQ(series->Count(), 24);
    for (int h = 0; h < 24; ++h)
        EXPECT_EQ(series->Point(h).Label, QString::asprintf("%.2d:00", h));
    EXPECT_EQ(series->Look().BarWidthPercent, 90);
}

TEST_F(ChartWindowTest, StyleValuesPerSeriesAndTheChangeCode)
{
    Use(ctVertBar, 0, 3);
    TTSerie* first = AddEntry(desc, QStringLiteral("FS1"), QStringLiteral("A"), clRed);
    TTSerie* second = AddEntry(desc, QStringLiteral("FS1"), QStringLiteral("B"), clBlue);
    // Both entries start from 3, so a change shows which of them a style line reached. Only
    // Series[0] has a BarStyle line and moves to 1; Series[1] keeps 3 and takes just its colour
    // and line width.
    first->BarStyle = second->BarStyle = 3;
    desc.Style = {QStringLiteral("Series[0].BarStyle=bsPyramid"), QStringLiteral("Series[1].SeriesColor=clLime"),
                  QStringLiteral("Series[1].LineWidth=3")};
    window.RefreshChart();
    EXPECT_EQ(first->BarStyle, 1);
    EXPECT_EQ(second->BarStyle, 3) << "no value for the second series leaves its bar style";
    EXPECT_EQ(second->Color, clLime);
    EXPECT_EQ(second->PenWidth, 3);

    QSignalSpy changes(&window, &TTrendChartWin::ChartChanged);
    TTrendChartStyle style;
    style.AddLine(QStringLiteral("View3D=true"));
    style.AddLine(QStringLiteral("MultiBar=mbStacked"));
    window.ApplyChartStyle(style, 1, QStringLiteral("Blue"));
    // The signal may come more than once for one call, so only the last emission is looked at. Its
    // second argument has to be the change code handed to ApplyChartStyle.
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last().at(1).toInt(), 1);
    EXPECT_TRUE(desc.Params.View3D);
    EXPECT_EQ(desc.Params.MultiBar, 2);
    EXPECT_EQ(desc.StyleFile(), QStringLiteral("Blue"));
    // A style without "MultiBar" leaves the setting.
    TTrendChartStyle plain;
    plain.AddLine(QStringLiteral("Legend.Visible=False"));
    window.ApplyChartStyle(plain, 1, QString());
    EXPECT_EQ(desc.Params.MultiBar, 2);

    // Storing the look writes the type, the grid and the multi-bar mode.
    TTrendChartStyle stored;
    window.StoreChartStyle(stored);
    EXPECT_EQ(stored.GetIntValue(QStringLiteral("ChartStyle")), 2);
    EXPECT_EQ(stored.GetIntValue(QStringLiteral("MultiBar")), 2);
    // The default of -1 lies outside the range, so a "Grid" line that was never written fails here
    // instead of passing as 0.
    EXPECT_GE(stored.GetInt(QStringLiteral("Grid"), -1), 0);
    EXPECT_LE(stored.GetInt(QStringLiteral("Grid"), -1), 3);
}

// Fills a series as the analysis would (the query's positions), stores it,
// and shows it again in a fresh window.
void RoundTrip(int granularity, const QDateTime& from, int points, qint64 minutes)
{
    TChartTemplate desc;
    desc.Params.ChartStyle = ctLine;
    desc.Params.AnalysisKind = 0;
    desc.Params.Granularity = quint8(granularity);
    // The period starts as pmCurrent on purpose: storing values has to turn it into pmFixed, which
    // is checked after the first window is gone.
    desc.Params.PeriodMode = pmCurrent;
    desc.Params.From = from;
    // The end is exclusive. With 29 points of 1440 minutes from 1 February 2024 it falls on 1
    // March, one step after the last point.
    desc.Params.To = AddLocalMinutes(from, points * minutes);
    TTSerie* entry = AddEntry(desc, QStringLiteral("FS1"), QStringLiteral("Cache|Hits"), clRed);
    QStringList labels;
    QList<double> values;
    {
        // The inner block destroys this window before the second one opens, so whatever the second
        // shows must have travelled through desc.
        TTrendChartWin window;
        window.SetChartDesc(&desc);
        for (int i = 0; i < points; ++i) {
            // Places 3, 8, 13 and so on are gaps and the others rise by 1.5 per place. At least
            // four points are needed, because place 3 is looked up by index below.
            const double value = i % 5 == 3 ? double(NoValue) : i * 1.5;
            window.AddValue(*entry, i, value, AddLocalMinutes(from, i * minutes));
        }
        TChartSeries* series = window.SeriesOf(entry);
        for (int i = 0; i < series->Count(); ++i) {
            labels << series->Point(i).Label;
            // Real values here are 0 or more, so -1 can stand for a gap in the comparison without
            // being mistaken for one of them.
            values << (series->Point(i).Null ? -1 : series->Point(i).Y);
        }
        window.StoreValues();
    }
    EXPECT_EQ(desc.Params.PeriodMode, pmFixed);
    ASSERT_EQ(entry->Values.size(), points);
    EXPECT_EQ(entry->Values[3], double(NoValue));

    TTrendChartWin reopened;
    reopened.SetChartDesc(&desc);
    // No times are handed to this window. The labels have to be worked out again from the stored
    // description, and must equal those drawn from the times given to AddValue.
    reopened.ShowStoredValues();
    TChartSeries* series = reopened.SeriesOf(entry);
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->Count(), points);
    for (int i = 0; i < points; ++i) {
        EXPECT_EQ(series->Point(i).Label, labels[i]) << i;
        EXPECT_EQ(series->Point(i).Null ? -1 : series->Point(i).Y, values[i]) << i;
    }
}

TEST(ChartWindowValues, StoredValuesShowAsTheyWereDrawn)
{
    PinnedLocale locale;
    // February 2024 has 29 days, and a week has 7 * 24 = 168 hours, so each call covers its period
    // exactly.
    RoundTrip(3, QDateTime(QDate(2024, 2, 1), QTime(0, 0)), 29, 1440);  // a month by day
    RoundTrip(2, QDateTime(QDate(2024, 2, 5), QTime(0, 0)), 168, 60);   // a week by hour
}

TEST(ChartViewerPreview, SeededRandomValuesOverTheAnalysisPlaces)
{
    TChartViewer a, b;
    // Both generators are seeded alike before the first series is made, so the two viewers draw
    // the same numbers and can be compared point by point.
    a.Random().seed(42);
    b.Random().seed(42);
    a.SetChartType(ctVertBar);
    b.SetChartType(ctVertBar);
    TChartSeries* sa = a.AddPreviewSeries(QStringLiteral("Cache|Hits"), clBlue, 1, 2, 1);
    TChartSeries* sb = b.AddPreviewSeries(QStringLiteral("Cache|Hits"), clBlue, 1, 2, 1);
    ASSERT_EQ(sa->Count(), 24);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(sa->Point(i).Y, sb->Point(i).Y);
        EXPECT_GE(sa->Point(i).Y, 0);
        EXPECT_LE(sa->Point(i).Y, 1000);
    }
    EXPECT_EQ(sa->Color(), clBlue);
    // The last argument picks the places as the kind does for point labels: 1 gives 24 hours, 2
    // gives 7 weekdays and 3 gives 31 days of the month.
    EXPECT_EQ(a.AddPreviewSeries(QStringLiteral("x"), clRed, 1, 2, 2)->Count(), 7);
    EXPECT_EQ(a.AddPreviewSeries(QStringLiteral("x"), clRed, 1, 2, 3)->Count(), 31);
    // A week's trend: every 6 hours over the last 7 days.
    EXPECT_EQ(a.AddPreviewSeries(QStringLiteral("x"), clRed, 1, 2, 0)->Count(), 29);
}

// Hears which selections the chart window reports.
class TSelectionLog : public QObject, public IToolbox {
public:
    // Notify alone records anything. Tests empty the list just before a click and then compare all
    // of it, so a repeated or unexpected notice fails as well as a missing one.
    QList<int> codes;
    void Bind(IStyleEditor*) override {}
    void Unbind(IStyleEditor*) override {}
    void Notify(quint8 kind) override { codes << kind; }
    bool IsUpdating() const override { return false; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Reload() override {}
};

// A click goes through the window system to whatever lies under the
// pointer: on a series it selects that series (code 0), on the empty wall
// it clears the selection.
TEST_F(ChartWindowTest, AClickOnASeriesSelectsIt)
{
    auto manager = std::make_shared<TToolManager>();
    TSelectionLog log;
    manager->AddTool(&log);
    window.SetToolManager(manager);
    for (const int type : {ctVertBar, ctLine, ctPie}) {
        SCOPED_TRACE(type);
        desc.ClearSeries();
        AddEntry(desc, QStringLiteral("FS1"), QStringLiteral("Server|% Utilization"), 0x0000FF)->Values = {40, 80, 60};
        AddEntry(desc, QStringLiteral("FS1"), QStringLiteral("Server|Cache"), 0xFF0000)->Values = {20, 30, 90};
        // The same desc object serves all three chart types. The window is given null before Use
        // hands it over again with its new series and type.
        window.SetChartDesc(nullptr);
        Use(type, 0, 3);
        window.resize(480, 340);
        window.show();
        window.ShowStoredValues();
        // Showing, layout and painting run through the event loop, so it is turned a few times
        // before the plot area is read and the window is grabbed.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        TChart* chart = window.GetChart();
        const QImage shown = window.grab().toImage();
        // A pie shows the first series alone, its points in palette colours.
        const QColor wanted = type == ctPie ? ColorToQColor(window.SeriesOf(desc.Series(0))->PointColor(1)) : QColor(0, 0, 255);
        // A negative x means nothing found yet and keeps both loops running. The search stays 4
        // pixels inside the plot and takes every second pixel; the first exact match, converted to
        // window coordinates, is where the click goes.
        QPoint at(-1, -1);
        const QRect plot = chart->PlotArea();
        for (int y = plot.top() + 4; y < plot.bottom() - 4 && at.x() < 0; y += 2)
            for (int x = plot.left() + 4; x < plot.right() - 4 && at.x() < 0; x += 2)
                if (shown.pixelColor(chart->mapTo(&window, QPoint(x, y))) == wanted)
                    at = chart->mapTo(&window, QPoint(x, y));
        ASSERT_GE(at.x(), 0) << "the series is drawn";
        log.codes.clear();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        // For bars and lines the search looked for blue, which is 0xFF0000 and so the second
        // entry. The pie draws only the first entry, so a click on any slice has to select that
        // one.
        TChartSeries* expected = type == ctPie ? window.SeriesOf(desc.Series(0)) : window.SeriesOf(desc.Series(1));
        EXPECT_EQ(window.GetSelectedSeries(), expected);
        EXPECT_EQ(log.codes, QList<int>({tnSeriesSelected}));

        // The wall above the highest value.
        if (type != ctPie) {
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                              chart->mapTo(&window, QPoint(plot.left() + 6, plot.top() + 3)));
            EXPECT_EQ(window.GetSelectedSeries(), nullptr);
        }
    }
}

} // namespace

// Through the window system as well: the title and the two axes show the
// hand and a click selects them (code 1), clearing the series selected
// before; a click on the wall selects nothing and tells nothing.
TEST_F(ChartWindowTest, AClickOnTheTitleOrAnAxisSelectsIt)
{
    auto manager = std::make_shared<TToolManager>();
    TSelectionLog log;
    manager->AddTool(&log);
    window.SetToolManager(manager);
    AddEntry(desc, QStringLiteral("FS1"), QStringLiteral("Server|% Utilization"), 0x0000FF)->Values = {40, 80, 60};
    window.SetChartDesc(nullptr);
    Use(ctVertBar, 0, 3);
    // The title needs some text, since one of the cases below clicks on it.
    window.SetTitleLines({QStringLiteral("Utilization")});
    window.resize(480, 340);
    window.show();
    window.ShowStoredValues();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    TChart* chart = window.GetChart();
    // The bar point is taken a quarter of the plot's height above its bottom. It lies inside the
    // 80 bar unless an axis starting at 0 runs past 320.
    const QRect plot = chart->PlotArea();
    // The middle bar (80) stands at the plot's middle.
    const QPoint onBar = chart->mapTo(&window, QPoint(plot.center().x(), plot.bottom() - plot.height() / 4));
    struct Case {
        const char* name;
        QPoint at;  // on the chart
        TChartElement element;
    };
    // The points are offsets from the plot's edges, so they follow the layout: halfway up the
    // strip above the plot, 10 pixels left of it, 8 below it, and just inside its upper left
    // corner.
    const Case cases[] = {
        {"title", QPoint(chart->width() / 2, (plot.top() - 2) / 2), ceTitle},
        {"left axis", QPoint(plot.left() - 10, plot.center().y()), ceLeftAxis},
        {"bottom axis", QPoint(plot.center().x() + 5, plot.bottom() + 8), ceBottomAxis},
        {"wall", QPoint(plot.left() + 6, plot.top() + 3), ceNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = chart->mapTo(&window, c.at);
        // The cursor is read only after the move has been processed, as it changes in answer to
        // that event.
        QTest::mouseMove(window.windowHandle(), at);
        QCoreApplication::processEvents();
        EXPECT_EQ(chart->cursor().shape(), c.element == ceNone ? Qt::ArrowCursor : Qt::PointingHandCursor);

        // Each round first selects the bar, so that the next click has a series to clear. The log
        // is emptied after this click, or its tnSeriesSelected would be counted with the notices
        // of the element.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onBar);
        ASSERT_EQ(window.GetSelectedSeries(), window.SeriesOf(desc.Series(0)));
        log.codes.clear();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_EQ(window.GetSelectedSeries(), nullptr);
        EXPECT_EQ(window.SelectedElement(), c.element);
        EXPECT_EQ(log.codes, c.element == ceNone ? QList<int>() : QList<int>({tnElementSelected}));
    }
}
