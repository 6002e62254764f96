// The main window's page switching, navigator groups, update tick, status
// bar, activity indicator, information panel, shell events and settings.
#include "console/app/Animations.h"
#include "console/app/KLGlobals.h"
#include "console/app/KLMainForm.h"
#include "shell/BasePage.h"
#include "shell/ConsoleOptions.h"
#include "shell/InfoPage.h"
#include "shell/KLConnection.h"
#include "shell/KLViewIntf.h"
#include "shell/NavBar.h"
#include "shell/OptionGlobals.h"
#include "shell/PageCache.h"
#include "shell/PageNumbers.h"
#include "shell/parts/TrendViewerLauncher.h"
#include "foundation/Diagnostics.h"
#include "foundation/FatalError.h"
#include "foundation/KlMonitor.h"
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/TimerEvents.h"
#include "netware/Connections.h"
#include "netware/RProcRequester.h"
#include "platform/Ticks.h"
#include "ui/BarMerging.h"
#include "ui/ColorUtils.h"
#include "ui/ComponentState.h"
#include "ui/FormViewer.h"
#include "ui/GuardedApplication.h"
#include "ui/OfficeStyleColors.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinterInfo>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr int DefaultSpeedMs = 1000; // what a tag of 0 stands for
// A speed tag of -1 stops only the page refresh in UpdateTimerTimer; events, option changes and
// the information panel are still handled on each tick.
constexpr int PausedSpeed = -1;

// Pictures 2 (idle) and 3 (reading) of status panel 0.
QPixmap ActivityPicture(bool running)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(90, 90, 90));
    painter.setBrush(running ? QColor(40, 190, 40) : QColor(200, 200, 200));
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return pixmap;
}

// One blank on each side keeps the text off the panel's edges. An empty text becomes two blanks.
QString PanelText(const QString& text) { return QLatin1Char(' ') + text.trimmed() + QLatin1Char(' '); }

QColor ToQ(TColor color) { return ColorToQColor(color); }

// The theme colours the window takes: background, panel and header.
struct TThemeColors {
    TColor background;
    TColor panel;
    TColor header;
};

TThemeColors ThemeColors()
{
    const QPalette palette = QApplication::palette();
    return {QColorToColor(palette.color(QPalette::Window)), QColorToColor(palette.color(QPalette::Button)),
            OfficeBackColor1()};
}

// Qt does not paint a child widget's Window colour unless auto-fill is on, so setting the palette
// alone could leave no visible change. A null widget is accepted, which lets ApplyColors pass
// parts that may not exist.
void SetBackground(QWidget* widget, TColor color)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ToQ(color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

std::function<bool()> TKLMainForm::PrinterInstalled = [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); };

// Returns the page from the cache, or null when the plug-in or cache is missing or the number is
// out of range. Only the missing plug-in is reported to the user, so callers must cope with null.
TBasePage* TKLMainForm::GetPage(int pageNo, std::shared_ptr<IKLConnection> connection)
{
    if (!viewPlugin_) {
        ShowMessageBox(QStringLiteral("Failed to access view plugin interface"), windowTitle(), MessageBoxKind::Error);
        return nullptr;
    }
    // The cache takes an 8-bit number, so the range is checked before the cast: 257 would
    // otherwise become page 1. Page 0 stands for "no page" and is not looked up.
    if (!pageCache_ || pageNo <= 0 || pageNo > 255)
        return nullptr;
    return pageCache_->Obtain(std::uint8_t(pageNo), viewPlugin_.get(), this, std::move(connection));
}

