/*
 * Shows and edits the scheduled events of one server, and manages the module that runs them.
 * SetConnRef picks the server; SetUp then chooses the sheet, loads the events, fills the rows and
 * updates the actions. Row i of the list stands for event i of events_, and the editing methods
 * rely on that. Adding, editing and removing all end in Commit, which alone writes the event file.
 * Loading, unloading and installing the module end in SetUp, so the page shows what the server
 * reports afterwards.
 */
#include "console/pages/scheduler/ZelmPage.h"

#include "console/pages/logs/LogViewerForm.h"
#include "console/pages/scheduler/EventDlg.h"
#include "console/pages/scheduler/ScheduleText.h"
#include "console/pages/scripts/TavorPage.h"
#include "console/pages/scripts/ToolModules.h"
#include "console/pages/scripts/ToolSheets.h"
#include "netware/setparams/NcfSetLines.h"
#include "foundation/Exception.h"
#include "netware/NlmMgr.h"
#include "netware/client/ServerFiles.h"
#include "ui/BusyCursor.h"
#include "ui/WidgetActions.h"
#include "ui/report/Report.h"
#include "ui/report/ReportTableFeed.h"
#include "ui/report/preview/ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zelm;

namespace {

const QString ModuleName = QStringLiteral("ZELM");

} // namespace

TZelmPage::TZelmPage(std::shared_ptr<TLogAnalyzerManager> analyzers, QWidget* owner, std::shared_ptr<IKLShell> shell,
                     std::shared_ptr<IKLConnection> connection)
    : TConfigSubPage(owner, std::move(shell), std::move(connection))
{
    setProperty("helpContext", 102000);
    // The lookup keeps the module from being registered again when another page is created.
    if (!NlmMgr().FindNlm(ModuleName, 0))
        NlmMgr().AddNlm(ModuleName, QStringLiteral("ZELM.NLM"), QStringLiteral("TOVIK:ZELM"), 3.12);

    Confirm = [this](const QString& q) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), q, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    ShowError = [this](const QString& t) { QMessageBox::critical(this, QStringLiteral("Error"), t); };
    EditEventDialog = [this](TSchEventObj& e, const QString& caption) {
        TEventDlg dlg(this);
        return dlg.Execute(e, caption);
    };

    auto* addEvent = AddWidgetAction(this, "AddEvent", QStringLiteral("New"), Qt::Key_Insert);
    addEvent->setToolTip(QStringLiteral("Create new event"));
    auto* delEvent = AddWidgetAction(this, "DelEvent", QStringLiteral("Remove"), Qt::Key_Delete);
    delEvent->setToolTip(QStringLiteral("Remove event from list"));
    auto* properties = AddWidgetAction(this, "AProperties", QStringLiteral("Properties"), Qt::Key_Return);
    auto* viewLog = AddWidgetAction(this, "ALog", QStringLiteral("View log"), Qt::Key_F3);
    auto* load = AddWidgetAction(this, "ALoad", QStringLiteral("Load ZELM.NLM"));
    auto* unload = AddWidgetAction(this, "AUnload", QStringLiteral("Unload ZELM.NLM"));
    unload->setToolTip(QStringLiteral("Unload ZELM.NLM"));
    actions_ = {addEvent, delEvent, properties, viewLog, load, unload};
    connect(addEvent, &QAction::triggered, this, &TZelmPage::AddEvent);
    connect(delEvent, &QAction::triggered, this, &TZelmPage::RemoveEvent);
    connect(properties, &QAction::triggered, this, &TZelmPage::EditEvent);
    connect(load, &QAction::triggered, this, &TZelmPage::LoadModule);
    connect(unload, &QAction::triggered, this, &TZelmPage::UnloadModule);

    auto* bar = new QToolBar;
    bar->addActions({addEvent, delEvent, properties});
    bar->addSeparator();
    bar->addActions({load, unload});

    // cbAutoexec_ and cbLoad_ get their check boxes from this call, so it has to come before the
    // loop that sets their state.
    installSheet_ = ToolInstallSheet(QStringLiteral("ZELM.NLM"), cbAutoexec_, cbLoad_, [this] { Install(); });
    for (QCheckBox* c : {cbAutoexec_, cbLoad_}) {
        c->setTristate(true);
        c->setCheckState(Qt::PartiallyChecked); // counts as not checked
    }
    toOldSheet_ = ToolTextSheet(QStringLiteral("This tool can be run only on NetWare 4.1x or later servers."));

    // Tasks and the execution log.
    list_ = new QTreeWidget;
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Command"), QStringLiteral("Scheduled"),
                            QStringLiteral("Next Run Time"), QStringLiteral("Last Run Time"), QStringLiteral("Status")});
    // BuildListReport uses the same six numbers as column weights; change both together to keep
    // the printout in proportion to the screen.
    const int widths[] = {80, 70, 150, 130, 130, 100};
    for (int c = 0; c < 6; ++c)
        list_->setColumnWidth(c, widths[c]);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->addActions({addEvent, delEvent, properties});
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { EditEvent(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &TZelmPage::UpdateActions);
    warnPanel_ = NotLoadedPanel(QStringLiteral("ZELM.NLM"), [this] { LoadModule(); });
    tasksSheet_ = new QWidget;
    auto* tasksBox = new QVBoxLayout(tasksSheet_);
    tasksBox->setContentsMargins(0, 0, 0, 0);
    tasksBox->addWidget(list_);
    tasksBox->addWidget(warnPanel_);
    logSheet_ = new QWidget;
    auto* logBox = new QVBoxLayout(logSheet_);
    logBox->setContentsMargins(0, 0, 0, 0);
    log_ = new TLogViewerForm(std::move(analyzers), logSheet_);
    logBox->addWidget(log_);
    tabs_ = new QTabWidget;
    tabs_->addTab(tasksSheet_, QStringLiteral("Tasks"));
    tabs_->addTab(logSheet_, QStringLiteral("Execution Log"));
    // Connected only after both tabs are added: the first addTab makes a tab current and emits
    // currentChanged, and this handler reads pages_ through CurrentSheet, which is created further
    // down. The log is opened again each time its tab becomes current.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        if (CurrentSheet() == Sheet::Log && ref_)
            log_->Open(QStringLiteral("\\\\") + GetConnServerName(ConnRef(ref_)) +
                       QStringLiteral("\\SYS\\ETC\\ZELM.LOG"));
    });

    pages_ = new QStackedWidget;
    pages_->addWidget(installSheet_);
    pages_->addWidget(tabs_);
    pages_->addWidget(toOldSheet_);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(bar);
    main->addWidget(pages_);
    pages_->setCurrentWidget(tabs_);
    UpdateActions();
}

