// The report window's whole road: the real klmon in the test's private
// home with one counter seeded, a five-chart template generated for FS1
// and drawn in the report window (a screenshot in the build folder), the
// report saved, reopened with klmon stopped showing the same values and
// labels, printed to PDF and rendered, and the engine's preview shown.
#include "foundation/KlMonClient.h"
#include "foundation/RemoteClient.h"
#include "reporter/ReporterState.h"
#include "reporter/model/PgvReport.h"
#include "reporter/model/TrendMessages.h"
#include "reporter/tests/ReporterKlmonTest.h"
#include "reporter/view/PageListDelegate.h"
#include "reporter/view/PgvReportForm.h"
#include "reporter/view/ReportChartManager.h"
#include "reporter/view/ReportPrint.h"
#include "trendcommon/RemoteTrendDB.h"
#include "trendcommon/TrendQuery.h"
#include "trendcommon/tests/trends/OwnKlmon.h"
#include "testsupport/TestSupport.h"
#include "ui/Chart.h"
#include "ui/report/ReportExport.h"
#include "ui/report/preview/ReportPreview.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString Set = QStringLiteral("FS1");
const QString Counter = QStringLiteral("Server|% Utilization");

struct TShown {
    QStringList labels;
    QList<double> values;
    bool operator==(const TShown&) const = default;
};

void PrintTo(const TShown& shown, std::ostream* os)
{
    *os << qPrintable(shown.labels.join(QLatin1Char('|'))) << " =";
    for (double v : shown.values)
        *os << ' ' << v;
}

// Every chart's series as the window draws them, sheet by sheet.
std::vector<TShown> Shown(const TPgvReportForm& form)
{
    std::vector<TShown> shown;
    const TPgvReportChartManager& manager = *form.ChartManager();
    for (int s = 0; s < manager.SheetCount(); ++s)
        for (TPgvChartPanel* cell : manager.Sheet(s)->Cells()) {
            TChart* chart = cell->ChartWindow()->GetChart();
            for (int i = 0; i < chart->SeriesCount(); ++i) {
                TShown series;
                for (int p = 0; p < chart->Series(i)->Count(); ++p) {
                    const TChartPoint& point = chart->Series(i)->Point(p);
                    series.labels << point.Label;
                    series.values << (point.Null ? -1.0 : point.Y);
                }
                shown.push_back(series);
            }
        }
    return shown;
}

// A loopback port nobody listens on: a free one taken and let go again.
QString ClosedLoopbackPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), size) != 0
        || ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (probe >= 0)
            ::close(probe);
        return {};
    }
    ::close(probe);
    return QString::number(ntohs(address.sin_port));
}

QString BuildFile(const QString& name)
{
    return QStringLiteral(QT_TESTCASE_BUILDDIR) + QLatin1Char('/') + name;
}

// The real klmon with today's minutes of one counter seeded.
class ReportWindowAgainstKlmon : public ReporterKlmonTest {
protected:
    void SetUp() override
    {
        ReporterKlmonTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const int minuteNow = now.time().hour() * 60 + now.time().minute();
        if (minuteNow < 90 || minuteNow > 1430)
            GTEST_SKIP() << "too close to midnight for today's minutes to stay today's";
        trends = OpenRemoteTrendDB(client);
        ownklmon::SeedToday(*trends, Set, Counter, minuteNow);
    }

    const QDateTime now = QDateTime::currentDateTime();
    std::shared_ptr<TRemoteTrendDB> trends;
};