// Makes the page with this number the current one; 0 means none. The old page gives back its bar
// and navigation panel first, then the new one is obtained, its parts are placed, and the actions
// are refreshed. Calls made during a switch, or while the navigator is being rebuilt, are dropped
// and not queued.
void TKLMainForm::ShowPage(int pageNo)
{
    if (navRestoring_ || switchingPage_)
        return;
    switchingPage_ = true;
    // Declared before the restore object, so it is destroyed after it: the guard still holds while
    // the timer and the print action are put right. It also clears the flag on the early return
    // for an unchanged page.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clearSwitching{switchingPage_};
    if (pageNo == currentPageNo_)
        return;
    const int previousNo = currentPageNo_;
    currentPageNo_ = pageNo;
    if (updateTimer_)
        updateTimer_->SetEnabled(false);
    BeginNetworkActivity();
    // Whatever fails below, the transition ends, the timer runs again, the
    // print action is brought up to date and the activity ends.
    struct Restore {
        TKLMainForm& window;
        TAnimations::Bracket transition;
        ~Restore()
        {
            if (window.updateTimer_ && !window.closing_)
                window.updateTimer_->SetEnabled(true);
            window.UpdatePrintAction();
            EndNetworkActivity();
        }
    } restore{*this, TAnimations::Bracket(animations_, rightPanel_)};

    // The header and the navigation panel belong to the old page, so both are taken out of the
    // window's frames before another page can fill them.
    headerViewer_->SetActive(nullptr);
    TBasePage* oldPage = currentPage_;
    if (oldPage) {
        UnmergeComponentBar(this, oldPage, QStringLiteral("MainBar"), QString::fromLatin1(TBasePage::kBarName));
        if (QWidget* nav = oldPage->GetPageControl(0)) {
            // The panel was placed inside the navigator's group by PlaceNavigationPanel. Returning
            // it to its page keeps it with its owner and frees the group for the next page.
            nav->setParent(oldPage);
            nav->setVisible(true);
        }
    }
    TBasePage* page = nullptr;
    if (pageNo != 0) {
        // The result may be null. currentPage_ is then null while currentPageNo_ keeps the
        // requested number, so code that uses the page must test the pointer and not the number.
        page = GetPage(pageNo, connection_);
        if (page)
            page->ApplyStyles();
        ShowGlobalForm(nullptr);
        // Brings the navigator in line when the switch came from somewhere else, such as a menu
        // action. A page without a group gives a negative index and leaves the navigator alone.
        const int group = navBar_->FindGroupByTag(pageNo);
        if (group >= 0 && navBar_->ActiveGroup() != group) {
            // The navigator's change handler would switch again: the guard
            // above makes it a no-op.
            navBar_->SetActiveGroup(group);
        }
    } else {
        // Before the window is visible the form is not brought up here.
        if (noConnectionForm_ && isVisible())
            ShowGlobalForm(noConnectionForm_);
    }
    currentPage_ = page;
    if (page) {
        // The page's bar is merged into the same MainBar from which the old page's bar was removed
        // above; the two calls must name the same bars, or buttons would stay behind.
        MergeComponentBar(this, page, QStringLiteral("MainBar"), true, QString::fromLatin1(TBasePage::kBarName));
        if (QWidget* header = page->GetPageControl(1)) {
            ApplyHeaderColors(header);
            if (header->inherits("QFrame")) {
                QFont font(QStringLiteral("Trebuchet MS"));
                font.setPointSize(10);
                font.setBold(true);
                header->setFont(font);
            }
            headerViewer_->SetActive(header);
        }
        // Must follow the change of active group above, because the panel goes into whichever
        // group is active at this moment.
        PlaceNavigationPanel(page);
    }
    try {
        pagePanel_->SetActive(page);
    } catch (const std::exception&) {
        // A page that cannot be shown leaves the panel empty.
    }
    if (previousNo > 0) {
        setEnabled(false);
        setEnabled(true);
    }
    ActionsUpdate();
}

// Moves the page's navigation panel into the active navigator group. The caller must have made the
// page's group active, and that group's control needs a layout. A page without a panel, or a group
// without a control, is left as it is.
void TKLMainForm::PlaceNavigationPanel(TBasePage* page)
{
    QWidget* nav = page->GetPageControl(0);
    QWidget* control = navBar_->GroupControl(navBar_->ActiveGroup());
    if (!nav || !control)
        return;
    nav->setParent(control);
    control->layout()->addWidget(nav);
    nav->setVisible(true);
}

