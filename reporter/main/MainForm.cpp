/*
 * Runs the reporter's main window, where reports and templates are hosted as tabs and one of them
 * at a time is active, with its toolbar and side panes merged into the host's. Menu actions and
 * wizards lead to opening, creating or generating a document; each new window goes through
 * AddWindow, which records it in windows_ and gives it the trend path, the messages and the
 * monitor client. ActivateWindow undoes the last window's merge before making the next, and a
 * window must be deactivated before it is deleted. Two flags steer this: selectingTab_ silences
 * tab signals caused by the code itself, closing_ the save question already answered for all.
 */
#include "reporter/main/MainForm.h"

#include "foundation/KlMonClient.h"
#include "foundation/MessageLog.h"
#include "foundation/MonitorConnection.h"
#include "platform/Registry.h"
#include "reporter/ReportForm.h"
#include "reporter/ReporterState.h"
#include "reporter/editor/PgvReportTemplateForm.h"
#include "reporter/main/NewTemplateDialog.h"
#include "reporter/main/OpenTemplateForm.h"
#include "reporter/main/PgvDataModule.h"
#include "reporter/main/ReportWizard.h"
#include "reporter/model/AtlasCounterSource.h"
#include "reporter/model/PgvFolders.h"
#include "reporter/model/PgvReport.h"
#include "reporter/view/PgvReportForm.h"
#include "trendcommon/RemoteTrendDB.h"
#include "ui/BarMerging.h"
#include "ui/BusyCursor.h"
#include "ui/CommonAboutDlg.h"
#include "ui/FormViewer.h"
#include "ui/GoToWeb.h"
#include "ui/HelpSystem.h"
#include "ui/SkinManager.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kHostBar = QStringLiteral("MainToolbar");
const QString kNoName = QStringLiteral("< no name >");

// A hint may hold two texts parted by a bar, and an empty shortcut means none.
struct TActionRow {
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut;
    int tag;
};

// The names are what Action() looks up, so renaming a row means changing the connections, menus
// and toolbar that use it; otherwise they get a null action.
const TActionRow kActions[] = {
    {"acnNewReport", "New Report", "Create New Report", "", 1},
    {"acnNewTemplate", "New Template", "Create New Template", "", 2},
    {"acnOpenReport", "Open Report", "Open Report", "", 3},
    {"acnEditTemplate", "Open Template", "Open report template", "", 4},
    {"acnSave", "Save", "Save", "", 101},
    {"acnSaveAll", "Save All", "Save All", "", 102},
    {"acnCloseWindow", "Close", "", "", 103},
    {"acnCloseAllWindows", "Close All", "", "", 104},
    {"acnPrintReport", "Print", "", "Ctrl+P", 201},
    {"acnExit", "E&xit", "Exit|Exit application", "Alt+F4", 1000},
    {"acnAbout", "&About...", "About|Displays program information, version number, and copyright", "", 2},
};

// The form's file names are compared as the files they name.
QString CanonicalFile(const QString& file)
{
    // Resolves links and dots in the path, so two spellings of one file compare equal. A file that
    // does not exist has no canonical path, and its absolute one is used instead.
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString RegPath(const QString& section) { return TPgvDataModule::RegStorePath() + u'\\' + section; }

} // namespace

