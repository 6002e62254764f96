// The grid log viewer under the offscreen platform: its columns, grouping
// commands, chooser, field kinds, capabilities, saved layouts, and rows
// arriving from an analysis on another thread.
#include "console/pages/logs/GridLogViewerForm.h"
#include "console/pages/logs/analyzer/LogAnalyzers.h"
#include "foundation/Exception.h"
#include "ui/ExportOptionsForm.h"
#include "ui/GridView.h"

#include "testsupport/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QListWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The defaults let a test leave out trailing members: {name, expression} alone gives a visible
// text column that offers no grouping.
struct ColumnSpec {
    QString name;
    QString expression;
    bool visible = true;
    bool grouping = false;
    enum Kind { Text, Integer, DateTime } kind = Text;
};

// Builds an analyzer whose records are lines and whose columns each take their value from a
// regular expression. The order of the specs gives the column numbers used throughout the tests.
std::unique_ptr<TCommonLogAnalyzer> MakeAnalyzer(const std::vector<ColumnSpec>& specs)
{
    auto analyzer = std::make_unique<TXmlExprLogAnalyzer>();
    analyzer->SetSeparator(QStringLiteral("\n"));
    for (const ColumnSpec& spec : specs) {
        std::unique_ptr<TSubValueColumn> column;
        if (spec.kind == ColumnSpec::Integer)
            column = std::make_unique<TIntegerLogColumn>(spec.name);
        else if (spec.kind == ColumnSpec::DateTime)
            column = std::make_unique<TDateTimeLogColumn>(spec.name);
        else
            column = std::make_unique<TStringLogColumn>(spec.name);
        column->SetExpression(spec.expression);
        column->Visible = spec.visible;
        column->Grouping = spec.grouping;
        // Lets a record without a match for this column through. The line of 300 letters below has
        // no number and still becomes a row, with an empty Count.
        column->Mandatory = false;
        analyzer->AddColumn(std::move(column));
    }
    return analyzer;
}

// Module, number and text of lines like "SERVER 12 text".
std::unique_ptr<TCommonLogAnalyzer> ModuleAnalyzer()
{
    // Column numbers are Module 0, Number 1, Secret 2 and Text 3. Module and Text can be grouped
    // by, and Secret is hidden, which the grouping, chooser and layout tests depend on.
    return MakeAnalyzer({{QStringLiteral("Module"), QStringLiteral("^[A-Z]+"), true, true},
                         {QStringLiteral("Number"), QStringLiteral("[0-9]+"), true, false, ColumnSpec::Integer},
                         {QStringLiteral("Secret"), QStringLiteral("#[a-z]+"), false, false},
                         {QStringLiteral("Text"), QStringLiteral("[a-z ]+$"), true, true}});
}

// The log is taken by value because QBuffer needs an array it may write to, and the parameter
// lives until the call ends. The whole pass stands between BeginUpdate and EndUpdate, so rows are
// checked only after the update is closed.
void Analyze(TGridLogViewerForm& viewer, QByteArray log)
{
    QBuffer buffer(&log);
    buffer.open(QIODevice::ReadOnly);
    viewer.BeginUpdate();
    viewer.GetAnalyzer()->Analyze(buffer);
    viewer.EndUpdate();
}

// Reads the viewer's own model and not the grid's GroupModel, so the result shows neither sorting
// nor filtering.
QStringList ColumnTexts(const TGridLogViewerForm& viewer, int column)
{
    QStringList texts;
    for (int row = 0; row < viewer.Model()->rowCount(); ++row)
        texts << viewer.Model()->index(row, column).data().toString();
    return texts;
}

} // namespace

