// The sheets in their scroll area and the report window around them, as
// real widgets under the offscreen platform.
#include "reporter/model/TrendMessages.h"
#include "reporter/view/PageListDelegate.h"
#include "reporter/view/PgvReportForm.h"
#include "reporter/view/ReportChartManager.h"
#include "reporter/view/TrendChartWin.h"
#include "reporter/view/tests/ViewTestSupport.h"
#include "reporter/view/ZoomDialogs.h"
#include "reporter/view/ZoomSteps.h"
#include "ui/Chart.h"
#include "ui/ColorUtils.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>

namespace {

// A vertical scroll bar 17 pixels wide, as the fitting arithmetic assumes.
class TScrollBar17 : public QProxyStyle {
public:
    // Answers the scroll bar's extent itself and leaves other metrics to the proxied style, so
    // expected widths such as 1000 - 17 hold whatever style the platform brings.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        return metric == PM_ScrollBarExtent ? 17 : QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Counts the cells of each sheet in sheet order, so one comparison checks both how many sheets
// there are and how full each one is.
std::vector<int> Cells(const TPgvReportChartManager& manager)
{
    std::vector<int> cells;
    for (int i = 0; i < manager.SheetCount(); ++i)
        cells.push_back(int(manager.Sheet(i)->Cells().size()));
    return cells;
}

// Member order matters here: members are destroyed in reverse, so the report goes first and the
// style last, after the scroll area that uses it. The manager is a plain pointer that the fixture
// does not delete; the scroll area is handed to its constructor.
struct ManagerTest : ::testing::Test {
    TScrollBar17 style;
    QScrollArea box;
    TPgvReportChartManager* manager = nullptr;
    std::unique_ptr<TPgvCustomReport> report;

    ManagerTest()
    {
        // A widget does not take ownership of a style set on it, so the style has to be a member
        // declared before the scroll area.
        box.setStyle(&style);
        // The zoom test computes its expected values from this size: 1000 - 17 pixels of width
        // beside the scroll bar, and 700 of height.
        box.resize(1000, 700);
        manager = new TPgvReportChartManager(&box);
    }
    // The body runs before the members are destroyed. The report is the first of them to go, so
    // the manager must drop its pointer here or be left holding a dangling one.
    ~ManagerTest() override { manager->SetReport(nullptr); }
    void Show(std::unique_ptr<TPgvCustomReport> r)
    {
        // The manager lets go of the old report before it is freed.
        manager->SetReport(r.get());
        // The assignment frees the previous report. The pointer given to the manager stays good,
        // since moving a unique_ptr changes the owner and not the object's address.
        report = std::move(r);
    }
};

// Takes one manager through three reports in turn: pages that run on, a page with a break, and an
// empty template. Each Show replaces the report before it, so the checks also cover sheets being
// planned anew.
TEST_F(ManagerTest, SheetsFollowThePlan)
{
    Show(MakeViewReport({3, 3, 2}));
    // Eight charts at four a sheet fill two sheets, although the pages hold 3, 3 and 2.
    EXPECT_EQ(Cells(*manager), (std::vector<int>{4, 4}));
    // The first page supplies cells 0 to 2, so the fourth cell holds the first chart of the second
    // page.
    EXPECT_EQ(manager->Sheet(0)->Cells()[3]->Chart(), report->Pages().Page(1)->Chart(0)) << "pages run on";
    EXPECT_TRUE(manager->Sheet(0)->TitleVisible());
    EXPECT_FALSE(manager->Sheet(1)->TitleVisible());
    EXPECT_EQ(manager->Sheet(0)->TitleLabel()->text(), QStringLiteral("Quarterly Load"));

    auto broken = MakeViewReport({3, 3, 2});
    // The break and the text are set before the report is shown, so the sheets are planned with
    // them from the start.
    broken->Pages().Page(1)->View()->PageBreak = true;
    broken->Pages().Page(1)->View()->PageText.Text = QStringLiteral("Second part");
    Show(std::move(broken));
    // The third page runs on after the second (no break of its own).
    EXPECT_EQ(Cells(*manager), (std::vector<int>{3, 4, 1}));
    // The page text appears on the sheet that starts with the page owning it, and not on the sheet
    // before.
    EXPECT_TRUE(manager->Sheet(1)->PageTextVisible());
    EXPECT_EQ(manager->Sheet(1)->PageTextLabel()->text(), QStringLiteral("Second part"));
    EXPECT_FALSE(manager->Sheet(0)->PageTextVisible());
    // Sheets stack 8 pixels apart from the top.
    EXPECT_EQ(manager->Sheet(0)->y(), 8);
    EXPECT_EQ(manager->Sheet(1)->y(), 8 + manager->Sheet(0)->height() + 8);

    // The stored values are drawn: each chart window has its series.
    TTrendChartWin* window = manager->Sheet(0)->Cells()[0]->ChartWindow();
    // An ASSERT ends the test here; with an EXPECT the next line would go on to use a null window.
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetChart()->SeriesCount(), 1);
    EXPECT_EQ(window->GetChart()->Series(0)->Count(), 7);