// Without messages from the caller the window makes its own, so hosted windows can be given an
// object in either case.
TMainForm::TMainForm(TPgvDataModule& dataModule, std::shared_ptr<TTrendMessages> messages, QWidget* parent)
    : QMainWindow(parent), dataModule_(dataModule),
      trendMessages_(messages ? std::move(messages) : std::make_shared<TTrendMessages>()),
      templatesCheck_(AnyTemplateExists), reportsCheck_(AnyReportExists)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(ReporterTitle);
    TCommonSkinManager::SetSkinKind(TCommonSkinManager::skBlue);
    // Questions, errors and dialogs all run through replaceable functions, so the flows below can
    // be driven without anything being shown. A replacement has to be set after construction, as
    // these lines fill in the defaults.
    ask = QuestionBox(this);
    showError = ErrorBox(this);
    runWizard = [](TPgvReportWizard& wizard, TWizardMode mode) {
        switch (mode) {
        case wmNewReport:
            return wizard.ExecuteNewReport();
        case wmOpenReport:
            return wizard.ExecuteOpenReport();
        default:
            return wizard.ExecuteStartup();
        }
    };
    runNewTemplate = [](TNewTemplateDialog& dialog) { return dialog.Execute(); };
    runOpenTemplate = [](TPgvOpenTemplateForm& form) { return form.Execute(); };
    runGenerateDialog = [](TPgvGenerateReportDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    goToWeb_ = new TGoToWeb(this);
    // The host bar comes before the tabs among the children, so it is the
    // bar found by its name, never a hosted window's bar of the same name.
    BuildActions();
    // The menus look their actions up by name, so the actions must exist by now.
    BuildMenus();

    pnlMain_ = new QWidget(this);
    pnlMain_->setObjectName(QStringLiteral("pnlMain"));
    splitter_ = new QSplitter(Qt::Horizontal, pnlMain_);
    leftPanel_ = new TFormViewer(splitter_);
    leftPanel_->setObjectName(QStringLiteral("LeftPanel"));
    pages_ = new QTabWidget(splitter_);
    pages_->setObjectName(QStringLiteral("Pages"));
    pages_->setTabsClosable(true);
    pages_->setDocumentMode(true);
    rightPanel_ = new TFormViewer(splitter_);
    rightPanel_->setObjectName(QStringLiteral("RightPanel"));
    rightPanel_->setMinimumWidth(250);
    // The tabs take the width gained when the window grows, while the side panes keep theirs.
    splitter_->setStretchFactor(1, 1);
    splitter_->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(pnlMain_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    setCentralWidget(pnlMain_);
    statusBar()->setObjectName(QStringLiteral("dxStatusBar1"));
    connect(pages_, &QTabWidget::currentChanged, this, &TMainForm::TabSelected);
    connect(pages_, &QTabWidget::tabCloseRequested, this, &TMainForm::TabCloseRequested);

    // Needs the check item from the menus. It comes before the connection below, so restoring the
    // check mark does not write the settings straight back.
    LoadState();
    // Kept at once, so the next start sees it whatever ends this one.
    connect(mmShowStartupWizard_, &QAction::toggled, this, [this] { SaveState(); });
    UpdateVisibility();
    UpdateColors();

    // The actions' states are polled four times a second, so code that changes a window need not
    // refresh them itself.
    idleTimer_ = new QTimer(this);
    idleTimer_->setInterval(250);
    connect(idleTimer_, &QTimer::timeout, this, &TMainForm::UpdateActions);
    idleTimer_->start();
    resize(1100, 760);
}

TMainForm::~TMainForm()
{
    // No tick may reach UpdateActions while the windows are being taken down.
    idleTimer_->stop();
    Deactivate();
    // The list is emptied before any form is deleted, so a change reported during the deletion
    // finds no window in WindowChanged and is ignored.
    const std::vector<IReportForm*> windows = std::move(windows_);
    windows_.clear();
    for (IReportForm* window : windows) {
        // The sheet is found through the form's parent, so it is fetched while the form exists.
        // The form goes first: deleting the sheet would take its child along, and the form would
        // be deleted twice.
        QWidget* sheet = SheetOfWindow(window);
        delete window->GetForm();
        delete sheet;
    }
}

void TMainForm::BuildActions()
{
    for (const TActionRow& row : kActions) {
        auto* action = new QAction(QString::fromUtf8(row.caption), this);
        action->setObjectName(QString::fromLatin1(row.name));
        const QString hint = QString::fromUtf8(row.hint);
        // "Exit|Exit application" gives the tooltip "Exit" and the status text "Exit application";
        // a hint without a bar serves as both.
        action->setToolTip(hint.section(u'|', 0, 0));
        action->setStatusTip(hint.section(u'|', -1));
        if (*row.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        SetActionTag(action, row.tag);
    }
    connect(Action(QStringLiteral("acnNewReport")), &QAction::triggered, this, &TMainForm::NewReport);
    connect(Action(QStringLiteral("acnNewTemplate")), &QAction::triggered, this, &TMainForm::NewTemplate);
    connect(Action(QStringLiteral("acnOpenReport")), &QAction::triggered, this, &TMainForm::OpenReport);
    connect(Action(QStringLiteral("acnEditTemplate")), &QAction::triggered, this, &TMainForm::OpenTemplate);
    connect(Action(QStringLiteral("acnSave")), &QAction::triggered, this, &TMainForm::SaveActive);
    connect(Action(QStringLiteral("acnSaveAll")), &QAction::triggered, this, &TMainForm::SaveAll);
    connect(Action(QStringLiteral("acnCloseWindow")), &QAction::triggered, this, &TMainForm::CloseWindow);
    connect(Action(QStringLiteral("acnCloseAllWindows")), &QAction::triggered, this, &TMainForm::CloseAllWindows);
    connect(Action(QStringLiteral("acnPrintReport")), &QAction::triggered, this, &TMainForm::PrintActive);
    // Goes through close(), so leaving by the menu asks about unsaved changes just as the window's
    // close button does.
    connect(Action(QStringLiteral("acnExit")), &QAction::triggered, this, &QWidget::close);
    connect(Action(QStringLiteral("acnAbout")), &QAction::triggered, this, [this] {
        TCommonAboutDlg about(this);
        about.Execute(QStringLiteral("Performance Trend Reporter"), QString(), QString(), QString(), QString(), 2002, QString());
    });
}

void TMainForm::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mmFile"));
    SetActionTag(file->menuAction(), 100);
    QMenu* fileNew = file->addMenu(QStringLiteral("New"));
    fileNew->setObjectName(QStringLiteral("mmNew"));
    fileNew->addAction(Action(QStringLiteral("acnNewReport")));
    fileNew->addAction(Action(QStringLiteral("acnNewTemplate")));
    for (const char* name : {"acnOpenReport", "acnEditTemplate", "acnSave", "acnSaveAll", "acnCloseWindow",
                             "acnCloseAllWindows", "acnPrintReport", "acnExit"})
        file->addAction(Action(QString::fromLatin1(name)));

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mmView"));
    mmShowStartupWizard_ = view->addAction(QStringLiteral("Show Wizard Report at Startup"));
    mmShowStartupWizard_->setObjectName(QStringLiteral("mmShowStartupWizard"));
    mmShowStartupWizard_->setCheckable(true);
    // The state kept when no setting is stored.
    mmShowStartupWizard_->setChecked(true);
    SetActionTag(mmShowStartupWizard_, 1001);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mmHelp"));
    SetActionTag(help->menuAction(), 1000);
    QAction* contents = help->addAction(QStringLiteral("&Contents"));
    contents->setObjectName(QStringLiteral("mmContents"));
    SetActionTag(contents, 1);
    connect(contents, &QAction::triggered, this, [this] { help_.Manager().ShowTableOfContents(); });
    QAction* home = help->addAction(QStringLiteral("Tovik Software Home Page"));
    home->setObjectName(QStringLiteral("mmHomePage"));
    connect(home, &QAction::triggered, this, [this] { goToWeb_->Execute(); });
    help->addAction(Action(QStringLiteral("acnAbout")));

    mainToolbar_ = addToolBar(QStringLiteral("Main Toolbar"));
    // Merging and unmerging are given this name to find the host's bar.
    mainToolbar_->setObjectName(kHostBar);
    for (const char* name : {"acnNewTemplate", "acnSave", "acnPrintReport"})
        mainToolbar_->addAction(Action(QString::fromLatin1(name)));
}

// Looks at direct children only, so an action of the same name inside a hosted window is not
// returned. An unknown name gives null.
QAction* TMainForm::Action(const QString& name) const { return findChild<QAction*>(name, Qt::FindDirectChildrenOnly); }

// A missing key leaves its default in place. An exception ends the remaining reads too, but is
// just logged, so bad settings don't keep the window from opening.
void TMainForm::LoadState()
{
    try {
        // A key without this value reads as 1, so the wizard is shown unless it was switched off.
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, RegPath(QStringLiteral("TMainForm"))))
            mmShowStartupWizard_->setChecked(key->readInteger(QStringLiteral("mmShowStartupWizard.Down"), 1) != 0);
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, TPgvDataModule::RegStorePath())) {
            goToWeb_->Url = key->readString(QStringLiteral("HomePage"), QString());
        }
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, RegPath(QStringLiteral("MainForm"))))
            restoreGeometry(key->readBinary(QStringLiteral("Geometry"), QByteArray()));
    } catch (const std::exception& e) {
        LogMessage(tmsWarning, QStringLiteral("pgview"), QString::fromUtf8(e.what()));
    }
    // Without a stored address the home page item has nowhere to go and is greyed out.
    if (QAction* home = findChild<QAction*>(QStringLiteral("mmHomePage"))) {
        home->setStatusTip(goToWeb_->Url);
        home->setEnabled(!goToWeb_->Url.isEmpty());
    }
}