TEST_F(ReportWindowAgainstKlmon, GeneratedShownSavedReopenedAndPrinted)
{
    TPgvReportTemplate source;
    source.SetId(101);
    source.SetName(QStringLiteral("Daily load"));
    source.Title().Text = QStringLiteral("Daily load of FS1");
    const quint8 kinds[] = {akTrends, akByHours, akSummary, akTrends, akByHours};
    const quint8 types[] = {0, 2, 3, 4, 2};
    for (int i = 0; i < 5; ++i) {
        TChartTemplate chart;
        chart.SeriesDescriptions = {Counter};
        chart.Params.AnalysisKind = kinds[i];
        chart.Params.ChartStyle = types[i];
        chart.Params.PeriodKind = pkDay;
        chart.Params.PeriodMode = pmCurrent;
        chart.Params.Granularity = 2;
        chart.Params.Title = {QStringLiteral("Chart %1").arg(i + 1)};
        source.AddChart(chart);
    }
    auto generated = std::make_unique<TPgvReport>();
    generated->SetTrendsBasePath(trends->GetBasePath());
    generated->Generate(&source, {{Set, 1}}, QDateTime(now.date(), QTime(0, 0)));
    TPgvReport* report = generated.get();

    TPgvReportForm form;
    form.SetTrendsBasePath(trends->GetBasePath());
    form.SetTrendMessages(trendMessages);
    form.resize(1200, 900);
    form.show();
    form.SetReport(generated.release());
    report->NotifyGenerated(); // the window draws the charts and keeps their values
    ASSERT_EQ(form.ChartManager()->SheetCount(), 2);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(QLatin1Char('\n')));
    const std::vector<TShown> drawn = Shown(form);
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].labels.size(), 24) << "today by hour";
    EXPECT_EQ(drawn[1].labels.first(), QStringLiteral("00:00"));
    EXPECT_EQ(drawn[2].labels, QStringList({QStringLiteral("FS1.Server|% Utilization")}));
    EXPECT_GT(drawn[0].values[0], 0) << "the first hour was seeded";
    // The charts in view are built when the window's events paint them.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(form.grab().save(BuildFile(QStringLiteral("pgview_report_window.png"))));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("daily.pgr"));
    ASSERT_TRUE(form.SaveAs(file));

    // Reopened without the monitor: the stored values, the same labels.
    reporter::MonitorClient().reset();
    client.reset();
    ownklmon::Stop();
    TPgvReportForm reopened;
    reopened.SetTrendMessages(trendMessages);
    reopened.resize(1200, 900);
    reopened.show();
    reopened.LoadFromFile(file);
    EXPECT_EQ(Shown(reopened), drawn);
    EXPECT_TRUE(messages.isEmpty()) << "stored values need no monitor";

    // Printed: two pages, rendered by pdftoppm.
    const QString pdf = BuildFile(QStringLiteral("pgview_report.pdf"));
    QString error;
    ASSERT_TRUE(WriteReportPdf(LayOutReportPrint(*reopened.ChartManager()), pdf, &error)) << qPrintable(error);
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                              pdf, BuildFile(QStringLiteral("pgview_report_page"))});
    if (render.waitForFinished(60000)) {
        EXPECT_FALSE(QImage(BuildFile(QStringLiteral("pgview_report_page-1.png"))).isNull());
        EXPECT_FALSE(QImage(BuildFile(QStringLiteral("pgview_report_page-2.png"))).isNull());
    }

    // The engine's preview, on page 1 of 2.
    bool previewed = false;
    reopened.onPreview = [&](TReportPreview* preview) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return preview->HasPages(); }, 20000));
        EXPECT_EQ(preview->PageCount(), 2);
        EXPECT_EQ(preview->CurrentPage(), 1);
        EXPECT_TRUE(preview->grab().save(BuildFile(QStringLiteral("pgview_report_preview.png"))));
        preview->close();
        previewed = true;
    };
    reopened.Print();
    EXPECT_TRUE(previewed);
}

// Every chart's kept values, series by series.
std::vector<QList<double>> KeptValues(const TPgvReport& report)
{
    std::vector<QList<double>> kept;
    for (int c = 0; c < report.ChartCount(); ++c) {
        const TChartDesc& desc = report.Charts(c)->Template();
        for (int i = 0; i < desc.SeriesCount(); ++i)
            kept.push_back(desc.Series(i)->Values);
    }
    return kept;
}

// Each chart's node as its window shows the chart: the title lines that
// are not empty, then the series.
QStringList WindowTexts(const TPgvReportForm& form)
{
    QStringList texts;
    const TPgvReportChartManager& manager = *form.ChartManager();
    for (int s = 0; s < manager.SheetCount(); ++s)
        for (TPgvChartPanel* cell : manager.Sheet(s)->Cells()) {
            TChart* chart = cell->ChartWindow()->GetChart();
            QStringList lines, series;
            for (const QString& line : chart->TitleLines())
                if (!line.trimmed().isEmpty())
                    lines << line;
            for (int i = 0; i < chart->SeriesCount(); ++i)
                series << chart->Series(i)->Title();
            texts << lines.join(QStringLiteral(", ")) + QLatin1Char('=') + series.join(QLatin1Char(','));
        }
    return texts;
}

