// The template editor's whole road against the real klmon: today's trend
// of one counter seeded, a chart added through the wizard with its series
// chosen in the counter dialog listing the monitor's objects (every page
// of the way shot), a predefined chart added beside it; the template
// saved, reopened in a new editor with the same charts, and the editor
// with its panes shot.
#include "reporter/dialogs/CntSelDlg.h"
#include "reporter/editor/ChartWizard.h"
#include "reporter/editor/LiveServers.h"
#include "reporter/editor/PgvReportTemplateForm.h"
#include "reporter/editor/SeriesDataSource.h"
#include "reporter/editor/SeriesPopup.h"

#include "reporter/ReporterState.h"
#include "reporter/dialogs/tests/DialogTestSupport.h"
#include "reporter/model/PgvReport.h"
#include "reporter/model/TrendParam.h"
#include "reporter/model/TrendMessages.h"
#include "reporter/tests/ReporterKlmonTest.h"
#include "reporter/view/ReportChartManager.h"
#include "reporter/view/TrendChartWin.h"
#include "testsupport/TestSupport.h"
#include "trendcommon/RemoteTrendDB.h"
#include "trendcommon/TrendQuery.h"
#include "trendcommon/tests/trends/OwnKlmon.h"
#include "ui/Chart.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>

namespace {

// The set most counters here are seeded under; the tests expect it by name among the servers found
// for a chart.
const QString Set = QStringLiteral("FS1");
// The monitor is given a counter as "object|counter", while a chart's series names it with a
// backslash, as in "Server\% Utilization"; both spellings of one counter appear in these tests.
const QString Counter = QStringLiteral("Server|% Utilization");
const QString OtherCounter = QStringLiteral("Server|Cache Hits");

// Indexed by the wizard's page number to name the shots, so the order must follow the page
// constants: page 6 gives "placement".
const char* const kPageNames[] = {"start", "series", "analysis", "descriptions", "predefined",
                                  "file", "placement", "style", "layout"};

// Goes from the template's chart to the panel the chart manager keeps for it and then to the
// panel's window. A chart without a panel gives null, so callers test the result; the index has to
// be below ChartCount().
TTrendChartWin* WindowOf(TPgvReportTemplateForm& form, int chart)
{
    TPgvChartPanel* cell = form.ChartManager()->ChartPanelOf(form.Template()->Charts(chart));
    return cell ? cell->ChartWindow() : nullptr;
}

// What a chart must keep across saving and reopening. The fields are copies, so a shape stays as
// it was when the template changes later, and the defaulted comparison takes the lists in order:
// two swapped series make a difference.
struct TChartShape {
    QStringList series;
    QStringList title;
    int kind = 0;
    bool operator==(const TChartShape&) const = default;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside the type; a
// failed comparison then prints series, title and kind instead of raw bytes.
void PrintTo(const TChartShape& shape, std::ostream* os)
{
    *os << qPrintable(shape.series.join(';')) << " / " << qPrintable(shape.title.join(';')) << " / " << shape.kind;
}

// One shape a chart, in the template's own order, so comparing two results also compares the order
// of the charts.
std::vector<TChartShape> Shapes(const TPgvReportTemplate& edited)
{
    std::vector<TChartShape> shapes;
    for (int i = 0; i < edited.ChartCount(); ++i) {
        const TChartTemplate& t = edited.Charts(i)->Template();
        shapes.push_back({t.SeriesDescriptions, t.Params.Title, t.Params.AnalysisKind});
    }
    return shapes;
}

// Adds nothing to the fixture but a suite name of its own for the tests below.
class EditorAgainstKlmon : public ReporterKlmonTest {};

} // namespace

TEST_F(EditorAgainstKlmon, AChartMadeWithTheMonitorsCountersIsSavedAndReopened)
{
    PinnedLocale locale;
    const QTime now = QTime::currentTime();
    // Minutes since midnight, read once so that seeding and checks share one idea of now: 10:30
    // gives 630. The test runs from 01:30 (90) to 23:50 (1430), which leaves enough of the day
    // behind to seed and ten minutes before the date changes.
    const int minuteNow = now.hour() * 60 + now.minute();
    if (minuteNow < 90 || minuteNow > 1430)
        GTEST_SKIP() << "too close to midnight for today's minutes to stay today's";
    auto trends = OpenRemoteTrendDB(client);
    ownklmon::SeedToday(*trends, Set, Counter, minuteNow);
    // A second counter of the set at a constant 3, for a series edited to it.
    for (int block = 0; block * 5 + 4 <= minuteNow; ++block)
        trends->AddSample(Set, OtherCounter, block * 5, 5, 3);
    // The samples are waited for, up to 20 seconds, because the dialog and the charts below read
    // them back from the monitor; going on too early would look like a missing counter.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const QStringList all = trends->GetAllCounters();
            return all.contains(Counter) && all.contains(OtherCounter);
        },
        20000));

    TPgvReportTemplateForm form;
    form.SetTrendsBasePath(trends->GetBasePath());
    form.SetTrendMessages(trendMessages);
    QStringList errors;
    // Errors are gathered instead of shown, so they can be printed with a failed check and tested
    // for at the end.
    form.showError = [&errors](const QString& text) { errors << text; };
    form.resize(900, 700);
    form.show();

    // The wizard is walked page by page; its "Add Series" opens the real
    // counter dialog, answered on the next round.
    TChartWizard::TWay way = TChartWizard::wyNew;
    QStringList shotPages, boxes, dialogCounters;
    // The handler is called again while the series page is still empty; without this flag each of
    // those rounds would ask for another counter dialog.
    bool addAsked = false;
    // Each call gets the modal widget now open, does one step and returns, and the next call goes
    // on from there. The locals are captured by reference, which lets the second walk below change
    // the way without a new handler.
    ModalAnswer answer([&](QWidget* modal) {
        // An unexpected box is answered with its first button so the run does not hang, and its
        // text is kept so the test still fails on it later.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            box->buttons().value(0)->click();
        } else if (auto* counters = qobject_cast<TCntSelDlg*>(modal)) {
            for (int i = 0; i < counters->Objects()->count(); ++i)
                dialogCounters << counters->Objects()->itemText(i);
            // The object is chosen before the counter is looked for, since the search below is
            // meant for the counters of "Server".
            counters->Objects()->setCurrentText(QStringLiteral("Server"));
            // An exact match, so a counter whose name merely contains this text is not taken.
            const auto found = counters->Counters()->findItems(QStringLiteral("% Utilization"), Qt::MatchExactly);
            if (!found.isEmpty())
                found[0]->setSelected(true);
            // The index chosen here comes back as the fourth field of the series description,
            // checked further down.
            counters->Function()->setCurrentIndex(2);
            SaveShot(*counters, QStringLiteral("pgview_editor_counter_dialog"));
            counters->AddButton()->click();
        } else if (auto* wizard = qobject_cast<TChartWizard*>(modal)) {
            const int page = wizard->ActivePageIndex();
            // Setting the way ends this round; on the next one the way already matches, and the
            // start page is shot with the right choice shown and left.
            if (page == TChartWizard::pgStart && wizard->Way() != way) {
                wizard->SetWay(way);
                return;
            }
            if (page == TChartWizard::pgSeries && wizard->SeriesList()->count() == 0) {
                if (!addAsked) {
                    addAsked = true;
                    // AddSeries runs the counter dialog modally, so calling it here would keep
                    // this handler from returning. The zero timer starts it from the event loop
                    // instead, and with the wizard as context the call is dropped if the wizard is
                    // gone by then.
                    QTimer::singleShot(0, wizard, [wizard] { wizard->AddSeries(); });
                }
                return;
            }
            // Page 1, for example, gives "pgview_wizard_1_series".
            const QString name = QStringLiteral("pgview_wizard_%1_%2").arg(page).arg(QLatin1String(kPageNames[page]));
            // The second walk passes pages the first has already shot; the first shot of each is
            // kept.
            if (!shotPages.contains(name)) {
                shotPages << name;
                SaveShot(*wizard, name);
            }
            // Layout is the last page, so the wizard is finished here instead of moved on.
            if (page == TChartWizard::pgLayout)
                wizard->accept();
            else
                wizard->GoNext();
        }
    });

    // The wizard runs inside this call, answered by the handler above, so the chart can be counted
    // as soon as the call returns.
    form.Action(QStringLiteral("acnNewChart"))->trigger();
    ASSERT_EQ(form.Template()->ChartCount(), 1) << qPrintable(boxes.join('\n') + errors.join('\n'));
    EXPECT_TRUE(dialogCounters.contains(QStringLiteral("Server"))) << "the dialog lists the monitor's objects";
    // A copy, not a reference: the series panel changes the chart's list below, and the check
    // after the deletion needs the list as it was.
    const QStringList series = form.Template()->Charts(0)->Template().SeriesDescriptions;
    ASSERT_EQ(series.size(), 1);
    EXPECT_TRUE(series[0].startsWith(QStringLiteral("Server\\% Utilization,"))) << qPrintable(series[0]);
    // Sections count from zero, so 3 is the fourth field between the commas.
    EXPECT_EQ(series[0].section(u',', 3, 3), QStringLiteral("2")) << "the dialog's maximum function";
    // The counter dialog disconnected the shared client as it went; the
    // chart's live series still find the set that records its counter.
    EXPECT_EQ(RecordingServers(form.Template()->Charts(0)->Template()), (QList<TServerEntry>{{Set, 1}}));

    // The chart window draws the live values, its title's variables filled in.
    TTrendChartWin* live = WindowOf(form, 0);
    ASSERT_NE(live, nullptr);
    ASSERT_EQ(live->GetChart()->SeriesCount(), 1);
    // The highest value drawn, with null points left out. A series without values gives -1, which
    // fails both the check for at least 10 and the one for exactly 3.
    const auto highest = [](const TChartSeries& drawn) {
        double top = -1;
        for (int p = 0; p < drawn.Count(); ++p)
            if (!drawn.Point(p).Null)
                top = std::max(top, drawn.Point(p).Y);
        return top;
    };
    EXPECT_GE(highest(*live->GetChart()->Series(0)), 10) << "today's seeded values";
    const QStringList shownTitle = live->GetChart()->TitleLines();
    ASSERT_FALSE(shownTitle.isEmpty());
    // A dollar sign left in the shown title would be a variable that was not filled in.
    EXPECT_FALSE(shownTitle.join(u' ').contains(u'$')) << qPrintable(shownTitle.join(u' '));
    EXPECT_EQ(shownTitle[0], AnalysisKindName(form.Template()->Charts(0)->Template().Params.AnalysisKind));

    // Series added and deleted in the panel are drawn at once.
    form.SelectChart(0);
    TSeriesPopup* panel = form.SeriesPanel();
    // Stands in for the counter dialog: it fills in the choice and returns true, as if the user
    // had accepted it.
    panel->SelectCounters = [](QWidget*, TCounterChoice& choice) {
        choice.Counters = {QStringLiteral("Server\\Cache Hits")};
        return true;
    };
    // The question before the deletion is answered with yes, without a box.
    panel->confirm = [](const QString&) { return true; };
    panel->AddSeries();
    // The window pointer taken before the change is used again, so the panel has to update the
    // chart in that same window.
    ASSERT_EQ(live->GetChart()->SeriesCount(), 2);
    EXPECT_EQ(form.Template()->Charts(0)->Template().Series(1)->Counter, QStringLiteral("Server\\Cache Hits"));
    // The added counter was seeded at a constant 3 and the first one reaches at least 10, so the
    // two series can't be mistaken for each other.
    EXPECT_EQ(highest(*live->GetChart()->Series(1)), 3) << "the added counter's values";
    // The deletion takes the focused row; row 1 is the series just added, which leaves the
    // wizard's series in place.
    panel->FocusRow(1);
    panel->DeleteSeries();
    EXPECT_EQ(form.Template()->Charts(0)->Template().SeriesDescriptions, series);
    ASSERT_EQ(live->GetChart()->SeriesCount(), 1);
    EXPECT_GE(highest(*live->GetChart()->Series(0)), 10);

    // The handler holds this variable by reference, so the next wizard is led down the predefined
    // way.
    way = TChartWizard::wyPredefined;
    form.Action(QStringLiteral("acnNewChart"))->trigger();
    ASSERT_EQ(form.Template()->ChartCount(), 2) << qPrintable(boxes.join('\n') + errors.join('\n'));
    for (int chart = 0; chart < 2; ++chart)
        EXPECT_NE(WindowOf(form, chart), nullptr) << chart;
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join('\n'));
    // Page 5, "file", is not in the list, as neither of the two ways walked is expected to stop
    // there.
    for (const char* page : {"0_start", "1_series", "2_analysis", "3_descriptions", "4_predefined", "6_placement",
                             "7_style", "8_layout"})
        EXPECT_TRUE(shotPages.contains(QStringLiteral("pgview_wizard_") + QLatin1String(page))) << page;

    // The editor with its panes side by side, as the main window hosts them.
    QWidget* left = form.GetLeftPane();
    QWidget* right = form.GetRightPane();
    // No main window lays the panes out here, so they get their sizes by hand.
    left->resize(260, 700);
    right->resize(320, 900);
    left->show();
    right->show();
    form.SelectChart(0);
    // Lets the selection and the new sizes reach the widgets before they are grabbed.
    QCoreApplication::processEvents();
    const QPixmap parts[] = {left->grab(), form.grab(), right->grab()};
    // As wide as the three parts together and as high as the tallest: at the sizes asked for, 260
    // + 900 + 320 = 1480 by 900.
    QImage shot(parts[0].width() + parts[1].width() + parts[2].width(),
                std::max({parts[0].height(), parts[1].height(), parts[2].height()}), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the area below the shorter parts is not painted
    // over.
    shot.fill(Qt::white);
    QPainter painter(&shot);
    int x = 0;
    for (const QPixmap& part : parts) {
        painter.drawPixmap(x, 0, part);
        x += part.width();
    }
    // The painter has to let go of the image before it is saved.
    painter.end();
    EXPECT_TRUE(shot.save(ShotPath(QStringLiteral("pgview_editor_two_charts"))));

    // Answers the question for a name; the reopened template is checked for the same one.
    form.askName = [](QString& name) {
        name = QStringLiteral("Live load");
        return true;
    };
    ASSERT_TRUE(form.Save());
    ASSERT_TRUE(QFile::exists(form.GetFileName()));
    const std::vector<TChartShape> saved = Shapes(*form.Template());

    // A second form, so the file is what carries the charts over, not anything left in the first
    // editor.
    TPgvReportTemplateForm reopened;
    reopened.SetTrendsBasePath(trends->GetBasePath());
    reopened.SetTrendMessages(trendMessages);
    reopened.showError = [&errors](const QString& text) { errors << text; };
    reopened.resize(900, 700);
    reopened.show();
    reopened.LoadFromFile(form.GetFileName());
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join('\n'));
    EXPECT_EQ(reopened.Template()->Name(), QStringLiteral("Live load"));
    EXPECT_EQ(Shapes(*reopened.Template()), saved);
    EXPECT_EQ(reopened.ChartModel()->rowCount(), 2);
    EXPECT_NE(WindowOf(reopened, 1), nullptr);
}

