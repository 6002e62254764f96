// Keeping a grid's expanded rows, focused row and top row by key across a
// reload of its data.
#include "ui/GridState.h"
#include "ui/GridView.h"

#include "GridSample.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using namespace gridtest;

// Runs refreshes on a visible grid and checks that expansion, focus and scroll position come back
// by key, although the reload destroys the rows behind them. SetUp fills and groups the grid,
// makes it small and waits until it is on screen, since the top row can be read only from a
// laid-out view. A test sets a state, reloads either through RefreshGridKeepState or between
// BeginGridRefresh and EndGridRefresh, and then looks its rows up anew with Find. A pending
// refresh belongs to its grid: a second Begin on the same grid throws until End has run.
class GridStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillVolumes(source_, SampleVolumes(), SampleDetails());
        grid_.SetSourceModel(&source_);
        grid_.SetGroupColumns({Server});
        // Room for about three rows, so that rows scroll.
        grid_.resize(500, 100);
        grid_.show();
        // Rows have no dependable position before the window is exposed, and both indexAt and
        // scrolling rest on that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    }

    // The row with the id below the parent (group rows by value).
    QModelIndex Find(const QString& id, const QModelIndex& parent = {}) const
    {
        const TGridGroupModel* model = grid_.GroupModel();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex row = model->index(r, 0, parent);
            const QString key = model->IsGroupRow(row) ? row.data(TGridGroupModel::GroupValueRole).toString()
                                                       : row.siblingAtColumn(Id).data().toString();
            if (key == id)
                return row;
        }
        return {};
    }
    // Goes to the id column first, because the current index may stand in another one, such as
    // Note.
    QString IdOf(const QModelIndex& row) const { return row.siblingAtColumn(Id).data().toString(); }

    QStandardItemModel source_;
    TGridView grid_;
};

TEST_F(GridStateTest, ReloadKeepsExpandedRowsFocusAndTopRowByKey)
{
    const QModelIndex fs1 = Find(QStringLiteral("FS1"));
    const QModelIndex fs2 = Find(QStringLiteral("FS2"));
    grid_.expand(fs1);
    grid_.expand(fs2);
    grid_.expand(Find(QStringLiteral("FS1/SYS"), fs1));
    // The focus is put in column Note so that the column can be checked after the reload as well.
    grid_.setCurrentIndex(Find(QStringLiteral("FS2/APPS"), fs2).siblingAtColumn(Note));
    const QModelIndex top = Find(QStringLiteral("FS1/DATA"), fs1);
    // Comes after setCurrentIndex, which may itself scroll the view to bring the current row into
    // sight.
    grid_.ScrollRowToTop(top);
    // A point just inside the top left corner of the viewport gives the row shown first.
    ASSERT_EQ(IdOf(grid_.indexAt(QPoint(1, 1))), QStringLiteral("FS1/DATA"));

    // The reload: other order, FS1/SYS (expanded) replaced by a new
    // volume with the details, FS2/SYS gone.
    RefreshGridKeepState(&grid_, {Id, Id}, [](TGridView* grid) {
        QList<Volume> volumes = SampleVolumes();
        std::reverse(volumes.begin(), volumes.end());
        volumes.removeIf([](const Volume& v) { return v.id == QLatin1String("FS2/SYS"); });
        for (Volume& v : volumes) {
            // The renamed volume is given the details, so it has something to expand, and staying
            // collapsed means that its key was not known.
            if (v.id == QLatin1String("FS1/SYS"))
                v.id = QStringLiteral("FS1/NEW");
        }
        FillVolumes(*static_cast<QStandardItemModel*>(grid->SourceModel()), volumes, SampleDetails(),
                    QStringLiteral("FS1/NEW"));
    });

    // The indexes from before the reload point at rows that no longer exist, so the groups have to
    // be found again.
    const QModelIndex newFs1 = Find(QStringLiteral("FS1"));
    const QModelIndex newFs2 = Find(QStringLiteral("FS2"));
    EXPECT_TRUE(grid_.isExpanded(newFs1));
    EXPECT_TRUE(grid_.isExpanded(newFs2));
    // FS3 was collapsed before; the refresh must not simply open everything.
    EXPECT_FALSE(grid_.isExpanded(Find(QStringLiteral("FS3"))));
    EXPECT_FALSE(grid_.isExpanded(Find(QStringLiteral("FS1/NEW"), newFs1))) << "a vanished key stays collapsed";
    EXPECT_EQ(IdOf(grid_.currentIndex()), QStringLiteral("FS2/APPS"));
    EXPECT_EQ(grid_.currentIndex().column(), int(Note));
    // The reversed order puts FS1/DATA first in its group, and without the old detail rows above
    // it, so the old scroll offset would show another row.
    EXPECT_EQ(IdOf(grid_.indexAt(QPoint(1, 1))), QStringLiteral("FS1/DATA"));
    EXPECT_TRUE(grid_.updatesEnabled());
}

