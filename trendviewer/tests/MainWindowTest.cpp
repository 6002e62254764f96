// The main window against the monitor's local server: the start-up, the
// command line, the period and its navigation, trends read from planted
// minutes, Show Min && Max, counter lists and the print-out.
#include "trendviewer/tests/TrendbookFixture.h"

#include "foundation/ServerPort.h"
#include "trendcommon/ui/ExChart.h"
#include "trendviewer/ColorSchemes.h"
#include "trendviewer/CounterListFile.h"
#include "trendviewer/TrendSeriesDataSource.h"
#include "trendviewer/TrendbookFrame.h"
#include "trendviewer/TrendbookPrint.h"
#include "ui/GridView.h"
#include "ui/report/ReportLayout.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSplitter>
#include <QStandardItemModel>

using namespace trendbooktest;
using trendloop::Set;

namespace {

// Drives the whole main window through the fixture: a test calls StartWindow, chooses a view, adds
// trends, and then compares what reaches the manager's series, the frame's table and chart, and
// the files written. Nothing on the window may be used before StartWindow has made it. Failed
// operations collect in the fixture's reports and error messages in its errors, and both add up
// until they are cleared.
const QString Requests = QStringLiteral("Server|Requests");
const QString Utilization = QStringLiteral("Server|% Utilization");

// Every piece is followed by a space, so a caption laid out as several words in separate pieces is
// still found by a search for the whole phrase.
QString AllText(const TReportDocument& doc)
{
    QString text;
    for (int page = 0; page < doc.PageCount(); ++page)
        for (const auto& line : doc.TextLines(page))
            for (const TTextPiece& piece : line)
                text += piece.text + QLatin1Char(' ');
    return text;
}

class MainWindowTest : public TrendbookFixture {
protected:
    // Asked of the current window at each call and not kept, because a test may replace the window
    // and the manager goes with its frame.
    TTrendChartManager* Manager() const { return window->Frame()->Manager(); }
    // Goes through the view box as a user's choice would, so the window itself works out the
    // period. Choosing the view already current changes nothing, since the box then signals no
    // change.
    void SelectView(const QString& name) { window->ViewBox()->setCurrentText(name); }
};

} // namespace

