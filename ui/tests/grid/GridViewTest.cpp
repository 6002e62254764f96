// The grid view: footer sums, bar cells, layouts through the registry,
// incremental search from the keyboard, per-column sorting and filtering.
#include "ui/ExportOptionsForm.h"
#include "ui/GridBarDelegate.h"
#include "ui/GridView.h"

#include "GridSample.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

using namespace gridtest;

// Drives the view as a user would, with header clicks, typed keys and an answered dialog, and also
// through its own calls, then reads the outcome from the model, the footer texts and the header.
// SetUp leaves the grid ungrouped, unsorted and hidden. Tests that need focus, clicks or a real
// layout show it first and wait until it is exposed. ShownIds gives the rows that are left and
// their order after sorting and filtering, and CurrentId tells where a search has led.
class GridViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillVolumes(source_, SampleVolumes(), SampleDetails());
        grid_.SetSourceModel(&source_);
        grid_.resize(600, 300);
    }

    QString CurrentId() const { return grid_.currentIndex().siblingAtColumn(Id).data().toString(); }
    // The ids of the data rows as shown, groups opened.
    QStringList ShownIds() const
    {
        QStringList ids;
        const TGridGroupModel* model = grid_.GroupModel();
        // A std::function because the lambda calls itself, which it could not do through a
        // variable declared auto.
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex row = model->index(r, 0, parent);
                if (model->IsGroupRow(row))
                    walk(row);
                else
                    ids << row.data().toString();
            }
        };
        walk(QModelIndex());
        return ids;
    }
    // Clicks the middle of the section, away from the edges where a press would start resizing.
    // The position is that within the viewport, so the grid has to be shown and the column in
    // sight.
    void ClickHeader(int column)
    {
        QHeaderView* header = grid_.header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList MenuTexts(int column)
    {
        // The menu belongs to the caller, so it is held here and destroyed once the texts are
        // copied.
        std::unique_ptr<QMenu> menu(grid_.CreateHeaderMenu(column));
        QStringList texts;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
        return texts;
    }

    QStandardItemModel source_;
    TGridView grid_;
};

TEST_F(GridViewTest, FooterSumsAndBarCells)
{
    grid_.SetGroupColumns({Server});
    grid_.SetSummary(Files, TSummaryKind::Sum);
    grid_.SetSummary(Used, TSummaryKind::Max);
    EXPECT_EQ(grid_.FooterText(Files), QStringLiteral("2360"));
    EXPECT_EQ(grid_.FooterText(Used), QStringLiteral("120"));
    // A column without a summary has an empty footer text, not a zero.
    EXPECT_EQ(grid_.FooterText(Note), QString());
    // FS2/APPS goes from 50 to 150, so the total rises by 100 without any call to the grid.
    source_.setData(source_.index(3, Files), 150);
    EXPECT_EQ(grid_.FooterText(Files), QStringLiteral("2460"));

    grid_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    const int withFooter = grid_.viewport()->height();
    grid_.SetFooterVisible(false);
    // The footer takes its room from the viewport, so hiding it makes the viewport higher.
    EXPECT_GT(grid_.viewport()->height(), withFooter);

    // 100 is the value that fills the bar: FS1/SYS with 75 gives 0.75, and FS3/SYS with 120 is cut
    // to 1.0.
    grid_.SetBarColumn(Used, 100);
    auto* bars = qobject_cast<TGridBarDelegate*>(grid_.itemDelegateForColumn(Used));
    ASSERT_NE(bars, nullptr);
    const QModelIndex fs1 = grid_.GroupModel()->index(0, Used);
    EXPECT_EQ(bars->Fraction(fs1), -1) << "group rows draw no bar";
    // fs1 stands in column Used, but children hang on column 0, hence the step sideways for the
    // parent.
    EXPECT_DOUBLE_EQ(bars->Fraction(grid_.GroupModel()->index(0, Used, fs1.siblingAtColumn(0))), 0.75);
    const QModelIndex fs3 = grid_.GroupModel()->index(2, 0);
    EXPECT_DOUBLE_EQ(bars->Fraction(grid_.GroupModel()->index(0, Used, fs3)), 1.0) << "120 of 100 fills the bar";
    // A maximum of 0 takes the bars off the column again and leaves it without a delegate of its
    // own.
    grid_.SetBarColumn(Used, 0);
    EXPECT_EQ(grid_.itemDelegateForColumn(Used), nullptr);
}