TZelmPage::~TZelmPage() = default;

QAction* TZelmPage::Action(const QString& name) const
{
    return ActionNamed(actions_, name);
}

// The sheets sit on two levels: Install and ToOld are pages of the stack, while Tasks and Log are
// tabs inside the third page. The stack is therefore asked first, and the tab counts only when
// neither of the other pages is showing.
TZelmPage::Sheet TZelmPage::CurrentSheet() const
{
    if (pages_->currentWidget() == installSheet_)
        return Sheet::Install;
    if (pages_->currentWidget() == toOldSheet_)
        return Sheet::ToOld;
    return tabs_->currentWidget() == logSheet_ ? Sheet::Log : Sheet::Tasks;
}

void TZelmPage::ShowSheet(Sheet sheet)
{
    switch (sheet) {
    case Sheet::Install: pages_->setCurrentWidget(installSheet_); break;
    case Sheet::ToOld: pages_->setCurrentWidget(toOldSheet_); break;
    case Sheet::Tasks:
    case Sheet::Log:
        // Both levels must be switched, since a tab chosen behind the install or too-old page
        // would stay hidden.
        pages_->setCurrentWidget(tabs_);
        tabs_->setCurrentWidget(sheet == Sheet::Log ? logSheet_ : tasksSheet_);
        break;
    }
}

void TZelmPage::SetConnRef(int connRef)
{
    // Choosing the same server again takes the cheaper path, which reads the file only if the
    // module reports another stamp and leaves the current sheet alone. Reference 0 goes on to
    // SetUp, which empties the list.
    if (connRef == ref_ && ref_ != 0) {
        Refresh();
        return;
    }
    ref_ = connRef;
    SetUp();
}

