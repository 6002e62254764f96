/*
 * Runs UpdateListViewItems on a real QTreeWidget and compares the view, turned back into lines,
 * with the expected text. Fixture fills the view through the same function, so adding is exercised
 * before each update. The tests also look at what is left in the line list, at item identity and
 * at the selection.
 */
#include "shell/parts/ListViewLines.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

namespace {

QList<ListViewLine> lines(std::initializer_list<const char*> texts)
{
    QList<ListViewLine> result;
    // The data counts from 1 in line order, so a test can tell which line an item came from.
    int n = 0;
    for (const char* text : texts)
        result.append({QString::fromUtf8(text), ++n});
    return result;
}

QStringList shown(const QTreeWidget& view)
{
    QStringList result;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        result << ListItemToLine(view.topLevelItem(i));
    return result;
}

struct Fixture {
    QTreeWidget view;
    Fixture(std::initializer_list<const char*> start)
    {
        view.setColumnCount(3);
        auto l = lines(start);
        // The list is passed by non-const reference and may be changed, hence the named local.
        // Image index 4 is what the image test expects back.
        UpdateListViewItems(&view, l, 4);
    }
};

} // namespace

TEST(ListViewLines, SplitsFieldsAndSuppliesTheLastBar)
{
    EXPECT_EQ(SplitListLine("a|b|c"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(SplitListLine("a|b|c|"), (QStringList{"a", "b", "c"}));
    // The last bar ends the empty second field and does not open a third.
    EXPECT_EQ(SplitListLine("a||"), (QStringList{"a", ""}));
    QString many;
    for (int i = 0; i < 150; ++i)
        many += QString::number(i) + '|';
    // 150 fields go in; those after the 101st are dropped.
    EXPECT_EQ(SplitListLine(many).size(), 101);
}

TEST(ListViewLines, EmptyViewGetsOneItemPerLineWithDataAndImage)
{
    Fixture f({"FS1|6.50|", "FS2|5.00"});
    ASSERT_EQ(f.view.topLevelItemCount(), 2);
    EXPECT_EQ(shown(f.view), (QStringList{"FS1|6.50|", "FS2|5.00|"}));
    EXPECT_EQ(f.view.topLevelItem(1)->data(0, Qt::UserRole).toInt(), 2);
    EXPECT_EQ(f.view.topLevelItem(1)->data(0, ListImageIndexRole).toInt(), 4);
}

TEST(ListViewLines, NoLinesClearsTheView)
{
    Fixture f({"A|1|", "B|2|"});
    QList<ListViewLine> none;
    UpdateListViewItems(&f.view, none, 0);
    EXPECT_EQ(f.view.topLevelItemCount(), 0);
}

TEST(ListViewLines, UpdatesInPlaceRemovesAndAdds)
{
    struct Case {
        const char* name;
        std::initializer_list<const char*> start;
        std::initializer_list<const char*> update;
        QStringList expected;
        int left; // lines left in the list afterwards
    };
    // The items keep their order in the view, whatever the order of the lines. With "A|2|" and
    // "A|3|", item A takes the first, which leaves the list; the second is added as a new item and
    // stays in the list, so one is left. "ABC|2|" does not match caption "AB", since the whole
    // first field has to be equal: AB is removed and ABC added.
    const Case cases[] = {
        {"existing caption updates", {"A|1|", "B|2|"}, {"B|3|", "A|1|"}, {"A|1|", "B|3|"}, 0},
        {"two lines of one caption", {"A|1|"}, {"A|2|", "A|3|"}, {"A|2|", "A|3|"}, 1},
        {"prefix is the whole caption", {"AB|1|"}, {"ABC|2|"}, {"ABC|2|"}, 1},
        {"vanished item removed", {"A|1|", "B|2|", "C|3|"}, {"C|3|", "A|1|"}, {"A|1|", "C|3|"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.start);
        QTreeWidgetItem* first = f.view.topLevelItem(0);
        auto update = lines(c.update);
        UpdateListViewItems(&f.view, update, 0);
        EXPECT_EQ(shown(f.view), c.expected);
        EXPECT_EQ(update.size(), c.left);
        // The same pointer proves that the item was updated in place; equal text alone would not
        // show it.
        if (QString(c.name) == "existing caption updates")
            EXPECT_EQ(f.view.topLevelItem(0), first); // not rebuilt
    }
}

TEST(ListViewLines, SelectionKeptOnlyWhenItsLineIsUnchanged)
{
    Fixture f({"A|1|", "B|2|", "C|3|"});
    f.view.setCurrentItem(f.view.topLevelItem(1));
    // B's line is unchanged although its neighbour A changes and the lines come in another order,
    // so the selection has to survive.
    auto same = lines({"C|3|", "B|2|", "A|9|"});
    UpdateListViewItems(&f.view, same, 0);
    ASSERT_EQ(f.view.selectedItems().size(), 1);
    EXPECT_EQ(f.view.selectedItems().first()->text(0), "B");

    // Now the selected B gets a new sub-item, which ends its selection even though the item itself
    // remains.
    auto changed = lines({"A|9|", "B|5|", "C|3|"});
    UpdateListViewItems(&f.view, changed, 0);
    EXPECT_TRUE(f.view.selectedItems().isEmpty());
}