TEST_F(MainWindowTest, StartUpFailuresEndTheOperationWithTheirTexts)
{
    const QString missing = home.filePath(QStringLiteral("none/history.xml"));
    EXPECT_FALSE(StartWindow(missing));
    EXPECT_FALSE(window->Initialized());
    // The whole list is compared, so a second report for the same failure would be noticed as
    // well.
    EXPECT_EQ(reports.Texts(), QStringList{QStringLiteral("Configuration file \"%1\" missing.").arg(missing)});

    // Reports of the earlier start would otherwise be counted with those of the next one.
    reports.list.clear();
    QFile broken(home.filePath(QStringLiteral("broken.xml")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.close();
    // The file exists but nobody may read it, which leads to another message than a missing file.
    // Where the permissions do not hold, the case is skipped, because the start would then get
    // past opening the file.
    broken.setPermissions(QFileDevice::Permissions());
    if (!QFile(broken.fileName()).open(QIODevice::ReadOnly)) { // root reads every file
        EXPECT_FALSE(StartWindow(broken.fileName()));
        ASSERT_EQ(reports.Texts().size(), 1);
        // Only the beginning is compared; the reason that follows the path is left open.
        EXPECT_TRUE(reports.Texts()[0].startsWith(
            QStringLiteral("Cannot load configuration file \"%1\". ").arg(broken.fileName())));
    }

    reports.list.clear();
    // The port has to be changed before the window starts. The configuration is the usual one this
    // time, so the start gets as far as the connection and fails there.
    ASSERT_TRUE(WriteServerPort(KlMonServerPortKey, 1)); // nothing listens there
    EXPECT_FALSE(StartWindow());
    EXPECT_EQ(reports.Texts(),
              QStringList{QStringLiteral("Can't connect to trend database. Kalmora Monitor has to be running.")});
}

TEST_F(MainWindowTest, TheCommandLineAddsEveryServerWithEveryCounter)
{
    ASSERT_TRUE(StartWindow());
    EXPECT_EQ(window->ViewBox()->count(), 3);
    struct Case {
        QStringList arguments;
        QStringList trends;
    };
    // Nodes are separated by commas and counters by semicolons, and empty pieces are dropped:
    // ",,a," with ";x;;" leaves only a/x. Nodes form the outer loop, so "a,b" with "x;y" gives
    // a/x, a/y, b/x, b/y. A switch directly followed by another switch has no value, so the fourth
    // case adds nothing. Switches ignore case and may start with a slash.
    const Case cases[] = {
        {{"-node", "a,b", "-counter", "x;y"}, {"a/x", "a/y", "b/x", "b/y"}},
        {{"-node", ",,a,", "-counter", ";x;;"}, {"a/x"}},
        {{"-node", "a"}, {}},
        {{"-node", "-counter", "x"}, {}},
        {{"/COUNTER", "x", "/Node", "c"}, {"c/x"}},
    };
    for (const Case& c : cases) {
        // Each case gets a window of its own, so trends added by one case are not counted in the
        // next.
        window = nullptr;
        ASSERT_TRUE(StartWindow());
        // Kept to show that arguments which add no trend leave the splitter exactly as it was; the
        // list collapses only when trends were added.
        const QList<int> before = window->Splitter()->sizes();
        window->ApplyCommandLine(c.arguments);
        QStringList trends;
        for (int i = 0; i < Manager()->TrendCount(); ++i) {
            trends << Manager()->GetTrend(i)->Node() + QLatin1Char('/') + Manager()->GetTrend(i)->Counter();
            EXPECT_EQ(Manager()->GetTrend(i)->ValueKinds(), vkAverage);
        }
        EXPECT_EQ(trends, c.trends) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(window->DataSource()->rowCount(), c.trends.size());
        EXPECT_EQ(window->TrendListCollapsed(), !c.trends.isEmpty());
        if (c.trends.isEmpty())
            EXPECT_EQ(window->Splitter()->sizes(), before);
    }
    EXPECT_EQ(window->LastCounter(), QStringLiteral("x"));

    // Each coordinate is read by itself, and one that is missing or not a number comes from the
    // default: "10,abc" with the default (5, 7) gives (10, 7), and "30" gives (30, 7).
    EXPECT_EQ(TMainTrendbook::PositionFromText(QStringLiteral("10,abc"), QPoint(5, 7)), QPoint(10, 7));
    EXPECT_EQ(TMainTrendbook::PositionFromText(QStringLiteral("x,20"), QPoint(5, 7)), QPoint(5, 20));
    EXPECT_EQ(TMainTrendbook::PositionFromText(QStringLiteral("30"), QPoint(5, 7)), QPoint(30, 7));
}

TEST_F(MainWindowTest, PeriodsMoveByTheirKindAndRememberTheirStarts)
{
    ASSERT_TRUE(StartWindow());
    const QDate today = QDate::currentDate();
    SelectView(QStringLiteral("Day"));
    EXPECT_EQ(window->PeriodStart(), today.startOfDay());
    EXPECT_FALSE(window->Action(QStringLiteral("acnNext"))->isEnabled()) << "the period reaches today";
    // Two steps back leave today, which is what enables the Next action again.
    window->PreviousPeriod();
    window->PreviousPeriod();
    EXPECT_EQ(window->PeriodStart(), today.addDays(-2).startOfDay());
    EXPECT_EQ(window->PeriodEnd(), EndOfDay(today.addDays(-2)));
    EXPECT_TRUE(window->Action(QStringLiteral("acnNext"))->isEnabled());
    EXPECT_EQ(window->Action(QStringLiteral("acnPrevious"))->toolTip(), QStringLiteral("Previous day"));

    // The week's remembered start (start-up time) is not in the day shown:
    // the week holding that day; and back again to the same day.
    SelectView(QStringLiteral("Week"));
    EXPECT_EQ(window->RangeKind(), 2);
    // The week is taken from the day shown and not from today. If today is the first day of a
    // week, two days back lies in the week before, and that earlier week must appear.
    EXPECT_EQ(window->PeriodStart(), StartOfWeek(today.addDays(-2)).startOfDay());
    EXPECT_EQ(window->PeriodEnd(), EndOfDay(StartOfWeek(today.addDays(-2)).addDays(6)));
    EXPECT_EQ(window->DateLabel()->text(), window->DateText());
    SelectView(QStringLiteral("Day"));
    EXPECT_EQ(window->PeriodStart(), today.addDays(-2).startOfDay());

    // Whole months, also from and back to 31 January.
    SelectView(QStringLiteral("Month"));
    EXPECT_EQ(window->PeriodTabs()->tabText(0), QStringLiteral("Month Trend"));
    // The third tab belongs to the month view; it must be hidden again once Day is chosen, as
    // checked at the end.
    EXPECT_TRUE(window->PeriodTabs()->isTabVisible(2));
    window->SetPeriod(QDate(2026, 1, 1).startOfDay(), EndOfDay(QDate(2026, 1, 31)));
    // The end must be worked out from each month anew. Adding a month to the previous end would go
    // from 31 January to 28 February and then stay at 28 March, losing three days.
    const QDate ends[] = {QDate(2026, 2, 28), QDate(2026, 3, 31), QDate(2026, 4, 30)};
    for (const QDate& end : ends) {
        window->NextPeriod();
        EXPECT_EQ(window->PeriodStart().date(), QDate(end.year(), end.month(), 1));
        EXPECT_EQ(window->PeriodEnd(), EndOfDay(end));
    }
    // Three steps back from April must end on 31 January, though the months between are shorter.
    for (int n = 0; n < 3; ++n)
        window->PreviousPeriod();
    EXPECT_EQ(window->PeriodStart(), QDate(2026, 1, 1).startOfDay());
    EXPECT_EQ(window->PeriodEnd(), EndOfDay(QDate(2026, 1, 31)));
    SelectView(QStringLiteral("Day"));
    EXPECT_FALSE(window->PeriodTabs()->isTabVisible(2));
}

TEST_F(MainWindowTest, TrendsShowThePlantedMinutesAndGapsWhereNoneWere)
{
    // Minutes 5 to 59 carry 40: the first five-minute point has no value.
    PlantToday(Set, Requests, 5, 60, 40);
    ASSERT_TRUE(StartWindow());
    SelectView(QStringLiteral("Day"));
    window->AddTrends({Set}, {Requests});
    TTrendSeries* trend = Manager()->GetTrend(0);
    TChartSeries* average = trend->Series(0);
    ASSERT_NE(average, nullptr);
    // More than twelve points means the day goes on past its first hour, and it makes the fixed
    // indexes used below valid.
    ASSERT_GT(average->Count(), 12);
    EXPECT_TRUE(average->Point(0).Null) << "a gap in the chart";
    EXPECT_FALSE(average->Point(1).Null);
    // Point 1 covers minutes 5 to 9, all planted with 40, so their average is 40 as well.
    EXPECT_EQ(average->Point(1).Y, 40);
    EXPECT_EQ(average->Point(1).Label, QStringLiteral("0:05"));
    TTrendbookFrame* frame = window->Frame();
    ASSERT_EQ(frame->FieldCount(), 1);
    // The table has one row for each point of the chart, gaps included, so row numbers and point
    // numbers agree.
    EXPECT_EQ(frame->Table()->rowCount(), average->Count());
    // CellValue counts fields without the time column: field 0 is the model's column 1. The gap is
    // NoValue there but an empty text in the model, so the marker is not shown as a number.
    EXPECT_EQ(frame->CellValue(0, 0), NoValue);
    EXPECT_EQ(frame->Table()->index(0, 1).data().toString(), QString()) << "an empty cell";
    EXPECT_EQ(frame->CellValue(1, 0), 40);
    EXPECT_EQ(frame->TimeText(1), QStringLiteral("0:05"));
    EXPECT_EQ(frame->Chart()->Look().Title.Text, QStringList{Set});

    // The same node and counter again, in any case: only its kinds change.
    EXPECT_FALSE(Manager()->AddTrend(QStringLiteral("fs1"), QStringLiteral("SERVER|requests"), vkAverage | vkMaximum));
    EXPECT_EQ(Manager()->TrendCount(), 1);
    // The pointer taken before the second AddTrend is still used, which shows that the existing
    // trend was changed and not replaced.
    EXPECT_EQ(trend->ValueKinds(), vkAverage | vkMaximum);
    EXPECT_TRUE(trend->SeriesActive(2));
    EXPECT_FALSE(trend->SeriesActive(1));
    // The table has a field for each kind shown, so Average and Maximum make two.
    EXPECT_EQ(frame->FieldCount(), 2);

    // Show Min && Max off: every trend goes back to Average and reloads.
    window->Action(QStringLiteral("acnShowAnalyze"))->setChecked(true);
    // Checking an action from code sends no triggered signal as a click does, so the test calls
    // the update itself. The same pair of calls recurs below, always with the check mark first.
    window->UpdateShowMinMax();
    EXPECT_EQ(window->DataSource()->headerData(tlcAvgColor, Qt::Horizontal).toString(), QStringLiteral("Average"));
    EXPECT_EQ(frame->ColumnCaption(0), QStringLiteral("Avg"));
    // Arguments are the row, the kind and whether to show it: kind 1 is Minimum, which joins the
    // Average and Maximum already shown.
    window->DataSource()->SetKindShown(0, 1, true);
    EXPECT_EQ(trend->ValueKinds(), vkAverage | vkMinimum | vkMaximum);
    EXPECT_EQ(frame->FieldCount(), 3);
    window->Action(QStringLiteral("acnShowAnalyze"))->setChecked(false);
    window->UpdateShowMinMax();
    EXPECT_EQ(trend->ValueKinds(), vkAverage);
    EXPECT_FALSE(trend->SeriesActive(1));
    EXPECT_FALSE(trend->SeriesActive(2));
    EXPECT_EQ(frame->FieldCount(), 1);
    // The series fetched at the start is read again, so the reload has to refill it and must not
    // put a new object in its place.
    EXPECT_EQ(average->Point(1).Y, 40) << "reloaded";
    EXPECT_EQ(window->DataSource()->headerData(tlcAvgColor, Qt::Horizontal).toString(), QStringLiteral("Color"));
    EXPECT_TRUE(window->TrendGrid()->isColumnHidden(tlcMinColor));

    // Deleting the last trend clears the left axis title.
    window->DataSource()->DeleteRow(0);
    EXPECT_EQ(Manager()->TrendCount(), 0);
    EXPECT_TRUE(frame->Chart()->Look().LeftAxis.TitleCaption.isEmpty());
    EXPECT_EQ(frame->FieldCount(), 0);
}

TEST_F(MainWindowTest, TheTableExportsAsQuotedTextAndAsMarkup)
{
    // Minutes 0 to 14 carry 7, which fills the points 0:00, 0:05 and 0:10 and leaves 0:15 as the
    // first one without a value.
    PlantToday(Set, Requests, 0, 15, 7);
    ASSERT_TRUE(StartWindow());
    SelectView(QStringLiteral("Day"));
    window->AddTrends({Set}, {Requests});
    const QString text = home.filePath(QStringLiteral("table.txt"));
    // Format 1 writes quoted text and format 2, used further down, writes markup. The third
    // argument limits the export to the selected rows.
    ASSERT_TRUE(window->ExportTable(text, 1, false, false));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file ends with a line break, which would add an empty last piece; skipping empty parts
    // leaves the heading and one line for each table row.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), window->Frame()->Table()->rowCount() + 1);
    // The heading joins node and counter with backslashes, and the counter's own "|" becomes one
    // too.
    EXPECT_EQ(lines[0], QStringLiteral("\"Time\",\"FS1\\Server\\Requests\""));
    EXPECT_EQ(lines[1], QStringLiteral("\"0:00\",\"7\""));
    EXPECT_EQ(lines[4], QStringLiteral("\"0:15\",\"\"")) << "an empty value stays empty";

    // Selected only: the rows chosen in the table.
    TGridView* table = window->Frame()->TableView();
    // The selection works on the view's indexes and not the model's, so the model's row 2, the
    // time 0:10, has to be mapped first.
    table->selectionModel()->select(table->ViewIndexOf(window->Frame()->Table()->index(2, 0)),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(window->ExportTable(text, 1, true, false));
    file.seek(0);
    // Closed and opened again so that the second export is read from the disk and not from what
    // the first read left buffered.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("\"Time\",\"FS1\\Server\\Requests\"\r\n\"0:10\",\"7\"\r\n"));

    const QString html = home.filePath(QStringLiteral("table.html"));
    ASSERT_TRUE(window->ExportTable(html, 2, false, false));
    QFile page(html);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("0:05"));
}

TEST_F(MainWindowTest, GraphsOfTheConfigurationMakeTheirSeries)
{
    ASSERT_TRUE(StartWindow());
    TTrendChartManager* manager = Manager();
    struct Case {
        const char* graph;
        TSeriesKind kind;
        int barWidth;
    };
    // A graph name that is unknown or empty falls back to a line. Bar and histogram are the same
    // kind of series and differ only in width: at 100 percent the bars touch.
    for (const Case& c : {Case{"nosuch", TSeriesKind::skLine, 0}, Case{"", TSeriesKind::skLine, 0},
                          Case{"bar", TSeriesKind::skBar, 90}, Case{"histogram", TSeriesKind::skBar, 100},
                          Case{"area", TSeriesKind::skArea, 0}}) {
        // The graph is chosen before the trend is added, so the new series is made in its kind.
        manager->SetGraph(QLatin1String(c.graph));
        window->AddTrends({Set}, {Requests});
        TChartSeries* series = manager->GetTrend(0)->Series(0);
        ASSERT_NE(series, nullptr);
        EXPECT_EQ(series->Kind(), c.kind) << c.graph;
        if (c.barWidth)
            EXPECT_EQ(series->Look().BarWidthPercent, c.barWidth) << c.graph;
        // The trend goes before the next round, so that index 0 is again the one just added.
        manager->DeleteTrend(0);
        EXPECT_EQ(window->Frame()->Chart()->SeriesCount(), 0) << "its series left the chart";
    }
}

TEST_F(MainWindowTest, CounterListsKeepTrendsColoursAndThePeriod)
{
    ASSERT_TRUE(StartWindow());
    SelectView(QStringLiteral("Week"));
    window->Action(QStringLiteral("acnShowAnalyze"))->setChecked(true);
    window->UpdateShowMinMax();
    window->AddTrends({Set, QStringLiteral("OES1")}, {Requests});
    TTrendSeriesDataSource* list = window->DataSource();
    // Only row 1 is altered, by showing its Maximum in another colour. Row 0 stays as it was and
    // serves as the comparison for what is written.
    list->SetKindShown(1, 2, true);
    list->SetColor(1, 2, TColor(0x00112233));
    // A colour set in the list reaches the chart's series at once, without a reload.
    EXPECT_EQ(Manager()->GetTrend(1)->Series(2)->Color(), TColor(0x00112233));
    const QString path = home.filePath(QStringLiteral("list.tvc"));
    window->SaveCounterList(path);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
    // Untouched kinds are written with their kind's colour, in every row.
    {
        const TCounterList written = ReadCounterList(path);
        ASSERT_EQ(written.counters.size(), 2u);
        for (const TCounterListEntry& entry : written.counters) {
            ASSERT_EQ(entry.functions.size(), 4u);
            EXPECT_EQ(entry.functions[1].name, QStringLiteral("Minimum"));
            EXPECT_EQ(entry.functions[1].color, TColor(0x00FF0000)) << entry.server.toStdString();
            if (entry.server == Set)
                EXPECT_EQ(entry.functions[2].color, TColor(0x00008000));
            EXPECT_EQ(entry.functions[3].color, TColor(0x0000FFFF));
        }
        EXPECT_EQ(Manager()->GetTrend(0)->Series(1)->Color(), TColor(0x00FF0000));
    }

    list->RemoveAllTrends();
    // The trends, the view and the check mark are all moved away from what was saved, so whatever
    // the load brings back can only come from the file.
    SelectView(QStringLiteral("Day"));
    window->Action(QStringLiteral("acnShowAnalyze"))->setChecked(false);
    window->UpdateShowMinMax();
    ASSERT_TRUE(window->LoadCounterList(path));
    ASSERT_EQ(list->rowCount(), 2);
    // One fill at the end of the load holds every shown series.
    EXPECT_EQ(window->Frame()->FieldCount(), 3) << "two averages and one maximum";
    EXPECT_EQ(window->Frame()->Table()->rowCount(), Manager()->GetTrend(0)->Series(0)->Count());
    EXPECT_EQ(list->Row(1).trend->Node(), QStringLiteral("OES1"));
    EXPECT_EQ(list->Row(1).trend->ValueKinds(), vkAverage | vkMaximum);
    EXPECT_EQ(list->Row(1).colors[2], TColor(0x00112233));
    EXPECT_EQ(Manager()->GetTrend(1)->Series(2)->Color(), TColor(0x00112233));
    EXPECT_TRUE(window->Action(QStringLiteral("acnShowAnalyze"))->isChecked());
    EXPECT_EQ(window->RangeKind(), 2) << "Week from the file";

    // Show Min && Max off: only Average is saved as shown.
    window->Action(QStringLiteral("acnShowAnalyze"))->setChecked(false);
    window->UpdateShowMinMax();
    // The check mark is off, so the second trend's Maximum is no longer enabled in this file,
    // though the load had just shown it.
    window->SaveCounterList(path);
    const TCounterList saved = ReadCounterList(path);
    EXPECT_FALSE(saved.showMinMax);
    for (const TCounterListEntry& entry : saved.counters)
        for (const TCounterListFunction& function : entry.functions)
            EXPECT_EQ(function.enabled, function.name == QLatin1String("Average")) << function.name.toStdString();

    // The period is that of the loaded start; a bad kind or date keeps the
    // window's own.
    TCounterList edited = saved;
    // The window shows a week at this point. Loading a day must take the start from the file and
    // work out the end from the new kind; keeping the old end would show several days.
    edited.rangeType = QStringLiteral("Day");
    edited.value = QStringLiteral("31-01-2026");
    WriteCounterList(path, edited);
    ASSERT_TRUE(window->LoadCounterList(path));
    EXPECT_EQ(window->RangeKind(), 1);
    EXPECT_EQ(window->PeriodStart(), QDate(2026, 1, 31).startOfDay());
    EXPECT_EQ(window->PeriodEnd(), EndOfDay(QDate(2026, 1, 31))) << "not the end shown before";
    // Moving on by one day shows that the loaded kind also governs the navigation: 31 January
    // leads to 1 February.
    window->NextPeriod();
    EXPECT_EQ(window->PeriodStart(), QDate(2026, 2, 1).startOfDay());
    // Neither value can be read, yet the load succeeds: the trends are taken over, and the Day
    // view with its start of 1 February stays.
    edited.rangeType = QStringLiteral("Year");
    edited.value = QStringLiteral("no date");
    WriteCounterList(path, edited);
    ASSERT_TRUE(window->LoadCounterList(path));
    EXPECT_EQ(window->RangeKind(), 1);
    EXPECT_EQ(window->PeriodStart(), QDate(2026, 2, 1).startOfDay());

    // A broken file: its message, and the trends removed so far stay removed.
    QFile bad(path);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<TrendViewCntList><Counter>");
    // Closing writes out the buffered text, so the load below really meets the unfinished markup.
    bad.close();
    EXPECT_FALSE(window->LoadCounterList(path));
    // No error had come up in the test until now, so the single entry belongs to this load.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Can't load counter file %1.\r").arg(path)));
}

TEST_F(MainWindowTest, ThePrintOutOfAnEmptyListStillHasItsParts)
{
    ASSERT_TRUE(StartWindow());
    SelectView(QStringLiteral("Day"));
    TReportDocument empty;
    // The callback receives the finished report and lays it out into a document instead of sending
    // it to a printer. The document is kept outside, so it can be examined after Print has
    // returned.
    window->Print([&](TReport& report) { empty = LayOutReport(report); });
    ASSERT_GE(empty.PageCount(), 1);
    const QString text = AllText(empty);
    EXPECT_TRUE(text.contains(QStringLiteral("Trendbook"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Day: ") + window->DateLabel()->text())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Node")));
    EXPECT_TRUE(text.contains(QStringLiteral("Time"))) << "the value table's caption";
    EXPECT_EQ(empty.page.paper.id(), QPageSize::Letter);
    // 12.7 mm is half an inch; the tolerance allows for rounding when the margins are converted.
    EXPECT_NEAR(empty.page.marginsMm.left(), 12.7, 0.01);
    // The colour cells' fill.
    EXPECT_EQ(TTrendbookPrint::ColorCellRect(QRectF(0, 0, 50, 40)), QRectF(4, 4, 42, 32));
    EXPECT_EQ(TTrendbookPrint::ColorCellRect(QRectF(0, 0, 50, 9)), QRectF(0, 0, 50, 9));
}

// Each window's colour schemes keep their own scheme and status-bar
// picture: what one window selects leaves another's as it was.
TEST(ColorSchemes, EachWindowKeepsItsOwnSchemeAndPicture)
{
    TColorSchemes first, second;
    EXPECT_EQ(first.Current(), ocsBlack) << "black until one is selected";
    first.Select(ocsSilver);
    second.Select(ocsBlue);
    // Selecting the current scheme again applies its colours a second time but does not load the
    // picture again, so the two counters part: two applications, one load.
    first.Select(ocsSilver); // the colours again, the picture kept
    EXPECT_EQ(first.Current(), ocsSilver);
    EXPECT_EQ(second.Current(), ocsBlue);
    EXPECT_EQ(first.PictureLoads(), 1);
    EXPECT_EQ(first.Applications(), 2);
    EXPECT_EQ(second.PictureLoads(), 1);
    EXPECT_EQ(second.Applications(), 1);
    EXPECT_NE(first.StatusBarPicture(), second.StatusBarPicture());
    // A number outside the schemes is ignored; neither the current scheme nor the number of
    // applications changes.
    first.Select(7); // no such scheme
    EXPECT_EQ(first.Current(), ocsSilver);
    EXPECT_EQ(first.Applications(), 2);
    // Nothing was selected here, so asking for the picture is itself what loads it, and it is
    // loaded once.
    TColorSchemes unselected;
    EXPECT_FALSE(unselected.StatusBarPicture().isNull()) << "black's picture, loaded on first use";
    EXPECT_EQ(unselected.PictureLoads(), 1);
}