    // An empty template: one sheet, the title strip, no page text strip.
    Show(std::make_unique<TPgvReportTemplate>());
    ASSERT_EQ(manager->SheetCount(), 1);
    EXPECT_EQ(manager->Sheet(0)->Number(), 1);
    EXPECT_TRUE(manager->TemplateMode());
    // The scroll area is not shown in this fixture, so isVisible() would be false for both labels.
    // isVisibleTo() asks whether the label would appear if its sheet did.
    EXPECT_TRUE(manager->Sheet(0)->TitleLabel()->isVisibleTo(manager->Sheet(0)));
    EXPECT_FALSE(manager->Sheet(0)->PageTextLabel()->isVisibleTo(manager->Sheet(0)));
}

// Covers the zoom's bounds, the two fitting modes and the fonts. The order counts: each fitting
// check starts from the mode or size set just before it, and the font check needs the zoom of 1
// set after the fits.
TEST_F(ManagerTest, ZoomWidthAndFitting)
{
    Show(MakeViewReport({2}, 4, true));
    EXPECT_EQ(manager->Sheet(0)->width(), 1014 + 4);
    // The manager is as wide as the larger of its sheet with margins and the room beside the
    // scroll bar: here 1034 against 983, so the sheet decides.
    EXPECT_EQ(manager->width(), std::max(1014 + 4 + 16, 1000 - 17));

    std::vector<int> fitModes;
    // Records the fit mode passed with every notice, so the vector shows how many notices came as
    // well as what they said.
    manager->OnZoomChanged = [&](int mode) { fitModes.push_back(mode); };
    manager->SetZoom(10);
    // A zoom of 10 is cut to the upper bound of 4; further down, 0.01 is raised to the lower bound
    // of 0.0833. Both calls still give a notice, with mode 0.
    EXPECT_DOUBLE_EQ(manager->Zoom(), 4.0);
    manager->SetZoom(0.01);
    EXPECT_DOUBLE_EQ(manager->Zoom(), 0.0833);
    EXPECT_EQ(fitModes, (std::vector<int>{0, 0}));

    Show(MakeViewReport({2}));
    manager->SetFitMode(fmFitWidth);
    // The width left for the sheet is 1000 - 17 - 20 = 963, and an upright sheet is 719 wide at
    // zoom 1, which gives a zoom of about 1.34.
    EXPECT_DOUBLE_EQ(manager->Zoom(), (1000.0 - 17 - 20) / 719);
    EXPECT_EQ(fitModes.back(), fmFitWidth);
    // The fit follows the scroll area's size.
    box.resize(600, 700);
    QCoreApplication::sendPostedEvents();
    // Qt holds back the resize event of a widget that is not shown, so the fit is asked for
    // outright instead of waiting for that event.
    manager->ApplyFit();
    EXPECT_DOUBLE_EQ(manager->Zoom(), (600.0 - 17 - 20) / 719);
    manager->SetFitMode(fmFitPage);
    // Fitting the page goes by height alone: 700 - 20 = 680 over a sheet height of 1014, about
    // 0.67. No scroll bar is taken off.
    EXPECT_DOUBLE_EQ(manager->Zoom(), (700.0 - 20) / 1014);
    manager->SetZoom(1);
    // Setting a zoom by hand ends the fitting; otherwise the next fit would overwrite the chosen
    // zoom.
    EXPECT_EQ(manager->FitMode(), fmNone);
    // Fonts follow the zoom from their sizes at zoom 1.
    TTrendChartWin* window = manager->Sheet(0)->Cells()[0]->ChartWindow();
    // Read while the zoom is 1, so this is the base size that zoom 2 must double.
    const int titleSize = window->GetChart()->Look().Title.Font.Size;
    manager->SetZoom(2);
    EXPECT_EQ(window->GetChart()->Look().Title.Font.Size, titleSize * 2);
}

// Places the cells of a two-column, three-row sheet, lays the sheet out again and checks that the
// charts keep their order. Charts are compared, not panels, since it is the order of the charts
// that must last.
TEST_F(ManagerTest, ALandscapeTwoByThreeSheetKeepsReadingOrder)
{
    Show(MakeViewReport({6}, 5, true));
    TPgvPagePanel* sheetPanel = manager->Sheet(0);
    ASSERT_EQ(sheetPanel->Cells().size(), 6u);
    std::vector<TPgvCustomChart*> reading;
    for (TPgvChartPanel* cell : sheetPanel->Cells())
        reading.push_back(cell->Chart());
    // Stand the cells in column order, then lay the sheet out again.
    const auto g = sheetPanel->Geometry();
    // A copy of the list, so the indexes below keep meaning the same panels whatever the sheet
    // does to its own list.
    const std::vector<TPgvChartPanel*> cells = sheetPanel->Cells();
    // The moves go down the first column and then the second. For i = 1 the row is 1 and the
    // column 0, so cell 2 is moved; for i = 3 they are 0 and 1, so cell 1 goes to the top right.
    for (int i = 0; i < 6; ++i) {
        const int column = i < 3 ? 0 : 1;
        const int row = i % 3;
        const int index = row * 2 + column; // the cell that reads there
        cells[std::size_t(index)]->move(g.chartArea.left() + column * g.cell.width(),
                                        g.chartArea.top() + row * g.cell.height());
    }
    sheetPanel->Relayout();
    std::vector<TPgvCustomChart*> after;
    for (TPgvChartPanel* cell : sheetPanel->Cells())
        after.push_back(cell->Chart());
    EXPECT_EQ(after, reading);
    // Index 2 is the first cell of the second row, so it stands at the left edge, one cell height
    // down.
    EXPECT_EQ(sheetPanel->Cells()[2]->pos(), QPoint(g.chartArea.left(), g.chartArea.top() + g.cell.height()));
}

// Changes the template directly and then looks at the manager's sheets. The manager is not told by
// the test, so it has to learn of each change from the report it was given.
TEST_F(ManagerTest, AnswersToTheReportsChanges)
{
    auto owned = std::make_unique<TPgvReportTemplate>();
    // Ownership moves to the fixture on the next line; this pointer stays good for as long as that
    // report is the one shown.
    TPgvReportTemplate* templ = owned.get();
    Show(std::move(owned));
    TChartTemplate chart;
    chart.Params.Title = {QStringLiteral("Added")};
    templ->AddChart(chart);
    // The same chart description is used again below, so the second and the third chart both start
    // a page with a break.
    chart.PageView.PageBreak = true;
    templ->AddChart(chart);
    EXPECT_EQ(Cells(*manager), (std::vector<int>{1, 1})) << "the second chart's page breaks";
    templ->AddChart(chart);
    EXPECT_EQ(Cells(*manager), (std::vector<int>{1, 1, 1}));
    // Removing the last chart and then the first leaves the middle one, whose sheet must now be
    // number 1 and not 2.
    templ->RemoveChart(templ->Charts(2));
    templ->RemoveChart(templ->Charts(0));
    EXPECT_EQ(manager->SheetCount(), 1);
    EXPECT_EQ(manager->Sheet(0)->Number(), 1);
    templ->RemoveChart(templ->Charts(0));
    ASSERT_EQ(manager->SheetCount(), 1) << "the only sheet stays, empty";
    EXPECT_TRUE(manager->Sheet(0)->Cells().empty());
}

// Enters good and bad text into both dialogs. The messages go into lists through the dialogs'
// hooks, so the test can count the refusals and compare their wording.
TEST(ZoomDialogs, RefusalsKeepTheDialogOpen)
{
    TPgvZoomToForm zoom;
    QStringList errors;
    zoom.showError = [&](const QString& text) { errors << text; };
    const struct {
        const char* text;
        bool accepted;
    } typed[] = {{"75%", true}, {"75", true}, {"5", false}, {"450", false}, {"Fit Width", true}};
    for (const auto& t : typed) {
        // Clears the result of the row before. Without this, the refused "5" would still read as
        // accepted, left over from "75".
        zoom.setResult(QDialog::Rejected);
        zoom.ZoomBox()->setCurrentText(QLatin1String(t.text));
        zoom.accept();
        EXPECT_EQ(zoom.result() == QDialog::Accepted, t.accepted) << t.text;
    }
    // Two messages for five entries: one for "5" and one for "450". Accepted text gives none.
    EXPECT_EQ(errors, QStringList({MagnificationMessage(), MagnificationMessage()}));
    zoom.ZoomBox()->setCurrentText(QStringLiteral("75%"));
    // The zoom is read from the text in the box, with no accept() in between; "75%" becomes the
    // factor 0.75.
    EXPECT_DOUBLE_EQ(zoom.ChosenZoom(), 0.75);
    zoom.ZoomBox()->setCurrentText(QStringLiteral("Fit Page"));
    EXPECT_EQ(zoom.ChosenFitMode(), fmFitPage);

    TPgvGoToPageForm page;
    QStringList infos;
    page.showInformation = [&](const QString& text) { infos << text; };
    page.SetPageCount(20);
    EXPECT_EQ(page.HintLabel()->text(), QStringLiteral("of 20"));
    // The good number comes last, so the result checked after the loop belongs to "20". It also
    // shows that the last page itself is allowed, while 21 is refused.
    for (const char* text : {"0", "21", "x", "20"}) {
        page.setResult(QDialog::Rejected);
        page.PageEdit()->setText(QLatin1String(text));
        page.accept();
    }
    EXPECT_EQ(infos, QStringList({NoPageMessage("0"), NoPageMessage("21"), NoPageMessage("x")}));
    EXPECT_EQ(page.result(), QDialog::Accepted);
    EXPECT_EQ(page.ChosenPage(), 20);
}

// A report window already on screen, so its tool bars exist for the tests built on it. The hooks
// are set before the window is shown, so messages land in the two lists.
struct ReportFormTest : ::testing::Test {
    TPgvReportForm form;
    QStringList errors, infos;
    ReportFormTest()
    {
        form.showError = [this](const QString& t) { errors << t; };
        form.showInformation = [this](const QString& t) { infos << t; };
        form.resize(1200, 800);
        form.show();
    }
};

TEST_F(ReportFormTest, ZoomBoxAndPageBox)
{
    // release() gives up the test's ownership as the report is handed to the window; the test must
    // not delete it afterwards.
    form.SetReport(MakeViewReport({4, 4, 4, 4, 4}).release());
    EXPECT_EQ(form.ChartManager()->SheetCount(), 5);
    EXPECT_EQ(form.PageModel()->rowCount(), 5);
    EXPECT_EQ(form.PageModel()->item(0)->text(), QStringLiteral("Page 1"));
    EXPECT_EQ(form.PageModel()->item(0)->rowCount(), 4);
    EXPECT_EQ(form.PageModel()->item(0)->child(0)->text(), QStringLiteral("Chart 1"));

    form.ApplyZoomText(QStringLiteral("250"));
    EXPECT_DOUBLE_EQ(form.ChartManager()->Zoom(), 2.5);
    EXPECT_EQ(form.ZoomBox()->currentText(), QStringLiteral("250%"));
    form.ApplyZoomText(QStringLiteral("500"));
    // The refused 500 leaves one message, the old zoom, and a box set back to "250%" instead of
    // the text typed.
    EXPECT_EQ(errors, QStringList({MagnificationMessage()}));
    EXPECT_DOUBLE_EQ(form.ChartManager()->Zoom(), 2.5);
    EXPECT_EQ(form.ZoomBox()->currentText(), QStringLiteral("250%"));
    form.Action(QStringLiteral("acnZoomIn"))->trigger();
    // Zooming in goes to the next step above 2.5, which is 3; zooming out from 100% lands on
    // 83.33%.
    EXPECT_DOUBLE_EQ(form.ChartManager()->Zoom(), 3.0);
    form.ApplyZoomText(QStringLiteral("100%"));
    form.Action(QStringLiteral("acnZoomOut"))->trigger();
    EXPECT_EQ(form.ZoomBox()->currentText(), QStringLiteral("83.33%"));

    form.ApplyZoomText(QStringLiteral("100%"));
    form.GoToSheet(1);
    EXPECT_EQ(form.PageBox()->text(), QStringLiteral("1 of 5"));
    EXPECT_FALSE(form.Action(QStringLiteral("acnFirstPage"))->isEnabled());
    EXPECT_FALSE(form.Action(QStringLiteral("acnPreviousPage"))->isEnabled());
    EXPECT_TRUE(form.Action(QStringLiteral("acnNextPage"))->isEnabled());
    for (const char* typed : {"7", "0", "x"})
        form.ApplyPageText(QLatin1String(typed));
    EXPECT_EQ(infos, QStringList({NoPageMessage("7"), NoPageMessage("0"), NoPageMessage("x")}));
    // The box's own wording is accepted as input, so pressing Enter on an unchanged "3 of 5" works
    // as well as typing 3.
    form.ApplyPageText(QStringLiteral("3 of 5"));
    EXPECT_EQ(form.ChartManager()->CurrentSheet(), 3);
    EXPECT_TRUE(form.Action(QStringLiteral("acnFirstPage"))->isEnabled());
    form.Action(QStringLiteral("acnLastPage"))->trigger();
    EXPECT_EQ(form.ChartManager()->CurrentSheet(), 5);
    EXPECT_FALSE(form.Action(QStringLiteral("acnNextPage"))->isEnabled());

    // Only the bottom bar shows; the main one is the main window's to merge.
    EXPECT_FALSE(form.MainToolBar()->isVisible());
    EXPECT_TRUE(form.BottomToolBar()->isVisible());
    EXPECT_EQ(form.GetToolbarName(), QStringLiteral("MainToolBar"));
    EXPECT_EQ(form.Action(QStringLiteral("acnPrint"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(form.Action(QStringLiteral("acnGoToPage"))->toolTip(), QStringLiteral("Go To Page..."));
}

// A window that was never shown has no tool bars yet; made later, when it
// is first shown or when the main window merges its bar, they show the zoom
// and the page the window is at by then, not those it started with.
TEST(ReportFormToolBars, MadeLateShowTheWindowsZoomAndPage)
{
    // The two events that can bring the tool bars into being. Each gets a fresh window, since bars
    // once made would hide the other case.
    enum class FirstNeed { Shown, Merged };
    for (const FirstNeed need : {FirstNeed::Shown, FirstNeed::Merged}) {
        SCOPED_TRACE(need == FirstNeed::Shown ? "shown" : "merged");
        TPgvReportForm form;
        form.resize(1200, 800);
        form.SetReport(MakeViewReport({4, 4, 4, 4, 4}).release());
        // Changes the zoom while there is no box to show it, so the "120%" below can only come
        // from the window's state when the box is made.
        form.Action(QStringLiteral("acnZoomIn"))->trigger();
        EXPECT_EQ(form.findChildren<QToolBar*>().size(), 0) << "nothing shown, nothing merged";
        EXPECT_EQ(form.findChildren<QComboBox*>().size(), 0);

        if (need == FirstNeed::Shown) {
            form.show();
        } else {
            // Asking for the name is what makes the bars in this case: the search above found
            // none, and the one below must find the bar by that name.
            const QString name = form.GetToolbarName();
            ASSERT_NE(form.findChild<QToolBar*>(name), nullptr) << "there to merge once named";
        }
        auto* zoomBox = form.findChild<QComboBox*>(QStringLiteral("ZoomBox"));
        auto* pageBox = form.findChild<QLineEdit*>(QStringLiteral("PageBox"));
        ASSERT_NE(zoomBox, nullptr);
        ASSERT_NE(pageBox, nullptr);
        EXPECT_EQ(zoomBox->currentText(), QStringLiteral("120%"));
        EXPECT_EQ(zoomBox->count(), ZoomEntries().size());
        // The window started with an empty report: one sheet.
        EXPECT_EQ(pageBox->text(), QStringLiteral("%1 of 5").arg(form.ChartManager()->CurrentSheet()));
        EXPECT_EQ(form.findChildren<QToolBar*>().size(), 2);

        // In the merged case this is the first show; in the other the window is already visible
        // and the call changes nothing.
        form.show();
        EXPECT_FALSE(form.MainToolBar()->isVisible());
        ASSERT_TRUE(form.BottomToolBar()->isVisible());
        // The lower edge of the scroll area is mapped into the window's coordinates, because the
        // bar's y is measured there and not inside the scroll area.
        EXPECT_GE(form.BottomToolBar()->y(), form.ScrollBox()->mapTo(&form, QPoint(0, form.ScrollBox()->height())).y())
            << "under the sheets";
        // Both bars work the window as before.
        form.Action(QStringLiteral("acnFitPage"))->trigger();
        EXPECT_TRUE(form.Action(QStringLiteral("acnFitPage"))->isChecked());
        // The fitted zoom depends on the window's size, so the box is compared with the manager's
        // zoom as text and not with a fixed number.
        EXPECT_EQ(zoomBox->currentText(), ZoomText(form.ChartManager()->Zoom()));
        pageBox->setText(QStringLiteral("2"));
        // setText() does not emit returnPressed(), so the signal is sent by hand in place of the
        // Enter key.
        Q_EMIT pageBox->returnPressed();
        EXPECT_EQ(form.ChartManager()->CurrentSheet(), 2);
        EXPECT_EQ(pageBox->text(), QStringLiteral("2 of 5"));
    }
}

TEST_F(ReportFormTest, LoadingAndSaving)
{
    // The folder and the files in it are removed when this object goes out of scope.
    QTemporaryDir dir;
    form.SetReport(MakeViewReport({3}).release());
    const QString saved = dir.filePath(QStringLiteral("kept.pgr"));
    ASSERT_TRUE(form.SaveAs(saved));
    // Kept to compare addresses after the failed load: the window must still hold this very
    // report, not an equal one.
    TPgvCustomReport* shown = form.GetReport();

    // A template is a file of the reporter, but no report.
    const QString bogus = dir.filePath(QStringLiteral("template.dtp"));
    TPgvReportTemplate notAReport;
    notAReport.SaveToFile(bogus);
    int changes = 0;
    form.OnChange = [&] { ++changes; };
    form.LoadFromFile(bogus);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Can't load file \"%1\". ").arg(bogus))) << qPrintable(errors[0]);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Invalid report file format"))) << qPrintable(errors[0]);
    EXPECT_EQ(form.GetReport(), shown) << "the shown report stays";
    EXPECT_EQ(form.ChartManager()->Sheet(0)->Cells().size(), 3u);
    // The failed load gives exactly one change notice, although the report stays the same.
    EXPECT_EQ(changes, 1);

    // Reading the saved file shows the same charts again.
    TPgvReportForm other;
    other.LoadFromFile(saved);
    ASSERT_NE(other.GetReport(), nullptr);
    EXPECT_EQ(other.GetFileName(), saved);
    EXPECT_EQ(other.ChartManager()->Sheet(0)->Cells().size(), 3u);
    EXPECT_EQ(other.ChartManager()->Sheet(0)->Cells()[1]->ChartWindow()->GetChart()->Series(0)->Count(), 7);

    // A folder cannot be written as a file.
    EXPECT_FALSE(form.SaveAs(dir.path()));
    // The failed load above already left its message in the list, so the save error is looked for
    // at the end.
    EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Can't save file \"%1\". ").arg(dir.path())));
}

// The page list names each chart by its title as drawn, the variables
// filled in, and follows the chart when it is analysed again.
TEST_F(ReportFormTest, ThePageListShowsTheChartTitlesAsDrawn)
{
    std::unique_ptr<TPgvReport> report = MakeViewReport({2});
    // A title of three lines, the middle one empty. In the list it becomes "Trends, " followed by
    // the range: the lines are joined by a comma and the empty one is left out.
    report->Charts(0)->Template().Params.Title = {QStringLiteral("$Analyze"), QString(), QStringLiteral("$Range")};
    report->Charts(1)->Template().Params.Title = {QStringLiteral("Load of $MonthFrom")};
    TPgvReport* shown = report.get();
    form.SetReport(report.release());
    QStandardItem* page = form.PageModel()->item(0);
    ASSERT_EQ(page->rowCount(), 2);
    // The expected dates are spelled by the current locale, so the check holds in other languages
    // too.
    const QString range = QLocale().toString(QDate(2024, 2, 5), QLocale::ShortFormat) + QStringLiteral(" to ") +
                          QLocale().toString(QDate(2024, 2, 11), QLocale::ShortFormat);
    EXPECT_EQ(page->child(0)->text(), QStringLiteral("Trends, ") + range);
    EXPECT_EQ(page->child(1)->text(), QStringLiteral("Load of ") + QLocale().monthName(2));

    // No monitor: the stored values replay.
    form.SetTrendMessages(std::make_shared<TTrendMessages>([](const QString&) {}));
    TTrendChartWin* window = form.ChartManager()->Sheet(0)->Cells()[1]->ChartWindow();
    shown->Charts(1)->Template().Params.Title = {QStringLiteral("$Analyze")};
    // The new title reaches the list through this refresh. The item fetched before it is read
    // again afterwards, so the node must be updated in place and not replaced.
    window->RefreshChart();
    EXPECT_EQ(page->child(1)->text(), QStringLiteral("Trends"));
}

// A chart node changed right after the list was filled, before it was laid
// out, gets the height of what it shows now once the window draws it; every
// page stays expanded.
TEST_F(ReportFormTest, ThePageListMeasuresNodesChangedBeforeItWasLaidOut)
{
    std::unique_ptr<TPgvReport> report = MakeViewReport({4, 4});
    TPgvReport* shown = report.get();
    form.SetTrendMessages(std::make_shared<TTrendMessages>([](const QString&) {}));
    form.SetReport(report.release());
    ASSERT_EQ(form.PageModel()->rowCount(), 2);
    ASSERT_EQ(form.PageModel()->item(1)->rowCount(), 4);
    // Counts the series held by the second node of the second page, read anew from the model on
    // each call.
    const auto seriesShown = [&] { return form.PageModel()->item(1)->child(1)->data(plrSeries).toStringList().size(); };
    const qsizetype before = seriesShown();
    // Charts are numbered through the whole report: four on the first page plus index 1 on the
    // second makes 5, the chart that seriesShown() looks at.
    TChartDesc& desc = shown->Charts(5)->Template();
    for (int i = 0; i < 3; ++i) {
        TTSerie* serie = desc.AddSeries();
        serie->Server = QStringLiteral("FS1");
        serie->Counter = QStringLiteral("Server|% Utilization");
        serie->Values = {1, 2, 3, 4, 5, 6, 7};
    }
    // Comes before the first processEvents() of this test, so the node changes while the list's
    // own layout is still pending.
    form.ChartManager()->Sheet(1)->Cells()[1]->ChartWindow()->RefreshChart();
    // Several rounds, because handling one event can post another, such as a layout that asks for
    // a repaint.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_GT(seriesShown(), before) << "the node shows the series added";

    QTreeView& list = *form.PageTree();
    for (int row = 0; row < 2; ++row) {
        QStandardItem* page = form.PageModel()->item(row);
        EXPECT_TRUE(list.isExpanded(page->index()));
        for (int child = 0; child < page->rowCount(); ++child) {
            const QModelIndex node = page->child(child)->index();
            QStyleOptionViewItem option;
            // Takes font and style from the list itself, so that the delegate measures under the
            // view's own conditions.
            option.initFrom(&list);
            const int wanted = list.itemDelegateForIndex(node)->sizeHint(option, node).height();
            // Names the chart in a failure message by its number in the report, 0 to 7.
            SCOPED_TRACE(row * 4 + child);
            EXPECT_EQ(list.visualRect(node).height(), wanted);
        }
    }
}

// What the window shows on screen in a cell: the pixels painted there, not
// a picture rendered afresh.
QImage CellOnScreen(TPgvReportForm& form, const TPgvChartPanel& cell)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // Takes the picture from the screen. The cell is then cut out in window coordinates, which fit
    // the image as long as one widget unit is one image pixel.
    const QImage window = form.screen()->grabWindow(form.winId()).toImage();
    return window.copy(QRect(cell.mapTo(&form, QPoint(0, 0)), cell.size()));
}

// Counts exact matches, so pixels blended at the edges of a shape are left out; tests should
// compare with a rough bound or with zero.
int PixelsOf(const QImage& image, const QColor& color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == color;
    return count;
}

// The charts of the sheet in view are built when the window paints them:
// on screen they show their bars, and after their values and colour
// change, the new ones and nothing of the old.
TEST_F(ReportFormTest, ChartsInViewShowOnScreenWhatTheyHoldNow)
{
    form.SetReport(MakeViewReport({4, 4}).release());
    TPgvChartPanel& cell = *form.ChartManager()->Sheet(0)->Cells()[0];
    TTrendChartWin* window = cell.ChartWindow();
    // A reference to the description the chart window holds, so the edits below change that chart
    // and not a copy.
    TChartDesc& desc = *window->ChartDesc();
    const QColor before = ColorToQColor(TColor(desc.Series(0)->Color));
    EXPECT_GT(PixelsOf(CellOnScreen(form, cell), before), 1000) << "the bars are drawn";

    desc.Series(0)->Color = 0x00A000;
    desc.Series(0)->Values = {90, 10, 90, 10, 90, 10, 90};
    // Changing the description does not redraw by itself here; this call puts the stored values
    // into the chart before the next picture is taken.
    window->ShowStoredValues();
    const QImage after = CellOnScreen(form, cell);
    EXPECT_EQ(PixelsOf(after, before), 0) << "nothing of the old bars stays";
    const QColor now = ColorToQColor(TColor(0x00A000));
    EXPECT_GT(PixelsOf(after, now), 1000) << "the new bars are drawn";

    // The same chart drawn in a window of its own shows as many of them.
    TPgvReportForm fresh;
    // Both windows need the same size, since the final check compares the two pictures pixel by
    // pixel.
    fresh.resize(form.size());
    std::unique_ptr<TPgvReport> report = MakeViewReport({4, 4});
    // Set before the window receives the report, so this window has no earlier bars that could
    // show through.
    report->Charts(0)->Template().Series(0)->Color = 0x00A000;
    report->Charts(0)->Template().Series(0)->Values = {90, 10, 90, 10, 90, 10, 90};
    fresh.SetReport(report.release());
    fresh.show();
    const TPgvChartPanel& freshCell = *fresh.ChartManager()->Sheet(0)->Cells()[0];
    EXPECT_EQ(after, CellOnScreen(fresh, freshCell));
}

// Two report windows in one process, no monitor: each window tells the
// listener it was handed, once per generation of its report and again when
// one of its charts is refreshed; the other window's hears nothing of it.
TEST(ReportWindows, EachTellsTheMessagesItWasHanded)
{
    // The list is declared before the form and so is destroyed after it; the form's listener
    // writes into that list.
    struct Window {
        QStringList told;
        TPgvReportForm form;
        TPgvReport* report = nullptr;
    };
    // A fixed array keeps each element at its address, which the listeners capture by reference.
    Window windows[2];
    for (Window& w : windows) {
        w.form.SetTrendMessages(std::make_shared<TTrendMessages>([&w](const QString& text) { w.told << text; }));
        w.form.resize(1200, 800);
        w.form.show();
        std::unique_ptr<TPgvReport> report = MakeViewReport({2, 2});
        for (int i = 0; i < report->ChartCount(); ++i)
            report->Charts(i)->Template().Series(0)->Values.clear(); // read live
        // The pointer is saved before release() empties the unique_ptr on the next line; the test
        // needs it to announce a generation.
        w.report = report.get();
        w.form.SetReport(report.release());
    }
    // Showing a window and giving it a report tells nothing yet, so the counts below start from
    // zero.
    ASSERT_TRUE(windows[0].told.isEmpty());
    ASSERT_TRUE(windows[1].told.isEmpty());

    windows[0].report->NotifyGenerated();
    EXPECT_EQ(windows[0].told, QStringList{kNoDataServerText}) << "four charts, told once";
    EXPECT_TRUE(windows[1].told.isEmpty());

    // Two generations give two messages, so the limit of one message applies to a generation and
    // not to the life of the window.
    windows[1].report->NotifyGenerated();
    windows[1].report->NotifyGenerated();
    EXPECT_EQ(windows[1].told.size(), 2);
    EXPECT_EQ(windows[0].told.size(), 1);

    // The sheet holds four charts; refreshing just the last of them adds one message, and the
    // other window's count stays at two.
    windows[0].form.ChartManager()->Sheet(0)->Cells().back()->ChartWindow()->RefreshChart();
    EXPECT_EQ(windows[0].told.size(), 2);
    EXPECT_EQ(windows[1].told.size(), 2);
}

} // namespace
