// The grouping proxy: the model contract under changes, groups, details,
// summaries, and persistent indexes across re-arrangements.
#include "ui/GridGroupModel.h"

#include "GridSample.h"

#include "foundation/ObjDataSet.h"
#include "foundation/VariantOrder.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QItemSelection>
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <memory>

namespace {

using namespace gridtest;

// Where Qt's messages land while a test has CollectWarnings installed. The tests here drive the
// grouping proxy without a view: they change the source or the arrangement and compare rows,
// summaries and mappings, while QAbstractItemModelTester watches the signals and reports breaches
// as warnings. Such a test clears this list, installs the handler, runs its changes, puts the old
// handler back and then expects the list to be empty. It is a global because a Qt message handler
// is a plain function and cannot carry state.
QStringList g_warnings;

// Keeps warnings and anything graver and drops debug and info output, so that chatter does not
// fail a test. Nothing is passed on to the previous handler; the messages become visible through
// the final expectation.
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

// Starts with the sample volumes and no grouping; each test sets the groups, sums and sorting it
// needs. The source is declared before the proxy and so is destroyed after it.
class GroupModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillVolumes(source_, SampleVolumes(), SampleDetails());
        model_.SetSourceModel(&source_);
    }

    // Searches the top level only, by the raw group value and not by the shown text "Server: FS1".
    // An unknown server gives an invalid index, which as a parent means the root, so callers pass
    // servers that exist.
    QModelIndex Group(const QString& server) const
    {
        for (int r = 0; r < model_.rowCount(); ++r) {
            const QModelIndex index = model_.index(r, 0);
            if (index.data(TGridGroupModel::GroupValueRole).toString() == server)
                return index;
        }
        return {};
    }
    // Lists the direct children in the proxy's order; deeper rows such as details are not entered.
    QStringList Ids(const QModelIndex& parent) const
    {
        QStringList ids;
        for (int r = 0; r < model_.rowCount(parent); ++r)
            ids << model_.index(r, Id, parent).data().toString();
        return ids;
    }

    QStandardItemModel source_;
    TGridGroupModel model_;
};

TEST_F(GroupModelTest, KeepsTheModelContractThroughChanges)
{
    g_warnings.clear();
    // Installed before the tester is built, so that complaints from its first pass over the model
    // are caught as well.
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    {
        // In warning mode a breach is logged and the run goes on, so one run can collect several
        // of them.
        QAbstractItemModelTester tester(&model_, QAbstractItemModelTester::FailureReportingMode::Warning);
        model_.SetGroupColumns({Server});
        model_.SetSummary(Files, TSummaryKind::Sum);
        model_.sort(Files, Qt::DescendingOrder);
        // Brings a server not seen before, so a new group has to appear along with the row.
        source_.insertRow(1, Row({QStringLiteral("FS4/SYS"), QStringLiteral("FS4"), 5, 1, QString()}));
        // Takes FS1/SYS away together with its two detail rows. FS4/SYS moves up to source row 0.
        source_.removeRow(0);
        // FS4/SYS leaves group FS4, which loses its only row, and joins FS3.
        source_.setData(source_.index(0, Server), QStringLiteral("FS3"));  // moves to another group
        // FS1/DATA goes from 300 to 999, which touches both its sort position and the sums of its
        // group and of the total.
        source_.setData(source_.index(1, Files), 999);                      // a sorted, summed column
        source_.setData(source_.index(1, Note), QStringLiteral("changed")); // passes through
        // FS2/SYS gets its first detail row, so a row without children turns into a parent while
        // the proxy is in use.
        source_.item(2, 0)->appendRow(Row({QStringLiteral("x"), QString(), 0, 0, QString()}));
        model_.SetGroupColumns({Server, Used});
        // clear() resets the source, then the rows arrive one by one while two group columns and a
        // sort are still in force.
        FillVolumes(source_, SampleVolumes(), SampleDetails());  // a reset
        // Column -1 stands for no sorting and gives the source order back; dropping the group
        // columns next leaves a flat list.
        model_.sort(-1);
        model_.SetGroupColumns({});
    }
    // The tester's block has ended by now, so it cannot log through the restored handler.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << qPrintable(g_warnings.join(QLatin1Char('\n')));
}

