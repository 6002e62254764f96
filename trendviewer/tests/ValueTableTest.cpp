// The value table's model: what its cells, captions and hints give its
// views, values kept in their columns while columns come and go, and the
// signals its views hear inside and outside a batch of changes.
#include "trendcommon/TrendQuery.h"
#include "trendviewer/TrendValueTable.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// Columns: Time, a, b, c; two rows.
void Fill(TTrendValueTable& table)
{
    for (int column = 1; column <= 3; ++column) {
        table.InsertValueColumn(column);
        table.setHeaderData(column, Qt::Horizontal, QString(QChar(u'a' + column - 1)));
    }
    table.AppendRow(QStringLiteral("9:00"), {10, NoValue, 30});
    table.AppendRow(QStringLiteral("9:05"), {11});
}

TEST(ValueTable, CellsGiveTheirValuesAndEmptyCellsNothing)
{
    TTrendValueTable table;
    ASSERT_EQ(table.columnCount(), 1);
    EXPECT_EQ(table.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Time"));
    Fill(table);
    ASSERT_EQ(table.rowCount(), 2);
    ASSERT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.index(1, 0).data().toString(), QStringLiteral("9:05"));
    EXPECT_EQ(table.index(0, 1).data(), QVariant(10));
    EXPECT_EQ(table.index(0, 1).data(TTrendValueTable::ValueRole).toInt(), 10);
    // Empty: a gap, a value the row did not have, a place past the table.
    for (const auto& [row, column] : {std::pair{0, 2}, std::pair{1, 3}, std::pair{5, 1}}) {
        SCOPED_TRACE(row * 10 + column);
        EXPECT_FALSE(table.index(row, column).data().isValid());
        EXPECT_EQ(table.Value(row, column), NoValue);
    }
    EXPECT_EQ(table.index(0, 2).data(TTrendValueTable::ValueRole).toInt(), NoValue);
    EXPECT_FALSE(table.flags(table.index(0, 1)) & Qt::ItemIsEditable);

    table.setHeaderData(2, Qt::Horizontal, QStringLiteral("FS1 Cache"), Qt::ToolTipRole);
    EXPECT_EQ(table.headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("FS1 Cache"));
    EXPECT_FALSE(table.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(table.setHeaderData(9, Qt::Horizontal, QStringLiteral("x")));
}

TEST(ValueTable, ValuesStayInTheirColumnsWhileColumnsComeAndGo)
{
    TTrendValueTable table;
    Fill(table);
    table.InsertValueColumn(2);  // before b
    table.setHeaderData(2, Qt::Horizontal, QStringLiteral("new"));
    EXPECT_EQ(table.headerData(3, Qt::Horizontal).toString(), QStringLiteral("b"));
    EXPECT_EQ(table.Value(0, 1), 10);
    EXPECT_EQ(table.Value(0, 2), NoValue) << "a new column is empty";
    EXPECT_EQ(table.Value(0, 4), 30);
    table.RemoveValueColumn(1);  // a
    EXPECT_EQ(table.headerData(1, Qt::Horizontal).toString(), QStringLiteral("new"));
    EXPECT_EQ(table.Value(0, 3), 30);
    EXPECT_EQ(table.Value(1, 1), NoValue);
    // The time is not a value column; neither is a place past the end.
    table.RemoveValueColumn(0);
    table.RemoveValueColumn(9);
    EXPECT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.Time(0), QStringLiteral("9:00"));
    table.ClearRows();
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.columnCount(), 4);
}

TEST(ValueTable, ABatchOfChangesReachesTheViewsAsOneReset)
{
    TTrendValueTable table;
    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
    QSignalSpy columns(&table, &QAbstractItemModel::columnsInserted);
    QSignalSpy rows(&table, &QAbstractItemModel::rowsInserted);
    QSignalSpy headers(&table, &QAbstractItemModel::headerDataChanged);
    table.BeginChanges();
    Fill(table);
    table.EndChanges();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(columns.count() + rows.count() + headers.count(), 0);
    // Outside a batch each change is told as it is.
    table.InsertValueColumn(4);
    table.setHeaderData(4, Qt::Horizontal, QStringLiteral("d"));
    table.AppendRow(QStringLiteral("9:10"), {1, 2, 3, 4});
    EXPECT_EQ(columns.count(), 1);
    EXPECT_EQ(headers.count(), 1);
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(table.Value(2, 4), 4);
}

} // namespace