void TZelmPage::SetUp()
{
    BusyCursor busy;
    const ConnRef ref = ConnRef(ref_);
    if (ref) {
        if (IsServerVersionAtLeast(ref, 3, 12)) {
            const auto desc = NlmMgr().FindNlm(ModuleName, 0);
            nwclient::ServerEntry entry;
            const QString file = QStringLiteral("\\\\") + GetConnServerName(ref) + QStringLiteral("\\SYS\\SYSTEM\\") +
                                 (desc ? desc->FileName : QStringLiteral("ZELM.NLM"));
            // The module counts as installed when its file is found in SYS:SYSTEM. Whether it is
            // running is a separate question, answered by UpdateLoadState.
            ShowSheet(nwclient::StatServerEntry(file, entry) == 0 ? Sheet::Tasks : Sheet::Install);
        } else {
            ShowSheet(Sheet::ToOld);
        }
        LoadEvents();
    } else {
        events_ = TEventsList();
    }
    // Rows are rebuilt in both branches, so that losing the server also clears the list on screen.
    RebuildRows();
    UpdateLoadState();
    // The install and too-old sheets stay when they were chosen.
}

void TZelmPage::Refresh()
{
    // Comes first because it sets notLoaded_, which decides whether the module can be asked for
    // its stamp at all.
    UpdateLoadState();
    if (!notLoaded_ && ZelmDataChanged(ConnRef(ref_), events_.data.savedAt)) {
        LoadEvents();
        RebuildRows();
    }
    if (CurrentSheet() == Sheet::Log)
        log_->Open(QStringLiteral("\\\\") + GetConnServerName(ConnRef(ref_)) + QStringLiteral("\\SYS\\ETC\\ZELM.LOG"));
}

bool TZelmPage::LoadEvents()
{
    try {
        events_.Load(ConnRef(ref_));
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return false;
    }
    // A bad stamp is reported but does not fail the load: the events are already in events_ and
    // are shown.
    if (!events_.LoadProblem().isEmpty())
        ShowError(events_.LoadProblem());
    return true;
}

void TZelmPage::UpdateLoadState()
{
    const ConnRef ref = ConnRef(ref_);
    if (ref && IsServerVersionAtLeast(ref, 3, 12)) {
        const bool loaded = NlmMgr().IsNlmLoaded(ref, ModuleName, true);
        Action(QStringLiteral("AUnload"))->setEnabled(loaded);
        Action(QStringLiteral("ALoad"))->setEnabled(!loaded);
        notLoaded_ = !loaded;
    } else {
        Action(QStringLiteral("AUnload"))->setEnabled(false);
        Action(QStringLiteral("ALoad"))->setEnabled(false);
        // False here does not mean the module is running. It only keeps the warning panel hidden
        // where loading is not on offer.
        notLoaded_ = false;
    }
    warnPanel_->setVisible(notLoaded_);
    UpdateActions();
}

void TZelmPage::UpdateActions()
{
    const bool selected = !list_->selectedItems().isEmpty();
    // With 49 events a further one can be added; at 50 the action is disabled. AddEvent tests the
    // same limit itself.
    Action(QStringLiteral("AddEvent"))->setEnabled(ref_ != 0 && events_.data.events.size() < MaxEvents);
    Action(QStringLiteral("DelEvent"))->setEnabled(selected);
    Action(QStringLiteral("AProperties"))->setEnabled(selected);
}

void TZelmPage::RebuildRows()
{
    const int count = int(events_.data.events.size());
    // While the count is unchanged the items are reused and only their texts are replaced, so the
    // user's selection survives a refresh. A different count recreates all items and loses the
    // selection, which is why the actions are updated at the end and Commit selects by name
    // afterwards.
    if (list_->topLevelItemCount() != count) {
        list_->clear();
        for (int i = 0; i < count; ++i)
            list_->addTopLevelItem(new QTreeWidgetItem);
    }
    for (int i = 0; i < count; ++i)
        FillRow(i);
    UpdateActions();
}

void TZelmPage::FillRow(int i)
{
    const TSchEventObj& e = events_.data.events[i];
    QTreeWidgetItem* row = list_->topLevelItem(i);
    // The column numbers follow the header labels set in the constructor, and SelectByName depends
    // on the description being in column 0.
    row->setText(0, e.Description());
    row->setText(1, e.Command());
    row->setText(2, ScheduleText(e));
    row->setText(3, NextRunText(e));
    row->setText(4, LastRunText(e));
    row->setText(5, StatusText(e));
}

void TZelmPage::SelectByName(const QString& name)
{
    // Takes the first row with that description, so among duplicates the upper one is selected.
    // Without a match the selection stays as it is.
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->text(0) == name) {
            list_->setCurrentItem(list_->topLevelItem(i));
            return;
        }
}