void TKLMainForm::ShowGlobalForm(QWidget* form)
{
    // With a form, the window shows the global page in place of the navigator and its pages; with
    // null it goes back. The stack is switched before ActionsUpdate, which looks at the visible
    // side to decide whether the server commands are enabled.
    if (form) {
        mainPages_->setCurrentWidget(globalPage_);
        if (globalViewer_->Active() != form)
            globalViewer_->SetActive(form);
        // A global form covers the current page, so printing is turned off here; going back asks
        // the page again through UpdatePrintAction.
        if (QAction* print = FindAction(QStringLiteral("PrintAction")))
            print->setEnabled(false);
        ActionsUpdate();
        return;
    }
    mainPages_->setCurrentWidget(navigatorPage_);
    if (globalViewer_->Active())
        globalViewer_->SetActive(nullptr);
    UpdatePrintAction();
    ActionsUpdate();
}

// A group's tag is its page number, so choosing a group is the same as asking for that page.
// ShowPage drops the call when it caused the change itself.
void TKLMainForm::NavActiveGroupChanged(int group)
{
    ShowPage(navBar_->GroupTag(group));
}

// Adapts the navigator to the current server: groups are greyed by console rights and shown or
// hidden by the kind of server. navigatorPages_ and the navigator's groups must be in the same
// order, since one index serves both.
void TKLMainForm::UpdateNavGroups()
{
    const bool consoleRights = connection_ && connection_->HasConsoleRights();
    for (int group = 0; group < navigatorPages_.size(); ++group) {
        const TPageDescriptor& page = navigatorPages_[group];
        const bool greyed = page.navigation.needsConsoleRights && !consoleRights;
        // The window leaves the page before its group is greyed, so the user is not kept on a page
        // the connection lacks the rights for.
        if (greyed && currentPageNo_ == page.pageNo)
            ShowPage(pageno::Connections);
        navBar_->SetGroupGreyed(group, greyed);
    }
    // The groups follow the kind of the current server on every change of
    // server; page switching waits while they are rebuilt.
    const bool linux = monitor_ && monitor_->GetIsLinux();
    const ServerKind kind = linux ? ServerKind::Linux : ServerKind::NetWare;
    // While this is set ShowPage returns at once, so group changes fired by the rebuild do not
    // open pages. It must be cleared before the ShowPage call further down, which would otherwise
    // be ignored too.
    navRestoring_ = true;
    navBar_->BeginUpdate();
    for (int group = 0; group < navigatorPages_.size(); ++group)
        navBar_->SetGroupVisible(group, navigatorPages_[group].Serves(kind));
    for (int group = 0; group < navBar_->GroupCount(); ++group)
        navBar_->SetGroupVisibleForCustomization(group, navBar_->GroupVisible(group));
    navBar_->EndUpdate();
    navRestoring_ = false;
    // A page of the other kind of server does not stay in front.
    const int currentGroup = navBar_->FindGroupByTag(currentPageNo_);
    // On a Linux server a hidden current group leads to the disk manager page, on NetWare to the
    // connections page.
    if (currentPageNo_ > 0 && currentGroup >= 0 && !navBar_->GroupVisible(currentGroup))
        ShowPage(linux ? pageno::DiskManager : pageno::Connections);
    ActionsUpdate();
    if (monitor_ && currentPageNo_ > 0) {
        const int state = monitor_->GetState();
        // The rebuild may have moved the active group while ShowPage was ignoring calls; in states
        // 3 and 4 this opens the page of the active group. If it is already in front, ShowPage
        // returns without doing anything.
        if ((state == 3 || state == 4) && navBar_->ActiveGroup() >= 0)
            NavActiveGroupChanged(navBar_->ActiveGroup());
    }
}