// The section names differ by one letter: TMainForm holds the check mark and MainForm the
// geometry, and LoadState reads the same pairs. A failed write is logged and the toggle or closing
// that caused it goes on.
void TMainForm::SaveState()
{
    try {
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, RegPath(QStringLiteral("TMainForm")))
            .writeInteger(QStringLiteral("mmShowStartupWizard.Down"), mmShowStartupWizard_->isChecked() ? 1 : 0);
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, RegPath(QStringLiteral("MainForm")))
            .writeBinary(QStringLiteral("Geometry"), saveGeometry());
    } catch (const std::exception& e) {
        LogMessage(tmsWarning, QStringLiteral("pgview"), QString::fromUtf8(e.what()));
    }
}

// Works in steps, each of which may fail and leave the window usable without trends: start the
// monitor program, connect, then read the base path.
void TMainForm::ConnectToTrendDatabase(const QString& programFolder)
{
    // Cleared first, so that after a failure no window keeps working with the path of an earlier
    // connection.
    SetTrendsBasePath({});
    try {
        StartMonitorProgram(programFolder);
    } catch (const std::exception& e) {
        // The window opens all the same, without a monitor.
        showError(QString::fromUtf8(e.what()));
        return;
    }
    const QString failure = QStringLiteral("Can't connect to trend database. Kalmora Monitor has to be running.");
    std::shared_ptr<IRemoteClientEx> client = CreateMonitorClient();
    // Handed out before the connection is tried, so the windows hold this client even if it can't
    // connect yet.
    SetMonitorClient(client);
    // The generate dialogs' server lists still read the process's connection.
    reporter::MonitorClient() = client;
    // A null client ends the test at once; otherwise the comma makes Connect() run before its
    // outcome is read. The failure is logged and not shown, unlike a monitor program that could
    // not be started.
    if (!client || (client->Connect(), !client->Connected())) {
        LogMessage(tmsException, QStringLiteral("pgview"), failure);
        return;
    }
    try {
        // The path is set only after both calls succeeded; an exception leaves it empty, as
        // cleared above.
        std::shared_ptr<TRemoteTrendDB> trends = OpenRemoteTrendDB(client);
        const QString path = trends->GetBasePath();
        SetTrendsBasePath(path);
    } catch (const std::exception& e) {
        LogMessage(tmsException, QStringLiteral("pgview"), QString::fromUtf8(e.what()));
    }
}