TEST(GridLogViewer, ColumnsFieldsAndCapabilities)
{
    TGridLogViewerForm viewer;
    viewer.SetAnalyzer(std::make_unique<TSysErrorLogAnalyzer>());
    // No groupable column: no "Group by..." at all.
    EXPECT_FALSE(viewer.GroupByAction()->isVisible());
    EXPECT_TRUE(viewer.GroupingActions().isEmpty());
    EXPECT_EQ(viewer.Model()->columnCount(), 6);
    // Six columns but no rows yet, so there is nothing to print or export.
    EXPECT_EQ(viewer.GetCapabilities(), 0);

    // Fields by kind, and texts cut to 255.
    TGridLogViewerForm texts;
    texts.SetAnalyzer(MakeAnalyzer({{QStringLiteral("Line"), QStringLiteral("[a-z]*")},
                                    {QStringLiteral("Count"), QStringLiteral("[0-9]+"), true, false, ColumnSpec::Integer}}));
    // The first record has 300 letters and no digits, the second has both a word and a number.
    // Together they cover the cut at 255, the empty number and the typed one.
    Analyze(texts, QByteArray(300, 'a') + "\nshort 7\n");
    ASSERT_EQ(texts.Model()->rowCount(), 2);
    EXPECT_EQ(texts.Model()->index(0, 0).data().toString(), QString(255, QLatin1Char('a')));
    EXPECT_TRUE(texts.Model()->index(0, 1).data(Qt::EditRole).isNull()); // no value in that record
    // The edit role gives the value in its own type, so numbers can be compared as numbers and not
    // as text.
    EXPECT_EQ(texts.Model()->index(1, 1).data(Qt::EditRole).typeId(), QMetaType::LongLong);
    EXPECT_EQ(texts.Model()->index(1, 1).data(Qt::EditRole).toLongLong(), 7);
    EXPECT_EQ(texts.GetCapabilities(), ILogViewer::CanPrint | ILogViewer::CanExport);
    texts.Clear();
    // Clearing the rows takes both capabilities away again.
    EXPECT_EQ(texts.GetCapabilities(), 0);

    try {
        texts.SetAnalyzer(std::make_unique<TRecordLogAnalyzer>());
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Log Viewer does not support analyzer TRecordLogAnalyzer"));
    }
    // The refused analyzer changed nothing: the two columns of the one before are still there.
    EXPECT_EQ(texts.Model()->columnCount(), 2);
}

TEST(GridLogViewer, GroupingCommandsAndTheirChecks)
{
    TGridLogViewerForm viewer;
    viewer.SetAnalyzer(ModuleAnalyzer());
    Analyze(viewer, "SERVER 1 #a mounted\nDS 2 #b synchronised\nSERVER 3 #c dismounted\n");
    ASSERT_TRUE(viewer.GroupByAction()->isVisible());
    QStringList captions;
    // Each entry is written as text=tag. A column's tag is its column number, so Text gives 3 and
    // not 1, while the fixed entries have negative tags that cannot clash with a column.
    for (QAction* action : viewer.GroupingActions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text()) + QLatin1Char('=') +
                        QString::number(action->data().toInt());
    EXPECT_EQ(captions, QStringList({QStringLiteral("Module=0"), QStringLiteral("Text=3"), QStringLiteral("-=-3"),
                                     QStringLiteral("Custom=-1"), QStringLiteral("None=-2")}));
    QAction* module = viewer.GroupingAction(0);
    QAction* custom = viewer.GroupingAction(TGridLogViewerForm::CustomTag);
    QAction* none = viewer.GroupingAction(TGridLogViewerForm::NoneTag);
    EXPECT_TRUE(none->isChecked());

    // Custom opens the group-by box for the user to fill. None loses its check mark at once,
    // before any column has been chosen.
    custom->trigger();
    EXPECT_TRUE(viewer.GroupByBoxVisible());
    EXPECT_TRUE(custom->isChecked());
    EXPECT_FALSE(none->isChecked());

    // Choosing a single column closes the box again and groups by that column alone.
    module->trigger();
    EXPECT_FALSE(viewer.GroupByBoxVisible());
    EXPECT_EQ(viewer.Grid()->GroupColumns(), QList<int>{0});
    EXPECT_TRUE(module->isChecked());
    EXPECT_FALSE(custom->isChecked());
    EXPECT_EQ(viewer.Grid()->GroupModel()->rowCount(), 2); // DS and SERVER

    // Grouped by two columns: no single column's action is checked.
    viewer.Grid()->SetGroupColumns({0, 3});
    // The grouping was changed on the grid and not through an action, so the check marks are
    // brought up to date by hand.
    viewer.UpdateActions();
    EXPECT_FALSE(module->isChecked());
    EXPECT_FALSE(none->isChecked());

    none->trigger();
    EXPECT_TRUE(viewer.Grid()->GroupColumns().isEmpty());
    EXPECT_TRUE(none->isChecked());
}