void TKLMainForm::ActionsUpdate()
{
    // The page actions mirror their navigator groups, found through the shared page number, so
    // this must run after each change to the page or the groups. An action can be visible yet
    // disabled, as when its group is greyed for lack of console rights.
    for (QAction* action : pageActions_) {
        const int tag = ActionTag(action);
        const int group = navBar_->FindGroupByTag(tag);
        action->setChecked(tag == currentPageNo_);
        action->setVisible(navBar_->GroupVisibleForCustomization(group));
        // Reads the visibility set on the line before, so the two calls must keep this order.
        action->setEnabled(action->isVisible() && navBar_->GroupVisible(group) && !navBar_->GroupGreyed(group));
    }
    const bool navigator = mainPages_->currentWidget() == navigatorPage_;
    for (const char* name : {"mnuGoItem", "mnuServerItem", "mm_ConfigAnalyzer", "mm_ManageConfigs"})
        if (QAction* action = FindAction(QString::fromLatin1(name)))
            action->setEnabled(navigator);
}

// The text colour is derived from the same lightened background, so it stays darker than its
// ground whatever the theme. ShowPage calls this for a new header and ApplyColors for the one
// already in place.
void TKLMainForm::ApplyHeaderColors(QWidget* header)
{
    const TThemeColors theme = ThemeColors();
    const TColor back = LightenColor(theme.header, 10);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, ToQ(back));
    palette.setColor(QPalette::WindowText, ToQ(DarkenColor(back, 70)));
    header->setPalette(palette);
    header->setAutoFillBackground(false); // the strip's gradient shows through
}

// Reads the theme anew and hands the colours to each part of the window. Needed again after a
// theme change, because each widget keeps its own palette copy.
void TKLMainForm::ApplyColors()
{
    InitColorUtils();
    const TThemeColors theme = ThemeColors();
    SetBackground(splitter_, theme.background);
    SetBackground(globalViewer_, theme.background);
    SetBackground(this, theme.background);
    SetBackground(rightPanel_, theme.panel);
    SetBackground(infoPanel_, theme.panel);
    if (QWidget* header = headerViewer_->Active())
        ApplyHeaderColors(header);
    if (auto* strip = headerStrip_) {
        // The strip reads its colours when it paints.
        strip->setProperty("headerColor", ToQ(theme.header));
        strip->setProperty("headerLightColor", ToQ(LightenColor(theme.header, 75)));
        strip->setProperty("panelColor", ToQ(theme.panel));
        // Setting a dynamic property does not repaint an ordinary widget, so the repaint is asked
        // for.
        strip->update();
    }
}

// --- update tick -----------------------------------------------------------

void TKLMainForm::StartUpdateTimer()
{
    if (updateTimer_)
        updateTimer_->Start();
}

bool TKLMainForm::UpdateTimerEnabled() const { return updateTimer_ && updateTimer_->GetEnabled(); }

// The speed is kept in the menu's "Tag" property and not in a member, which lets the component
// state save and restore it by name. The value is in milliseconds, or -1 for paused.
int TKLMainForm::UpdateSpeed() const { return updateSpeedMenu_->property("Tag").toInt(); }

void TKLMainForm::SetUpdateSpeed(int tag)
{
    updateSpeedMenu_->setProperty("Tag", tag == 0 ? DefaultSpeedMs : tag);
    for (QAction* item : updateSpeedMenu_->actions())
        if (item->isCheckable())
            item->setChecked(ActionTag(item) == tag);
}