// Applies one change, saves the whole list, and has the module read it again. asLoaded is the
// event as it was before editing and serves to find it in a newer file; edited is what gets
// stored. For an addition asLoaded is not used, for a removal edited is not.
void TZelmPage::Commit(Change change, const TSchEventObj& asLoaded, const TSchEventObj& edited)
{
    const ConnRef ref = ConnRef(ref_);
    // Taken before any reload, while the rows still match events_.
    const int selected = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
    // Where the change goes: the list as shown, or the module's newer file.
    int index = change == Change::Added ? -1 : selected;
    if (ZelmDataChanged(ref, events_.data.savedAt)) {
        try {
            events_.Load(ref);
            // Row numbers from the screen may not fit the newly loaded list. If the third of A, B,
            // C was edited and the file now holds B, C, row 2 would be past the end, so the event
            // is looked up again.
            index = change == Change::Added ? -1 : events_.data.IndexOfSchedule(asLoaded);
        } catch (const std::exception& e) {
            // Nothing has been changed or written yet, so the user's change is dropped and the
            // rows stay as they were.
            ShowError(QString::fromUtf8(e.what()));
            return;
        }
    }
    QList<TSchEventObj>& list = events_.data.events;
    switch (change) {
    case Change::Added: list << edited; break;
    case Change::Edited:
        if (index >= 0 && index < list.size())
            list[index] = edited;
        else
            list << edited; // gone from the module's file: keep the user's event
        break;
    case Change::Removed:
        // An event that is no longer in the newer file needs no removal; the list is still saved.
        if (index >= 0 && index < list.size())
            list.removeAt(index);
        break;
    }
    try {
        events_.Save(ref);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        // The list in memory already contains the change that could not be saved. Reading the file
        // again brings the rows back to what the server holds.
        LoadEvents();
        RebuildRows();
        return;
    }
    // Reading the file once more picks up what the module may have written on its reload. If the
    // module did not answer, the list just saved is shown as it is.
    if (ZelmReload(ref) && change != Change::Removed)
        LoadEvents();
    RebuildRows();
    if (change != Change::Removed)
        SelectByName(edited.Description());
}

void TZelmPage::AddEvent()
{
    // Repeats the test behind the enabled state of the action, because this method is public and
    // can be called without it.
    if (!ref_ || events_.data.events.size() >= MaxEvents)
        return;
    // Starts from a default event. If the dialog is cancelled, nothing is added and no request is
    // sent.
    TSchEventObj e;
    if (EditEventDialog(e, QStringLiteral("Create new event")))
        Commit(Change::Added, e, e);
}

void TZelmPage::EditEvent()
{
    QTreeWidgetItem* row = list_->currentItem();
    const int i = row ? list_->indexOfTopLevelItem(row) : -1;
    if (i < 0 || i >= events_.data.events.size())
        return;
    // asLoaded stays untouched while the dialog works on e, so that Commit can still recognise the
    // event by its old schedule.
    const TSchEventObj asLoaded = events_.data.events[i];
    TSchEventObj e = asLoaded;
    if (EditEventDialog(e, QStringLiteral("Reschedule event")))
        Commit(Change::Edited, asLoaded, e);
}

void TZelmPage::RemoveEvent()
{
    QTreeWidgetItem* row = list_->currentItem();
    const int i = row ? list_->indexOfTopLevelItem(row) : -1;
    if (i < 0 || i >= events_.data.events.size())
        return;
    if (!Confirm(QStringLiteral("Do you want to delete selected event?")))
        return;
    // This must be a copy: Commit may load events_ again before it looks the event up, and a
    // reference into the old list would then dangle.
    const TSchEventObj asLoaded = events_.data.events[i];
    Commit(Change::Removed, asLoaded, asLoaded);
}

void TZelmPage::LoadModule()
{
    {
        BusyCursor busy;
        try {
            NlmMgr().LoadNlm(ConnRef(ref_), ModuleName);
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
        }
        // SetUp asks the server whether the module is loaded, so the wait gives it time to start.
        // It also runs after a failed load, and the inner block ends the busy cursor before SetUp
        // sets its own.
        WaitProcessingEvents(1000);
    }
    SetUp();
}

void TZelmPage::UnloadModule()
{
    NlmMgr().UnloadNlm(ConnRef(ref_), ModuleName);
    SetUp();
}

