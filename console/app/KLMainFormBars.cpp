// The main window's layout, its three bars and its status bar.
#include "console/app/CheckItem.h"
#include "console/app/KLMainForm.h"
#include "shell/BasePage.h"
#include "shell/InfoPage.h"
#include "shell/NavBar.h"
#include "shell/PageNumbers.h"
#include "shell/selection/ServerComboBox.h"
#include "ui/BarMerging.h"
#include "ui/FormViewer.h"

#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Eighty frames at 50 ms make one full turn of the ring last 4 seconds. The lit dot is chosen by
// dividing by AnimatorFrames / 8, so the count must not fall below 8, where that quotient becomes
// zero, and a multiple of 8 gives the dots equal time.
constexpr int AnimatorFrames = 80;
constexpr int AnimatorFrameMs = 50;
constexpr int HeaderHeight = 27;

// The strip behind the header viewer: a gradient from the header colour to
// that colour lightened, a white line left and top, a panel-coloured line
// along the bottom.
class THeaderStrip : public QWidget {
public:
    // The colours come as the properties "headerColor", "headerLightColor"
    // and "panelColor" (ApplyColors sets them).
    explicit THeaderStrip(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("PaintBox1")); }

protected:
    // The colours are looked up again at every paint. Setting a dynamic property does not itself
    // schedule a repaint, so a new colour shows the next time the strip is painted.
    void paintEvent(QPaintEvent*) override
    {
        // A property that has not been set comes back as an invalid QVariant, and then the
        // built-in fallback is used. That lets the strip paint before any colours have been
        // applied.
        const auto color = [this](const char* name, QColor fallback) {
            const QVariant value = property(name);
            return value.isValid() ? value.value<QColor>() : fallback;
        };
        const QColor header = color("headerColor", QColor(0x9e, 0xbe, 0xf5));
        const QColor headerLight = color("headerLightColor", QColor(0xe7, 0xef, 0xfd));
        const QColor panel = color("panelColor", QColor(0xd4, 0xd0, 0xc8));
        QPainter painter(this);
        // The gradient spans the current height, so it still reaches from the top edge to the
        // bottom edge if the strip's height changes.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, header);
        gradient.setColorAt(1, headerLight);
        painter.fillRect(rect(), gradient);
        // The end points are width() - 1 and height() - 1 because drawLine includes both ends. The
        // panel-coloured line is drawn last and so also owns the bottom left pixel, which the
        // white left line has already touched.
        painter.setPen(Qt::white);
        painter.drawLine(0, 0, width() - 1, 0);
        painter.drawLine(0, 0, 0, height() - 1);
        painter.setPen(panel);
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
};

// A status panel that reports clicks.
class TStatusPanel : public QLabel {
public:
    // The width is only a minimum, so a longer text can still widen the panel. The index is kept
    // so that one callback can serve several panels and tell them apart.
    TStatusPanel(int index, int width, std::function<void(int)> clicked)
        : index_(index), clicked_(std::move(clicked))
    {
        setObjectName(QStringLiteral("StatusPanel%1").arg(index));
        setMinimumWidth(width);
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }

protected:
    // The click is reported on release of the left button only. An empty callback is allowed and
    // simply skipped; QLabel still gets the event in either case.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && clicked_)
            clicked_(index_);
        QLabel::mouseReleaseEvent(event);
    }

private:
    int index_;
    std::function<void(int)> clicked_;
};