// The window's heartbeat. It delivers the monitor's events, reloads options changed elsewhere,
// updates the information panel and refreshes the current page when its interval is over. A tick
// is dropped while the timer is off, the window is closing, or an earlier tick has the guard set.
void TKLMainForm::UpdateTimerTimer()
{
    if (!updateTimer_ || !updateTimer_->GetEnabled() || closing_ || tickGuard_)
        return;
    try {
        if (const auto client = MonitorClient())
            client->ProcessEvents(0);
    } catch (const std::exception& e) {
        // A failing event is reported in the background and the tick goes on, so one bad event
        // does not stop the panels from updating.
        ReportBackgroundError(BackgroundErrorSource::TimerEvent, e);
    }
    if (closing_)
        return; // an event may have ended the window
    if (monitor_)
        monitor_->Touch();
    TConsoleOptions& options = context_.Options();
    // The stored options can be changed by another process, such as a second console window. They
    // are reloaded here and the shell is told, so that the new values take effect.
    if (options.StoreChangedOutside()) {
        options.LoadSettings();
        if (const auto shell = context_.Shell())
            shell->OptionsChanged();
    }
    // The guard and the busy count are undone by the destructor below, also when an update throws;
    // otherwise all later ticks would be dropped.
    tickGuard_ = true;
    ++busy_;
    struct Undo {
        TKLMainForm& window;
        ~Undo()
        {
            window.tickGuard_ = false;
            --window.busy_;
        }
    } undo{*this};
    if (onUpdateConnectionReference)
        onUpdateConnectionReference();
    {
        // Marks only the information panel's update, in a scope of its own, so the flag is down
        // again before the page refresh.
        inTick_ = true;
        struct ClearInTick {
            bool& flag;
            ~ClearInTick() { flag = false; }
        } clearInTick{inTick_};
        if (auto* info = dynamic_cast<IInfoPage*>(infoViewer_->Active()))
            info->Update();
    }
    const int speed = UpdateSpeed();
    // The speed says how long to wait between page refreshes, not how often the timer fires. At
    // 1000 a tick 400 ms after the last refresh skips the page. The paused value is tested first,
    // so -1 does not reach the cast.
    if (currentPage_ && speed != PausedSpeed && platform::ticks::hasElapsed(lastPageUpdate_, platform::ticks::Tick(speed))) {
        // The time is taken before the refresh, so the refresh counts towards the interval: at a
        // speed of 1000, one that takes 300 ms leaves 700 ms until the next is due.
        lastPageUpdate_ = platform::ticks::now();
        currentPage_->Refresh(true);
    }
}

// --- status bar and activity ---------------------------------------------------

void TKLMainForm::UpdateStatusBar(int connections, int utilization, int usedMemory)
{
    // Negative numbers mean that a value is not known, and its panel is then left blank. The user
    // panel is filled on each call.
    if (closing_)
        return;
    const QString texts[] = {
        connections < 0 ? QString() : QStringLiteral("Connections: %1").arg(connections),
        utilization < 0 ? QString() : QStringLiteral("Utilization: %1%").arg(utilization),
        usedMemory < 0 ? QString() : QStringLiteral("Used memory: %1%").arg(usedMemory),
        QStringLiteral("User: %1").arg(userName_),
    };
    for (int i = 0; i < 4; ++i) {
        // Panel 0 holds the activity picture, so the four texts go to panels 1 to 4 and the list
        // must have at least five entries.
        QLabel* panel = statusPanels_[i + 1];
        const QString text = PanelText(texts[i]);
        panel->setText(text);
        // A text 80 pixels wide asks for 90. If a later one needs only 75 the panel stays at 90,
        // so the bar does not jitter as the numbers change.
        const int needed = panel->fontMetrics().horizontalAdvance(text) + 10;
        if (panel->minimumWidth() < needed)
            panel->setMinimumWidth(needed); // panels only widen
    }
    statusBar()->update();
}

void TKLMainForm::StatusPanelClicked(int panel)
{
    // Only the utilization and memory panels react; the numbers match the order in which
    // UpdateStatusBar fills the panels. Without a connection the viewer gets an empty server name.
    if (panel != 2 && panel != 3)
        return;
    const QString server = connection_ ? connection_->GetServerName() : QString();
    LaunchTrendViewer(server, panel == 2 ? QStringLiteral("Server|% Utilization") : QStringLiteral("Server|% Memory used"));
}

// Counts nested activities, so the animation stops only when the last one ends: on, on, off leaves
// 1 and it keeps running. A surplus "off" is held at 0, so it cannot cancel a later "on".
void TKLMainForm::SetActivity(bool on)
{
    int count = animator_->property("Tag").toInt();
    count = on ? count + 1 : std::max(0, count - 1);
    animator_->setProperty("Tag", count);
    const bool running = count > 0;
    // Only the first activity starts the timer; a nested one leaves the running animation
    // undisturbed.
    if (running && !animatorTimer_->isActive()) {
        animatorTimer_->start();
        stepAnimator_(); // one frame on at once
    } else if (!running) {
        animatorTimer_->stop();
    }
    if (!statusPanels_.isEmpty()) {
        statusPanels_[0]->setPixmap(ActivityPicture(running));
        statusPanels_[0]->setProperty("ImageIndex", running ? 3 : 2);
    }
}