// A chart whose only description holds "*" is analysed for every set that
// records a counter the pattern matches, each with its own counters.
TEST_F(EditorAgainstKlmon, APatternedChartGetsTheSetsRecordingItsCounters)
{
    const QTime now = QTime::currentTime();
    const int minuteNow = now.hour() * 60 + now.minute();
    if (minuteNow < 90 || minuteNow > 1430)
        GTEST_SKIP() << "too close to midnight for today's minutes to stay today's";
    // Counters of an object no other test records.
    const QString OtherSet = QStringLiteral("OES1");
    const QString Reads = QStringLiteral("Pattern|Reads");
    const QString Writes = QStringLiteral("Pattern|Writes");
    auto trends = OpenRemoteTrendDB(client);
    // Each set records just one of the two counters, so the sets found for a pattern tell which
    // counters it matched.
    ownklmon::SeedToday(*trends, Set, Reads, minuteNow);
    ownklmon::SeedToday(*trends, OtherSet, Writes, minuteNow);
    // Exactly one set a counter is required, as a further set recording either of them would upset
    // the lists expected below.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return trends->GetCounterSets(Reads).size() == 1 && trends->GetCounterSets(Writes).size() == 1; },
        20000));

    struct Case {
        const char* description;
        QList<TServerEntry> servers;
    };
    // The number beside a set is its place in the result, counted from 1, not something fixed to
    // the set: OES1 is 2 after FS1 but 1 when it is found alone. The third case has no pattern at
    // all, and the last matches nothing recorded and gives an empty list.
    const Case cases[] = {
        {"Pattern\\*", {{Set, 1}, {OtherSet, 2}}},
        {"*\\Writes", {{OtherSet, 1}}},
        {"Pattern\\Reads", {{Set, 1}}},
        {"Disk\\*", {}},
    };
    for (const Case& c : cases) {
        TChartTemplate chart;
        chart.SeriesDescriptions = {QString::fromLatin1(c.description)};
        EXPECT_EQ(RecordingServers(chart), c.servers) << c.description;
    }

    // In the editor the patterned chart draws one live series per set.
    TPgvReportTemplate made;
    made.SetName(QStringLiteral("Patterned"));
    TChartTemplate patterned;
    patterned.SeriesDescriptions = {QStringLiteral("Pattern\\*")};
    made.AddChart(patterned);
    // Declared before the form and so destroyed after it, which keeps the file there for as long
    // as the form is.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("template.dtp"));
    // The chart goes through a file so that it enters the editor by its ordinary loading, where
    // the pattern has to be resolved.
    made.SaveToFile(file);
    TPgvReportTemplateForm form;
    form.SetTrendsBasePath(trends->GetBasePath());
    form.SetTrendMessages(trendMessages);
    QStringList errors;
    form.showError = [&errors](const QString& text) { errors << text; };
    form.resize(900, 700);
    form.show();
    form.LoadFromFile(file);
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join('\n'));
    const TChartTemplate& live = form.Template()->Charts(0)->Template();
    // One description turns into two series: FS1 with Reads and OES1 with Writes. Four would mean
    // that each set had been paired with both counters, also with the one it does not record.
    ASSERT_EQ(live.SeriesCount(), 2);
    EXPECT_EQ(live.Series(0)->Server, Set);
    EXPECT_EQ(live.Series(0)->Counter, QStringLiteral("Pattern\\Reads"));
    EXPECT_EQ(live.Series(1)->Server, OtherSet);
    EXPECT_EQ(live.Series(1)->Counter, QStringLiteral("Pattern\\Writes"));
    TTrendChartWin* window = WindowOf(form, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetChart()->SeriesCount(), 2);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
}