QStringList PageListTexts(const TPgvReportForm& form)
{
    QStringList texts;
    for (int row = 0; row < form.PageModel()->rowCount(); ++row) {
        const QStandardItem* page = form.PageModel()->item(row);
        for (int c = 0; c < page->rowCount(); ++c)
            texts << page->child(c)->text() + QLatin1Char('=') + page->child(c)->data(plrSeries).toStringList().join(QLatin1Char(','));
    }
    return texts;
}

// A short window draws only the sheets in view; the charts out of view keep
// the same values, to the last bit, as charts their windows analysed, for
// every kind of analysis, and the saved files are the same.
TEST_F(ReportWindowAgainstKlmon, ChartsOutOfViewKeepTheValuesTheirWindowsWould)
{
    TPgvReportTemplate source;
    source.SetId(102);
    source.SetName(QStringLiteral("Every kind"));
    const quint8 kinds[] = {akTrends, akByHours, akByWeekdays, akSummary};
    const quint8 types[] = {0, 2, 2, 4};
    for (int i = 0; i < 12; ++i) {
        TChartTemplate chart;
        chart.SeriesDescriptions = {Counter};
        chart.Params.AnalysisKind = kinds[i % 4];
        chart.Params.ChartStyle = types[i % 4];
        chart.Params.PeriodKind = pkDay;
        chart.Params.PeriodMode = pmCurrent;
        chart.Params.Granularity = i < 4 ? 1 : 2;
        chart.Params.Title = {QStringLiteral("$Analyze"), QStringLiteral("$Range")};
        source.AddChart(chart);
    }
    auto generate = [&](TPgvReportForm& form, bool everyWindow) {
        form.SetTrendsBasePath(trends->GetBasePath());
        form.SetTrendMessages(trendMessages);
        auto generated = std::make_unique<TPgvReport>();
        generated->SetTrendsBasePath(trends->GetBasePath());
        generated->Generate(&source, {{Set, 1}}, QDateTime(now.date(), QTime(0, 0)));
        // A third of the series shown at a scale.
        for (int c = 0; c < generated->ChartCount(); c += 3)
            generated->Charts(c)->Template().Series(0)->Multiplier = 2.5;
        TPgvReport* report = generated.get();
        form.SetReport(generated.release());
        if (everyWindow)
            for (int s = 0; s < form.ChartManager()->SheetCount(); ++s)
                for (TPgvChartPanel* cell : form.ChartManager()->Sheet(s)->Cells())
                    cell->ChartWindow();
        report->NotifyGenerated();
        return report;
    };

    TPgvReportForm drawn;
    drawn.resize(1200, 900);
    drawn.show();
    TPgvReport* analysed = generate(drawn, true);

    TPgvReportForm shortForm;
    shortForm.resize(900, 400);
    shortForm.show();
    TPgvReport* kept = generate(shortForm, false);
    const TPgvReportChartManager& manager = *shortForm.ChartManager();
    ASSERT_EQ(manager.SheetCount(), 3);
    EXPECT_NE(manager.Sheet(0)->Cells()[0]->MadeChartWindow(), nullptr) << "the first sheet is in view";
    EXPECT_EQ(manager.Sheet(2)->Cells()[0]->MadeChartWindow(), nullptr) << "the last sheet is not";
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join(QLatin1Char('\n')));

    const std::vector<QList<double>> values = KeptValues(*kept);
    EXPECT_EQ(values, KeptValues(*analysed));
    ASSERT_EQ(values.size(), 12u);
    EXPECT_EQ(values[0].size(), 144) << "today by ten minutes";
    EXPECT_EQ(values[5].size(), 24) << "by hours";
    EXPECT_EQ(values[3].size(), 1) << "a summary keeps one value";
    // The list follows every chart's analysis, drawn or kept.
    EXPECT_EQ(PageListTexts(drawn), WindowTexts(drawn));
    EXPECT_EQ(PageListTexts(shortForm), PageListTexts(drawn));
    EXPECT_FALSE(PageListTexts(drawn).first().startsWith(QLatin1Char('='))) << "the period is in the title";

    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("drawn.pgr"));
    const QString b = dir.filePath(QStringLiteral("kept.pgr"));
    ASSERT_TRUE(drawn.SaveAs(a));
    ASSERT_TRUE(shortForm.SaveAs(b));
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), fb.readAll());

    // A window generated before it is shown draws nothing until then; shown,
    // its sheets in view draw what their charts kept, its list and file the
    // same as the others'.
    TPgvReportForm hiddenForm;
    hiddenForm.resize(900, 400);
    TPgvReport* unseen = generate(hiddenForm, false);
    const TPgvReportChartManager& hiddenSheets = *hiddenForm.ChartManager();
    for (int s = 0; s < hiddenSheets.SheetCount(); ++s)
        for (TPgvChartPanel* cell : hiddenSheets.Sheet(s)->Cells())
            EXPECT_EQ(cell->MadeChartWindow(), nullptr) << "sheet " << s + 1 << " drawn unseen";
    EXPECT_EQ(KeptValues(*unseen), values);
    EXPECT_EQ(PageListTexts(hiddenForm), PageListTexts(drawn));
    const QString c = dir.filePath(QStringLiteral("unseen.pgr"));
    ASSERT_TRUE(hiddenForm.SaveAs(c));
    QFile fc(c);
    ASSERT_TRUE(fc.open(QIODevice::ReadOnly));
    fa.seek(0);
    EXPECT_EQ(fc.readAll(), fa.readAll());
    hiddenForm.show();
    for (TPgvChartPanel* cell : hiddenSheets.Sheet(0)->Cells())
        EXPECT_NE(cell->MadeChartWindow(), nullptr) << "the first sheet is in view once shown";
    EXPECT_EQ(hiddenSheets.Sheet(2)->Cells()[0]->MadeChartWindow(), nullptr);
    EXPECT_EQ(Shown(hiddenForm), Shown(drawn));
    EXPECT_EQ(PageListTexts(hiddenForm), PageListTexts(drawn));

    // Scrolled to, the last sheet draws what its charts kept.
    shortForm.GoToSheet(3);
    TTrendChartWin* window = manager.Sheet(2)->Cells()[0]->MadeChartWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetChart()->Series(0)->Count(), values[8].size());
}