int TKLMainForm::ActivityCount() const { return animator_->property("Tag").toInt(); }

// --- information panel -----------------------------------------------------

void TKLMainForm::SetInfoPage(int kind)
{
    // Asking for the kind already shown does nothing, so a width the user has set with the
    // splitter is kept.
    if (kind == infoPageKind_)
        return;
    infoPageKind_ = kind;
    // Only kind 0 places its page here. For the other kinds the viewer must already hold the page,
    // as the width below is taken from the active one.
    if (kind == 0)
        infoViewer_->SetActive(healthPage_);
    if (kind != 2) {
        if (auto* page = dynamic_cast<IInfoPage*>(infoViewer_->Active())) {
            const int width = page->GetPreferredWidth() + 2;
            QList<int> sizes = splitter_->sizes();
            if (sizes.size() == 3) {
                // The right panel takes the page's width and the middle one absorbs the
                // difference. Sizes 200, 600, 200 with a preferred width of 248 become 200, 550,
                // 250, so the total stays 1000. If the middle has too little room it stops at 0.
                sizes[1] = std::max(0, sizes[1] + sizes[2] - width);
                sizes[2] = width;
                splitter_->setSizes(sizes);
            }
            page->Update();
        }
    }
}

// --- shell events ------------------------------------------------------------

void TKLMainForm::ShellEvent(std::uint8_t code, QVariant& data)
{
    // Entry point for events raised through the shell. What data holds depends on the code: a
    // list, a string or nothing. A value that is no list gives an empty one, so the size tests
    // below discard it without an error.
    if (closing_)
        return;
    const QVariantList list = data.toList();
    switch (code) {
    case shellevent::ServerCheck:
        // The server check comes before the refresh, so the refreshed page reflects its outcome.
        if (onCheckServer)
            onCheckServer(true);
        if (QAction* refresh = FindAction(QStringLiteral("RefreshAction")))
            refresh->trigger();
        break;
    case shellevent::OptionsChanged: OptionsChanged(); break;
    case shellevent::UpdatePrintAction: UpdatePrintAction(); break;
    case shellevent::ShowLoadDialog:
        if (onShowLoadDialog)
            onShowLoadDialog(false, QString());
        break;
    case shellevent::ShowLoadDialogFor:
        if (onShowLoadDialog)
            onShowLoadDialog(false, data.toString());
        break;
    case shellevent::MergeBar:
    case shellevent::UnmergeBar:
        // The list holds the bar's name and then the component that owns it. Both events use the
        // window's ToolBar, unlike the page bars in ShowPage, which go into MainBar. The
        // visibility is updated afterwards because the tool bar may have gained its first button
        // or lost its last.
        if (list.size() == 2) {
            const QString barName = list[0].toString();
            QObject* component = list[1].value<QObject*>();
            if (code == shellevent::MergeBar)
                MergeComponentBar(this, component, QStringLiteral("ToolBar"), false, barName);
            else
                UnmergeComponentBar(this, component, QStringLiteral("ToolBar"), barName);
            UpdateToolBarVisibility();
        }
        break;
    case shellevent::ShowDateTimeDialog:
        if (onShowDateTimeDialog)
            onShowDateTimeDialog();
        break;
    case shellevent::StatusCounters:
        if (list.size() == 3)
            UpdateStatusBar(list[0].toInt(), list[1].toInt(), list[2].toInt());
        break;
    default: break; // 2, 4 to 9 and 12 have no reaction here
    }
}

