// Long counter lists: loaded whole, every trend in the list and in the
// value table.
#include "trendviewer/tests/TrendbookFixture.h"

#include "trendviewer/CounterListFile.h"
#include "trendviewer/TrendSeriesDataSource.h"
#include "trendviewer/TrendbookFrame.h"
#include "ui/GridView.h"

#include <QComboBox>
#include <QStandardItemModel>

using namespace trendbooktest;
using trendloop::Set;

namespace {

// Every odd entry takes this second server, so the loaded rows can show that an entry keeps its
// own server.
const QString SecondServer = QStringLiteral("OES1");

class LongListsTest : public TrendbookFixture {
protected:
    TTrendChartManager* Manager() const { return window->Frame()->Manager(); }
    void SelectView(const QString& name) { window->ViewBox()->setCurrentText(name); }
};

// A list of 3,000 trends loads whole: every trend in the list and a
// column of the value table for each.
TEST_F(LongListsTest, AListOfThreeThousandTrendsLoadsWhole)
{
    // Counter 8 is even, so the loop below gives it the server Set, the one planted here. Trend 8
    // is therefore the one whose column is checked for a value.
    PlantToday(Set, QStringLiteral("Object|Counter 8"), 0, 60, 8);
    ASSERT_TRUE(StartWindow());
    SelectView(QStringLiteral("Day"));
    TCounterList file;
    file.rangeType = QStringLiteral("Day");
    file.value = PeriodValueText(QDate::currentDate().startOfDay());
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        TCounterListEntry entry;
        entry.server = i % 2 ? SecondServer : Set;
        entry.counter = QStringLiteral("Object|Counter %1").arg(i);
        // The colour carries the entry's index, which makes each row recognisable: entry 1499 gets
        // 0x000080 + 1499, and the row check expects that sum again.
        entry.functions.push_back({FunctionName(0), true, TColor(0x000080 + i)});
        file.counters.push_back(entry);
    }
    const QString path = home.filePath(QStringLiteral("long.tvc"));
    WriteCounterList(path, file);
    ASSERT_TRUE(window->LoadCounterList(path)) << errors.join(' ').toStdString();
    ASSERT_EQ(Manager()->TrendCount(), count);
    ASSERT_EQ(window->DataSource()->rowCount(), count);
    TGridView* list = window->TrendGrid();
    EXPECT_EQ(list->model()->rowCount(), count);
    // Both ends, a row with the second server and one from the middle stand for the whole list.
    for (int row : {0, 1, 1499, count - 1}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(window->DataSource()->index(row, tlcNode).data().toString(), file.counters[size_t(row)].server);
        EXPECT_EQ(window->DataSource()->index(row, tlcCounter).data().toString(),
                  TTrendSeriesDataSource::CounterText(file.counters[size_t(row)].counter));
        EXPECT_EQ(window->DataSource()->Row(row).colors[0], TColor(0x000080 + row));
    }
    TTrendbookFrame* frame = window->Frame();
    ASSERT_EQ(frame->FieldCount(), count);
    // The table has one column more than there are fields.
    EXPECT_EQ(frame->Table()->columnCount(), count + 1);
    ASSERT_GT(frame->Table()->rowCount(), 0);
    // The planted trend's value is in its own column.
    const int planted = 8;
    // The column is searched by its field name, so the check does not rest on the order of the
    // fields; -1 means not found.
    int column = -1;
    for (int field = 0; field < frame->FieldCount(); ++field)
        if (frame->FieldName(field) == TTrendbookFrame::SeriesFieldName(Manager()->GetTrend(planted), 0))
            column = field;
    ASSERT_GE(column, 0);
    EXPECT_EQ(frame->CellValue(0, column), 8);
    // In the same row a column other than the planted one must hold no value: column 1 if the
    // planted trend stands in column 0, else column 0.
    EXPECT_EQ(frame->CellValue(0, column == 0 ? 1 : 0), NoValue);

    // Loaded again, the list replaces itself: still 3,000, no double.
    ASSERT_TRUE(window->LoadCounterList(path));
    EXPECT_EQ(Manager()->TrendCount(), count);
    EXPECT_EQ(frame->FieldCount(), count);
    EXPECT_EQ(window->DataSource()->rowCount(), count);
}

} // namespace