// A template of one chart: today's trend of the counter by the hour.
void MakeTodaysTrend(TPgvReportTemplate& source, int id)
{
    source.SetId(id);
    source.SetName(QStringLiteral("Today"));
    TChartTemplate chart;
    chart.SeriesDescriptions = {Counter};
    chart.Params.AnalysisKind = akTrends;
    chart.Params.PeriodKind = pkDay;
    chart.Params.PeriodMode = pmCurrent;
    chart.Params.Granularity = 2;
    source.AddChart(chart);
}

// Each report window reads the trend database at its own base path: two
// windows side by side, one at the monitor's and one at an empty folder,
// draw the seeded values and nothing; their reports line up their queries
// at the same paths, and a window takes a new path for the charts it made.
TEST_F(ReportWindowAgainstKlmon, TwoWindowsReadTheirOwnTrendsFolders)
{
    TPgvReportTemplate source;
    MakeTodaysTrend(source, 103);

    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString monitors = trends->GetBasePath();
    const QString empty = elsewhere.path() + QLatin1Char('/');
    ASSERT_NE(monitors, empty);

    struct Window {
        QString basePath;
        TPgvReportForm form;
        TPgvReport* report = nullptr;
    };
    Window windows[2];
    windows[0].basePath = monitors;
    windows[1].basePath = empty;
    for (Window& w : windows) {
        w.form.SetTrendsBasePath(w.basePath);
        w.form.SetTrendMessages(trendMessages);
        w.form.resize(900, 700);
        w.form.show();
        auto generated = std::make_unique<TPgvReport>();
        generated->SetTrendsBasePath(w.basePath);
        generated->Generate(&source, {{Set, 1}}, QDateTime(now.date(), QTime(0, 0)));
        w.report = generated.get();
        w.form.SetReport(generated.release());
    }
    for (Window& w : windows)
        w.report->NotifyGenerated();

    for (Window& w : windows) {
        EXPECT_EQ(w.report->TrendsBasePath(), w.basePath);
        TTrendChartWin* window = w.form.ChartManager()->Sheet(0)->Cells()[0]->ChartWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetTrendsBasePath(), w.basePath);
    }
    const std::vector<TShown> seeded = Shown(windows[0].form);
    const std::vector<TShown> none = Shown(windows[1].form);
    ASSERT_EQ(seeded.size(), 1u);
    ASSERT_EQ(seeded[0].values.size(), 24) << "today by hour";
    EXPECT_GT(seeded[0].values[0], 0) << "the first hour was seeded";
    for (const TShown& series : none)
        for (double value : series.values)
            EXPECT_LE(value, 0) << "nothing was recorded in the empty folder";

    // The path handed down later reaches the chart windows already made.
    windows[1].form.SetTrendsBasePath(monitors);
    EXPECT_EQ(windows[1].form.ChartManager()->Sheet(0)->Cells()[0]->ChartWindow()->GetTrendsBasePath(), monitors);
    EXPECT_EQ(windows[0].form.ChartManager()->Sheet(0)->Cells()[0]->ChartWindow()->GetTrendsBasePath(), monitors);
}