// Spreads the option values to the places that keep their own copies: this window, the shared
// globals and the nwswitches variables. A new option needs a line for each copy that uses it, or
// parts of the program would go on with the old value.
void TKLMainForm::OptionsChanged()
{
    if (const auto list = MonitorList()) {
        try {
            list->ReloadDefaults();
        } catch (const std::exception& e) {
            // A failure to reload the monitors' defaults is reported, and the other options are
            // still applied.
            ReportBackgroundError(BackgroundErrorSource::TimerEvent, e);
        }
    }
    const TOptionValues& values = context_.Options().Values();
    TOptionGlobals& globals = context_.OptionGlobals();
    useSlp_ = values.useSlp;
    globals.canonicNames = values.useShortNames;
    globals.showLongFileNames = values.showLongFileNames;
    nwswitches::longNames = values.showLongFileNames;
    // Filled by position, so the values must stay in the order of the structure's fields; swapping
    // two would compile and switch the wrong features.
    globals.agentUse = {values.localDisk, values.dirStats, values.searchFiles, values.scanOpen, values.scanActive,
                        values.purgeFiles, values.setProperties, values.deleteFiles, values.dirScan};
    nwswitches::scanOpenFilesThroughAgent = values.scanOpen;
    nwswitches::scanConnectionsThroughAgent = values.scanActive;
    nwswitches::RP_DirStats = values.dirStats;
    nwswitches::RP_DirScan = values.dirScan;
    nwswitches::RP_SearchFiles = values.searchFiles;
    nwswitches::RP_PurgeFiles = values.purgeFiles;
    nwswitches::RP_DeleteFiles = values.deleteFiles;
    nwswitches::RP_SetProperties = values.setProperties;
    // Without a monitor the earlier logon name and password stay in the globals.
    if (monitor_) {
        globals.logonUserName = monitor_->GetLogonUserName();
        globals.logonPassword = monitor_->GetLogonPassword();
    }
    // Told last, so that cached pages which read the globals find the new values there.
    if (pageCache_)
        pageCache_->OptionsChanged();
}

void TKLMainForm::UpdatePrintAction()
{
    if (closing_)
        return;
    // Printing goes through the preview, which also writes PDF and exports:
    // no printer is needed for it, nor for its set-up.
    const bool printable = currentPage_ && currentPage_->CanPrint();
    for (const char* name : {"PrintAction", "mm_PrintSetup"})
        if (QAction* action = FindAction(QString::fromLatin1(name)))
            action->setEnabled(printable);
}

void TKLMainForm::UpdateToolBarVisibility()
{
    // An empty tool bar would still take up a strip of the window, so it is hidden until it has an
    // action.
    if (toolBar_)
        toolBar_->setVisible(!toolBar_->actions().isEmpty());
}