TEST(GridLogViewer, ColumnsSortAndFilterAsTheirDefinitionsAllow)
{
    auto analyzer = ModuleAnalyzer();
    // Valid only because MakeAnalyzer creates a grid analyzer. The plain pointer is used just
    // until the analyzer moves into the viewer, which then owns it.
    auto* grid = static_cast<TGridLogAnalyzer*>(analyzer.get());
    grid->Column(0)->Filtering = true;  // Module
    grid->Column(1)->Sorting = false;   // Number
    grid->Column(2)->Sorting = false;   // Secret, hidden: no header to click
    TGridLogViewerForm viewer;
    viewer.SetAnalyzer(std::move(analyzer));
    Analyze(viewer, "SERVER 3 #a up\nDS 1 #b down\nSERVER 2 #c left\n");
    TGridView* view = viewer.Grid();
    EXPECT_TRUE(view->IsColumnFilterable(0));
    EXPECT_FALSE(view->IsColumnFilterable(1));
    EXPECT_FALSE(view->IsColumnSortable(1));
    EXPECT_TRUE(view->IsColumnSortable(3));

    view->SortBy(1);
    // The request is ignored and the view stays unsorted, shown by -1.
    EXPECT_EQ(view->GroupModel()->SortColumn(), -1) << "Number does not sort";
    view->SortBy(3);
    // Sorted ascending, "down" comes before "left" and "up", though it stands second in the log.
    EXPECT_EQ(view->GroupModel()->index(0, 3).data().toString(), QStringLiteral("down"));
    EXPECT_EQ(ColumnTexts(viewer, 3), QStringList({QStringLiteral("up"), QStringLiteral("down"), QStringLiteral("left")}))
        << "the rows themselves keep the log's order";
    // Keeps the two SERVER rows of the three and drops DS.
    view->SetColumnFilter(0, {QStringLiteral("SERVER")});
    EXPECT_EQ(view->GroupModel()->rowCount(), 2);

    // Another analyser's columns start unfiltered, with their own options.
    viewer.SetAnalyzer(ModuleAnalyzer());
    Analyze(viewer, "SERVER 3 #a up\nDS 1 #b down\n");
    EXPECT_FALSE(viewer.Grid()->IsColumnFilterable(0));
    EXPECT_TRUE(viewer.Grid()->IsColumnSortable(1));
    // Had the SERVER filter survived the change of analyzer, only one of these two rows would
    // show.
    EXPECT_EQ(viewer.Grid()->GroupModel()->rowCount(), 2);
}

TEST(GridLogViewer, HiddenColumnStaysOutOfTheChooser)
{
    TGridLogViewerForm viewer;
    viewer.SetAnalyzer(ModuleAnalyzer());
    EXPECT_FALSE(viewer.Grid()->IsColumnVisible(2));
    QStringList listed;
    // The action opens a modal dialog and does not return until it closes. The timer is therefore
    // set first: it fires inside the dialog's event loop, reads the list, and ends the dialog with
    // accept.
    QTimer::singleShot(0, [&] {
        auto* chooser = qobject_cast<TOptionsForm*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        for (int i = 0; i < chooser->clbColumns()->count(); ++i)
            listed << chooser->clbColumns()->item(i)->text();
        chooser->btnSelectClick();
        chooser->accept();
    });
    viewer.CustomizeAction()->trigger();
    EXPECT_EQ(listed, QStringList({QStringLiteral("Module"), QStringLiteral("Number"), QStringLiteral("Text")}));
    // "Select all" in the chooser did not bring it back either.
    EXPECT_FALSE(viewer.Grid()->IsColumnVisible(2));
    EXPECT_TRUE(viewer.Grid()->IsColumnVisible(3));
}