TEST_F(GroupModelTest, GroupsDetailsAndSummaries)
{
    model_.SetGroupColumns({Server});
    model_.SetSummary(Files, TSummaryKind::Sum);
    model_.SetSummary(Used, TSummaryKind::Average);
    model_.SetSummary(Note, TSummaryKind::Count);
    ASSERT_EQ(model_.rowCount(), 3);
    const QModelIndex fs1 = Group(QStringLiteral("FS1"));
    EXPECT_EQ(fs1.row(), 0);
    EXPECT_EQ(fs1.data().toString(), QStringLiteral("Server: FS1"));
    EXPECT_EQ(Ids(fs1), QStringList({QStringLiteral("FS1/SYS"), QStringLiteral("FS1/DATA")}));
    // 1200 + 300. The two detail rows hold 1 and 2 files and would make it 1503 if they were
    // counted.
    EXPECT_EQ(fs1.siblingAtColumn(Files).data().toString(), QStringLiteral("1500"));
    EXPECT_EQ(model_.GroupSummary(Group(QStringLiteral("FS2")), Used).toDouble(), 30.0);
    EXPECT_EQ(TGridGroupModel::SummaryText(model_.TotalSummary(Files)), QStringLiteral("2360"));
    // (75 + 20 + 50 + 10 + 120) / 5 = 55, taken over the rows. Averaging the group averages 47.5,
    // 30 and 120 would give about 65.8.
    EXPECT_EQ(TGridGroupModel::SummaryText(model_.TotalSummary(Used)), QStringLiteral("55"));
    // Five volumes, including FS2/APPS with its blank note: the count is of rows, not of filled
    // cells.
    EXPECT_EQ(model_.TotalSummary(Note).toInt(), 5) << "details are not counted";

    // Details under their master, mapped both ways.
    const QModelIndex sys = model_.index(0, 0, fs1);
    // Children hang on column 0 of their master, so the parent index has to be taken there.
    ASSERT_EQ(model_.rowCount(sys), 2);
    const QModelIndex detail = model_.index(1, Note, sys);
    EXPECT_EQ(model_.Kind(detail), TGridGroupModel::RowKind::Detail);
    EXPECT_EQ(model_.DetailLevel(detail), 1);
    EXPECT_EQ(detail.data().toString(), QStringLiteral("locked"));
    EXPECT_EQ(model_.mapFromSource(model_.mapToSource(detail)), detail);
    // A group row exists in the proxy alone and has no counterpart in the source.
    EXPECT_FALSE(model_.mapToSource(fs1).isValid());

    // Sorting orders rows inside groups; descending by the group column
    // turns the groups round.
    model_.sort(Files, Qt::AscendingOrder);
    EXPECT_EQ(Ids(Group(QStringLiteral("FS1"))), QStringList({QStringLiteral("FS1/DATA"), QStringLiteral("FS1/SYS")}));
    model_.sort(Server, Qt::DescendingOrder);
    EXPECT_EQ(model_.index(0, 0).data(TGridGroupModel::GroupValueRole).toString(), QStringLiteral("FS3"));

    // Two levels: used percentages inside servers.
    model_.SetGroupColumns({Server, Used});
    const QModelIndex fs2 = Group(QStringLiteral("FS2"));
    ASSERT_EQ(model_.rowCount(fs2), 2);
    // FS2 has two volumes and two used values, so the row count alone would not tell subgroups
    // from data rows.
    EXPECT_TRUE(model_.IsGroupRow(model_.index(0, 0, fs2)));
    // The subgroups come in the order of their value: 10 is first although FS2/SYS with 50
    // precedes it in the source.
    EXPECT_EQ(model_.index(0, 0, fs2).data(TGridGroupModel::GroupTextRole).toString(), QStringLiteral("10"));
}

TEST_F(GroupModelTest, PersistentIndexesFollowTheirRows)
{
    model_.SetGroupColumns({Server});
    const QPersistentModelIndex fs2 = Group(QStringLiteral("FS2"));
    // Held in column Note rather than 0, so the test also sees whether the column survives the
    // moves.
    const QPersistentModelIndex apps = model_.index(1, Note, fs2);
    ASSERT_EQ(apps.sibling(apps.row(), Id).data().toString(), QStringLiteral("FS2/APPS"));
    // Puts FS2/APPS (50 files) before FS2/SYS (800), so the row held by apps moves from 1 to 0
    // inside its group.
    model_.sort(Files, Qt::AscendingOrder);
    // Adds a group FS0, which the next line empties again by moving its only row to FS1. The group
    // rows shift twice while fs2 is being held.
    source_.insertRow(0, Row({QStringLiteral("FS0/SYS"), QStringLiteral("FS0"), 1, 1, QString()}));
    source_.setData(source_.index(0, Server), QStringLiteral("FS1"));
    ASSERT_TRUE(apps.isValid());
    EXPECT_EQ(apps.column(), int(Note));
    EXPECT_EQ(apps.sibling(apps.row(), Id).data().toString(), QStringLiteral("FS2/APPS"));
    EXPECT_EQ(fs2.data(TGridGroupModel::GroupValueRole).toString(), QStringLiteral("FS2"));
    EXPECT_EQ(apps.parent(), QModelIndex(fs2));
    // A removed row's index becomes invalid.
    source_.removeRow(model_.mapToSource(apps).row());
    EXPECT_FALSE(apps.isValid());
}

} // namespace

