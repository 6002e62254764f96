#include "ModelTestSupport.h"

#include "reporter/model/PgvReport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Writes what it hears as short lines; an action may run during a call.
class Recorder : public IPgvReportEvents {
public:
    Recorder(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}
    void ChartChanged(TPgvCustomReport* report, int kind, TPgvCustomChart* chart) override
    {
        log_.append(QStringLiteral("%1 chart %2 %3").arg(name_).arg(kind).arg(report->IndexOfChart(chart)));
        Act();
    }
    void ReportChanged(TPgvCustomReport*) override
    {
        log_.append(name_ + QStringLiteral(" report"));
        Act();
    }
    void ChartMoved(TPgvCustomReport*, int from, int to) override
    {
        log_.append(QStringLiteral("%1 moved %2 %3").arg(name_).arg(from).arg(to));
        Act();
    }
    std::function<void()> action;

private:
    void Act()
    {
        if (action)
            action();
    }
    QString name_;
    QStringList& log_;
};

void AddChart(TPgvReportTemplate& t, const QString& description, quint8 creation, quint8 pageLayout)
{
    TChartTemplate c(t.Clock());
    c.SeriesDescriptions = {description};
    c.SetChartCreation(creation);
    c.PageView.Layout = pageLayout;
    c.PageView.PageText.Text = description;
    t.AddChart(c);
}

// c1 for all servers, c2 per server, c3 for all servers.
void ThreeCharts(TPgvReportTemplate& t)
{
    AddChart(t, QStringLiteral("Server|% Utilization"), ccSingleChart, 1);
    AddChart(t, QStringLiteral("Cache|Hits"), ccPerServer, 2);
    AddChart(t, QStringLiteral("Disk|Reads"), ccSingleChart, 3);
}

QString CounterOf(const TPgvCustomChart* c) { return c->Template().SeriesDescriptions.value(0); }

class ReportModel : public ::testing::Test {
protected:
    PrivateHome home;
    TPeriodClock clock = FixedClock(QDateTime(QDate(2024, 2, 7), QTime(12, 0)));
    QStringList log;
};

TEST_F(ReportModel, GenerateMakesAPagePerChartTemplateAndAChartPerServerWhereAsked)
{
    TPgvReportTemplate t{clock};
    t.SetId(101);
    t.SetName(QStringLiteral("Weekly"));
    t.SetDescription(QStringLiteral("Every Monday"));
    t.Title().Text = QStringLiteral("Load");
    t.SetLayout(5);
    t.SetOrientation(1);
    t.SetDefaultStyle(QStringLiteral("Blue"));
    ThreeCharts(t);

    TPgvReport r{clock};
    const QList<TServerEntry> servers{{QStringLiteral("A"), 11}, {QStringLiteral("B"), 12}};
    const QDateTime date(QDate(2023, 3, 15), QTime(0, 0));
    r.Generate(&t, servers, date);

    EXPECT_EQ(r.Id(), 101);
    EXPECT_EQ(r.Name(), QStringLiteral("Weekly"));
    EXPECT_EQ(r.Description(), QStringLiteral("Every Monday"));
    EXPECT_EQ(r.Title().Text, QStringLiteral("Load"));
    EXPECT_EQ(r.Layout(), 5);
    EXPECT_EQ(r.Orientation(), 1);
    EXPECT_EQ(r.DefaultStyle(), QString()) << "the default style is not copied";
    EXPECT_EQ(r.Servers(), servers);
    EXPECT_EQ(r.ReportDate(), date);
    EXPECT_TRUE(r.Modified());

    ASSERT_EQ(r.ChartCount(), 4);
    ASSERT_EQ(r.Pages().PageCount(), 3);
    const struct {
        int page;
        const char* counter;
        QStringList servers;
    } expected[] = {
        {0, "Server|% Utilization", {"A", "B"}},
        {1, "Cache|Hits", {"A"}},
        {1, "Cache|Hits", {"B"}},
        {2, "Disk|Reads", {"A", "B"}},
    };
    for (int i = 0; i < 4; ++i) {
        const TPgvCustomChart* c = r.Charts(i);
        EXPECT_EQ(c->Page(), r.Pages().Page(expected[i].page)) << i;
        EXPECT_EQ(CounterOf(c), QString::fromLatin1(expected[i].counter)) << i;
        QStringList seriesServers;
        for (int s = 0; s < c->Template().SeriesCount(); ++s) {
            seriesServers.append(c->Template().Series(s)->Server);
            EXPECT_EQ(c->Template().Series(s)->Counter, QString::fromLatin1(expected[i].counter));
            EXPECT_EQ(c->Template().Series(s)->ServerId, c->Template().Series(s)->Server == "A" ? 11 : 12);
        }
        EXPECT_EQ(seriesServers, expected[i].servers) << i;
    }
    for (int p = 0; p < 3; ++p) {
        const TPgvReportPage* page = r.Pages().Page(p);
        EXPECT_TRUE(page->OwnsView());
        EXPECT_NE(page->View(), &t.Charts(p)->Template().PageView);
        EXPECT_EQ(*page->View(), t.Charts(p)->Template().PageView);
        EXPECT_EQ(page->Number(), p + 1);
    }
    EXPECT_EQ(r.Pages().Page(1)->ChartCount(), 2);

    // The report stands alone: what it holds survives the template.
    t.Clear();
    EXPECT_EQ(r.Pages().Page(0)->View()->PageText.Text, QStringLiteral("Server|% Utilization"));

    // It saves under its template and date, and reads back the same way.
    r.Save();
    TPgvReport back{clock};
    back.LoadFromFile(r.FileName());
    EXPECT_EQ(r.FileName(), QDir(home.path()).filePath("Reports/101/2023/74.pgr"));
    ASSERT_EQ(back.ChartCount(), 4);
    ASSERT_EQ(back.Pages().PageCount(), 3);
    EXPECT_EQ(back.Pages().Page(1)->Charts(), (std::vector<TPgvCustomChart*>{back.Charts(1), back.Charts(2)}));

    // No template: an empty report with id 0.
    r.Generate(nullptr, servers, date);
    EXPECT_EQ(r.Id(), 0);
    EXPECT_EQ(r.ChartCount(), 0);
    EXPECT_EQ(r.Pages().PageCount(), 0);
    EXPECT_TRUE(r.Servers().isEmpty());
}