TEST_F(GridViewTest, LayoutSavedAndRestoredThroughTheRegistry)
{
    const QString path = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Grids\\Volumes");
    // moveSection counts in visual positions, so the logical column is translated first. The order
    // becomes Used, Volume, Server, Files, Note.
    grid_.header()->moveSection(grid_.header()->visualIndex(Used), 0);
    grid_.setColumnWidth(Note, 177);
    grid_.SetColumnVisible(Files, false);
    grid_.SetGroupColumns({Server});
    grid_.SortBy(Id, Qt::DescendingOrder);
    grid_.SaveLayout(platform::RegistryKey::create(platform::RegRoot::CurrentUser, path));

    // A second view on the same source, so whatever it shows of the layout can have come only
    // through the registry.
    TGridView restored;
    restored.SetSourceModel(&source_);
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, path);
    ASSERT_TRUE(key);
    ASSERT_TRUE(restored.RestoreLayout(*key));
    // The moved order without the hidden Files. Server is grouped by and still visible, since
    // grouping does not hide a column.
    EXPECT_EQ(restored.VisibleColumns(), QList<int>({Used, Id, Server, Note}));
    EXPECT_EQ(restored.columnWidth(Note), 177);
    EXPECT_FALSE(restored.IsColumnVisible(Files));
    EXPECT_EQ(restored.GroupColumns(), QList<int>{Server});
    EXPECT_EQ(restored.GroupModel()->SortColumn(), int(Id));
    EXPECT_EQ(restored.GroupModel()->SortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(restored.header()->sortIndicatorSection(), int(Id));

    // Columns are found by caption: a source without "Used" takes the rest.
    QStandardItemModel fewer;
    fewer.setHorizontalHeaderLabels({QStringLiteral("Note"), QStringLiteral("Volume")});
    TGridView other;
    other.SetSourceModel(&fewer);
    ASSERT_TRUE(other.RestoreLayout(*key));
    // Of the saved order Used, Volume, Server, Files, Note this source has Volume, here column 1,
    // and Note, here column 0. Server is missing, so the grouping by it is dropped.
    EXPECT_EQ(other.VisibleColumns(), QList<int>({1, 0}));
    EXPECT_TRUE(other.GroupColumns().isEmpty());

    // No layout, or one of the wrong type, is no layout.
    auto empty = platform::RegistryKey::create(platform::RegRoot::CurrentUser, path + QStringLiteral("2"));
    EXPECT_FALSE(other.RestoreLayout(empty));
    // The value exists but is a string; RestoreLayout has to answer false as it does for a key
    // without a layout.
    empty.writeString(QStringLiteral("Columns"), QStringLiteral("not a list"));
    EXPECT_FALSE(other.RestoreLayout(empty));
}