TEST_F(GridStateTest, FocusInADetailRowAndPendingRefreshes)
{
    const QModelIndex fs1 = Find(QStringLiteral("FS1"));
    grid_.expand(fs1);
    const QModelIndex sys = Find(QStringLiteral("FS1/SYS"), fs1);
    grid_.expand(sys);
    grid_.setCurrentIndex(Find(QStringLiteral("SYS:ETC\\HOSTS"), sys));

    BeginGridRefresh(&grid_, {Id, Id}, true);
    // The refused call must leave the pending state alone: the End below still restores what the
    // first Begin saved.
    EXPECT_THROW(BeginGridRefresh(&grid_, {Id}, true), EGridRefreshError);
    FillVolumes(source_, SampleVolumes(), SampleDetails());  // a reset collapses everything
    EndGridRefresh(&grid_);
    EndGridRefresh(&grid_);  // nothing pending: nothing happens

    EXPECT_EQ(IdOf(grid_.currentIndex()), QStringLiteral("SYS:ETC\\HOSTS"));
    // The focus is back on the detail row itself and not on its master, which has to be expanded
    // for that.
    EXPECT_EQ(grid_.GroupModel()->DetailLevel(grid_.currentIndex()), 1);
    EXPECT_TRUE(grid_.isExpanded(grid_.currentIndex().parent()));

    // A refresh that throws still puts the state back.
    EXPECT_THROW(RefreshGridKeepState(&grid_, {Id, Id}, [](TGridView*) { throw std::runtime_error("reload failed"); }),
                 std::runtime_error);
    EXPECT_TRUE(grid_.updatesEnabled());
    // Begin throws while a refresh is pending, so its success proves that the failed refresh left
    // none behind.
    EXPECT_NO_THROW(BeginGridRefresh(&grid_, {Id}, false));
    EndGridRefresh(&grid_);
}

// Two windows, each refreshing its grid at the same time: each gets back
// its own rows, and a grid that goes mid-refresh leaves nothing behind.
TEST_F(GridStateTest, GridsOfTwoWindowsKeepTheirOwnPendingRefreshes)
{
    // Declared before the grid that shows it, so it is destroyed after it.
    QStandardItemModel otherSource;
    FillVolumes(otherSource, SampleVolumes(), SampleDetails());
    TGridView other;
    other.SetSourceModel(&otherSource);
    other.SetGroupColumns({Server});
    other.resize(500, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    grid_.expand(Find(QStringLiteral("FS1")));
    grid_.setCurrentIndex(Find(QStringLiteral("FS1/DATA"), Find(QStringLiteral("FS1"))));
    // Find reads grid_, so the second grid needs a lookup of its own.
    const auto groupRow = [&other](const QString& value) {
        const TGridGroupModel* model = other.GroupModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data(TGridGroupModel::GroupValueRole).toString() == value)
                return model->index(r, 0);
        }
        return QModelIndex();
    };
    ASSERT_TRUE(groupRow(QStringLiteral("FS3")).isValid());
    // The focus goes on a group row, which is kept by its group value as it has no id.
    other.setCurrentIndex(groupRow(QStringLiteral("FS3")));

    BeginGridRefresh(&grid_, {Id, Id}, true);
    EXPECT_NO_THROW(BeginGridRefresh(&other, {Id, Id}, true)) << "the other window's grid is not refreshing";
    FillVolumes(source_, SampleVolumes(), SampleDetails());
    FillVolumes(otherSource, SampleVolumes(), SampleDetails());

    EndGridRefresh(&grid_);
    EXPECT_TRUE(grid_.updatesEnabled());
    EXPECT_EQ(IdOf(grid_.currentIndex()), QStringLiteral("FS1/DATA"));
    // Updates stay off between Begin and End, and ending the refresh of grid_ must not turn them
    // on here.
    EXPECT_FALSE(other.updatesEnabled()) << "still refreshing";
    EXPECT_THROW(BeginGridRefresh(&other, {Id}, true), EGridRefreshError);
    // grid_ has finished and may start again while the other grid is still waiting. This refresh
    // stays pending until the last End of the test.
    EXPECT_NO_THROW(BeginGridRefresh(&grid_, {Id}, true));

    EndGridRefresh(&other);
    EXPECT_TRUE(other.updatesEnabled());
    EXPECT_EQ(other.currentIndex().data(TGridGroupModel::GroupValueRole).toString(), QStringLiteral("FS3"));
    EXPECT_FALSE(other.isExpanded(other.currentIndex()));

    // A grid destroyed with a refresh pending takes it along.
    {
        // Destroyed at the end of the block without an End; the refresh still pending on grid_
        // must not be disturbed by it.
        TGridView going;
        going.SetSourceModel(&otherSource);
        BeginGridRefresh(&going, {Id}, false);
    }
    EndGridRefresh(&grid_);
    EXPECT_TRUE(grid_.updatesEnabled());
}

} // namespace