namespace {

TEST_F(GroupModelTest, SelectionsMapBothWaysAndProxiesStackAboveAndBelow)
{
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    QAbstractProxyModel* proxy = &model_;
    EXPECT_EQ(proxy->sourceModel(), &source_);
    model_.SetGroupColumns({Server});
    {
        // The source's row headers are not the proxy's (three group rows).
        QAbstractItemModelTester tester(&model_, QAbstractItemModelTester::FailureReportingMode::Warning);
        // The source has five rows but the proxy three at the top level, so section 4 does not
        // exist there and the signal must not be passed on as it is.
        source_.setHeaderData(4, Qt::Vertical, QStringLiteral("fifth"));
        source_.setHeaderData(Files, Qt::Horizontal, QStringLiteral("Files in use"));
        EXPECT_EQ(model_.headerData(Files, Qt::Horizontal).toString(), QStringLiteral("Files in use"));
    }

    // A group row drops out on the way to the source; its data rows stay.
    const QModelIndex fs1 = Group(QStringLiteral("FS1"));
    QItemSelection chosen;
    chosen.select(fs1, fs1.siblingAtColumn(Note));
    // Both data rows of FS1 over all five columns, next to the range of the group row itself.
    chosen.select(model_.index(0, 0, fs1), model_.index(1, Note, fs1));
    const QItemSelection inSource = model_.mapSelectionToSource(chosen);
    QList<int> sourceRows;
    for (const QModelIndex& index : inSource.indexes())
        if (!sourceRows.contains(index.row()))
            sourceRows << index.row();
    std::sort(sourceRows.begin(), sourceRows.end());
    EXPECT_EQ(sourceRows, QList<int>({0, 1}));
    // Two rows of five columns. The five cells of the group row have no source and are gone.
    EXPECT_EQ(inSource.indexes().size(), 2 * 5);
    const QItemSelection back = model_.mapSelectionFromSource(inSource);
    EXPECT_EQ(back.indexes().size(), 2 * 5);
    for (const QModelIndex& index : back.indexes())
        EXPECT_EQ(index.parent(), fs1);

    // Above: a filter over the groups keeps a group while a row in it matches.
    QSortFilterProxyModel above;
    // Without this a group would be judged by its own text: "Server: FS2" does not contain "SYS",
    // and the group would vanish with its rows.
    above.setRecursiveFilteringEnabled(true);
    above.setFilterKeyColumn(Id);
    above.setSourceModel(&model_);
    {
        QAbstractItemModelTester tester(&above, QAbstractItemModelTester::FailureReportingMode::Warning);
        above.setFilterFixedString(QStringLiteral("SYS"));
        EXPECT_EQ(above.rowCount(), 3);
        const QModelIndex group = above.index(1, 0);
        ASSERT_EQ(above.rowCount(group), 1);
        const QModelIndex sys = above.index(0, Id, group);
        EXPECT_EQ(sys.data().toString(), QStringLiteral("FS2/SYS"));
        // Two steps down, from the filter to the grouping proxy and from there to the source,
        // where FS2/SYS is row 2.
        EXPECT_EQ(model_.mapToSource(above.mapToSource(sys)), source_.index(2, Id));
        // Renames FS2/APPS so that it passes the filter; the change has to travel through the
        // grouping proxy for the filter to let the row in.
        source_.setData(source_.index(3, Id), QStringLiteral("FS2/SYS2"));
        EXPECT_EQ(above.rowCount(above.index(1, 0)), 2);
    }

    // Below: the groups follow a filter between them and the source.
    QSortFilterProxyModel below;
    below.setSourceModel(&source_);
    below.setFilterKeyColumn(Server);
    TGridGroupModel grouped;
    grouped.setSourceModel(&below);
    grouped.SetGroupColumns({Server});
    {
        QAbstractItemModelTester tester(&grouped, QAbstractItemModelTester::FailureReportingMode::Warning);
        EXPECT_EQ(grouped.rowCount(), 3);
        // Lets FS1 and FS3 through. The FS2 rows vanish from the proxy's own source, and the group
        // must go with them.
        below.setFilterRegularExpression(QStringLiteral("FS[13]"));
        ASSERT_EQ(grouped.rowCount(), 2);
        EXPECT_EQ(grouped.index(1, 0).data(TGridGroupModel::GroupValueRole).toString(), QStringLiteral("FS3"));
        const QModelIndex fs3 = grouped.index(0, Id, grouped.index(1, 0));
        // FS3/SYS is row 2 in the filter, behind the two FS1 rows, but row 4 in the source, so a
        // mapping that skipped a layer would show up here.
        EXPECT_EQ(below.mapToSource(grouped.mapToSource(fs3)), source_.index(4, Id));
        // An empty pattern matches everything, so FS2 comes back as a group.
        below.setFilterRegularExpression(QString());
        EXPECT_EQ(grouped.rowCount(), 3);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << qPrintable(g_warnings.join(QLatin1Char('\n')));
}

// One record of the data set: an object whose property Value is read by name through the field
// added below. The variant keeps the type it was given, which the mixed numbers depend on.
// Q_OBJECT in a .cpp file is why the moc output is included at the end.
class Sample : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant Value MEMBER value)
public:
    explicit Sample(QVariant v) : value(std::move(v)) {}
    QVariant value;
};

