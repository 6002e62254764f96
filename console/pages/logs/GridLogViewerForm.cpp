/*
 * Shows the records of a grid log analyser in a table that can be grouped, printed, exported and
 * mailed. SetAnalyzer hooks the form to the analyser, and BuildColumns derives the model's fields,
 * the column settings and the grouping menu from its columns. During an analysis AddRecord turns
 * each record into a row on the worker and queues it in pending_ under pendingMutex_; FlushRows
 * moves the queue into the model on the main thread. The end of the analysis and EndUpdate take in
 * the rows left over. The column layout is kept in the registry under layoutSection_, loaded when
 * the columns or the section change and saved on destruction.
 */
#include "console/pages/logs/GridLogViewerForm.h"

#include "foundation/Exception.h"
#include "platform/Registry.h"
#include "ui/GridExport.h"
#include "ui/GridLayouts.h"
#include "ui/GridView.h"
#include "ui/report/Report.h"
#include "ui/report/preview/GridReport.h"
#include "ui/report/preview/ReportPreview.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QVBoxLayout>

namespace {

const QString kConsoleKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0");
const QString kAutoGrouping = QStringLiteral("AutoGrouping");

// Any column that is neither integer nor date and time is taken as text. AddRecord relies on this
// choice for its static casts, so a new kind needs a branch in both places.
TLogRowModel::FieldKind KindOf(TCustomLogColumn* column)
{
    if (dynamic_cast<TIntegerLogColumn*>(column))
        return TLogRowModel::FieldKind::Integer;
    if (dynamic_cast<TDateTimeLogColumn*>(column))
        return TLogRowModel::FieldKind::DateTime;
    return TLogRowModel::FieldKind::Text;
}

} // namespace

TGridLogViewerForm::TGridLogViewerForm(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    groupByBox_ = new QLabel(this);
    groupByBox_->setObjectName(QStringLiteral("GroupByBox"));
    groupByBox_->setMargin(4);
    groupByBox_->hide();
    layout->addWidget(groupByBox_);
    grid_ = new TGridView(this);
    grid_->setObjectName(QStringLiteral("tvDBLog"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setTextElideMode(Qt::ElideRight);
    layout->addWidget(grid_);
    model_ = new TLogRowModel(this);
    // The grid shows model_ through SetSourceModel; the form itself fills and counts rows on
    // model_ directly.
    grid_->SetSourceModel(model_);

    popup_ = new QMenu(this);
    groupByMenu_ = new QMenu(QStringLiteral("Group by..."), popup_);
    groupByAction_ = popup_->addMenu(groupByMenu_);
    groupByAction_->setVisible(false);
    QMenu* columns = popup_->addMenu(QStringLiteral("Columns"));
    autoWidth_ = columns->addAction(QStringLiteral("Auto Width"));
    autoWidth_->setCheckable(true);
    connect(autoWidth_, &QAction::toggled, this, [this](bool on) {
        grid_->header()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
    });
    customize_ = columns->addAction(QStringLiteral("Customize"));
    customize_->setToolTip(QStringLiteral("Customize Grid"));
    connect(customize_, &QAction::triggered, grid_, [this] { grid_->ShowColumnChooser(); });
    popup_->addSeparator();
    print_ = popup_->addAction(QStringLiteral("Print"));
    connect(print_, &QAction::triggered, this, [this] { Print(); });
    // The marks are worked out afresh at each opening, because grouping and column widths can also
    // change in the grid itself.
    connect(popup_, &QMenu::aboutToShow, this, &TGridLogViewerForm::UpdateActions);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->exec(grid_->viewport()->mapToGlobal(at)); });
    // A header click makes that column the one incremental search looks in.
    connect(grid_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const QModelIndex current = grid_->currentIndex();
        grid_->setCurrentIndex(current.sibling(current.isValid() ? current.row() : 0, column));
    });

    // Ties posted flushes to this form; the destructor drops the guard.
    guard_ = PostGuard(this);
}

TGridLogViewerForm::~TGridLogViewerForm()
{
    // Dropped first, so that a flush still waiting in the main thread's queue does not run on a
    // form being destroyed. The layout is saved while the grid and the model still exist, as they
    // are child objects freed after this body. The callbacks capture this and are cleared without
    // a lock, so the worker must be done with the analyser by now.
    guard_.Drop();
    SaveLayout();
    if (analyzer_) {
        analyzer_->OnStateChange = nullptr;
        if (grid_analyzer_)
            grid_analyzer_->OnRecord = nullptr;
    }
}