TEST(GridLogViewer, SavedLayoutGoesToColumnsOfTheSameName)
{
    // Both viewers use this name, which is what links the saved layout to the later one.
    const QString section = QStringLiteral("Layout Test Analyzer");
    {
        TGridLogViewerForm viewer;
        viewer.SetAnalyzer(ModuleAnalyzer());
        viewer.SetLayoutSection(section);
        // Widths and order are changed after the section is set, because setting it applies any
        // layout already stored under that name and could undo them.
        viewer.Grid()->setColumnWidth(0, 211);
        viewer.Grid()->setColumnWidth(1, 77);
        // Takes positions on screen and not column numbers. The two agree here as long as the
        // columns stand in their defined order.
        viewer.Grid()->header()->moveSection(3, 0); // Text first
    } // saved as the viewer goes

    // The definition changed: "Number" is gone, "Extra" is new, "Secret"
    // was hidden and is still hidden whatever the layout says.
    TGridLogViewerForm later;
    // Extra now holds number 1, where Number was. A layout matched by position would give it
    // Number's width of 77.
    later.SetAnalyzer(MakeAnalyzer({{QStringLiteral("Module"), QStringLiteral("^[A-Z]+")},
                                    {QStringLiteral("Extra"), QStringLiteral("x")},
                                    {QStringLiteral("Secret"), QStringLiteral("#[a-z]+"), false},
                                    {QStringLiteral("Text"), QStringLiteral("[a-z ]+$")}}));
    // Read before the layout is applied, to prove below that a column unknown to the layout keeps
    // its own width.
    const int extraWidth = later.Grid()->columnWidth(1);
    later.SetLayoutSection(section);
    EXPECT_EQ(later.Grid()->columnWidth(0), 211);
    EXPECT_EQ(later.Grid()->columnWidth(1), extraWidth);
    // Asks where column 3, Text, stands on screen: still first, as it was moved in the earlier
    // viewer.
    EXPECT_EQ(later.Grid()->header()->visualIndex(3), 0);
    EXPECT_FALSE(later.Grid()->IsColumnVisible(2));
}

TEST(GridLogViewer, RowsFromAWorkerReachTheAttachedGridOnTheMainThread)
{
    TGridLogViewerForm viewer;
    viewer.SetAnalyzer(ModuleAnalyzer());
    viewer.show();
    QByteArray log;
    const int records = 5000;
    for (int i = 0; i < records; ++i)
        log += "SERVER " + QByteArray::number(i) + " #x some text\n";
    QBuffer buffer(&log);
    buffer.open(QIODevice::ReadOnly);
    viewer.BeginUpdate();
    // Written by the worker and read by the main thread at the same time, so it has to be atomic.
    std::atomic<bool> done{false};
    // The worker uses the viewer, the buffer and the flag by reference. They stay valid because
    // the test joins the thread before leaving their scope.
    std::thread worker([&] {
        viewer.GetAnalyzer()->Analyze(buffer);
        done = true;
    });
    // Batches arrive while the worker runs; the final state change waits
    // for the main thread.
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }, 60000));
    worker.join();
    viewer.EndUpdate();
    EXPECT_EQ(viewer.Model()->rowCount(), records);
    // The last row holds 4999, so the batches arrived complete and in log order.
    EXPECT_EQ(viewer.Model()->index(records - 1, 1).data(Qt::EditRole).toLongLong(), records - 1);
    EXPECT_EQ(viewer.GetAnalyzer()->GetState(), TCommonLogAnalyzer::Idle);
}