TEST_F(ReportModel, MovingAChartMovesItsPageAndTellsTheListeners)
{
    TPgvReportTemplate t{clock};
    ThreeCharts(t);
    Recorder listener(QStringLiteral("L"), log);
    t.AddListener(&listener);
    t.SetModified(false);
    TPgvCustomChart* first = t.Charts(0);
    TPgvReportPage* firstPage = t.Pages().Page(0);

    t.MoveChart(0, 2);
    EXPECT_EQ(t.Charts(2), first);
    EXPECT_EQ(t.Pages().Page(2), firstPage);
    EXPECT_EQ(CounterOf(t.Charts(0)), QStringLiteral("Cache|Hits"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.Charts(i)->Page(), t.Pages().Page(i)) << "chart i stays on page i";
    EXPECT_EQ(log, QStringList{"L moved 0 2"});
    EXPECT_TRUE(t.Modified());

    // Out of range: nothing.
    t.MoveChart(0, 3);
    t.MoveChart(-1, 0);
    EXPECT_EQ(log.size(), 1);
    t.RemoveListener(&listener);
}

TEST_F(ReportModel, HeldBackNotificationsEndInOneReportChange)
{
    TPgvReportTemplate t{clock};
    Recorder listener(QStringLiteral("L"), log);
    t.AddListener(&listener);

    t.BeginUpdate();
    t.BeginUpdate();
    ThreeCharts(t);
    t.SetName(QStringLiteral("N"));
    t.EndUpdate();
    EXPECT_TRUE(log.isEmpty());
    t.EndUpdate();
    EXPECT_EQ(log, QStringList{"L report"});
    EXPECT_TRUE(t.Modified());
    t.EndUpdate(); // an extra one does not go below 0
    EXPECT_EQ(t.UpdateCount(), 0);

    // Each change tells once; setting the same value tells nothing.
    log.clear();
    t.SetName(QStringLiteral("N"));
    t.SetName(QStringLiteral("n"));        // case counts for the name
    t.SetDefaultStyle(QStringLiteral("Blue"));
    t.SetDefaultStyle(QStringLiteral("BLUE")); // not for the style
    t.SetLayout(4);                         // the layout it has
    t.SetOrientation(1);
    t.SetDescription(QStringLiteral("quiet"));
    t.Title().SetFont(t.Title().Font);
    EXPECT_EQ(log, (QStringList{"L report", "L report", "L report", "L report"}));

    // A change inside a chart template names the chart; removing one is
    // told before it goes; a chart that is not there is ignored.
    log.clear();
    t.Charts(1)->Template().SetStyleFile(QStringLiteral("Red.sty"));
    t.RemoveChart(t.Charts(0));
    TPgvReportTemplate other{clock};
    other.AddChart(TChartTemplate(clock));
    t.RemoveChart(other.Charts(0));
    t.RemoveChart(nullptr);
    EXPECT_EQ(log, (QStringList{"L chart 2 1", "L chart 1 0"}));
    EXPECT_EQ(t.ChartCount(), 2);
    EXPECT_EQ(t.Pages().PageCount(), 2);
    t.AddChart(TChartTemplate(clock));
    EXPECT_EQ(log.last(), QStringLiteral("L chart 0 2"));

    // Clear tells and leaves the template unmodified.
    log.clear();
    t.Clear();
    EXPECT_EQ(log, QStringList{"L report"});
    EXPECT_FALSE(t.Modified());
    EXPECT_EQ(t.Pages().PageCount(), 0);
    t.RemoveListener(&listener);
}

TEST_F(ReportModel, ListenersAreCalledLastAddedFirstAndMayLeaveDuringACall)
{
    TPgvReportTemplate t{clock};
    Recorder a(QStringLiteral("A"), log), b(QStringLiteral("B"), log), c(QStringLiteral("C"), log);
    t.AddListener(&a);
    t.AddListener(&b);
    t.AddListener(&c);
    t.AddListener(&b); // once only
    t.SetName(QStringLiteral("1"));
    EXPECT_EQ(log, (QStringList{"C report", "B report", "A report"}));

    // C removes itself, B removes A: A is not called this time.
    log.clear();
    c.action = [&] { t.RemoveListener(&c); };
    b.action = [&] { t.RemoveListener(&a); };
    t.SetName(QStringLiteral("2"));
    EXPECT_EQ(log, (QStringList{"C report", "B report"}));
    log.clear();
    t.SetName(QStringLiteral("3"));
    EXPECT_EQ(log, QStringList{"B report"});

    // A listener that frees charts during the call: the template stays whole.
    log.clear();
    t.AddChart(TChartTemplate(clock));
    b.action = [&] {
        b.action = nullptr;
        t.RemoveChart(t.Charts(0));
    };
    t.RemoveChart(t.Charts(0));
    EXPECT_EQ(t.ChartCount(), 0);
    EXPECT_EQ(t.Pages().PageCount(), 0);
    t.RemoveListener(&b);
}

TEST_F(ReportModel, PagesGoWithTheirLastChart)
{
    TPgvReport r{clock};
    Recorder listener(QStringLiteral("L"), log);
    r.AddListener(&listener);
    TPgvReportPage* one = r.Pages().AddOwnedPage(nullptr);
    TPgvReportPage* two = r.Pages().AddOwnedPage(nullptr);
    TPgvChart* a = r.AddChartOn(one);
    TPgvChart* b = r.AddChartOn(two);
    TPgvChart* c = r.AddChartOn(two);

    two->RemoveChart(b);
    EXPECT_EQ(b->Page(), nullptr);
    EXPECT_EQ(r.Pages().PageCount(), 2);
    one->AddChart(b); // b joins page one
    a->SetPage(two);
    EXPECT_EQ(two->Charts(), (std::vector<TPgvCustomChart*>{c, a}));
    EXPECT_EQ(one->Charts(), std::vector<TPgvCustomChart*>{b});
    b->SetPage(two); // the only chart of page one leaves: the page goes
    ASSERT_EQ(r.Pages().PageCount(), 1);
    EXPECT_EQ(r.Pages().Page(0), two);

    // Removing a page leaves its charts on none; numbering starts again
    // after Clear.
    r.Pages().RemovePage(two);
    EXPECT_EQ(a->Page(), nullptr);
    EXPECT_EQ(r.ChartCount(), 3);
    r.Pages().Clear();
    EXPECT_EQ(r.Pages().AddOwnedPage(nullptr)->Number(), 1);

    // A template's page that shows the view of a chart leaving it keeps a
    // copy of that view.
    TPgvReportTemplate t{clock};
    ThreeCharts(t);
    t.Charts(1)->SetPage(t.Pages().Page(0));
    ASSERT_EQ(t.Pages().PageCount(), 2);
    t.RemoveChart(t.Charts(0));
    TPgvReportPage* shared = t.Pages().Page(0);
    EXPECT_EQ(shared->Charts(), std::vector<TPgvCustomChart*>{t.Charts(0)});
    EXPECT_TRUE(shared->OwnsView());
    EXPECT_EQ(shared->View()->PageText.Text, QStringLiteral("Server|% Utilization"));

    // A report's charts ignore changes inside them, and its setters only
    // store the value.
    c->Template().SetStyleFile(QStringLiteral("Red.sty"));
    r.SetName(QStringLiteral("quiet"));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(r.Name(), QStringLiteral("quiet"));
    r.RemoveListener(&listener);
}

TEST_F(ReportModel, PageLayoutsAndSharedSheets)
{
    EXPECT_EQ(PgvLayoutName(4), QStringLiteral("2 x 2"));
    const int perSheet[] = {1, 1, 2, 2, 4, 6, 0};
    for (int layout = 0; layout <= 6; ++layout)
        EXPECT_EQ(ChartsPerSheet(layout), perSheet[layout]) << layout;
    EXPECT_EQ(ChartsPerSheet(-1), 0);

    TPgvReport r{clock};
    r.SetLayout(2);
    const struct {
        quint8 layout;
        bool pageBreak;
        int expected;
    } cases[] = {
        {5, true, 4},  // page break with layout 5: "2 x 2"
        {5, false, 2}, // without page break: the report's
        {0, true, 2},  // page break without a layout: the report's
        {1, true, 0},
        {3, false, 2},
    };
    for (const auto& c : cases) {
        TPgvChartPageView view;
        view.Layout = c.layout;
        view.PageBreak = c.pageBreak;
        EXPECT_EQ(r.PageLayout(r.Pages().AddOwnedPage(&view)), c.expected) << int(c.layout) << c.pageBreak;
    }
    const TPgvReportPageList& p = r.Pages();
    EXPECT_FALSE(r.CanShareSheet(p.Page(0), p.Page(1))) << "2 x 2 and 1 x 2";
    EXPECT_TRUE(r.CanShareSheet(p.Page(1), p.Page(4))) << "1 x 2 both, no break";
    EXPECT_TRUE(r.CanShareSheet(p.Page(4), p.Page(1)));
    EXPECT_FALSE(r.CanShareSheet(p.Page(1), p.Page(2))) << "the same layout, but page 2 breaks";
    EXPECT_FALSE(r.CanShareSheet(p.Page(2), nullptr));
}

TEST_F(ReportModel, RelativePeriodsCountFromTheReportDateAndTemplatesFromThePresent)
{
    TChartTemplate week{clock};
    week.Params.PeriodKind = pkWeek;
    week.Params.PeriodMode = pmCurrent;
    TPgvReportTemplate t{clock};
    t.AddChart(week);
    QDateTime date;
    ASSERT_TRUE(t.GetReportDate(date));
    EXPECT_EQ(date, clock.Now());
    TChartTemplate& inTemplate = t.Charts(0)->Template();
    inTemplate.ComputePeriod();
    EXPECT_EQ(inTemplate.Params.From, QDateTime(QDate(2024, 2, 5), QTime(0, 0)));

    TPgvReport r{clock};
    EXPECT_EQ(r.ReportDate(), QDateTime(QDate(2024, 2, 7), QTime(0, 0))) << "a new report: today";
    r.Generate(&t, {{QStringLiteral("FS1"), 1}}, QDateTime(QDate(2023, 6, 14), QTime(0, 0)));
    TChartTemplate& inReport = r.Charts(0)->Template();
    inReport.ComputePeriod();
    EXPECT_EQ(inReport.Params.From, QDateTime(QDate(2023, 6, 12), QTime(0, 0)));
    EXPECT_EQ(inReport.Params.To, QDateTime(QDate(2023, 6, 18), QTime(23, 59, 59, 999)));

    // Generation tells the report's owner through its callback.
    int generated = 0;
    r.OnGenerated = [&](TPgvReport* report) { generated += report == &r; };
    r.NotifyGenerated();
    EXPECT_EQ(generated, 1);
}

// Two templates and two reports in one process, each with a present of
// its own: every one, and every chart it makes, works periods out against
// its own, whatever the others were given.
TEST_F(ReportModel, EachReportAndTemplateKeepsItsOwnClock)
{
    struct Owner {
        QDateTime now;
        QDate weekStart; // Monday of the current week at now
    };
    const Owner owners[] = {{QDateTime(QDate(2024, 2, 7), QTime(12, 0)), QDate(2024, 2, 5)},
                            {QDateTime(QDate(2025, 11, 23), QTime(22, 30)), QDate(2025, 11, 17)}};
    TChartTemplate week{clock};
    week.Params.PeriodKind = pkWeek;
    week.Params.PeriodMode = pmCurrent;
    std::vector<std::unique_ptr<TPgvReportTemplate>> templates;
    std::vector<std::unique_ptr<TPgvReport>> reports;
    for (const Owner& o : owners) {
        templates.push_back(std::make_unique<TPgvReportTemplate>(FixedClock(o.now)));
        reports.push_back(std::make_unique<TPgvReport>(FixedClock(o.now)));
        templates.back()->AddChart(week);
    }
    for (std::size_t i = 0; i < std::size(owners); ++i) {
        const Owner& o = owners[i];
        SCOPED_TRACE(o.now.toString(Qt::ISODate).toStdString());
        TPgvReportTemplate& t = *templates[i];
        QDateTime date;
        ASSERT_TRUE(t.GetReportDate(date));
        EXPECT_EQ(date, o.now);
        TChartTemplate& inTemplate = t.Charts(0)->Template();
        EXPECT_EQ(inTemplate.Clock().Now(), o.now) << "the chart asks its template's clock, not the copied one's";
        inTemplate.ComputePeriod();
        EXPECT_EQ(inTemplate.Params.From, QDateTime(o.weekStart, QTime(0, 0)));
        EXPECT_EQ(inTemplate.Params.To, QDateTime(o.weekStart.addDays(6), QTime(23, 59, 59, 999)));

        // A new report's date is its own clock's today; a generated one's
        // charts keep the date they were given, and its clock beside it.
        TPgvReport& r = *reports[i];
        EXPECT_EQ(r.ReportDate(), QDateTime(o.now.date(), QTime(0, 0)));
        r.Generate(templates[1 - i].get(), {{QStringLiteral("FS1"), 1}}, QDateTime(QDate(2023, 6, 14), QTime(0, 0)));
        ASSERT_EQ(r.ChartCount(), 1);
        TChartTemplate& inReport = r.Charts(0)->Template();
        EXPECT_EQ(inReport.Clock().Now(), o.now) << "the report's clock, not the source template's";
        inReport.ComputePeriod();
        EXPECT_EQ(inReport.Params.From, QDateTime(QDate(2023, 6, 12), QTime(0, 0)));
        // Without a report date the chart falls back on its report's present.
        r.SetReportDate({});
        inReport.ComputePeriod();
        EXPECT_EQ(inReport.Params.From, QDateTime(o.weekStart, QTime(0, 0)));
    }
}

TEST_F(ReportModel, LoadingATemplateTellsOnceAndWorksThePeriodsOut)
{
    TPgvReportTemplate t{clock};
    t.SetName(QStringLiteral("Saved"));
    TChartTemplate month{clock};
    month.Params.PeriodKind = pkMonth;
    month.Params.PeriodMode = pmPrevious;
    t.AddChart(month);
    t.AddChart(month);
    t.Save();

    TPgvReportTemplate back{clock};
    Recorder listener(QStringLiteral("L"), log);
    back.AddListener(&listener);
    back.LoadFromFile(t.FileName());
    EXPECT_EQ(log, QStringList{"L report"});
    EXPECT_FALSE(back.Modified());
    ASSERT_EQ(back.ChartCount(), 2);
    EXPECT_EQ(back.Charts(1)->Template().Params.From, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    EXPECT_EQ(back.Charts(1)->Template().Params.To, QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 999)));

    // A damaged file: cleared, unmodified, the listeners told.
    log.clear();
    QFile f(t.FileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("\x0c\x00PGV Template\x02", 15));
    f.close();
    EXPECT_THROW(back.LoadFromFile(t.FileName()), EPgvReportException);
    EXPECT_EQ(back.ChartCount(), 0);
    EXPECT_FALSE(back.Modified());
    EXPECT_FALSE(log.isEmpty());
    back.RemoveListener(&listener);
}

} // namespace