// Each report window reads through the monitor client it is handed: of two
// windows side by side, the one with the client of the running klmon draws
// the seeded values, the one with a client of a port nobody listens on
// draws nothing and tells its own messages, in either order, with no
// connection for the whole process.
TEST_F(ReportWindowAgainstKlmon, TwoWindowsReadThroughTheirOwnMonitorClients)
{
    TPgvReportTemplate source;
    MakeTodaysTrend(source, 104);

    const QString deadPort = ClosedLoopbackPort();
    ASSERT_FALSE(deadPort.isEmpty());
    const std::shared_ptr<IRemoteClientEx> dead = CreateMonitorClient(QStringLiteral("127.0.0.1"), deadPort);
    const QString basePath = trends->GetBasePath();
    reporter::MonitorClient().reset();

    struct Window {
        std::shared_ptr<IRemoteClientEx> client;
        QStringList messages;
        TPgvReportForm form;
        TPgvReport* report = nullptr;
    };
    for (const bool liveFirst : {true, false}) {
        SCOPED_TRACE(liveFirst ? "live window first" : "dead window first");
        Window windows[2];
        windows[liveFirst ? 0 : 1].client = client;
        windows[liveFirst ? 1 : 0].client = dead;
        for (Window& w : windows) {
            w.form.SetTrendsBasePath(basePath);
            w.form.SetTrendMessages(
                std::make_shared<TTrendMessages>([&w](const QString& text) { w.messages << text; }));
            w.form.SetMonitorClient(w.client);
            w.form.resize(900, 700);
            w.form.show();
            auto generated = std::make_unique<TPgvReport>();
            generated->SetTrendsBasePath(basePath);
            generated->SetMonitorClient(w.client);
            generated->Generate(&source, {{Set, 1}}, QDateTime(now.date(), QTime(0, 0)));
            w.report = generated.get();
            w.form.SetReport(generated.release());
        }
        for (Window& w : windows)
            w.report->NotifyGenerated();

        for (Window& w : windows) {
            const bool live = w.client == client;
            EXPECT_EQ(w.report->MonitorClient(), w.client);
            const std::vector<TShown> shown = Shown(w.form);
            if (live) {
                EXPECT_TRUE(w.messages.isEmpty()) << qPrintable(w.messages.join(QLatin1Char('\n')));
                ASSERT_EQ(shown.size(), 1u);
                ASSERT_EQ(shown[0].values.size(), 24) << "today by hour";
                EXPECT_GT(shown[0].values[0], 0) << "the first hour was seeded";
            } else {
                EXPECT_EQ(w.messages.size(), 1) << "told once, to its own window";
                for (const TShown& series : shown)
                    for (double value : series.values)
                        EXPECT_LE(value, 0) << "nothing read without a monitor";
            }
        }
    }
    EXPECT_FALSE(reporter::MonitorClient()) << "no connection was made for the whole process";
}

} // namespace
