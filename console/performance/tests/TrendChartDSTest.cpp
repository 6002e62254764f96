// The rows of the values table from the monitor's summary lines.
#include "console/performance/TrendChartDS.h"

#include <gtest/gtest.h>

// Feeds the model four summary lines, one of each shape, and checks the cells they produce.
TEST(TrendChartDS, RowsFromSummaryLines)
{
    TTrendChartDS ds;
    EXPECT_EQ(ds.rowCount(), 0);
    EXPECT_EQ(ds.columnCount(), 8);
    // A line is a counter path, an equals sign, then value, peak and average. The -1 in the second
    // line marks a counter without a value, and the last line has no equals sign.
    ds.SetLines({"LAN|TotalTxPacketCount|0/sec=12,40,20", "Server|Connections=-1,7,3",
                 "OES.Processor|% Utilization|_Total=55,90,61", "broken"});
    ASSERT_EQ(ds.rowCount(), 4);
    struct Case {
        int row, column;
        QVariant expected;
    };
    // The -1 turns the peak and average of row 1 into N/A as well, although 7 and 3 were sent. A
    // line without an equals sign keeps its whole text as the path and has an empty value.
    const Case cases[] = {
        {0, TTrendChartDS::RecNo, 0},
        {0, TTrendChartDS::Status, -1},
        {0, TTrendChartDS::CntObject, "LAN"},
        {0, TTrendChartDS::Counter, "TotalTxPacketCount/sec : 0"},
        {0, TTrendChartDS::Value, "12"},
        {0, TTrendChartDS::Peak, "40"},
        {0, TTrendChartDS::Average, "20"},
        {0, TTrendChartDS::CounterPath, "LAN|TotalTxPacketCount|0/sec"},
        {1, TTrendChartDS::Status, 1},
        {1, TTrendChartDS::Value, "N/A"},
        {1, TTrendChartDS::Peak, "N/A"},
        {1, TTrendChartDS::Average, "N/A"},
        {1, TTrendChartDS::Counter, "Connections"},
        {2, TTrendChartDS::CntObject, "OES.Processor"},
        {2, TTrendChartDS::Counter, "% Utilization : _Total"},
        {3, TTrendChartDS::Value, ""},
        {3, TTrendChartDS::CounterPath, "broken"},
    };
    // Both sides are compared as text, so numbers and strings fit one table.
    for (const Case& c : cases)
        EXPECT_EQ(ds.data(ds.index(c.row, c.column), Qt::UserRole).toString(), c.expected.toString())
            << c.row << "," << c.column;
    EXPECT_EQ(ds.CellValue(1, TTrendChartDS::Status).toInt(), 1);
    // The default role gives no text for the status that UserRole reports as 1.
    EXPECT_EQ(ds.data(ds.index(1, TTrendChartDS::Status)).toString(), "") << "an image cell";
    EXPECT_EQ(ds.data(ds.index(1, TTrendChartDS::Value)).toString(), "N/A");
    // Rows without a value are greyed.
    EXPECT_NE(ds.data(ds.index(1, 3), Qt::ForegroundRole), ds.data(ds.index(0, 3), Qt::ForegroundRole));
    // An empty list removes the earlier rows.
    ds.SetLines({});
    EXPECT_EQ(ds.rowCount(), 0);
}