// Frame i of the activity animation: a ring of dots with one lit.
QPixmap AnimatorFrame(int frame)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it is cleared first; otherwise stray pixels would
    // show between the dots.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre of the 16 by 16 picture, turning the painter is enough to
    // place each dot. A dot reaches 5.5 + 1.8 = 7.3 pixels from the centre, which stays inside the
    // 8 available.
    painter.translate(8, 8);
    for (int dot = 0; dot < 8; ++dot) {
        // Each dot is lit for ten frames: frames 0 to 9 light dot 0 at the top, 10 to 19 the next
        // one clockwise, and 70 to 79 light dot 7. For frame 25 the result is 25 / 10 = 2. The 80
        // frames therefore show only eight different pictures.
        const bool lit = dot == (frame / (AnimatorFrames / 8)) % 8;
        painter.setBrush(lit ? QColor(0, 90, 200) : QColor(190, 190, 190));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(0, -5.5), 1.8, 1.8);
        // The turn comes after the drawing, so dot 0 stays at the top. Eight steps of 45 degrees
        // close the circle.
        painter.rotate(45);
    }
    return pixmap;
}

// The object name matters as much as the caption, since FindAction looks items up by it. The menu
// owns the new action, and the action is returned so that the caller can hide, disable or connect
// it.
QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut = {})
{
    auto* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

// The starting check state is set before the caller can connect anything, so building a checked
// item does not run its toggled handler.
TCheckItem* AddCheck(QMenu* menu, const QString& name, const QString& caption, bool down,
                     const QKeySequence& shortcut = {})
{
    auto* item = new TCheckItem(name, caption, menu);
    item->setChecked(down);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    menu->addAction(item);
    return item;
}

// The menu and the action that represents it in the bar get different names, "mm_File" and
// "mm_FileItem" for example. FindAction searches for actions only, so a top-level menu must be
// asked for with the "Item" suffix. The tag also sits on that action, not on the menu.
QMenu* AddMenu(QMenuBar* bar, const QString& name, const QString& caption, int tag)
{
    auto* menu = bar->addMenu(caption);
    menu->setObjectName(name);
    SetActionTag(menu->menuAction(), tag);
    menu->menuAction()->setObjectName(name + QStringLiteral("Item"));
    return menu;
}

} // namespace