void TGridLogViewerForm::Create(QWidget* owner, QWidget*& control, ILogViewer*& viewer)
{
    auto* form = new TGridLogViewerForm(owner);
    control = form;
    viewer = form;
}

// Takes ownership. Null detaches the present analyser and leaves a grid without fields; an
// analyser of another kind throws before anything is changed, so the present one stays in use.
void TGridLogViewerForm::SetAnalyzer(std::unique_ptr<TCommonLogAnalyzer> analyzer)
{
    auto* grid = dynamic_cast<TGridLogAnalyzer*>(analyzer.get());
    if (analyzer && !grid)
        throw Exception(QStringLiteral("Log Viewer does not support analyzer %1")
                            .arg(QString::fromLatin1(analyzer->ClassName())));
    if (analyzer.get() == analyzer_.get())
        return;
    if (grid_analyzer_) {
        grid_analyzer_->OnRecord = nullptr;
        grid_analyzer_->OnStateChange = nullptr;
    }
    // This frees the previous analyser, which is why its callbacks are cleared above and the raw
    // pointer grid_analyzer_ is replaced right after.
    analyzer_ = std::move(analyzer);
    grid_analyzer_ = grid;
    if (grid_analyzer_) {
        grid_analyzer_->OnRecord = [this](TCommonLogAnalyzer&) { AddRecord(); };
        grid_analyzer_->OnStateChange = [this](TCommonLogAnalyzer& a) { OnStateChange(a.GetState()); };
    }
    BuildColumns();
}

// Starts by undoing what the previous analyser set up, then builds from the new one. Field i of
// the model is always column i of the analyser, and the same number serves as the column's
// grouping tag.
void TGridLogViewerForm::BuildColumns()
{
    groupByAction_->setVisible(false);
    groupByMenu_->clear();
    // The actions belong to the form, not to the menu, so clearing the menu only takes them out
    // and they are deleted here. Were the menu their parent, clear() would delete them first.
    qDeleteAll(groupingActions_);
    groupingActions_.clear();
    // Must run before the list is emptied: the same column number may be an ordinary column of the
    // next analyser.
    for (int column : hiddenColumns_)
        grid_->SetColumnChoosable(column, true);
    hiddenColumns_.clear();
    {
        std::lock_guard lock(pendingMutex_);
        // Queued rows are laid out by the old fields and must not reach the model under new ones.
        pending_.clear();
    }
    model_->SetFields({});
    if (!grid_analyzer_)
        return;

    std::vector<TLogRowModel::Field> fields;
    for (int i = 0; i < grid_analyzer_->ColumnCount(); ++i) {
        TCustomLogColumn* column = grid_analyzer_->Column(i);
        fields.push_back({column->Name, KindOf(column)});
    }
    model_->SetFields(std::move(fields));

    auto addGrouping = [this](const QString& caption, int tag) {
        auto* action = new QAction(caption, this);
        action->setProperty("category", kAutoGrouping);
        action->setToolTip(caption);
        action->setStatusTip(caption);
        action->setData(tag);
        if (tag == SeparatorTag) {
            action->setSeparator(true);
        } else {
            action->setCheckable(true);
            connect(action, &QAction::triggered, this, [this, tag] { ExecuteGrouping(tag); });
        }
        groupByMenu_->addAction(action);
        groupingActions_ << action;
    };
    grid_->ClearFilters();
    for (int i = 0; i < grid_analyzer_->ColumnCount(); ++i) {
        TCustomLogColumn* column = grid_analyzer_->Column(i);
        grid_->SetColumnVisible(i, column->Visible);
        // A column's header sorts and filters as its definition allows.
        grid_->SetColumnSortable(i, !column->Visible || column->Sorting);
        grid_->SetColumnFilterable(i, !column->Visible || column->Filtering);
        if (!column->Visible) {
            // Hidden for good: the chooser does not offer it either.
            grid_->SetColumnChoosable(i, false);
            hiddenColumns_.push_back(i);
        } else if (column->Grouping) {
            addGrouping(column->Name, i);
        }
    }
    // The entries for custom and no grouping appear only when at least one visible column allows
    // grouping; otherwise the whole submenu stays hidden.
    if (!groupingActions_.isEmpty()) {
        addGrouping(QStringLiteral("-"), SeparatorTag);
        addGrouping(QStringLiteral("Custom"), CustomTag);
        addGrouping(QStringLiteral("None"), NoneTag);
        groupByAction_->setVisible(true);
    } else {
        groupByBox_->hide();
    }
    // Comes after the analyser's own settings, so that a saved layout overrides them.
    RestoreLayout();
    UpdateActions();
}

