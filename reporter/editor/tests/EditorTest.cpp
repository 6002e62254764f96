// The template editor window: saving, zoom, the chart list's order and
// emptiness, styles per chart and by default, and generation of an unsaved
// template.
#include "reporter/editor/PgvReportTemplateForm.h"

#include "reporter/ReporterState.h"
#include "reporter/model/PgvReport.h"
#include "reporter/model/TrendMessages.h"
#include "reporter/model/tests/ModelTestSupport.h"
#include "reporter/view/ReportChartManager.h"
#include "reporter/view/TrendChartWin.h"
#include "reporter/view/ZoomSteps.h"
#include "trendcommon/ui/TrendChartStyle.h"
#include "ui/Chart.h"

#include "StyleFileSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

namespace {


// Three charts titled A, B and C, so that an order can be read off the titles.
std::unique_ptr<TPgvReportTemplate> ThreeCharts()
{
    auto edited = std::make_unique<TPgvReportTemplate>();
    for (const char* title : {"A", "B", "C"}) {
        TChartTemplate chart;
        chart.Params.Title = {QString::fromLatin1(title)};
        chart.Params.ChartStyle = 2;
        edited->AddChart(chart);
    }
    // Lets a test start from an unmodified report, whatever adding the charts did to the flag.
    edited->SetModified(false);
    return edited;
}

QStringList Titles(const TPgvReportTemplate& edited)
{
    QStringList titles;
    // value(0) gives an empty string for a chart without a title, where indexing would be out of
    // range.
    for (int i = 0; i < edited.ChartCount(); ++i)
        titles << edited.Charts(i)->Template().Params.Title.value(0);
    return titles;
}

// The form's questions and errors go into lists instead of message boxes. The lists and answer are
// declared before the form because its hooks use them through this, and answer is read at each
// question, so a test can change it between two calls.
struct EditorTest : ::testing::Test {
    PrivateHome home;
    QStringList messages, errors, questions;
    bool answer = true;
    TPgvReportTemplateForm form;
    EditorTest()
    {
        form.SetTrendMessages(std::make_shared<TTrendMessages>([this](const QString& text) { messages << text; }));
        form.showError = [this](const QString& text) { errors << text; };
        form.ask = [this](const QString& text) {
            questions << text;
            return answer;
        };
        form.resize(1000, 700);
        form.show();
    }
};

// An empty name that is confirmed counts as an answer. What stops the second question is the id
// given by the first save, not the name, which is still empty.
TEST_F(EditorTest, ANamelessTemplateAsksForItsNameAndAnEmptyAnswerSaves)
{
    int asked = 0;
    form.askName = [&asked](QString& name) {
        ++asked;
        name.clear();
        return true;
    };
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(form.Template()->Name().isEmpty());
    EXPECT_GT(form.Template()->Id(), 0);
    EXPECT_TRUE(QFile::exists(form.GetFileName()));
    // Once it has an id it is not asked again.
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(asked, 1);
}

// A step multiplies or divides by 1.2: from 100% up to 120% and 144%, and from 100% down to 100 /
// 1.2 = 83.33%.
TEST_F(EditorTest, ZoomStepsAndRefusedTexts)
{
    form.SetReport(ThreeCharts().release());
    form.ApplyZoomText(QStringLiteral("100%"));
    EXPECT_EQ(form.ZoomBox()->currentText(), QStringLiteral("100%"));
    // One number out of range and one text that is no number; both give the same message and leave
    // the zoom as it was.
    for (const char* text : {"500%", "abc"}) {
        SCOPED_TRACE(text);
        errors.clear();
        form.ApplyZoomText(QLatin1String(text));
        EXPECT_EQ(errors, QStringList{MagnificationMessage()});
        EXPECT_EQ(form.ZoomBox()->currentText(), QStringLiteral("100%")) << "the zoom shows again";
    }
    form.Action(QStringLiteral("acnZoomIn"))->trigger();
    EXPECT_EQ(form.ZoomBox()->currentText(), QStringLiteral("120%"));
    form.Action(QStringLiteral("acnZoomIn"))->trigger();
    EXPECT_EQ(form.ZoomBox()->currentText(), QStringLiteral("144%"));
    // Back to 100% first, so that the step down is measured from a round value and not from 144%.
    form.ApplyZoomText(QStringLiteral("100%"));
    form.Action(QStringLiteral("acnZoomOut"))->trigger();
    EXPECT_EQ(form.ZoomBox()->currentText(), QStringLiteral("83.33%"));
}

TEST_F(EditorTest, DroppingTheFirstChartOnTheThirdMovesIt)
{
    form.SetReport(ThreeCharts().release());
    ASSERT_EQ(form.ChartModel()->rowCount(), 3);
    // The main window shows the left pane beside the editor.
    form.GetLeftPane()->resize(260, 600);
    form.GetLeftPane()->show();
    QTreeView* list = form.ChartList();
    // The mime data below has an empty payload, so the current row is what tells the list which
    // chart is being dragged.
    list->setCurrentIndex(form.ChartModel()->index(0, 0));
    const QPoint onThird = list->visualRect(form.ChartModel()->index(2, 0)).center();
    QMimeData data;
    data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
    // Enter, move and drop are sent in the order of a real drag, and to the viewport, where an
    // item view receives its drag events.
    QDragEnterEvent enter(onThird, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(onThird, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(QPointF(onThird), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    // A is taken out and put behind C. The report is checked first and the list's model after it,
    // as both must follow the move.
    EXPECT_EQ(Titles(*form.Template()), QStringList({"B", "C", "A"}));
    EXPECT_EQ(form.ChartModel()->rowCount(), 3);
    EXPECT_TRUE(form.ChartModel()->item(2)->text().startsWith(QStringLiteral("A")));
}

TEST_F(EditorTest, DeletingTheLastChartShowsTheNoChartPanel)
{
    auto one = std::make_unique<TPgvReportTemplate>();
    one->AddChart(TChartTemplate());
    form.SetReport(one.release());
    EXPECT_FALSE(form.NoChartPanel()->isVisibleTo(&form) && form.NoChartPanel()->isVisible());
    ASSERT_NE(form.SelectedWindow(), nullptr);
    // With No the chart has to stay, and with Yes the same question must lead to the deletion. The
    // first try calls the method and the second the action, so both entries are covered.
    answer = false;
    form.DeleteChart();
    EXPECT_EQ(form.Template()->ChartCount(), 1) << "No keeps it";
    answer = true;
    form.Action(QStringLiteral("acnDeleteChart"))->trigger();
    EXPECT_EQ(questions.last(), QStringLiteral("Do you want to delete selected chart?"));
    EXPECT_EQ(form.Template()->ChartCount(), 0);
    EXPECT_FALSE(form.NoChartPanel()->isHidden());
    EXPECT_EQ(form.NoChartPanel()->text(), QStringLiteral("Report template contains no chart"));
    EXPECT_FALSE(form.Action(QStringLiteral("acnDeleteChart"))->isEnabled());
}

TEST_F(EditorTest, StylesPerChartAndTheDefaultForChartsWithoutOne)
{
    WriteStyle(QStringLiteral("Blue"), clBlue);
    WriteStyle(QStringLiteral("Green"), clGreen);
    TPgvReportTemplateForm fresh;  // its style menu lists the files written now
    // The copied hook still writes to this fixture's list, so errors of the second form show up in
    // the check at the end.
    fresh.showError = form.showError;
    fresh.SetReport(ThreeCharts().release());
    fresh.SelectChart(1);
    // Found by its text, since the position in the menu depends on the style files present.
    QAction* blue = nullptr;
    for (QAction* item : fresh.StyleMenu()->actions())
        if (item->text() == QStringLiteral("Blue"))
            blue = item;
    ASSERT_NE(blue, nullptr);
    blue->trigger();
    TChartTemplate& second = fresh.Template()->Charts(1)->Template();
    EXPECT_EQ(second.StyleSource(), ssStyleFile);
    EXPECT_EQ(second.StyleFile(), QStringLiteral("Blue.sty"));
    // Returns the look by value and finds the window anew each time, so every call shows the
    // chart's present state.
    auto lookOf = [&fresh](int index) {
        return fresh.ChartManager()->ChartPanelOf(fresh.Template()->Charts(index))->ChartWindow()->GetChart()->Look();
    };
    EXPECT_EQ(lookOf(1).Color, clBlue);

    // The chart's own style is set before the default one, so the default has a chance to
    // overwrite it and must not.
    fresh.SetDefaultStyle(QStringLiteral("Green"));
    EXPECT_EQ(fresh.Template()->DefaultStyle(), QStringLiteral("Green"));
    EXPECT_EQ(lookOf(0).Color, clGreen);
    EXPECT_EQ(lookOf(2).Color, clGreen);
    EXPECT_EQ(lookOf(1).Color, clBlue) << "a chart with its own style keeps it";
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
}

// The question comes up twice, once refused and once accepted, and the third run goes straight to
// the report. Generation counts 0, 1 and 2 along the way.
TEST_F(EditorTest, GeneratingAnUnsavedTemplateAsksFirst)
{
    form.SetReport(ThreeCharts().release());
    int generated = 0;
    form.OnGenerateReport = [&generated] { ++generated; };
    form.askName = [](QString& name) {
        name = QStringLiteral("Weekly");
        return true;
    };
    answer = false;
    form.Action(QStringLiteral("acnGenerateReport"))->trigger();
    EXPECT_EQ(questions, QStringList{QStringLiteral(
                             "You have to save report template before generation report.\rDo you want to save it now?")});
    EXPECT_EQ(generated, 0) << "No ends it";
    // The refusal must not have saved anything, which an id above 0 would show.
    EXPECT_EQ(form.Template()->Id(), 0);
    answer = true;
    form.Action(QStringLiteral("acnGenerateReport"))->trigger();
    EXPECT_EQ(generated, 1);
    EXPECT_GT(form.Template()->Id(), 0);
    EXPECT_EQ(form.Template()->Name(), QStringLiteral("Weekly"));
    // A saved template generates without asking.
    form.Action(QStringLiteral("acnGenerateReport"))->trigger();
    EXPECT_EQ(generated, 2);
    EXPECT_EQ(questions.size(), 2);
}

// A picture of the editor as the main window shows it: the chart list,
// two charts on their sheets and the four panels.
TEST_F(EditorTest, ScreenshotWithTwoCharts)
{
    auto two = std::make_unique<TPgvReportTemplate>();
    // The types 0 and 2 give the titles Chart 1 and Chart 3.
    for (int type : {0, 2}) {
        TChartTemplate chart;
        chart.Params.Title = {QStringLiteral("$Analyze"), QStringLiteral("Chart %1").arg(type + 1)};
        chart.Params.ChartStyle = quint8(type);
        chart.SeriesDescriptions = {QStringLiteral("Server\\% Utilization,clRed,1,0,0,0,1"),
                                    QStringLiteral("Server\\Cache Buffers,clBlue,0.0001,2,0,0,1")};
        two->AddChart(chart);
    }
    form.SetReport(two.release());
    form.SelectChart(1);
    QWidget* left = form.GetLeftPane();
    QWidget* right = form.GetRightPane();
    left->resize(240, 700);
    right->resize(320, 1100);
    left->show();
    right->show();
    // Several rounds, because handling layout events can post further ones that must be done
    // before the widgets are grabbed.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QImage parts[] = {left->grab().toImage(), form.grab().toImage(), right->grab().toImage()};
    // The parts stand side by side: the widths add up and the tallest part sets the height. At the
    // sizes asked for this is 240 + 1000 + 320 = 1560 by 1100.
    QImage shot(parts[0].width() + parts[1].width() + parts[2].width(),
                std::max({parts[0].height(), parts[1].height(), parts[2].height()}), QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the shorter parts do not cover the area below them.
    shot.fill(Qt::lightGray);
    QPainter painter(&shot);
    int x = 0;
    for (const QImage& part : parts) {
        painter.drawImage(x, 0, part);
        x += part.width();
    }
    // The painter is ended before the image is saved, so that all drawing is in it.
    painter.end();
    EXPECT_EQ(form.ChartModel()->rowCount(), 2);
    EXPECT_TRUE(shot.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/pgview_template_editor.png")));
}

} // namespace