// Remembers the path and passes it to the windows already open; AddWindow gives it to later ones.
// SetMonitorClient works the same way.
void TMainForm::SetTrendsBasePath(const QString& path)
{
    trendsBasePath_ = path;
    for (IReportForm* window : windows_)
        window->SetTrendsBasePath(path);
}

void TMainForm::SetMonitorClient(std::shared_ptr<IRemoteClientEx> client)
{
    monitorClient_ = std::move(client);
    for (IReportForm* window : windows_)
        window->SetMonitorClient(monitorClient_);
}

// Hosts the window in a new tab but does not make it active, so a caller can load a file first and
// then call ActivateWindow. The tab shows the file name, empty for a new document, until
// UpdateWindowCaption puts the document's name there.
QWidget* TMainForm::AddWindow(IReportForm* window, int image)
{
    windows_.push_back(window);
    window->SetTrendsBasePath(trendsBasePath_);
    window->SetTrendMessages(trendMessages_);
    window->SetMonitorClient(monitorClient_);
    QWidget* form = window->GetForm();
    // The sheet becomes the form's parent through the layout below. That parent link is how
    // WindowOfSheet and SheetOfWindow find one from the other, so nothing may be put between the
    // two.
    auto* sheet = new QWidget;
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // Turns a top-level form into a plain child. Changing the flags hides a widget, which is why
    // the form is shown again further down.
    form->setWindowFlags(Qt::Widget);
    layout->addWidget(form);
    const QString name = QFileInfo(window->GetFileName()).fileName();
    const QIcon icon = dataModule_.PageImage(image);
    // Adding the first tab makes it current and sends a signal; TabSelected must not take that for
    // a user's choice and activate a window still being set up.
    selectingTab_ = true;
    pages_->addTab(sheet, icon, name);
    // The active window's tab stays in front; with none active, the new sheet is shown.
    pages_->setCurrentWidget(SheetOfWindow(active_) ? SheetOfWindow(active_) : sheet);
    selectingTab_ = false;
    form->show();
    if (onWindowCreated)
        onWindowCreated(window);
    UpdateVisibility();
    return sheet;
}

// The callbacks are set before hosting, so changes made while the window is being added are heard
// too. Image 0 marks a template's tab and image 1 a report's.
IReportForm* TMainForm::NewTemplateWindow()
{
    auto* form = new TPgvReportTemplateForm;
    form->OnChange = [this, form] { WindowChanged(form); };
    form->OnGenerateReport = [this, form] { GenerateFromTemplateWindow(form); };
    AddWindow(form, 0);
    return form;
}