bool TKLMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // The update is queued, so it runs after the tool bar has finished with this event and does
    // not show or hide the bar from inside it. The event itself is passed on and not consumed.
    if (watched == toolBar_ && (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved))
        QMetaObject::invokeMethod(this, [this] { UpdateToolBarVisibility(); }, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

// The tick is stopped while the exception is handled. Any message box shown meanwhile runs its own
// event loop, in which further ticks could raise the same error again and stack up boxes. The
// timer resumes afterwards unless the window is closing.
void TKLMainForm::AppException(std::exception_ptr exception)
{
    if (updateTimer_)
        updateTimer_->SetEnabled(false);
    struct Resume {
        TKLMainForm& window;
        ~Resume()
        {
            if (window.updateTimer_ && !window.closing_)
                window.updateTimer_->SetEnabled(true);
        }
    } resume{*this};
    GuardedApplication::HandleEventException(exception);
}

// --- settings ------------------------------------------------------------------

namespace {

const QString MainFormSection = QStringLiteral("Main Form");
// Each entry is a component's name and one of its properties. The two functions below pass the
// same list, so a saved value is found again; renaming a component loses its stored state.
const QStringList StoredProperties = {
    QStringLiteral("mm_UpdateSpeed.Tag"),  QStringLiteral("mm_NavBar.Down"),    QStringLiteral("mm_StatusBar.Down"),
    QStringLiteral("mm_InfoPanel.Down"), QStringLiteral("mm_NavPane.Action"), QStringLiteral("dxNavBar.Tag"),
};

} // namespace

void TKLMainForm::SaveFormState()
{
    auto key = TMainRegistryStorage().Section(MainFormSection);
    // The normal geometry is that of the window when neither maximized nor minimized, so a
    // maximized window does not store the screen's size as its own.
    const QRect frame = normalGeometry();
    key.writeInteger(QStringLiteral("WindowState"), int(windowState()));
    key.writeInteger(QStringLiteral("Left"), frame.x());
    key.writeInteger(QStringLiteral("Top"), frame.y());
    key.writeInteger(QStringLiteral("Width"), frame.width());
    key.writeInteger(QStringLiteral("Height"), frame.height());
    // The active group, and the navigation pane's state on its action.
    navBar_->setProperty("Tag", navBar_->ActiveGroup());
    if (QAction* navPane = FindAction(QStringLiteral("mm_NavPane")))
        navPane->setProperty("Action", navPane->isChecked());
    TxOvcComponentState state(this);
    state.SetStorage(TMainRegistryStorage::Root, TMainRegistryStorage().KeyName());
    state.SetSection(MainFormSection);
    state.SetStoredProperties(StoredProperties);
    state.SaveState();
}

void TKLMainForm::RestoreFormState()
{
    const TMainRegistryStorage storage;
    const auto key = platform::RegistryKey::open(TMainRegistryStorage::Root,
                                                 storage.KeyName() + QLatin1Char('\\') + MainFormSection);
    // On a first start there is no key, and the window keeps its present geometry. The same holds
    // for a stored size that is missing or not positive; a missing position alone falls back to
    // the current one.
    if (key) {
        const int width = key->readInteger(QStringLiteral("Width"), 0);
        const int height = key->readInteger(QStringLiteral("Height"), 0);
        if (width > 0 && height > 0)
            setGeometry(key->readInteger(QStringLiteral("Left"), x()), key->readInteger(QStringLiteral("Top"), y()),
                        width, height);
    }
    TxOvcComponentState state(this);
    state.SetStorage(TMainRegistryStorage::Root, storage.KeyName());
    state.SetSection(MainFormSection);
    state.SetStoredProperties(StoredProperties);
    state.RestoreState();
    // A stored speed of 0 stands for the default one.
    if (UpdateSpeed() == 0)
        updateSpeedMenu_->setProperty("Tag", DefaultSpeedMs);
    else
        updateSpeedMenu_->setProperty("Tag", UpdateSpeed());
    context_.OptionGlobals().canonicNames = context_.Options().Values().useShortNames;
    if (QAction* navPane = FindAction(QStringLiteral("mm_NavPane"))) {
        const QVariant stored = navPane->property("Action");
        // An invalid value means that nothing was stored, and the pane then keeps its present
        // state instead of being taken as closed.
        if (stored.isValid())
            navPane->setChecked(stored.toBool());
    }
    // The restored check states take effect (the window does not reselect a
    // group from "dxNavBar.Tag": the navigator keeps its own state).
    for (const char* name : {"mm_NavBar", "mm_StatusBar", "mm_NavPane", "mm_InfoPanel"})
        if (QAction* item = FindAction(QString::fromLatin1(name)))
            Q_EMIT item->toggled(item->isChecked());
}

void TKLMainForm::SaveNavigatorState()
{
    // The navigator's state goes to its own subkey below the main one, apart from the window's
    // values; RestoreNavigatorState must use the same path.
    auto key = TMainRegistryStorage().Section();
    SaveNavBarState(navBar_, &key, QStringLiteral("Main Form\\NavBar"));
}

void TKLMainForm::RestoreNavigatorState()
{
    // Opens the key without the means to create it, so reading leaves the registry as it is; with
    // no key the navigator keeps its built-in arrangement.
    const auto key = platform::RegistryKey::open(TMainRegistryStorage::Root,
                                                 TMainRegistryStorage().KeyName());
    if (key)
        RestoreNavBarState(navBar_, &*key, QStringLiteral("Main Form\\NavBar"));
}
