// Trendbook's chart under the pointer (the hint, the hand, the click that
// selects the trend's row) and its axes after a change of graph.
#include "trendviewer/tests/TrendbookFixture.h"

#include "trendcommon/ui/ExChart.h"
#include "trendviewer/TrendSeriesDataSource.h"
#include "trendviewer/TrendbookFrame.h"
#include "ui/GridView.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>

using namespace trendbooktest;
using trendloop::Set;

namespace {

const QString Requests = QStringLiteral("Server|Requests");
const QString Other = QStringLiteral("OES1");

class ChartAndListsTest : public TrendbookFixture {
protected:
    TTrendChartManager* Manager() const { return window->Frame()->Manager(); }
    void SelectView(const QString& name) { window->ViewBox()->setCurrentText(name); }
    bool ShowWindow()
    {
        window->resize(900, 700);
        window->show();
        const bool exposed = QTest::qWaitForWindowExposed(window.get());
        QCoreApplication::processEvents();
        return exposed;
    }
    // The pixel of the plot nearest to the series' colour, as the user
    // sees it (lines are drawn smoothed); null when none is near it.
    static QPoint PixelOf(TChart* chart, const TChartSeries* series)
    {
        const QImage image = chart->grab().toImage();
        const QRect plot = chart->PlotArea().adjusted(4, 4, -4, -4);
        const QColor colour = ColorToQColor(series->Color());
        QPoint best;
        int bestDistance = 120;
        for (int x = plot.left(); x <= plot.right(); ++x) {
            for (int y = plot.top(); y <= plot.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                const int distance = std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                                     + std::abs(c.blue() - colour.blue());
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = QPoint(x, y);
                }
            }
        }
        return best;
    }
};

TEST_F(ChartAndListsTest, OverASeriesItsHintAndTheHandAndAClickSelectsItsTrend)
{
    // The morning only: the afternoon has no points to hit. The hour of
    // 0 and 100 keeps the morning's lines off the plot's edges.
    PlantToday(Set, Requests, 0, 600, 20);
    PlantToday(Set, Requests, 600, 660, 0);
    PlantToday(Other, Requests, 0, 600, 80);
    PlantToday(Other, Requests, 600, 660, 100);
    ASSERT_TRUE(StartWindow());
    SelectView(QStringLiteral("Day"));
    window->AddTrends({Set, Other}, {Requests});
    ASSERT_EQ(Manager()->TrendCount(), 2);
    // Colours of their own, to find each line on the screen.
    window->DataSource()->SetColor(0, 0, TColor(0x00C00000));
    window->DataSource()->SetColor(1, 0, TColor(0x000000C0));
    ASSERT_TRUE(ShowWindow());
    TExChart* chart = window->Frame()->Chart();
    const TChartSeries* second = Manager()->GetTrend(1)->Series(0);
    const QPoint onSecond = PixelOf(chart, second);
    ASSERT_FALSE(onSecond.isNull()) << "the second trend is drawn";

    QTest::mouseMove(chart, onSecond);
    QCoreApplication::processEvents();
    // Its title, the point's time and its value.
    const QRegularExpression hint(QRegularExpression::escape(second->Title())
                                  + QStringLiteral(", \\d{1,2}:\\d\\d, 80$"));
    EXPECT_TRUE(hint.match(chart->toolTip()).hasMatch()) << chart->toolTip().toStdString();
    EXPECT_EQ(QToolTip::text(), chart->toolTip());
    EXPECT_EQ(chart->cursor().shape(), Qt::PointingHandCursor);

    const QRect plot = chart->PlotArea();
    const QPoint afternoon(plot.left() + plot.width() * 17 / 20, plot.center().y());
    QTest::mouseMove(chart, afternoon);
    QCoreApplication::processEvents();
    EXPECT_EQ(chart->toolTip(), QString());
    EXPECT_EQ(chart->cursor().shape(), Qt::ArrowCursor);

    // A click on the second trend's line selects its row of the list.
    TGridView* list = window->TrendGrid();
    list->selectionModel()->setCurrentIndex(list->ViewIndexOf(window->DataSource()->index(0, tlcNode)),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::mouseClick(chart, Qt::LeftButton, {}, onSecond);
    EXPECT_EQ(chart->SelectedSeries(), second);
    EXPECT_EQ(list->SourceIndexOf(list->currentIndex()).row(), 1);
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(list->SourceIndexOf(selected.front()).row(), 1);
    // A click beside every line leaves the selection as it is.
    QTest::mouseClick(chart, Qt::LeftButton, {}, afternoon);
    EXPECT_EQ(list->SourceIndexOf(list->currentIndex()).row(), 1);
    QToolTip::hideText();
}

// The "... by Hours" tab draws bars: after the change the chart has the
// two axes of the bars' values, not the empty chart's 0-1 ones besides.
TEST_F(ChartAndListsTest, AChangeOfGraphLeavesOnlyTheAxesOfTheNewSeries)
{
    PlantToday(Set, Requests, 0, 600, 20);
    PlantToday(Other, Requests, 0, 600, 80);
    ASSERT_TRUE(StartWindow());
    SelectView(QStringLiteral("Day"));
    window->AddTrends({Set, Other}, {Requests});
    ASSERT_TRUE(ShowWindow());
    QChart* qt = window->Frame()->Chart()->findChild<QChartView*>()->chart();
    for (int tab : {1, 0, 1}) {
        SCOPED_TRACE(tab);
        window->PeriodTabs()->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        window->Frame()->Chart()->PlotArea();
        QCoreApplication::processEvents();
        EXPECT_EQ(Manager()->GraphName(), tab == 1 ? QStringLiteral("bar") : QStringLiteral("line"));
        const QList<QAbstractAxis*> axes = qt->axes();
        ASSERT_EQ(axes.size(), 2);
        auto* value = qobject_cast<QValueAxis*>(qt->axes(Qt::Vertical).value(0));
        ASSERT_NE(value, nullptr);
        EXPECT_GE(value->max(), 80);
        EXPECT_LE(value->min(), tab == 1 ? 0 : 20);
        for (QAbstractSeries* series : qt->series())
            EXPECT_EQ(series->attachedAxes().size(), 2);
    }
}

} // namespace