// Builds the central area and has to run before BuildBars, which creates its page actions from the
// navigatorPages_ list filled here. The handlers below look up "mm_InfoPanel" when they fire and
// not while connecting, because that action is only made later, in BuildBars.
void TKLMainForm::BuildLayout()
{
    mainPages_ = new QStackedWidget(this);
    mainPages_->setObjectName(QStringLiteral("MainPages"));
    globalPage_ = new QWidget(mainPages_);
    globalPage_->setObjectName(QStringLiteral("GlobalPage"));
    globalPage_->setWindowTitle(QStringLiteral("Global"));
    auto* globalLayout = new QVBoxLayout(globalPage_);
    globalLayout->setContentsMargins(0, 0, 0, 0);
    globalViewer_ = new TFormViewer(globalPage_);
    globalViewer_->setObjectName(QStringLiteral("GlobalViewer"));
    globalLayout->addWidget(globalViewer_);
    navigatorPage_ = new QWidget(mainPages_);
    navigatorPage_->setObjectName(QStringLiteral("NavigatorPage"));
    mainPages_->addWidget(globalPage_);
    mainPages_->addWidget(navigatorPage_);
    // A QStackedWidget shows the first page added to it, which would be the global one, so the
    // navigator page is selected explicitly.
    mainPages_->setCurrentWidget(navigatorPage_);

    auto* navigatorLayout = new QHBoxLayout(navigatorPage_);
    navigatorLayout->setContentsMargins(0, 0, 0, 0);
    // The panes join the splitter in the order they are constructed: left pane 0, right panel 1,
    // info panel 2. The stretch factors, the starting sizes and the handle number tested further
    // down all depend on that order.
    splitter_ = new QSplitter(Qt::Horizontal, navigatorPage_);
    splitter_->setObjectName(QStringLiteral("Splitters"));
    // Dragging a handle can shrink a pane to its minimum size but not to nothing. Hiding a pane is
    // left to the check items of the View menu, so their ticks keep matching what is on screen.
    splitter_->setChildrenCollapsible(false);
    navigatorLayout->addWidget(splitter_);

    leftPane_ = new QWidget(splitter_);
    leftPane_->setObjectName(QStringLiteral("LeftPane"));
    auto* leftLayout = new QVBoxLayout(leftPane_);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    navBar_ = new TKLNavBar(leftPane_);
    leftLayout->addWidget(navBar_);
    leftPane_->setMinimumWidth(160);
    // One group a registered page, tagged with its number.
    navigatorPages_ = context_.Pages().InNavigator();
    for (const TPageDescriptor& page : std::as_const(navigatorPages_))
        navBar_->AddGroup(page.navigation.groupName, page.caption, page.pageNo, page.navigation.expandable,
                          page.navigation.visibleAtStart);
    navBar_->setProperty("Tag", -1);
    // The signal is connected after the groups have been added, so nothing emitted while the bar
    // is being filled reaches NavActiveGroupChanged.
    connect(navBar_, &TKLNavBar::activeGroupChanged, this, [this](int group) { NavActiveGroupChanged(group); });

    rightPanel_ = new QWidget(splitter_);
    rightPanel_->setObjectName(QStringLiteral("RightPanel"));
    auto* rightLayout = new QVBoxLayout(rightPanel_);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    headerStrip_ = new THeaderStrip(rightPanel_);
    headerStrip_->setFixedHeight(HeaderHeight);
    auto* headerLayout = new QVBoxLayout(headerStrip_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerViewer_ = new TFormViewer(headerStrip_);
    headerViewer_->setObjectName(QStringLiteral("HeaderViewer"));
    // The viewer fills the whole strip, with no margins, and would cover the gradient if it
    // painted a background of its own.
    headerViewer_->SetViewerTransparent(true);
    headerLayout->addWidget(headerViewer_);
    rightLayout->addWidget(headerStrip_);
    pagePanel_ = new TFormViewer(rightPanel_);
    pagePanel_->setObjectName(QStringLiteral("PagePanel"));
    // The stretch of 1 gives the page all the height that the fixed header strip leaves over.
    rightLayout->addWidget(pagePanel_, 1);

    infoPanel_ = new QWidget(splitter_);
    infoPanel_->setObjectName(QStringLiteral("InfoPanel"));
    auto* infoLayout = new QVBoxLayout(infoPanel_);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoTab_ = new QTabWidget(infoPanel_);
    infoTab_->setObjectName(QStringLiteral("InfoTab"));
    infoTab_->setTabsClosable(true);
    infoViewer_ = new TFormViewer(infoTab_);
    infoViewer_->setObjectName(QStringLiteral("InfoViewer"));
    // QTabWidget emits currentChanged when its first tab is added. The connection to SetInfoPage
    // comes later, so that first change is not handled.
    infoTab_->addTab(infoViewer_, QStringLiteral("Status"));
    infoLayout->addWidget(infoTab_);
    // Triggering the check item flips its tick, and its toggled handler then hides infoPanel_.
    // Hiding the panel directly would leave the menu ticked for a pane that is gone.
    connect(infoTab_, &QTabWidget::tabCloseRequested, this, [this](int) {
        // The tab stays: closing it hides the panel through "Status Pane".
        if (QAction* statusPane = FindAction(QStringLiteral("mm_InfoPanel")))
            statusPane->trigger();
    });
    // Index 0 is the status tab and selects info page 0. Any other index, including the -1 sent
    // when no tab is left, selects 1.
    connect(infoTab_, &QTabWidget::currentChanged, this, [this](int index) { SetInfoPage(index == 0 ? 0 : 1); });
    // Handle i lies to the left of pane i, so handle 2 is the one between the page and the info
    // panel. Only that drag, made while the pane is switched on, tells the active info page its
    // new preferred width. The cast gives null when there is no active page or it is not an
    // IInfoPage, and nothing is stored.
    connect(splitter_, &QSplitter::splitterMoved, this, [this](int, int handle) {
        QAction* statusPane = FindAction(QStringLiteral("mm_InfoPanel"));
        if (handle != 2 || !statusPane || !statusPane->isChecked())
            return;
        if (auto* page = dynamic_cast<IInfoPage*>(infoViewer_->Active()))
            page->SetPreferredWidth(infoViewer_->width());
    });

    // When the window is resized the middle pane takes up the difference, while the two outer
    // panes keep their widths as far as possible.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    // These are proportions of 1:4:1 as much as pixel counts, because QSplitter adjusts them to
    // the width it really has.
    splitter_->setSizes({200, 800, 200});
    setCentralWidget(mainPages_);
}

// Needs the panes and navigatorPages_ from BuildLayout. The order inside matters as well: the
// shared actions come first, then the menus, then the toolbars that reuse actions from both, and
// the check items are connected last.
void TKLMainForm::BuildBars()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    bar->setWindowTitle(QStringLiteral("Main Menu"));

    auto* actions = new QObject(this);
    actions->setObjectName(QStringLiteral("Actions"));
    // The actions belong to a child object of the form, which keeps them within reach of
    // FindAction's recursive search. Adding each one to the form as well lets its shortcut work
    // without depending on a menu or toolbar that contains it.
    auto makeAction = [this, actions](const QString& name, const QString& caption, const QKeySequence& key = {}) {
        auto* action = new QAction(caption, actions);
        action->setObjectName(name);
        if (!key.isEmpty())
            action->setShortcut(key);
        addAction(action);
        return action;
    };
    QAction* refresh = makeAction(QStringLiteral("RefreshAction"), QStringLiteral("Refresh"), Qt::Key_F5);
    QAction* exitAction = makeAction(QStringLiteral("ExitAction"), QStringLiteral("Exit"));
    QAction* print = makeAction(QStringLiteral("PrintAction"), QStringLiteral("Print"));
    QAction* remoteConsole =
        makeAction(QStringLiteral("RemoteConsoleAction"), QStringLiteral("Remote Console"), Qt::CTRL | Qt::Key_R);
    QAction* sendMessage = makeAction(QStringLiteral("SendMessageAction"), QStringLiteral("Send Message"));
    sendMessage->setToolTip(QStringLiteral("Send or Broadcast Message"));
    QAction* sshTerminal = makeAction(QStringLiteral("SSHTerminalAction"), QStringLiteral("SSH Terminal"));
    // The same action is placed in the Tools menu and on the main bar, so this one call hides both
    // entries, and showing it again brings both back.
    sshTerminal->setVisible(false);
    // The print action is updated even when there is no current page. With a page, the update
    // follows the refresh and so works from the refreshed state.
    connect(refresh, &QAction::triggered, this, [this] {
        if (currentPage_)
            currentPage_->Refresh(false);
        UpdatePrintAction();
    });
    // close() sends a close event, so leaving through this action takes the same path as closing
    // the window, and a handler can still refuse it.
    connect(exitAction, &QAction::triggered, this, [this] { close(); });
    connect(print, &QAction::triggered, this, [this, print] {
        if (currentPage_)
            currentPage_->Print(print);
    });

    // The page actions of "&Go", in the navigator's order: the page number
    // is the tag.
    auto* goGroup = new QActionGroup(actions);
    for (const TPageDescriptor& page : std::as_const(navigatorPages_)) {
        QAction* action =
            makeAction(page.navigation.actionName, page.navigation.actionCaption, page.navigation.shortcut);
        // The action group is exclusive by default, so ticking one page's action unticks the
        // previous one.
        action->setCheckable(true);
        SetActionTag(action, page.pageNo);
        goGroup->addAction(action);
        pageActions_.append(action);
        const int tag = page.pageNo;
        // The number is captured by value because the handler outlives the loop. triggered is not
        // emitted by setChecked, so code can move the tick to another page without calling
        // ShowPage.
        connect(action, &QAction::triggered, this, [this, tag] { ShowPage(tag); });
    }
    // Shortcuts shared by a Linux and a NetWare item live while visible
    // only; the pair is never visible together.
    for (QAction* action : pageActions_)
        action->setShortcutContext(Qt::WindowShortcut);

    QMenu* file = AddMenu(bar, QStringLiteral("mm_File"), QStringLiteral("&File"), 1);
    AddItem(file, QStringLiteral("mm_OpenNewWindow"), QStringLiteral("Open New Window"), Qt::CTRL | Qt::Key_N);
    file->addSeparator();
    // The same QAction serves the menu and the main bar, so enabling or disabling it changes both
    // places at once.
    file->addAction(print);
    AddItem(file, QStringLiteral("mm_PrintSetup"), QStringLiteral("Print Setup"));
    file->addSeparator();
    file->addAction(exitAction);

    QMenu* view = AddMenu(bar, QStringLiteral("mm_View"), QStringLiteral("&View"), 2);
    TCheckItem* navPane =
        AddCheck(view, QStringLiteral("mm_NavPane"), QStringLiteral("Navigation Pane"), true, Qt::CTRL | Qt::Key_F1);
    // The pane's state is stored on its action (restored by name).
    navPane->setProperty("Action", true);
    TCheckItem* statusPane =
        AddCheck(view, QStringLiteral("mm_InfoPanel"), QStringLiteral("Status Pane"), true, Qt::CTRL | Qt::Key_F2);
    QMenu* toolbars = view->addMenu(QStringLiteral("Toolbars"));
    toolbars->setObjectName(QStringLiteral("mm_Toolbars"));
    SetActionTag(toolbars->menuAction(), 1000);
    TCheckItem* standard = AddCheck(toolbars, QStringLiteral("mm_NavBar"), QStringLiteral("Standard"), true);
    TCheckItem* status = AddCheck(toolbars, QStringLiteral("mm_StatusBar"), QStringLiteral("Status"), true);
    view->addSeparator();
    updateSpeedMenu_ = view->addMenu(QStringLiteral("Update Speed"));
    updateSpeedMenu_->setObjectName(QStringLiteral("mm_UpdateSpeed"));
    // The design value; "Normal" shows checked all the same.
    updateSpeedMenu_->setProperty("Tag", 10000);
    auto* speeds = new QActionGroup(updateSpeedMenu_);
    // The tag is both stored on the menu item and handed to SetUpdateSpeed, so the table below is
    // the one place where caption and value are paired.
    struct Speed {
        const char* name;
        const char* caption;
        int tag;
    };
    // A smaller tag means a faster setting: Slow 10000, Normal 5000, Fast 2500. Paused has the
    // special value -1, which also makes the loop put a separator in front of it. Normal is picked
    // as the starting tick by its value 5000, so changing that number means changing the
    // comparison too.
    const Speed speedItems[] = {
        {"mm_Slow", "Slow", 10000}, {"mm_Normal", "Normal", 5000}, {"mm_Fast", "Fast", 2500}, {"mm_Paused", "Paused", -1}};
    for (const Speed& speed : speedItems) {
        if (speed.tag == -1)
            updateSpeedMenu_->addSeparator();
        TCheckItem* item = AddCheck(updateSpeedMenu_, QString::fromLatin1(speed.name),
                                    QString::fromLatin1(speed.caption), speed.tag == 5000);
        SetActionTag(item, speed.tag);
        speeds->addAction(item);
        const int tag = speed.tag;
        connect(item, &QAction::triggered, this, [this, tag] { SetUpdateSpeed(tag); });
    }
    // Not in the menu: the speed a tag of 0 stands for.
    auto* custom = new TCheckItem(QStringLiteral("mm_Custom"), QStringLiteral("Custom"), updateSpeedMenu_);
    // This item is not in the exclusive group either, so checking it does not untick the four
    // speeds.
    SetActionTag(custom, 1000);
    view->addAction(refresh);

    QMenu* go = AddMenu(bar, QStringLiteral("mnuGo"), QStringLiteral("&Go"), 9);
    for (QAction* action : pageActions_)
        go->addAction(action);

    QMenu* merge = AddMenu(bar, QStringLiteral("MergeItem"), QStringLiteral("!"), 10);
    // Hiding the menu's action removes the title from the bar, while the menu itself still exists
    // and can be shown later.
    merge->menuAction()->setVisible(false);

    QMenu* tools = AddMenu(bar, QStringLiteral("mm_Server"), QStringLiteral("&Tools"), 15);
    tools->addAction(remoteConsole);
    tools->addAction(sshTerminal);
    AddItem(tools, QStringLiteral("mm_Monitor"), QStringLiteral("Tovik Kalmora Monitor"), Qt::CTRL | Qt::Key_O);
    AddItem(tools, QStringLiteral("mmPerformance"), QStringLiteral("Tovik Kalmora Reports"))->setVisible(false);
    tools->addSeparator();
    AddItem(tools, QStringLiteral("mm_ConfigAnalyzer"), QStringLiteral("Config Analyzer..."));
    AddItem(tools, QStringLiteral("mm_ManageConfigs"), QStringLiteral("Manage Stored Configurations..."));
    tools->addSeparator();
    AddItem(tools, QStringLiteral("mm_Options"), QStringLiteral("Options"));

    QMenu* server = AddMenu(bar, QStringLiteral("mnuServer"), QStringLiteral("&Server"), 800);
    AddItem(server, QStringLiteral("mm_SendMessageTo"), QStringLiteral("Send Message to..."),
            Qt::CTRL | Qt::ALT | Qt::Key_M);
    AddItem(server, QStringLiteral("mm_Broadcast"), QStringLiteral("Broadcast Message..."), Qt::CTRL | Qt::Key_B);
    server->addSeparator();
    AddItem(server, QStringLiteral("mm_LoadExecute"), QStringLiteral("Load/Execute..."), Qt::CTRL | Qt::Key_L);
    AddItem(server, QStringLiteral("mm_UnloadNLM"), QStringLiteral("Unload NLM..."), Qt::CTRL | Qt::Key_U);
    server->addSeparator();
    QMenu* tasks = server->addMenu(QStringLiteral("Multi-server Tasks"));
    tasks->setObjectName(QStringLiteral("mm_MultiServerTasks"));
    SetActionTag(tasks->menuAction(), 900);
    AddItem(tasks, QStringLiteral("mm_Distribute"), QStringLiteral("Distribute..."));
    QMenu* quick = tasks->addMenu(QStringLiteral("Quick Tasks"));
    quick->setObjectName(QStringLiteral("mm_QuickTasks"));
    AddItem(quick, QStringLiteral("mm_EditQuickTasks"), QStringLiteral("Edit Quick Tasks..."));
    QMenu* taskList = quick->addMenu(QStringLiteral("Tasks"));
    taskList->setObjectName(QStringLiteral("mm_TasksList"));
    quick->addSeparator();
    AddItem(quick, QStringLiteral("mm_MoreQuickTasks"), QStringLiteral("More Quick Tasks..."))->setEnabled(false);
    tasks->addSeparator();
    AddItem(tasks, QStringLiteral("mm_ViewTaskLogs"), QStringLiteral("View Task Logs..."));
    server->addSeparator();
    AddItem(server, QStringLiteral("mm_LoginStatus"), QStringLiteral("Login Status"));
    AddItem(server, QStringLiteral("mm_TTSStatus"), QStringLiteral("TTS Status"));
    server->addSeparator();
    AddItem(server, QStringLiteral("mm_Restart"), QStringLiteral("Restart"));
    AddItem(server, QStringLiteral("mm_Shutdown"), QStringLiteral("Shutdown"));
    server->addSeparator();
    // The doubled ampersand displays a single one; a lone ampersand would be taken as the marker
    // of a mnemonic.
    AddItem(server, QStringLiteral("mm_SetDateTime"), QStringLiteral("Set Server Date && Time"));
    AddItem(server, QStringLiteral("mm_BinderyContext"), QStringLiteral("Change Bindery Context"));
    server->addSeparator();
    QMenu* parameters = server->addMenu(QStringLiteral("Parameters"));
    parameters->setObjectName(QStringLiteral("mm_Parameters"));
    AddItem(parameters, QStringLiteral("mm_ParamsLoad"), QStringLiteral("Load"));
    AddItem(parameters, QStringLiteral("mm_ParamsSave"), QStringLiteral("Save"));

    QMenu* help = AddMenu(bar, QStringLiteral("mm_Help"), QStringLiteral("&Help"), 100);
    AddItem(help, QStringLiteral("mm_Contents"), QStringLiteral("Contents"));
    AddItem(help, QStringLiteral("mm_WhatsThis"), QStringLiteral("What's this?"), Qt::SHIFT | Qt::Key_F1);
    help->addSeparator();
    AddItem(help, QStringLiteral("mm_HomePage"), QStringLiteral("Tovik Software Home Page "));
    AddItem(help, QStringLiteral("mm_CheckUpdates"), QStringLiteral("Check for Updates"));
    help->addSeparator();
    AddItem(help, QStringLiteral("mm_NovellUpdates"), QStringLiteral("Novell Updates"));
    AddItem(help, QStringLiteral("mm_MinimumPatchList"), QStringLiteral("Novell Minimum Patch List"));
    help->addSeparator();
    AddItem(help, QStringLiteral("mm_About"), QStringLiteral("Kalmora - Information..."));

    // The activity animation at the right end of the menu bar.
    animator_ = new QLabel(bar);
    animator_->setObjectName(QStringLiteral("Animator"));
    animator_->setProperty("Tag", 0);
    // The current frame number lives in this property, not in a member; stepAnimator_ reads it and
    // writes it back.
    animator_->setProperty("Frame", 0);
    animator_->setPixmap(AnimatorFrame(0));
    bar->setCornerWidget(animator_, Qt::TopRightCorner);
    animatorTimer_ = new QTimer(animator_);
    // The timer is only configured here. The picture stays at frame 0 until the timer is started
    // or stepAnimator_ is called.
    animatorTimer_->setInterval(AnimatorFrameMs);
    // Advances by one frame and wraps from 79 to 0. It is kept as a member so that a step can also
    // be made without waiting for the timer.
    stepAnimator_ = [this] {
        const int frame = (animator_->property("Frame").toInt() + 1) % AnimatorFrames;
        animator_->setProperty("Frame", frame);
        animator_->setPixmap(AnimatorFrame(frame));
    };
    // The lambda calls whatever stepAnimator_ holds when the timer fires. With the label as
    // context, the connection ends when the label is destroyed.
    connect(animatorTimer_, &QTimer::timeout, animator_, [this] { stepAnimator_(); });

    mainBar_ = addToolBar(QStringLiteral("Main Bar"));
    mainBar_->setObjectName(QStringLiteral("MainBar"));
    auto* serverLabel = new QLabel(QStringLiteral("&Server"), mainBar_);
    mainBar_->addWidget(serverLabel);
    auto* connectTo = new TServerComboBox(mainBar_);
    connectTo_ = connectTo;
    connectTo->setObjectName(QStringLiteral("ConnectTo"));
    connectTo->setToolTip(QStringLiteral("Enter server name or IP address"));
    connectTo->setFixedWidth(128);
    // Without a buddy QLabel would print the ampersand of "&Server" literally. With one, the
    // letter becomes a mnemonic that moves the focus to the combo box.
    serverLabel->setBuddy(connectTo);
    mainBar_->addWidget(connectTo);
    // The name goes to the button, and the returned menu is still empty for the caller to fill.
    // InstantPopup opens the menu on a press, as these buttons have no action of their own. The
    // button owns its menu.
    auto addDropDown = [this](const QString& name, const QString& caption) {
        auto* button = new QToolButton(mainBar_);
        button->setObjectName(name);
        button->setText(caption);
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        button->setMenu(menu);
        mainBar_->addWidget(button);
        return menu;
    };
    QMenu* trees = addDropDown(QStringLiteral("btnSelectTree"), QStringLiteral("Select NDS Tree"));
    trees->setObjectName(QStringLiteral("NDSTrees"));
    mainBar_->addSeparator();
    QMenu* sendMenu = new QMenu(mainBar_);
    AddItem(sendMenu, QStringLiteral("mm_SendToEveryone"), QStringLiteral("Send to everyone"));
    AddItem(sendMenu, QStringLiteral("mm_SendToSelected"), QStringLiteral("Send to selected..."));
    sendMessage->setMenu(sendMenu);
    mainBar_->addAction(sendMessage);
    // Looked up by name because AddItem's result was not kept. The Tools menu must already be
    // built at this point, or the lookup would give null.
    mainBar_->addAction(FindAction(QStringLiteral("mm_Monitor")));
    mainBar_->addAction(remoteConsole);
    mainBar_->addAction(sshTerminal);
    QMenu* consoles = addDropDown(QStringLiteral("btnNetWareConsoles"), QStringLiteral("NetWare Consoles"));
    AddItem(consoles, QStringLiteral("mm_RemoteManager"), QStringLiteral("Remote Manager"));
    consoles->addSeparator();
    AddItem(consoles, QStringLiteral("mm_iMonitor"), QStringLiteral("NDS iMonitor"));
    AddItem(consoles, QStringLiteral("mm_NDSManager"), QStringLiteral("NDS Manager"));
    consoles->addSeparator();
    AddItem(consoles, QStringLiteral("mm_NWAdmin"), QStringLiteral("NWAdmin"));
    AddItem(consoles, QStringLiteral("mm_ConsoleOne"), QStringLiteral("Console One"));
    mainBar_->addSeparator();
    mainBar_->addAction(refresh);
    mainBar_->addAction(print);

    toolBar_ = addToolBar(QStringLiteral("Tool Bar"));
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    // The form's eventFilter sees this bar's events before the bar does.
    toolBar_->installEventFilter(this);
    toolBar_->setVisible(false);

    // The check items of "&View".
    connect(navPane, &QAction::toggled, this, [this](bool down) {
        leftPane_->setVisible(down);
    });
    connect(statusPane, &QAction::toggled, this, [this](bool down) { infoPanel_->setVisible(down); });
    connect(standard, &QAction::toggled, this, [this](bool down) { mainBar_->setVisible(down); });
    connect(status, &QAction::toggled, this, [this](bool down) { statusBar()->setVisible(down); });
}