IReportForm* TMainForm::NewReportWindow()
{
    auto* form = new TPgvReportForm;
    form->OnChange = [this, form] { WindowChanged(form); };
    AddWindow(form, 1);
    return form;
}

// A page that hosts none of the windows gives null, as does the null page the tabs return for an
// index of -1.
IReportForm* TMainForm::WindowOfSheet(const QWidget* sheet) const
{
    for (IReportForm* window : windows_)
        if (window->GetForm()->parentWidget() == sheet)
            return window;
    return nullptr;
}

QWidget* TMainForm::SheetOfWindow(IReportForm* window) const { return window ? window->GetForm()->parentWidget() : nullptr; }

// Takes the active form's bar and panes back out of the host. It has to run while that form still
// exists, and does nothing when no window is active.
void TMainForm::Deactivate()
{
    if (!active_)
        return;
    UnmergeComponentBar(this, active_->GetForm(), kHostBar, active_->GetToolbarName());
    leftPanel_->SetActive(nullptr);
    rightPanel_->SetActive(nullptr);
    active_ = nullptr;
}

// The one place where a window becomes active. Null is allowed and leaves the host bare, as after
// the last window was closed; the window already active is left alone, so its bar is not merged
// twice.
void TMainForm::ActivateWindow(IReportForm* window)
{
    if (window == active_)
        return;
    Deactivate();
    active_ = window;
    // setCurrentWidget sends currentChanged, which is not a user's choice here.
    selectingTab_ = true;
    if (QWidget* sheet = SheetOfWindow(window))
        pages_->setCurrentWidget(sheet);
    selectingTab_ = false;
    if (window) {
        MergeComponentBar(this, window->GetForm(), kHostBar, true, window->GetToolbarName());
        leftPanel_->SetActive(window->GetLeftPane());
        rightPanel_->SetActive(window->GetRightPane());
    }
    UpdateVisibility();
    UpdateColors();
}

// Shows a side pane only while it holds something and the tabs only while a window is open, then
// makes room for panes that have just appeared.
void TMainForm::UpdateVisibility()
{
    leftPanel_->setVisible(leftPanel_->Active() != nullptr);
    rightPanel_->setVisible(rightPanel_->Active() != nullptr);
    pages_->setVisible(!windows_.empty());
    // A pane shown again after the splitter gave it no room gets its own width.
    QList<int> sizes = splitter_->sizes();
    bool resized = false;
    // Widths for the left and the right pane; the middle entry is not used, as the tabs get what
    // is left.
    const int wanted[] = {220, 0, 250};
    for (int i : {0, 2}) {
        QWidget* pane = splitter_->widget(i);
        // For example, sizes of 220, 600 and 0 with the right pane visible: 0 is below 250 + 40,
        // so the tabs give up 250 and the result is 220, 350, 250. isVisibleTo also holds true
        // before the main window itself is shown.
        if (pane->isVisibleTo(this) && sizes[i] < pane->minimumWidth() + 40) {
            // The tabs keep at least 200, so the sum may exceed the splitter's width; setSizes
            // then shares the space out in proportion.
            sizes[1] = std::max(200, sizes[1] - wanted[i]);
            sizes[i] = std::max(wanted[i], pane->minimumWidth());
            resized = true;
        }
    }
    if (resized)
        splitter_->setSizes(sizes);
}

void TMainForm::TabSelected(int index)
{
    if (selectingTab_)
        return;
    // The index is -1 once no tab is left, which finds no window.
    if (IReportForm* window = WindowOfSheet(pages_->widget(index)))
        ActivateWindow(window);
}

void TMainForm::TabCloseRequested(int index)
{
    // The close button of another tab closes that tab, not the shown one.
    IReportForm* window = WindowOfSheet(pages_->widget(index));
    if (!window)
        return;
    // CloseActiveWindow works on the active window, so the tab is brought forward first; it also
    // stays in front if the user then cancels.
    ActivateWindow(window);
    CloseActiveWindow();
}