TEST_F(GridViewTest, IncrementalSearchFromTheKeyboard)
{
    grid_.SetGroupColumns({Server});
    grid_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    grid_.setFocus();
    // The search ignores case. "fs2/" still fits FS2/SYS, which comes first, and the final "a"
    // decides for FS2/APPS.
    QTest::keyClicks(&grid_, QStringLiteral("fs2/a"));
    EXPECT_EQ(CurrentId(), QStringLiteral("FS2/APPS"));
    EXPECT_EQ(grid_.SearchText(), QStringLiteral("fs2/a"));
    EXPECT_TRUE(grid_.isExpanded(grid_.currentIndex().parent())) << "the group opened for the match";

    QTest::keyClick(&grid_, Qt::Key_Z);
    EXPECT_EQ(grid_.SearchText(), QStringLiteral("fs2/a")) << "a text nothing starts with is not taken";
    QTest::keyClick(&grid_, Qt::Key_Backspace);
    EXPECT_EQ(grid_.SearchText(), QStringLiteral("fs2/"));
    // The current row still starts with the shorter text, so the search stays on it and does not
    // jump back to the first match, FS2/SYS.
    EXPECT_EQ(CurrentId(), QStringLiteral("FS2/APPS"));
    QTest::keyClick(&grid_, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(CurrentId(), QStringLiteral("FS2/SYS")) << "the next match, round the end";
    QTest::keyClick(&grid_, Qt::Key_Up, Qt::ControlModifier);
    // Backwards from FS2/SYS, the first match, the search wraps round to the last one.
    EXPECT_EQ(CurrentId(), QStringLiteral("FS2/APPS"));

    // Escape ends the search; moving the current row does too.
    QTest::keyClick(&grid_, Qt::Key_Escape);
    EXPECT_TRUE(grid_.SearchText().isEmpty());
    QTest::keyClicks(&grid_, QStringLiteral("FS1"));
    EXPECT_EQ(CurrentId(), QStringLiteral("FS1/SYS"));
    QTest::keyClick(&grid_, Qt::Key_Down);
    EXPECT_TRUE(grid_.SearchText().isEmpty());

    // On a group row "-" collapses instead of searching.
    const QModelIndex fs1 = grid_.currentIndex().parent();
    grid_.setCurrentIndex(fs1);
    QTest::keyClick(&grid_, Qt::Key_Minus);
    EXPECT_FALSE(grid_.isExpanded(fs1));
    EXPECT_TRUE(grid_.SearchText().isEmpty());
}

TEST_F(GridViewTest, ColumnsThatDoNotSortKeepTheOrder)
{
    grid_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    // Nothing is sorted or grouped yet, so this is the source order the later checks compare with.
    const QStringList source = ShownIds();
    grid_.SetColumnSortable(Files, false);
    ClickHeader(Files);
    EXPECT_EQ(ShownIds(), source) << "a click on a column that does not sort";
    EXPECT_EQ(grid_.header()->sortIndicatorSection(), -1);
    // The setting holds for calls from code as well as for clicks.
    grid_.SortBy(Files, Qt::DescendingOrder);
    EXPECT_EQ(ShownIds(), source);

    ClickHeader(Used);
    // The first click sorts ascending: 10, 20, 50, 75, 120.
    EXPECT_EQ(ShownIds(), QStringList({QStringLiteral("FS2/APPS"), QStringLiteral("FS1/DATA"), QStringLiteral("FS2/SYS"),
                                       QStringLiteral("FS1/SYS"), QStringLiteral("FS3/SYS")}));
    // A sorted column made unsortable gives the source order back.
    grid_.SetColumnSortable(Used, false);
    EXPECT_EQ(ShownIds(), source);
    EXPECT_EQ(grid_.header()->sortIndicatorSection(), -1);
    grid_.SetColumnSortable(Files, true);
    grid_.SortBy(Files);
    // SortBy without an order sorts ascending: FS3/SYS has 10 files, the fewest.
    EXPECT_EQ(ShownIds().first(), QStringLiteral("FS3/SYS"));
}

TEST_F(GridViewTest, FiltersShowOnlyTheChosenValues)
{
    grid_.SetGroupColumns({Server});
    grid_.SetSummary(Files, TSummaryKind::Sum);
    grid_.SetColumnFilter(Server, {QStringLiteral("FS2")});
    EXPECT_EQ(ShownIds(), QStringList({QStringLiteral("FS2/SYS"), QStringLiteral("FS2/APPS")}));
    EXPECT_EQ(grid_.GroupModel()->rowCount(), 1) << "only the group with rows shown";
    // 800 + 50, where the unfiltered total would be 2360.
    EXPECT_EQ(grid_.FooterText(Files), QStringLiteral("850")) << "the total counts the rows shown";
    // A value changed into the filter brings its row in; out of it, takes it out.
    source_.setData(source_.index(4, Server), QStringLiteral("FS2"));
    EXPECT_EQ(ShownIds().size(), 3);
    // FS2/SYS leaves by the same rule, so FS2/APPS and the moved FS3/SYS remain.
    source_.setData(source_.index(2, Server), QStringLiteral("FS9"));
    EXPECT_EQ(ShownIds(), QStringList({QStringLiteral("FS2/APPS"), QStringLiteral("FS3/SYS")}));
    EXPECT_FALSE(grid_.ViewIndexOf(source_.index(2, Id)).isValid()) << "a row filtered out has no place";
    // An empty list of values removes the filter; it does not mean that no value may pass.
    grid_.SetColumnFilter(Server, {});
    EXPECT_EQ(ShownIds().size(), 5);

    // Two columns' filters both apply.
    grid_.SetColumnFilter(Server, {QStringLiteral("FS1"), QStringLiteral("FS2")});
    // The values are given as numbers, like those in the column. 120 is left out so that one row
    // fails on this column alone.
    grid_.SetColumnFilter(Used, {10, 20, 50, 75});
    // FS2/SYS (now on FS9) fails the first, FS3/SYS (now on FS2, 120 used) the second.
    EXPECT_EQ(ShownIds(), QStringList({QStringLiteral("FS1/SYS"), QStringLiteral("FS1/DATA"), QStringLiteral("FS2/APPS")}));
    grid_.ClearFilters();
    EXPECT_EQ(ShownIds().size(), 5);
}

TEST_F(GridViewTest, TheFilterDialogListsTheColumnsValues)
{
    EXPECT_TRUE(MenuTexts(Server).contains(QStringLiteral("Filter...")));
    grid_.SetColumnFilterable(Note, false);
    EXPECT_FALSE(MenuTexts(Note).contains(QStringLiteral("Filter...")));
    // Returns false without opening the dialog; none may appear here, as no answer has been queued
    // and a modal dialog would wait for one.
    EXPECT_FALSE(grid_.ShowColumnFilter(Note));

    // Queues the answer before the dialog exists. ShowColumnFilter runs the dialog modally, and
    // the timer fires inside its event loop and finds it as the active modal widget. So answer()
    // has to be called ahead of each ShowColumnFilter that opens a dialog. The captures are copies
    // because answer() has returned by the time the timer fires; the list behind the pointer must
    // live until then.
    auto answer = [](std::function<void(TOptionsForm&)> choose, QStringList* listed = nullptr) {
        QTimer::singleShot(0, [=] {
            auto* form = qobject_cast<TOptionsForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            if (listed) {
                for (int i = 0; i < form->clbColumns()->count(); ++i)
                    *listed << form->clbColumns()->item(i)->text();
            }
            choose(*form);
        });
    };
    QStringList listed;
    answer([](TOptionsForm& form) {
        // The values are listed in order, so the first entry is FS1.
        form.clbColumns()->item(0)->setCheckState(Qt::Unchecked); // FS1
        form.accept();
    }, &listed);
    ASSERT_TRUE(grid_.ShowColumnFilter(Server));
    EXPECT_EQ(listed, QStringList({QStringLiteral("FS1"), QStringLiteral("FS2"), QStringLiteral("FS3")}));
    EXPECT_EQ(ShownIds(), QStringList({QStringLiteral("FS2/SYS"), QStringLiteral("FS2/APPS"), QStringLiteral("FS3/SYS")}));
    EXPECT_TRUE(MenuTexts(Server).contains(QStringLiteral("Remove filter")));

    // Nothing ticked changes nothing; everything ticked removes the filter.
    answer([](TOptionsForm& form) {
        form.btnUnselectClick();
        form.accept();
    });
    // False although the dialog was accepted: with nothing ticked the earlier filter stays, and
    // its three rows with it.
    EXPECT_FALSE(grid_.ShowColumnFilter(Server));
    EXPECT_EQ(ShownIds().size(), 3);
    answer([](TOptionsForm& form) {
        form.btnSelectClick();
        form.accept();
    });
    // True, because going from a filter to none is a change.
    EXPECT_TRUE(grid_.ShowColumnFilter(Server));
    EXPECT_TRUE(grid_.ColumnFilter(Server).isEmpty());
    EXPECT_EQ(ShownIds().size(), 5);

    // The blank note is a value of its own.
    grid_.SetColumnFilterable(Note, true);
    // The answer appends to the list, so the three servers from before have to go first.
    listed.clear();
    answer([](TOptionsForm& form) { form.reject(); }, &listed);
    EXPECT_FALSE(grid_.ShowColumnFilter(Note));
    // Five volumes with five different notes, the blank one among them. The notes of the two
    // detail rows are not offered, or there would be seven.
    EXPECT_EQ(listed.size(), 5);
}

} // namespace
