// The grid helpers the list pages share: the table export of a grid and
// the column layout kept per column name.
#include "ConnTestSupport.h"

#include "ui/GridLayouts.h"
#include "ui/GridTableExport.h"
#include "ui/GridView.h"

#include <QBuffer>
#include <QHeaderView>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {

// Three columns named "Name", "Files", "Address" (captions differ).
std::unique_ptr<QStandardItemModel> Model()
{
    // Starts without rows; the three columns must exist before their headers can be set.
    auto model = std::make_unique<QStandardItemModel>(0, 3);
    const char* const names[3] = {"Name", "Files", "Address"};
    const char* const captions[3] = {"User", "Opened Files", "Where"};
    for (int c = 0; c < 3; ++c) {
        model->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(captions[c]));
        // The name is what layouts are stored under, the caption what is shown and exported. They
        // differ here so that a mix-up of the two would fail a test.
        model->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(names[c]), GridColumnNameRole);
    }
    // Two rows share an address, so grouping by it gives one group of two and one of one. The
    // umlaut checks that the export is written as UTF-8.
    const QList<QStringList> rows{{"ADMIN", "3", "127.0.0.1"}, {"JSMITH", "5", "127.0.0.2"}, {"ÄRGER", "1", "127.0.0.1"}};
    for (const QStringList& r : rows) {
        QList<QStandardItem*> items;
        for (const QString& text : r)
            items << new QStandardItem(text);
        // The model takes ownership of the items.
        model->appendRow(items);
    }
    return model;
}

QStringList ExportLines(TExportcxGrid& exporter)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    exporter.Execute(&buffer);
    QString text = QString::fromUtf8(buffer.data());
    // A byte order mark would otherwise stick to the first caption and spoil its comparison.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Skips the empty piece after the last line end, and with it any blank line in between.
    return text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

TEST(GridHelpers, ExportHiddenColumnsAndCaptionRow)
{
    // Declared before the grid, so it is destroyed after it; the grid only gets a plain pointer.
    auto model = Model();
    TGridView grid;
    grid.SetSourceModel(model.get());
    grid.SetColumnVisible(2, false);
    TExportcxGrid exporter;
    exporter.GridView = &grid;
    exporter.ExportFormat = efCSV;
    // A hidden column is left out, caption and all.
    EXPECT_EQ(ExportLines(exporter),
              (QStringList{"User;Opened Files", "ADMIN;3", "JSMITH;5", QStringLiteral("ÄRGER;1")}));
    // Unless the owner lets it through.
    exporter.OnAllowExportColumn = [](TExportcxGrid&, int column, bool& allow) { allow = column != 1; };
    // The callback has the last word in both directions: it drops the visible column 1 and lets
    // the hidden column 2 through.
    EXPECT_EQ(ExportLines(exporter), (QStringList{"User;Where", "ADMIN;127.0.0.1", "JSMITH;127.0.0.2",
                                                  QStringLiteral("ÄRGER;127.0.0.1")}));
    // Without the caption row the data comes first.
    exporter.ColumnCaptions = false;
    EXPECT_EQ(ExportLines(exporter).first(), "ADMIN;127.0.0.1");
    // Rows as the grid shows them: grouped, group rows included, collapsed
    // groups without their rows.
    exporter.OnAllowExportColumn = {};
    exporter.ColumnCaptions = true;
    // The group column is still hidden, yet its caption and value appear in the group rows.
    grid.SetGroupColumns({2});
    grid.expand(grid.GroupModel()->index(0, 0));
    const QStringList grouped = ExportLines(exporter);
    // Caption row, first group with ADMIN and ÄRGER, then the second group. JSMITH is missing
    // because only the first group was expanded.
    ASSERT_EQ(grouped.size(), 5) << grouped.join('|').toStdString();
    EXPECT_TRUE(grouped[1].startsWith("Where: 127.0.0.1")) << grouped[1].toStdString();
    EXPECT_EQ(grouped[2], "ADMIN;3");
    EXPECT_TRUE(grouped[4].startsWith("Where: 127.0.0.2"));
}