// Two editors, each over a monitor client of its own, list counters and
// the sets recording a chart's counter through their own client, whatever
// the process's client is: the one whose client reaches the monitor sees
// its counters, the one whose client reaches nothing sees none.
TEST_F(EditorAgainstKlmon, TwoEditorsListThroughTheirOwnMonitorClients)
{
    const QString OwnSet = QStringLiteral("OWN1");
    const QString OwnCounter = QStringLiteral("Own|Requests");
    auto trends = OpenRemoteTrendDB(client);
    // The counter only has to be listed, not drawn, so one sample at the start of the day is
    // enough and the test needs no margin around midnight.
    trends->AddSample(OwnSet, OwnCounter, 0, 5, 4);
    ASSERT_TRUE(testsupport::waitUntil([&] { return trends->GetAllCounters().contains(OwnCounter); }, 20000));

    const std::shared_ptr<IRemoteClientEx> live = CreateMonitorClient();
    // A loopback port that was free when asked for, so this client has no monitor to reach.
    const std::shared_ptr<IRemoteClientEx> dead =
        CreateMonitorClient(QStringLiteral("127.0.0.1"), QString::number(testsupport::freeLoopbackPort()));
    TChartTemplate chart;
    chart.SeriesDescriptions = {QStringLiteral("Own\\Requests")};

    // The objects the counter dialog lists, opened from the series panel or
    // from the chart wizard's series page, and closed again.
    const auto dialogObjects = [](TPgvReportTemplateForm& form, bool fromWizard) {
        QStringList objects;
        // Proof that the dialog came up, and also the sign for the wizard to be closed on a later
        // round.
        bool dialogSeen = false;
        bool addAsked = false;
        ModalAnswer answer([&](QWidget* modal) {
            if (auto* counters = qobject_cast<TCntSelDlg*>(modal)) {
                for (int i = 0; i < counters->Objects()->count(); ++i)
                    objects << counters->Objects()->itemText(i);
                dialogSeen = true;
                // Rejected, so no series is chosen and both ways of opening the dialog report
                // false.
                counters->reject();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->buttons().value(0)->click();
            } else if (auto* wizard = qobject_cast<TChartWizard*>(modal)) {
                // Tested before the pages: after the dialog the wizard is back on its empty series
                // page, where addAsked bars a second request, and it would otherwise stay open for
                // good.
                if (dialogSeen) {
                    wizard->reject();
                } else if (wizard->ActivePageIndex() == TChartWizard::pgStart) {
                    if (wizard->Way() != TChartWizard::wyNew)
                        wizard->SetWay(TChartWizard::wyNew);
                    else
                        wizard->GoNext();
                } else if (wizard->ActivePageIndex() == TChartWizard::pgSeries && !addAsked) {
                    addAsked = true;
                    QTimer::singleShot(0, wizard, [wizard] { wizard->AddSeries(); });
                }
            }
        });
        if (fromWizard) {
            EXPECT_FALSE(form.runChartWizard(&form));
        } else {
            TCounterChoice choice;
            // Calls the form's own selection function, which the first test replaced, so the real
            // dialog opens.
            EXPECT_FALSE(form.SeriesPanel()->SelectCounters(&form, choice));
        }
        EXPECT_TRUE(dialogSeen) << "the counter dialog was shown";
        return objects;
    };

    // Two process clients, two editors and two ways to the dialog make eight dialogs in all.
    for (const std::shared_ptr<IRemoteClientEx>& processClient : {client, dead}) {
        SCOPED_TRACE(processClient == client ? "the process's client reaches the monitor"
                                             : "the process's client reaches nothing");
        // An editor that fell back on the process's client would still pass where the two clients
        // agree; the mixed pairs, live with dead and dead with live, are what would show it.
        reporter::MonitorClient() = processClient;
        struct Window {
            std::shared_ptr<IRemoteClientEx> client;
            bool seesMonitor;
        };
        for (const Window& w : {Window{live, true}, Window{dead, false}}) {
            SCOPED_TRACE(w.seesMonitor ? "editor over the live client" : "editor over the dead client");
            // A new form for each case, so no list read through another client can be left in it.
            TPgvReportTemplateForm form;
            form.SetTrendsBasePath(trends->GetBasePath());
            form.SetTrendMessages(trendMessages);
            form.SetMonitorClient(w.client);
            for (const bool fromWizard : {false, true}) {
                SCOPED_TRACE(fromWizard ? "from the chart wizard" : "from the series panel");
                // "Own" is the object part of "Own|Requests", the counter seeded above.
                EXPECT_EQ(dialogObjects(form, fromWizard).contains(QStringLiteral("Own")), w.seesMonitor);
            }
            const QList<TServerEntry> expected = w.seesMonitor ? QList<TServerEntry>{{OwnSet, 1}} : QList<TServerEntry>{};
            // Asked through the form's own function rather than the free RecordingServers, as the
            // form's client is what is being tested.
            EXPECT_EQ(form.liveServers(chart), expected);
        }
    }
}