QAction* TGridLogViewerForm::GroupingAction(int tag) const
{
    for (QAction* action : groupingActions_)
        if (action->data().toInt() == tag)
            return action;
    return nullptr;
}

bool TGridLogViewerForm::GroupByBoxVisible() const
{
    return !groupByBox_->isHidden();
}

// A column's tag groups by that column alone and replaces any earlier grouping. The custom tag
// only shows the box and keeps the grouping as it is.
void TGridLogViewerForm::ExecuteGrouping(int tag)
{
    switch (tag) {
    case SeparatorTag:
        break;
    case NoneTag:
        groupByBox_->hide();
        grid_->SetGroupColumns({});
        break;
    case CustomTag:
        groupByBox_->show();
        break;
    default:
        groupByBox_->hide();
        grid_->SetGroupColumns({tag});
        break;
    }
    // A click has already toggled the checkable action by itself. Choosing the column that is
    // grouped already would leave it unchecked, so the marks are set again from the grid's real
    // state.
    UpdateActions();
}

// At most one grouping entry is checked. With the box hidden, grouping by column 2 alone checks
// the entry tagged 2, no grouping checks "None", and grouping by columns 1 and 2 checks nothing. A
// visible box checks "Custom" whatever the grouping is.
void TGridLogViewerForm::UpdateActions()
{
    const QList<int> grouped = grid_->GroupColumns();
    const bool box = GroupByBoxVisible();
    for (QAction* action : groupingActions_) {
        const int tag = action->data().toInt();
        if (tag == NoneTag)
            action->setChecked(!box && grouped.isEmpty());
        else if (tag == CustomTag)
            action->setChecked(box);
        else if (tag >= 0)
            action->setChecked(!box && grouped == QList<int>{tag});
    }
    // The first section stands for the whole header, since the toggle sets one mode for all
    // sections. setChecked fires that toggle only when the mark really changes.
    autoWidth_->setChecked(grid_->header()->sectionResizeMode(0) == QHeaderView::Stretch && model_->columnCount() > 0);
    if (box) {
        QStringList names;
        for (int column : grouped)
            names << grid_->ColumnCaption(column);
        groupByBox_->setText(names.isEmpty()
                                 ? QStringLiteral("Group by a column through its header's menu")
                                 : QStringLiteral("Grouped by: %1").arg(names.join(QStringLiteral(", "))));
    }
}

// Reads the values the analyser's columns hold for the record just reported, so they must be
// copied before the worker goes on to the next one.
void TGridLogViewerForm::AddRecord()
{
    // On the analysis worker: plain values only; the model is not touched.
    const std::vector<TLogRowModel::Field>& fields = model_->Fields();
    TLogRowModel::Row row(fields.size());
    for (size_t i = 0; i < fields.size() && int(i) < grid_analyzer_->ColumnCount(); ++i) {
        TCustomLogColumn* column = grid_analyzer_->Column(int(i));
        // A column without a match in this record leaves its cell at the default value, and the
        // cells after it keep their places.
        if (!column->Matched())
            continue;
        switch (fields[i].kind) {
        case TLogRowModel::FieldKind::Integer:
            row[i] = qint64(static_cast<TIntegerLogColumn*>(column)->IntValue);
            break;
        case TLogRowModel::FieldKind::DateTime: {
            const TLogDateTime& value = static_cast<TDateTimeLogColumn*>(column)->DateTimeValue;
            row[i] = QDateTime(value.Date, value.Time);
            break;
        }
        case TLogRowModel::FieldKind::Text:
            // Trimmed before it is cut, so that leading blanks do not use up the permitted length.
            row[i] = column->GetValue().trimmed().left(TLogRowModel::TextFieldLength);
            break;
        }
    }
    bool post = false;
    {
        std::lock_guard lock(pendingMutex_);
        pending_.push_back(std::move(row));
        // The flag is touched only once a full batch is waiting. The first record to reach
        // RowBatch posts a flush; those after it find the flag set and are just queued, so one
        // flush at most is under way however fast the worker is. A smaller remainder waits for
        // OnStateChange or EndUpdate.
        post = pending_.size() >= RowBatch && !flushPosted_.exchange(true);
    }
    // Posted after the lock is released, as FlushRows takes the same mutex.
    if (post)
        MainThreadDispatcher::Post(guard_, [this] { FlushRows(); });
}

// Main thread only, because it changes the model. An empty queue is allowed.
void TGridLogViewerForm::FlushRows()
{
    std::vector<TLogRowModel::Row> rows;
    {
        std::lock_guard lock(pendingMutex_);
        // The swap keeps the lock short, and the model is filled outside it, so the worker can go
        // on queuing. Clearing the flag under the same lock means that a row added after the swap
        // lands in the new queue and can post the next flush.
        rows.swap(pending_);
        flushPosted_ = false;
    }
    model_->AppendRows(std::move(rows));
}