void TKLMainForm::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    // One minimum width for each panel, by index. The last is 0 because that panel is added with
    // stretch 1 and takes whatever width the others leave.
    const int widths[] = {21, 120, 120, 120, 100, 140, 0};
    for (int i = 0; i < 7; ++i) {
        auto* panel = new TStatusPanel(i, widths[i], [this](int index) { StatusPanelClicked(index); });
        statusPanels_.append(panel);
        // The button is a child of panel 5 and as wide as the panel's minimum of 140. Clicks on it
        // go to the button and not to StatusPanelClicked. The two widths should be changed
        // together.
        if (i == 5) {
            auto* context = new QToolButton(panel);
            context->setObjectName(QStringLiteral("spbContext"));
            context->setToolTip(QStringLiteral("Current NDS context"));
            context->setAutoRaise(true);
            context->setFixedWidth(140);
        }
        bar->addWidget(panel, i == 6 ? 1 : 0);
    }
    statusPanels_[0]->setToolTip(QStringLiteral("Reading"));
    // Comes last, when all seven panels exist.
    SetActivity(false); // the idle picture
}

QAction* TKLMainForm::FindAction(const QString& name) const
{
    // Searches all descendants of the form, not just its direct children, and returns null when no
    // action has that name. Names have to be unique, since only one match is returned. Each call
    // repeats the search, so an action created later is found as soon as it exists.
    return findChild<QAction*>(name);
}