void TZelmPage::Install()
{
    const ConnRef ref = ConnRef(ref_);
    // An empty text means the copy succeeded. Each later step tests it, so a failed copy neither
    // touches AUTOEXEC.NCF nor loads the module.
    const QString error = CopyModuleToServer(ref, ModuleName);
    if (!error.isEmpty())
        ShowError(error);
    const auto desc = NlmMgr().FindNlm(ModuleName, 0);
    if (error.isEmpty() && cbAutoexec_->checkState() == Qt::Checked && desc)
        ReplaceFileLine(AutoexecNcfPath(ref), QString(), QStringLiteral("Load ") + desc->FileName);
    // LoadModule ends in SetUp itself, so SetUp is called directly only when no load follows. Only
    // a full check mark counts; the initial partial state does not.
    if (error.isEmpty() && cbLoad_->checkState() == Qt::Checked)
        LoadModule();
    else
        SetUp();
}

bool TZelmPage::CanPrint() const
{
    // Only the log viewer can refuse. The event list can be printed even when it is empty.
    return CurrentSheet() == Sheet::Log ? log_->CanPrint() : true;
}

void TZelmPage::BuildListReport(TReport& report) const
{
    report.title = QStringLiteral("Scheduled Commands");
    report.page.paper = QPageSize(QPageSize::Letter);
    report.page.marginsMm = QMarginsF(12.7, 12.7, 12.7, 12.7);
    // Letter paper is 215.9 mm wide; less two margins of 12.7 mm, that leaves 190.5 mm for the
    // table.
    const double widthMm = 215.9 - 2 * 12.7;
    const double weights[] = {80, 70, 150, 130, 130, 100};
    // The sum of the weights. The first column gets 190.5 * 80 / 660, about 23.1 mm.
    const double total = 660;
    auto model = std::make_shared<QStandardItemModel>(0, 6);
    QList<double> widths;
    const QFontMetricsF metrics(report.font);
    // Without a screen 96 dpi is assumed, so the report can still be built.
    const double dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchX() : 96;
    for (int c = 0; c < 6; ++c) {
        widths << widthMm * weights[c] / total;
        model->setHeaderData(c, Qt::Horizontal, list_->headerItem()->text(c));
    }
    for (int r = 0; r < list_->topLevelItemCount(); ++r) {
        QList<QStandardItem*> cells;
        for (int c = 0; c < 6; ++c) {
            // Converts the column width to pixels for the font metrics, keeping 1.5 mm free. For
            // the first column at 96 dpi that is (23.09 - 1.5) / 25.4 * 96, about 81.6 pixels;
            // longer text is cut.
            const double pixels = (widths[c] - 1.5) / 25.4 * dpi;
            cells << new QStandardItem(metrics.elidedText(list_->topLevelItem(r)->text(c), Qt::ElideRight, pixels));
        }
        model->appendRow(cells);
    }
    // The feed gets only a bare pointer to the model, so both must outlive this function. The
    // BeforePrint callback below holds them by shared pointer and still calls the callback that
    // was set before it, or returns true if there was none.
    auto feed = std::make_shared<TReportTableFeed>(model.get());
    feed->BuildTable(report, widths);
    // The feed and its rows live as long as the report's bands.
    report.BeforePrint = [feed, model, keep = report.BeforePrint]() { return keep ? keep() : true; };
}

void TZelmPage::Print()
{
    if (CurrentSheet() == Sheet::Log) {
        log_->Print();
        return;
    }
    // Kept in a member because the preview is handed a reference to it, and a local report would
    // be gone when this function returns.
    report_ = std::make_unique<TReport>();
    BuildListReport(*report_);
    TReportPreview::Open(*report_, window());
}

void RegisterTovikToolsPages(TConfigSubPages& subPages, std::shared_ptr<TLogAnalyzerManager> analyzers)
{
    RegisterScriptsPage(subPages);
    // The factory keeps its own shared pointer to the analysers and copies it into each page it
    // creates, so it can be called repeatedly and the pages share one manager.
    subPages.Register(subpage::Scheduler, [analyzers = std::move(analyzers)](QWidget* owner,
                                                                           std::shared_ptr<IKLShell> shell,
                                                                           std::shared_ptr<IKLConnection> connection) {
        return new TZelmPage(analyzers, owner, std::move(shell), std::move(connection));
    });
}