void TGridLogViewerForm::OnStateChange(int state)
{
    // The running state arrives on the worker; the final one on the main
    // thread, where the last rows are taken in.
    if (state == TCommonLogAnalyzer::Running || !IsMainThread())
        return;
    FlushRows();
    FitColumns();
}

// Fits the visible columns to their contents. With auto width on, the header stretches the
// sections itself, so nothing is done.
void TGridLogViewerForm::FitColumns()
{
    if (autoWidth_->isChecked())
        return;
    // The rows just taken in are laid out first, so that they count.
    grid_->doItemsLayout();
    for (int column = 0; column < model_->columnCount(); ++column)
        if (grid_->IsColumnVisible(column))
            grid_->resizeColumnToContents(column);
}

void TGridLogViewerForm::BeginUpdate()
{
    setUpdatesEnabled(false);
}

void TGridLogViewerForm::EndUpdate()
{
    // The last rows go in while painting is still off, so they appear in one repaint.
    FlushRows();
    setUpdatesEnabled(true);
    FitColumns();
}

// Counts only rows already in the model; queued ones do not make printing or export available yet.
int TGridLogViewerForm::GetCapabilities() const
{
    return model_->rowCount() > 0 ? CanPrint | CanExport : 0;
}

void TGridLogViewerForm::Clear()
{
    {
        std::lock_guard lock(pendingMutex_);
        // Without this, rows still queued would come back with the next flush. A flush already
        // posted then finds only what was queued after this point.
        pending_.clear();
    }
    model_->Clear();
}

// Empty when no handler is set. The handler takes a non-const sender, hence the cast in a const
// method.
QString TGridLogViewerForm::Title() const
{
    QString title;
    if (onGetTitle_)
        onGetTitle_(const_cast<TGridLogViewerForm*>(this), title);
    return title;
}

void TGridLogViewerForm::BuildReport(TReport& report, TGridReport& gridReport) const
{
    gridReport.AddGrid(*grid_);
    gridReport.Build(report, TGridPrintTitles{Title(), QString(), QString()});
    report.title = Title();
    report.page.paper = QPageSize(QPageSize::Letter);
}

void TGridLogViewerForm::Print()
{
    // Both objects are members, so they live on after this call until the next Print replaces them
    // or the form goes.
    report_ = std::make_unique<TReport>();
    gridReport_ = std::make_unique<TGridReport>();
    BuildReport(*report_, *gridReport_);
    TReportPreview::Open(*report_, window());
}

void TGridLogViewerForm::Export(QObject*, bool byMail)
{
    const QString title = Title();
    const QString footer = QStringLiteral("Exported at %1")
                               .arg(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    if (byMail)
        SendGridByMail(grid_, title, footer, title);
    else
        ExportGridToFile(grid_, footer, title);
}

// BuildColumns restores the layout too, so section and analyser may be set in either order. The
// layout is not saved here; the destructor stores it under the section set last.
void TGridLogViewerForm::SetLayoutSection(const QString& section)
{
    layoutSection_ = section;
    RestoreLayout();
    UpdateActions();
}

void TGridLogViewerForm::RestoreLayout()
{
    if (layoutSection_.isEmpty())
        return;
    // Each column's settings lie under its analyser column's name, so a
    // layout saved for other columns touches only those of the same name.
    try {
        const platform::RegistryKey store = platform::RegistryKey::create(platform::RegRoot::CurrentUser, kConsoleKey);
        bool usedFallback = false;
        LoadGridLayout(grid_, &store, layoutSection_, QString(), usedFallback);
    } catch (const platform::RegistryError&) {
        // A layout that cannot be read leaves the columns as they are.
    }
    // A column the analyser hides stays hidden, whatever a layout says.
    for (int column : hiddenColumns_)
        grid_->SetColumnVisible(column, false);
}

void TGridLogViewerForm::SaveLayout() const
{
    // A grid without columns is not saved, so a viewer that never got an analyser does not write
    // over the stored layout.
    if (layoutSection_.isEmpty() || model_->columnCount() == 0)
        return;
    try {
        platform::RegistryKey store = platform::RegistryKey::create(platform::RegRoot::CurrentUser, kConsoleKey);
        SaveGridLayout(grid_, &store, layoutSection_);
    } catch (const platform::RegistryError&) {
        // Not kept; the next viewer starts with the analyser's columns.
    }
}