// True only if a window was closed. With no active window, a cancelled question or a failed save
// it returns false, which is also what ends the loop in CloseAllWindows.
bool TMainForm::CloseActiveWindow()
{
    IReportForm* window = active_;
    if (!window)
        return false;
    // While everything is being closed the question has been put once for all windows, so it is
    // not repeated for each.
    if (!closing_ && window->GetModified()) {
        const auto answer = ask(QStringLiteral("Report Template was modified. Do you want to save it?"),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Dismissing the box counts as cancelling.
        if (answer == QMessageBox::Cancel || answer == QMessageBox::Escape)
            return false;
        // A save that fails or is given up keeps the window open, so its changes are not lost.
        if (answer == QMessageBox::Yes && !window->Save())
            return false;
    }
    const auto position = std::find(windows_.begin(), windows_.end(), window);
    const std::size_t index = std::size_t(position - windows_.begin());
    IReportForm* next = nullptr;
    // The neighbour is chosen before the list changes: the one to the left, or for the first
    // window the one to the right. Of A, B and C, closing B leads to A and closing A leads to B.
    if (windows_.size() > 1)
        next = index > 0 ? windows_[index - 1] : windows_[index + 1];
    // The host still holds the form's panes and bar, so they are taken out before the form is
    // deleted.
    Deactivate();
    QWidget* form = window->GetForm();
    QWidget* sheet = SheetOfWindow(window);
    form->hide();
    // Out of the list before it is deleted, so a late change callback is ignored by WindowChanged.
    windows_.erase(position);
    selectingTab_ = true;
    // removeTab does not delete the page, so the sheet is deleted by hand below; its change of tab
    // is silenced, as the next window is activated explicitly.
    pages_->removeTab(pages_->indexOf(sheet));
    selectingTab_ = false;
    // The child goes before its parent, since deleting the sheet first would already delete the
    // form.
    delete form;
    delete sheet;
    ActivateWindow(next);
    // Needed after the last window: with nothing active and null as the next one, ActivateWindow
    // returns at once and would leave the empty tabs showing.
    UpdateVisibility();
    return true;
}

bool TMainForm::CloseWindow()
{
    if (pages_->currentIndex() < 0)
        return false;
    // A tab can be shown without being active, as AddWindow leaves it, so the shown one is
    // activated before it is closed.
    if (!active_)
        ActivateWindow(WindowOfSheet(pages_->currentWidget()));
    return CloseActiveWindow();
}

// One question for all windows. True means that closing may go on: nothing was modified, the user
// declined to save, or all was saved. Cancelling and a failed save both give false.
bool TMainForm::QuerySaveAll()
{
    const bool modified = std::any_of(windows_.begin(), windows_.end(), [](IReportForm* w) { return w->GetModified(); });
    if (!modified)
        return true;
    switch (ask(QStringLiteral("Some report templates were modified. Do you want to save it?"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return SaveAll();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

bool TMainForm::SaveAll()
{
    // Saving may create the first template or report, so the remembered answers on whether any
    // exist are dropped.
    templatesCheck_.MakeStale();
    reportsCheck_.MakeStale();
    bool saved = true;
    for (IReportForm* window : windows_) {
        // Stops at the first window that isn't saved, leaving those after it as they are, and the
        // caller gets false. Unmodified windows are saved as well.
        saved = window->Save();
        if (!saved)
            break;
    }
    return saved;
}

void TMainForm::CloseAllWindows()
{
    if (!QuerySaveAll())
        return;
    // The user has answered for all windows, so CloseActiveWindow must not ask again.
    closing_ = true;
    // The flag is reset on an exception as well; left set, it would let later windows close
    // without asking about their changes.
    try {
        while (CloseWindow()) {
        }
    } catch (...) {
        closing_ = false;
        throw;
    }
    closing_ = false;
}

// Shows the document's own name instead of the file name the tab started with, or a placeholder
// when there is no document or no name.
void TMainForm::UpdateWindowCaption(IReportForm* window)
{
    QWidget* sheet = SheetOfWindow(window);
    if (!sheet)
        return;
    const TPgvCustomReport* report = window->GetReport();
    const QString name = report ? report->Name() : QString();
    pages_->setTabText(pages_->indexOf(sheet), QStringLiteral("%1").arg(name.isEmpty() ? kNoName : name));
}

void TMainForm::WindowChanged(IReportForm* window)
{
    // A form may report a change when it is not in the list, before it is hosted or while it is
    // being deleted, and then has no tab to update.
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end())
        UpdateWindowCaption(window);
}

IReportForm* TMainForm::FindWindowByFile(const QString& file) const
{
    // A new window has no file name yet, so an empty name must not match it.
    if (file.isEmpty())
        return nullptr;
    const QString wanted = CanonicalFile(file);
    for (IReportForm* window : windows_)
        if (!window->GetFileName().isEmpty() && CanonicalFile(window->GetFileName()) == wanted)
            return window;
    return nullptr;
}

void TMainForm::OpenReportFile(const QString& file)
{
    // A file already open is brought to the front, not loaded again, which keeps changes made to
    // it since.
    IReportForm* window = FindWindowByFile(file);
    if (!window) {
        window = NewReportWindow();
        // Loaded before it is activated, so the bar and panes are merged once the document is
        // there.
        window->LoadFromFile(file);
        UpdateWindowCaption(window);
    }
    ActivateWindow(window);
}

void TMainForm::OpenTemplateFile(const QString& file)
{
    IReportForm* window = FindWindowByFile(file);
    if (!window) {
        window = NewTemplateWindow();
        window->LoadFromFile(file);
        UpdateWindowCaption(window);
    }
    ActivateWindow(window);
}

// Makes a window, builds the report from the template for the given servers and saves it straight
// away.
void TMainForm::GenerateReport(const TPgvReportTemplate& source, const QList<TServerName>& servers, const QDate& baseDate)
{
    BusyCursor busy;
    IReportForm* window = NewReportWindow();
    ActivateWindow(window);
    QList<TServerEntry> entries;
    for (const TServerName& server : servers)
        entries.append({server.name, server.id});
    // Kept to the end: the atlas lets go of the monitor client when it goes.
    TAtlasCounterSource counters(monitorClient_);
    auto* report = new TPgvReport;
    // The path and the client are set before Generate, which works with the trends they lead to.
    // The base date is passed as the midnight it begins with.
    report->SetTrendsBasePath(trendsBasePath_);
    report->SetMonitorClient(monitorClient_);
    report->Generate(&source, entries, QDateTime(baseDate, QTime(0, 0)), &counters);
    // The window gets the report when it is complete, and NotifyGenerated follows once the two are
    // joined.
    window->SetReport(report);
    UpdateWindowCaption(window);
    report->NotifyGenerated();
    window->Save();
    // Set again, so the tab also shows a name that changed while saving.
    UpdateWindowCaption(window);
    reportsCheck_.MakeStale();
}

void TMainForm::GenerateFromFile(const QString& templateFile, const QList<TServerName>& servers, const QDate& date)
{
    // The template is loaded before any window is made, so an unreadable file ends in a message
    // and leaves no empty tab behind.
    TPgvReportTemplate source;
    try {
        source.LoadFromFile(templateFile);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
        return;
    }
    GenerateReport(source, servers, date);
}

void TMainForm::GenerateFromTemplateWindow(IReportForm* sender)
{
    // The cast gives null for a window without a document or with something other than a template,
    // and nothing is generated then.
    auto* source = sender ? dynamic_cast<TPgvReportTemplate*>(sender->GetReport()) : nullptr;
    if (!source)
        return;
    TPgvGenerateReportDialog dialog(this, serverLister);
    if (runGenerateDialog(dialog))
        GenerateReport(*source, dialog.CheckedServers(), dialog.Date().date());
    reportsCheck_.MakeStale();
}

// Opens a template window under the name given. An overwriteId of 0 stands for a new template,
// anything else for the existing one to be replaced.
void TMainForm::TakeWizardTemplate(const QString& name, qint32 overwriteId)
{
    IReportForm* window = NewTemplateWindow();
    ActivateWindow(window);
    // A window that comes without a document gets an empty template, so there is one to name.
    if (!window->GetReport())
        window->SetReport(new TPgvReportTemplate);
    TPgvCustomReport* made = window->GetReport();
    made->SetName(name);
    // Naming alone does not count as a change, so a new template left untouched can be closed
    // without a question.
    made->SetModified(false);
    made->SetId(overwriteId);
    UpdateWindowCaption(window);
    // The user agreed to overwrite: the old template is replaced at once.
    if (overwriteId != 0) {
        window->Save();
        templatesCheck_.MakeStale();
    }
}

void TMainForm::RunStartupWizard()
{
    TPgvReportWizard wizard(this, serverLister);
    // The check mark goes into the wizard and comes back at the end even if the wizard was
    // cancelled; if it changed, the menu item's toggled signal saves it.
    wizard.SetShowAtStartup(mmShowStartupWizard_->isChecked());
    if (runWizard(wizard, wmStartup)) {
        if (wizard.CreateReportButton()->isChecked()) {
            GenerateFromFile(wizard.GetSelectedTemplate(), wizard.GetSelectedServers(), wizard.BaseDate());
        } else if (wizard.OpenReportButton()->isChecked()) {
            OpenReportFile(wizard.GetSelectedReport());
        } else if (wizard.NewTemplateButton()->isChecked()) {
            TakeWizardTemplate(wizard.GetNewTemplateName(), wizard.OverwriteId);
        } else {
            // What remains when none of the three buttons is chosen is opening an existing
            // template.
            OpenTemplateFile(wizard.GetSelectedTemplate());
        }
    }
    mmShowStartupWizard_->setChecked(wizard.GetShowAtStartup());
}

void TMainForm::NewReport()
{
    TPgvReportWizard wizard(this, serverLister);
    if (runWizard(wizard, wmNewReport))
        GenerateFromFile(wizard.GetSelectedTemplate(), wizard.GetSelectedServers(), wizard.BaseDate());
}

void TMainForm::OpenReport()
{
    TPgvReportWizard wizard(this, serverLister);
    if (runWizard(wizard, wmOpenReport))
        OpenReportFile(wizard.GetSelectedReport());
    reportsCheck_.MakeStale();
}

void TMainForm::OpenTemplate()
{
    TPgvOpenTemplateForm form(this);
    if (runOpenTemplate(form))
        OpenTemplateFile(form.GetSelectedTemplate());
    reportsCheck_.MakeStale();
}

void TMainForm::NewTemplate()
{
    TNewTemplateDialog dialog(this);
    // Starts at "nothing to replace", so a different value after the dialog comes from the dialog
    // itself.
    dialog.OverwriteId = 0;
    if (runNewTemplate(dialog))
        TakeWizardTemplate(dialog.GetName(), dialog.OverwriteId);
}

void TMainForm::SaveActive()
{
    if (active_)
        active_->Save();
    // Dropped after the save, so the next look at the folder sees the new file.
    templatesCheck_.MakeStale();
}

void TMainForm::PrintActive()
{
    // Asked again although the action is disabled when printing isn't possible, since that state
    // may be up to 250 ms old.
    if (active_ && active_->CanPrint())
        active_->Print();
}

// Called by the timer. New Report and Open Template need a template to exist, and Open Report a
// report. Save needs changes in the active window, while Save All is offered as soon as any window
// is open.
void TMainForm::UpdateActions()
{
    const bool templates = TemplatesExist();
    const bool reports = ReportsExist();
    Action(QStringLiteral("acnNewReport"))->setEnabled(templates);
    Action(QStringLiteral("acnEditTemplate"))->setEnabled(templates);
    Action(QStringLiteral("acnOpenReport"))->setEnabled(reports);
    Action(QStringLiteral("acnSave"))->setEnabled(active_ && active_->GetModified());
    Action(QStringLiteral("acnSaveAll"))->setEnabled(!windows_.empty());
    Action(QStringLiteral("acnCloseWindow"))->setEnabled(active_ != nullptr);
    Action(QStringLiteral("acnCloseAllWindows"))->setEnabled(!windows_.empty());
    Action(QStringLiteral("acnPrintReport"))->setEnabled(active_ && active_->CanPrint());
}

// Called at start, on each change of active window and when the application's palette changes, so
// that windows added since the last call get the colours too.
void TMainForm::UpdateColors()
{
    const QColor window = ColorToQColor(SkinWindowColor);
    QPalette palette = pnlMain_->palette();
    palette.setColor(QPalette::Window, window);
    pnlMain_->setPalette(palette);
    // A plain QWidget does not paint its own background, so the palette's colour would not show
    // without this.
    pnlMain_->setAutoFillBackground(true);
    splitter_->setPalette(palette);
    dataModule_.UpdateColors();
    for (IReportForm* w : windows_)
        w->UpdateColors();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Left true once closing is agreed, so nothing closed after this asks again. A refusal sets it
    // back to false and keeps the window open.
    closing_ = QuerySaveAll();
    if (!closing_) {
        event->ignore();
        return;
    }
    SaveState();
    event->accept();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again, for instance after hiding and showing the window, but the wizard
    // belongs to the first one.
    if (startupDone_)
        return;
    startupDone_ = true;
    if (mmShowStartupWizard_->isChecked()) {
        // Paints the window now, so the wizard does not appear over an empty frame.
        repaint();
        // Queued, because the wizard is modal and would otherwise run inside this event before the
        // window is fully up.
        QMetaObject::invokeMethod(this, &TMainForm::RunStartupWizard, Qt::QueuedConnection);
    }
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Just the application-wide change is followed, not the palette changes of single widgets,
    // which UpdateColors itself causes.
    if (event->type() == QEvent::ApplicationPaletteChange)
        UpdateColors();
}