TEST(GridHelpers, LayoutRoundTripFallbackAndDuplicates)
{
    auto model = Model();
    platform::RegistryKey store =
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, "Software\\Tovik\\Kalmora\\7.0\\Test");
    {
        // This grid is gone before the next one loads, so whatever the next one shows has come
        // from the store.
        TGridView grid;
        grid.SetSourceModel(model.get());
        grid.setColumnWidth(0, 150);
        grid.setColumnWidth(1, 60);
        grid.SetColumnVisible(1, false);
        // Takes visual positions, while the widths, visibility, sorting and grouping around it go
        // by model column.
        grid.header()->moveSection(2, 0); // Address, Name, Files
        grid.SortBy(0, Qt::DescendingOrder);
        grid.SetGroupColumns({2});
        SaveGridLayout(&grid, &store, "Active");
    }
    // The key is the column's name; its caption is "Where".
    const auto column = store.openSubKey("Active\\Address");
    ASSERT_TRUE(column.has_value());
    // The visual position is stored, so Address has 0 although it is column 2 of the model.
    EXPECT_EQ(column->readInteger("Index"), 0);
    EXPECT_EQ(column->readInteger("GroupIndex"), 0);
    // 2 stands for descending; it is not the value of Qt::DescendingOrder, which is 1.
    EXPECT_EQ(store.openSubKey("Active\\Name")->readInteger("SortOrder"), 2);
    EXPECT_EQ(store.openSubKey("Active\\Files")->readInteger("Visible"), 0);

    TGridView grid;
    grid.SetSourceModel(model.get());
    bool usedFallback = false;
    LoadGridLayout(&grid, &store, "Active", QString(), usedFallback);
    EXPECT_FALSE(usedFallback);
    // Positions are asked by model column: Address is first again and Name has moved to second
    // place.
    EXPECT_EQ(grid.header()->visualIndex(2), 0);
    EXPECT_EQ(grid.header()->visualIndex(0), 1);
    EXPECT_EQ(grid.columnWidth(0), 150);
    EXPECT_FALSE(grid.IsColumnVisible(1));
    EXPECT_EQ(grid.GroupColumns(), QList<int>{2});
    EXPECT_EQ(grid.GroupModel()->SortColumn(), 0);
    EXPECT_EQ(grid.GroupModel()->SortOrder(), Qt::DescendingOrder);

    // A section never saved keeps every column as it is; the flag says
    // whether the fallback served (the last column decides).
    TGridView fresh;
    fresh.SetSourceModel(model.get());
    // A width differing from the stored 150 shows below whether a load has touched the column.
    fresh.setColumnWidth(0, 99);
    LoadGridLayout(&fresh, &store, "Never", QString(), usedFallback);
    EXPECT_FALSE(usedFallback);
    EXPECT_EQ(fresh.columnWidth(0), 99);
    EXPECT_TRUE(fresh.IsColumnVisible(1));
    EXPECT_TRUE(fresh.GroupColumns().isEmpty());
    LoadGridLayout(&fresh, &store, "Never", "Active", usedFallback);
    EXPECT_TRUE(usedFallback);
    EXPECT_EQ(fresh.columnWidth(0), 150);
    EXPECT_EQ(fresh.GroupColumns(), QList<int>{2});
    LoadGridLayout(&fresh, nullptr, "Active", QString(), usedFallback);
    EXPECT_TRUE(usedFallback); // no store at all

    // Two columns stored at the same index: the load ends at the second;
    // what was applied stays, positions and grouping do not change.
    store.createSubKey("Dup\\Name").writeInteger("Index", 1);
    // Name and Files both claim index 1. Columns are handled in model order, so Files is where the
    // load ends.
    store.createSubKey("Dup\\Name").writeInteger("Width", 80);
    store.createSubKey("Dup\\Files").writeInteger("Index", 1);
    store.createSubKey("Dup\\Files").writeInteger("Width", 70);
    store.createSubKey("Dup\\Files").writeInteger("GroupIndex", 0);
    // Address comes after Files and is never reached, so this width must not show up in the grid.
    store.createSubKey("Dup\\Address").writeInteger("Width", 60);
    TGridView dup;
    dup.SetSourceModel(model.get());
    LoadGridLayout(&dup, &store, "Dup", QString(), usedFallback);
    EXPECT_EQ(dup.columnWidth(0), 80);
    // The width is applied before the index is found to be taken, so even the column that ends the
    // load has its new width.
    EXPECT_EQ(dup.columnWidth(1), 70);
    EXPECT_NE(dup.columnWidth(2), 60);
    // Name was stored at index 1 but stays at 0: moving columns and grouping wait until all
    // columns have been read, so the stored group of Files is lost as well.
    EXPECT_EQ(dup.header()->visualIndex(0), 0);
    EXPECT_TRUE(dup.GroupColumns().isEmpty());

    // Takes a model column and replaces the grouping with it; -1 removes the grouping.
    SetGridGrouping(&dup, 1);
    EXPECT_EQ(dup.GroupColumns(), QList<int>{1});
    SetGridGrouping(&dup, -1);
    EXPECT_TRUE(dup.GroupColumns().isEmpty());
}

TEST(GridHelpers, RefreshKeepsTheSearchText)
{
    auto model = Model();
    TGridView grid;
    grid.SetSourceModel(model.get());
    grid.show();
    // Starts on ADMIN, so that reaching JSMITH can only be the work of the search.
    grid.setCurrentIndex(grid.GroupModel()->index(0, 0));
    ASSERT_TRUE(grid.IncSearch("JS"));
    // The callback stands in for reloading the data and changes a cell in the very row the search
    // found; both the typed text and the current row have to survive it.
    RefreshGridDataSets(&grid, {0}, [&](TGridView*) { model->item(1, 1)->setText("9"); });
    EXPECT_EQ(grid.SearchText(), "JS");
    EXPECT_EQ(grid.currentIndex().data().toString(), "JSMITH");
}