// The grid and the data set under it put values in one order: numbers by
// value (exactly, also past 2^53), texts folding case first, missing
// values first.
TEST(GridSorting, AGridSortsLikeTheDataSetUnderIt)
{
    // The texts show that digits compare as text ("10" before "9") and that "ab" comes before
    // "Alice" despite the capital. Among the numbers, 9007199254740993 is 2^53 + 1, which a double
    // cannot hold: compared as doubles it would equal 9007199254740992, and the order of the two
    // could not be told.
    const struct {
        const char* label;
        QVariantList values; // as added
        QVariantList sorted; // as the grid and the data set order them
    } cases[] = {
        {"texts",
         {QStringLiteral("bob"), QStringLiteral("Alice"), QStringLiteral("carol"), QStringLiteral("Bob"),
          QStringLiteral("alice"), QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("ab")},
         {QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("ab"), QStringLiteral("Alice"),
          QStringLiteral("alice"), QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("carol")}},
        {"numbers",
         {10, 2.5, qlonglong(9007199254740993LL), QVariant(), 9007199254740992.0, -3, 9u, QVariant()},
         {QVariant(), QVariant(), -3, 2.5, 9u, 10, 9007199254740992.0, qlonglong(9007199254740993LL)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto storage = std::make_shared<TListStorage>();
        for (const QVariant& value : c.values)
            storage->Add(new Sample(value));
        TObjDataSet dataSet;
        dataSet.SetStorage(storage);
        dataSet.AddField(QStringLiteral("Value"));
        dataSet.Open();
        TGridGroupModel grid;
        grid.setSourceModel(&dataSet);
        grid.sort(0, Qt::AscendingOrder);

        // The grid's order expressed as record numbers of the data set, so that the two can be
        // compared directly.
        std::vector<int> gridOrder;
        QVariantList shown;
        for (int row = 0; row < grid.rowCount(); ++row) {
            // Rows count from 0 and records from 1. The text "10" was added sixth, is source row 5
            // and so gives record 6, at the front of the sorted texts.
            gridOrder.push_back(grid.mapToSource(grid.index(row, 0)).row() + 1);
            shown << grid.index(row, 0).data(Qt::EditRole);
        }
        EXPECT_EQ(gridOrder, dataSet.SortedRecords(QStringLiteral("Value")));
        // Stops the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(shown.size(), c.sorted.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // Validity is compared apart from the order, so that a missing value cannot pass for a
            // present one.
            EXPECT_EQ(shown[i].isValid(), c.sorted[i].isValid()) << i;
            EXPECT_EQ(CompareVariants(shown[i], c.sorted[i]), 0) << i << ": " << qPrintable(shown[i].toString());
        }
        // Every value is found again where the order puts it.
        for (const QVariant& value : c.values) {
            // Missing values are not looked up. For the others a result above 0 means found, since
            // record numbers begin at 1.
            if (value.isValid())
                EXPECT_GT(dataSet.FindRecord(QStringLiteral("Value"), value), 0) << qPrintable(value.toString());
        }
    }
}

} // namespace

#include "GridModelTest.moc"
