/*
 * Runs the trend viewer's main window, tying view choice, period, trend list, chart and table
 * together. Start-up connects to the monitor, builds the list's data source and loads the views;
 * until it finishes, the trend controls stay off. Choosing a view or an analysis tab works out the
 * range kind and period afresh, while stepping or picking dates changes the period alone, and both
 * push the result to the frame's chart manager and refresh. Menu and button states are recomputed
 * from the window's current state on a timer and after changes. Size, position and chart style go
 * to the registry on closing.
 */
#include "trendviewer/MainTrendbook.h"

#include "foundation/CommandLine.h"
#include "foundation/FatalError.h"
#include "foundation/KlMonClient.h"
#include "foundation/MessageLog.h"
#include "foundation/MonitorConnection.h"
#include "foundation/Words.h"
#include "platform/Registry.h"
#include "trendcommon/RemoteTrendDB.h"
#include "trendcommon/TrendDataFolder.h"
#include "trendcommon/ui/DateSelectionDialog.h"
#include "trendcommon/ui/ExChart.h"
#include "trendviewer/ColorSchemes.h"
#include "trendviewer/CounterListFile.h"
#include "trendviewer/TrendSeriesDataSource.h"
#include "trendviewer/TrendViewManager.h"
#include "trendviewer/TrendbookFrame.h"
#include "trendviewer/TrendbookPrint.h"
#include "trendviewer/TrendbookWizard.h"
#include "ui/BusyCursor.h"
#include "ui/CommonAboutDlg.h"
#include "ui/ComponentState.h"
#include "ui/ExecFile.h"
#include "ui/ExportSaveDlgs.h"
#include "ui/GridTableExport.h"
#include "ui/GridView.h"
#include "ui/HelpSystem.h"
#include "ui/OfficeColorScheme.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QSaveFile>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace {

const QString Source = QStringLiteral("Trendbook Reader");
const QString FileFilter = QStringLiteral("Trend Viewer Counter List (*.tvc)");
const QString HomePage = QStringLiteral("https://www.tovik.example/");

// Indexed by range kind, so the empty first entry keeps 1, 2 and 3 in line with day, week and
// month.
const char* const RangeWords[] = {"", "day", "week", "month"};

// Range kinds 2 and 3 map to week and month. Everything else, 0 included, counts as a day, so
// callers need no check of their own.
TDateKind DateKindOf(int rangeKind)
{
    switch (rangeKind) {
    case 2:
        return dkWeek;
    case 3:
        return dkMonth;
    default:
        return dkDay;
    }
}

} // namespace

QString TrendbookStateKey() { return QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\IMonitor\\Main\\Trendbook"); }

// The order of the build steps matters: BuildMenus looks the actions up by name and places the
// combo box, date label, grid and chart that BuildLayout makes, so it has to come last of the
// three. EnableTrendControls(false) then keeps the trend controls off until InitTrendViewer has
// run to its end.
TMainTrendbook::TMainTrendbook(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TMainTrendbook"));
    colorSchemes_.Select(ocsBlue);
    setWindowTitle(QStringLiteral("Tovik Kalmora Trend Viewer"));
    resize(598, 451);
    setMinimumSize(400, 300);
    // ShowError and Confirm are replaceable, and their callers test them before use. With
    // ShowError empty, failures in loading, saving and exporting pass without a message; with
    // Confirm empty, DeleteSelected deletes without asking.
    ShowError = [](const QString& text) { ShowMessageBox(text, QStringLiteral("Error"), MessageBoxKind::Error); };
    Confirm = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    const QDateTime now = QDateTime::currentDateTime();
    periodStart_ = periodEnd_ = now;
    remembered_.fill(now);
    BuildActions();
    BuildLayout();
    BuildMenus();
    EnableTrendControls(false);
    state_ = new TxOvcComponentState(this);
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\IMonitor\\Main"));
    state_->SetSection(QStringLiteral("Trendbook"));
    state_->SetStoredProperties({QStringLiteral("acnShowAnalyze.Checked")});
    UpdateActions();
    // The action states follow the window as it idles (selection, pages).
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &TMainTrendbook::UpdateActions);
    idle->start(250);
}

TMainTrendbook::~TMainTrendbook()
{
    // An exception leaving a destructor would end the program, so failures are only logged. The
    // grid lets go of the model before it is deleted. The model is also a child of this window;
    // deleting it here takes it off the child list, so it is not deleted a second time.
    try {
        if (dataSource_) {
            trendGrid_->SetSourceModel(nullptr);
            delete dataSource_;
            dataSource_ = nullptr;
        }
        serverCache_.reset();
    } catch (const std::exception& e) {
        LogMessage(tmsWarning, Source, ExceptionMessage(e));
    }
}

// The name is the key by which Action finds the action again. An empty hint leaves the status tip
// empty, while the tool tip falls back to the caption.
QAction* TMainTrendbook::NewAction(const QString& name, const QString& caption, const QString& hint)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    return action;
}

// Gives null for an unknown name, and callers use the result at once. A renamed action must
// therefore be renamed in the menus, in UpdateActions, in EnableTrendControls and in the stored
// property "acnShowAnalyze.Checked" as well.
QAction* TMainTrendbook::Action(const QString& name) const { return findChild<QAction*>(name); }

void TMainTrendbook::BuildActions()
{
    connect(NewAction(QStringLiteral("acnExit"), QStringLiteral("Exit"), QStringLiteral("Exit")), &QAction::triggered,
            this, &QWidget::close);
    connect(NewAction(QStringLiteral("acnPrint"), QStringLiteral("Print"), QStringLiteral("Print")),
            &QAction::triggered, this, [this] { Print(); });
    connect(NewAction(QStringLiteral("acnExport"), QStringLiteral("Export"), QStringLiteral("Export")),
            &QAction::triggered, this, &TMainTrendbook::OnExport);
    auto* chart = NewAction(QStringLiteral("acnViewChart"), QStringLiteral("Chart"), QStringLiteral("Chart"));
    auto* table = NewAction(QStringLiteral("acnViewTable"), QStringLiteral("Table"), QStringLiteral("Table"));
    chart->setCheckable(true);
    table->setCheckable(true);
    // Clicking the page already shown would uncheck its own action. UpdateActions sets both check
    // marks again from the frame's page, so exactly the current one stays marked.
    connect(chart, &QAction::triggered, this, [this] { frame_->SetViewPage(0); UpdateActions(); });
    connect(table, &QAction::triggered, this, [this] { frame_->SetViewPage(1); UpdateActions(); });
    connect(NewAction(QStringLiteral("acnRefresh"), QStringLiteral("Refresh"), QStringLiteral("Refresh")),
            &QAction::triggered, this, [this] { frame_->Refresh(); });
    connect(NewAction(QStringLiteral("acnAddTrend"), QStringLiteral("Add"), QStringLiteral("Add")),
            &QAction::triggered, this, &TMainTrendbook::OnAdd);
    // The lambda is needed: QAction::triggered carries the checked state, false for this action,
    // and connected directly it would arrive as the ask argument and skip the question.
    connect(NewAction(QStringLiteral("acnDeleteTrend"), QStringLiteral("Delete"), QStringLiteral("Delete")),
            &QAction::triggered, this, [this] { DeleteSelected(true); });
    connect(NewAction(QStringLiteral("acnChangeDate"), QStringLiteral("Change Date"), QStringLiteral("Change Date")),
            &QAction::triggered, this, &TMainTrendbook::OnChangeDate);
    connect(NewAction(QStringLiteral("acnNext"), QStringLiteral("Next Period"), QStringLiteral("Next")),
            &QAction::triggered, this, &TMainTrendbook::NextPeriod);
    connect(NewAction(QStringLiteral("acnPrevious"), QStringLiteral("Previous Period"), QStringLiteral("Previous")),
            &QAction::triggered, this, &TMainTrendbook::PreviousPeriod);
    const char* const styles[][3] = {{"acnStyleClassic", "Classic", "Classic"},
                                     {"acnStyleDark", "Dark", "Dark"},
                                     {"acnStyleLight", "Light", "Light"},
                                     {"acnStyleLight3D", "Light 3D", ""},
                                     {"acnStyleLightPerspective", "Light Perspective", "Light Perspective"},
                                     {"acnStyleDarkPerspective", "Dark Perspective", "Dark Perspective"}};
    // The tag is both the chart style number and the action's data. UpdateActions compares that
    // data with the frame's style to set the check mark, so tag 4, for instance, belongs to
    // "acnStyleLight3D", at index 3 of the table.
    for (int tag = 1; tag <= 6; ++tag) {
        const auto& s = styles[tag - 1];
        auto* action = NewAction(QLatin1String(s[0]), QLatin1String(s[1]), QLatin1String(s[2]));
        action->setCheckable(true);
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] { frame_->SetChartStyle(tag); UpdateActions(); });
    }
    // The doubled ampersand shows as a single one in menus. The action is already toggled when
    // triggered is sent, so UpdateShowMinMax can read the new state from it.
    auto* minMax = NewAction(QStringLiteral("acnShowAnalyze"), QStringLiteral("Show Min && Max"), QString());
    minMax->setCheckable(true);
    connect(minMax, &QAction::triggered, this, &TMainTrendbook::UpdateShowMinMax);
    connect(NewAction(QStringLiteral("acnNewWindow"), QStringLiteral("Open New Window"),
                      QStringLiteral("Open New Window")),
            &QAction::triggered, this, &TMainTrendbook::OnOpenNewWindow);
    connect(NewAction(QStringLiteral("acnSaveToFile"), QStringLiteral("Save Counter List"), QString()),
            &QAction::triggered, this, &TMainTrendbook::OnSaveCounterList);
    connect(NewAction(QStringLiteral("acnLoadFromFile"), QStringLiteral("Load Counter List"), QString()),
            &QAction::triggered, this, &TMainTrendbook::OnLoadCounterList);
    connect(NewAction(QStringLiteral("acnContents"), QStringLiteral("Contents"), QString()), &QAction::triggered, this,
            [this] { help_.Manager().ShowTableOfContents(); });
    connect(NewAction(QStringLiteral("acnHomePage"), QStringLiteral("Tovik Software Home Page"), HomePage),
            &QAction::triggered, this, [] { QDesktopServices::openUrl(QUrl(HomePage)); });
    connect(NewAction(QStringLiteral("acnAbout"), QStringLiteral("About"), QString()), &QAction::triggered, this,
            [this] {
                TCommonAboutDlg about(this);
                about.exec();
            });
}

void TMainTrendbook::BuildMenus()
{
    const auto a = [this](const char* name) { return Action(QLatin1String(name)); };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(a("acnNewWindow"));
    file->addSeparator();
    file->addActions({a("acnSaveToFile"), a("acnLoadFromFile")});
    file->addSeparator();
    file->addActions({a("acnPrint"), a("acnExport")});
    file->addSeparator();
    file->addAction(a("acnExit"));
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addActions({a("acnChangeDate"), a("acnNext"), a("acnPrevious")});
    view->addSeparator();
    QMenu* viewAs = view->addMenu(QStringLiteral("View as"));
    viewAs->addActions({a("acnViewChart"), a("acnViewTable")});
    view->addSeparator();
    view->addActions({a("acnShowAnalyze"), a("acnRefresh")});
    QMenu* actions = menuBar()->addMenu(QStringLiteral("&Actions"));
    actions->addActions({a("acnAddTrend"), a("acnDeleteTrend")});
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(a("acnContents"));
    help->addSeparator();
    help->addAction(a("acnHomePage"));
    help->addSeparator();
    help->addAction(a("acnAbout"));

    QToolBar* bar = addToolBar(QStringLiteral("View"));
    bar->setObjectName(QStringLiteral("barView"));
    bar->addWidget(new QLabel(QStringLiteral("View: "), bar));
    bar->addWidget(cbxView_);
    bar->addAction(a("acnPrevious"));
    bar->addWidget(lblDate_);
    bar->addAction(a("acnNext"));
    bar->addAction(a("acnChangeDate"));
    bar->addSeparator();
    bar->addActions({a("acnAddTrend"), a("acnDeleteTrend")});
    bar->addSeparator();
    bar->addActions({a("acnViewChart"), a("acnViewTable"), a("acnRefresh")});

    // Trend list pop-up, chart pop-up.
    trendGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* separator1 = new QAction(this);
    separator1->setSeparator(true);
    auto* separator2 = new QAction(this);
    separator2->setSeparator(true);
    trendGrid_->addActions({a("acnAddTrend"), a("acnDeleteTrend"), separator1, a("acnPrint"), a("acnExport"),
                            separator2, a("acnShowAnalyze")});
    frame_->Chart()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built anew for each request and dies with the call, while its actions belong to
    // the window and live on. The helper is captured by copy because the local one is gone by the
    // time the chart asks for its menu.
    connect(frame_->Chart(), &QWidget::customContextMenuRequested, this, [this, a](const QPoint& at) {
        QMenu menu(this);
        QMenu* style = menu.addMenu(QStringLiteral("Style"));
        style->addActions({a("acnStyleClassic"), a("acnStyleDark"), a("acnStyleLight"), a("acnStyleLight3D"),
                           a("acnStyleLightPerspective"), a("acnStyleDarkPerspective")});
        menu.addSeparator();
        menu.addActions({a("acnPrint"), a("acnExport")});
        menu.exec(frame_->Chart()->mapToGlobal(at));
    });
}

void TMainTrendbook::BuildLayout()
{
    cbxView_ = new QComboBox(this);
    cbxView_->setObjectName(QStringLiteral("cbxView"));
    cbxView_->setMinimumWidth(100);
    connect(cbxView_, &QComboBox::currentIndexChanged, this, [this] { ApplyView(); });
    lblDate_ = new QLabel(this);
    lblDate_->setObjectName(QStringLiteral("lblDate"));
    lblDate_->setMinimumWidth(140);
    lblDate_->setAlignment(Qt::AlignCenter);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pgcAnalyzePeriod_ = new QTabBar(central);
    pgcAnalyzePeriod_->setObjectName(QStringLiteral("pgcAnalyzePeriod"));
    pgcAnalyzePeriod_->addTab(QStringLiteral("Trend"));
    pgcAnalyzePeriod_->addTab(QStringLiteral("... by Hours"));
    pgcAnalyzePeriod_->addTab(QStringLiteral("... by Weekdays"));
    // Connected only after the tabs are added: the first tab added becomes current and signals it,
    // which would run ApplyView before the frame exists.
    connect(pgcAnalyzePeriod_, &QTabBar::currentChanged, this, [this] { ApplyView(); });
    layout->addWidget(pgcAnalyzePeriod_);

    splitter_ = new QSplitter(Qt::Vertical, central);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    frame_ = new TTrendbookFrame(splitter_);
    frame_->setObjectName(QStringLiteral("Frame"));
    bottomPanel_ = new QWidget(splitter_);
    auto* bottom = new QVBoxLayout(bottomPanel_);
    bottom->setContentsMargins(0, 0, 0, 0);
    trendGrid_ = new TGridView(bottomPanel_);
    trendGrid_->setObjectName(QStringLiteral("TrendGrid"));
    trendGrid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    trendGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    trendGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(trendGrid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // The clicked index belongs to the grid's view, so it is translated to the data source's
        // row and column before use. Only colour columns open the dialog, and a cancelled dialog
        // returns an invalid colour, which leaves the trend as it was.
        const QModelIndex source = trendGrid_->SourceIndexOf(index);
        if (!source.isValid() || !IsTrendListColorColumn(source.column()))
            return;
        const QColor color = QColorDialog::getColor(source.data(Qt::BackgroundRole).value<QColor>(), this);
        if (color.isValid())
            dataSource_->SetColor(source.row(), TrendListColumnKind(source.column()), QColorToColor(color));
    });
    bottom->addWidget(trendGrid_);
    bottomPanel_->resize(bottomPanel_->width(), 69);
    splitter_->addWidget(frame_);
    splitter_->addWidget(bottomPanel_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setSizes({360, 69});
    layout->addWidget(splitter_, 1);
    setCentralWidget(central);

    auto* status = new TSchemeStatusBar(colorSchemes_, this);
    auto* panel0 = new QLabel(status);
    panel0->setFixedWidth(20);
    status->addWidget(panel0);
    status->addWidget(new QLabel(status), 1);
    setStatusBar(status);
    const QColor background = OfficeColors().window;
    QPalette palette = splitter_->palette();
    palette.setColor(QPalette::Window, background);
    splitter_->setPalette(palette);
}

// True when the lower pane has no height, as after SetTrendParam or after the splitter is dragged
// shut.
bool TMainTrendbook::TrendListCollapsed() const
{
    const QList<int> sizes = splitter_->sizes();
    return sizes.size() == 2 && sizes[1] == 0;
}

// Sets "acnNext" without regard to the period. UpdateActions has to follow, since it turns the
// action off again when the period already reaches today.
void TMainTrendbook::EnableTrendControls(bool on)
{
    cbxView_->setEnabled(on);
    pgcAnalyzePeriod_->setEnabled(on);
    for (const char* name : {"acnAddTrend", "acnChangeDate", "acnPrevious", "acnNext", "acnLoadFromFile"})
        Action(QLatin1String(name))->setEnabled(on);
}

// --- start-up

void TMainTrendbook::InitTrendViewer()
{
    // A failed program start, a failed connection, or a missing or unreadable views file is logged
    // and ends the start-up with initialized_ still false, so the trend controls stay disabled. In
    // the first two cases dataSource_ also stays null, which is why other methods test it before
    // use.
    try {
        StartMonitorProgram(monitorFolder_);
    } catch (const std::exception& e) {
        LogMessage(tmsException, Source, ExceptionMessage(e));
        return;
    }
    client_ = CreateMonitorClient();
    if (client_)
        client_->Connect();
    if (!client_ || !client_->Connected()) {
        LogMessage(tmsException, Source, QStringLiteral("Can't connect to trend database. Kalmora Monitor has to be running."));
        return;
    }
    QString trendsBasePath;
    // Failing to get the base path does not end the start-up: the error is logged and the frame is
    // attached with an empty path.
    try {
        if (auto trends = OpenRemoteTrendDB(client_))
            trendsBasePath = trends->GetBasePath();
    } catch (const std::exception& e) {
        LogMessage(tmsException, Source, ExceptionMessage(e));
    }
    frame_->AttachTrendDatabase(client_, trendsBasePath);
    serverCache_ = std::make_unique<TKlServerListCache>();
    dataSource_ = new TTrendSeriesDataSource(frame_, this);
    trendGrid_->SetSourceModel(dataSource_);
    QHeaderView* header = trendGrid_->header();
    // One width for each column, in column order. The loop runs to TrendListColumnCount, so a
    // column added to the list needs a width here too, or the loop reads past the ten entries.
    const int widths[] = {20, 50, 20, 50, 20, 50, 20, 50, 120, 221};
    for (int column = 0; column < TrendListColumnCount; ++column)
        header->resizeSection(column, widths[column]);
    trendGrid_->SetColumnVisible(tlcAvlVisible, false);
    trendGrid_->SetColumnVisible(tlcAvlColor, false);
    // The check mark may have been set before the data source existed, so its state is passed on
    // now.
    UpdateShowMinMax();
    // A series clicked on the chart selects its trend's row in the list.
    connect(frame_->Chart(), &TChart::SeriesClicked, this, [this](TChartSeries* series, int point) {
        // The row is negative when the clicked series has no trend in the list, and the selection
        // then stays as it is. Otherwise the source row is translated to the grid's own index
        // before it is selected and scrolled into view.
        const int row = dataSource_->RowOf(frame_->TrendOfSeries(series, point));
        if (row < 0)
            return;
        const QModelIndex index = trendGrid_->ViewIndexOf(dataSource_->index(row, tlcNode));
        trendGrid_->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        trendGrid_->scrollTo(index);
    });

    const QString path = historyFile_.isEmpty() ? trenddata::GetDataFilePath(QStringLiteral("history.xml")) : historyFile_;
    if (!QFileInfo::exists(path)) {
        LogMessage(tmsException, Source, QStringLiteral("Configuration file \"%1\" missing.").arg(path));
        return;
    }
    try {
        views_ = std::make_shared<TViewManager>(path);
    } catch (const std::exception& e) {
        LogMessage(tmsException, Source,
                   QStringLiteral("Cannot load configuration file \"%1\". %2").arg(path, ExceptionMessage(e)));
        return;
    }
    // A damaged file is told once; the views it still holds are offered.
    if (TTrendChartManager* manager = frame_->Manager())
        manager->SetViewManager(views_);
    const QStringList problems = views_->Problems();
    if (!problems.isEmpty())
        LogMessage(tmsWarning, Source,
                   QStringLiteral("Configuration file \"%1\" is damaged: %2.").arg(path, problems.join(QStringLiteral("; "))));
    QStringList views;
    views_->ListViews(views);
    const QDateTime now = QDateTime::currentDateTime();
    periodStart_ = periodEnd_ = now;
    remembered_.fill(now);
    {
        // Adding items to an empty combo box selects the first one. The signal is blocked so that
        // this does not run ApplyView. The later setCurrentIndex(0) then changes nothing and sends
        // no signal either, hence the direct call of ApplyView.
        const QSignalBlocker block(cbxView_);
        cbxView_->clear();
        cbxView_->addItems(views);
    }
    if (!views.isEmpty()) {
        cbxView_->setCurrentIndex(0);
        ApplyView();
    }
    serverCache_->Load(client_);
    // The order counts: UpdateActions runs last and needs initialized_ already true, as it keeps
    // "acnNext" off without it.
    EnableTrendControls(true);
    initialized_ = true;
    UpdateActions();
}

// Reads "left,top" and keeps the current coordinate for a part that is missing or no number. From
// a current position of (10, 20), "300,150" gives (300, 150), "300" gives (300, 20) and "x,150"
// gives (10, 150).
QPoint TMainTrendbook::PositionFromText(const QString& text, const QPoint& current)
{
    QPoint position = current;
    const QStringList parts = text.split(QLatin1Char(','));
    bool ok = false;
    const int left = parts.value(0).trimmed().toInt(&ok);
    if (ok)
        position.setX(left);
    const int top = parts.value(1).trimmed().toInt(&ok);
    if (ok && parts.size() > 1)
        position.setY(top);
    return position;
}

// Takes effect once per window. A call before the first show replaces the process's own arguments,
// since showEvent then finds activated_ set. The chart manager has to exist by then: AddTrends
// adds nothing without one, and a later show does not try again.
void TMainTrendbook::ApplyCommandLine(const QStringList& arguments)
{
    if (activated_)
        return;
    activated_ = true;
    SetTrendParam(GetSwitchValue(arguments, QStringLiteral("node")),
                  GetSwitchValue(arguments, QStringLiteral("counter")));
    if (GetSwitchIndex(arguments, QStringLiteral("position")) >= 0)
        move(PositionFromText(GetSwitchValue(arguments, QStringLiteral("position")), pos()));
}

void TMainTrendbook::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!activated_)
        ApplyCommandLine(QCoreApplication::arguments().mid(1));
}

void TMainTrendbook::closeEvent(QCloseEvent* event)
{
    SaveState();
    QMainWindow::closeEvent(event);
}

// --- trends

void TMainTrendbook::AddTrends(const QStringList& servers, const QStringList& counters)
{
    // The first counter is remembered even when there is no chart manager, and OnAdd hands it to
    // the wizard the next time.
    if (!counters.isEmpty())
        lastCounter_ = counters.first();
    TTrendChartManager* manager = frame_->Manager();
    if (!manager)
        return;
    // Both guards span the loops so that the table and the list are updated once rather than for
    // each trend. The list's guard is optional because the data source is null until
    // InitTrendViewer creates it. Guards are released in reverse order, the list's before the
    // table's.
    const TTableUpdate oneFill(*frame_);
    std::optional<TTrendRowsUpdate> oneReset;
    if (dataSource_)
        oneReset.emplace(*dataSource_);
    // Each server gets each counter: two servers and three counters make six calls.
    for (const QString& server : servers)
        for (const QString& counter : counters)
            manager->AddTrend(server, counter, vkAverage);
    UpdateActions();
}

// Nodes are parted by commas and counters by semicolons, so "FS1,FS2" with "A;B" asks for four
// trends. If either list is empty nothing changes; otherwise the trend list is folded away to give
// the chart the whole height.
void TMainTrendbook::SetTrendParam(const QString& nodes, const QString& counters)
{
    const auto split = [](const QString& text, const QString& separators) {
        QStringList words;
        const int count = CountWords(text, separators);
        for (int n = 1; n <= count; ++n)
            words.append(ExtractWord(n, text, separators));
        return words;
    };
    const QStringList servers = split(nodes, QStringLiteral(","));
    const QStringList paths = split(counters, QStringLiteral(";"));
    if (servers.isEmpty() || paths.isEmpty())
        return;
    AddTrends(servers, paths);
    splitter_->setSizes({splitter_->height(), 0});
}

// --- the period

void TMainTrendbook::SetPeriod(const QDateTime& start, const QDateTime& end)
{
    // Only stores the dates. The chart, the label and the actions follow when ApplyPeriod is
    // called.
    periodStart_ = start;
    periodEnd_ = end;
}

// Runs for a new view and for a new analysis tab alike. It stores the start of the range being
// left, takes the new range kind from the view, works out the period around the start, and hands
// everything to the chart manager before a single refresh. A range that is missing, no number or
// outside 1 to 3 counts as 1, a day.
void TMainTrendbook::ApplyView()
{
    const TViewManager* views = views_.get();
    const QString name = cbxView_->currentText();
    const TParamList* view = views ? views->GetView(name) : nullptr;
    const TTableUpdate oneFill(*frame_);

    // Must come before rangeKind_ changes, as the start belongs to the kind being left.
    remembered_[size_t(rangeKind_)] = periodStart_;
    bool ok = false;
    int range = view ? view->GetValue(QStringLiteral("range")).toInt(&ok) : 1;
    if (!ok || range < 1 || range > 3)
        range = 1;
    rangeKind_ = range;
    // Going back to a day or week returns to the one last left, if it starts within the period now
    // shown. With 17 March remembered for days, leaving March's month view returns to 17 March;
    // leaving April's month view does not, and the start stays April's. On a mere tab change the
    // slot has just been filled with periodStart_, so the start does not move.
    if (rangeKind_ == 1 || rangeKind_ == 2) {
        const QDateTime remembered = remembered_[size_t(rangeKind_)];
        if (remembered >= periodStart_ && remembered <= periodEnd_)
            periodStart_ = remembered;
    }

    {
        // Hiding the current tab or setting another one signals a change, which would enter
        // ApplyView again halfway through. The weekday tab is offered for months only, as a day or
        // a week holds no weekday twice.
        const QSignalBlocker block(pgcAnalyzePeriod_);
        pgcAnalyzePeriod_->setTabVisible(2, rangeKind_ == 3);
        const char* const first[] = {"", "Day Trend", "Week Trend", "Month Trend"};
        pgcAnalyzePeriod_->setTabText(0, QLatin1String(first[rangeKind_]));
        if (!pgcAnalyzePeriod_->isTabVisible(pgcAnalyzePeriod_->currentIndex()))
            pgcAnalyzePeriod_->setCurrentIndex(0);
    }

    TTrendChartManager* manager = frame_->Manager();
    if (manager) {
        manager->SetView(name);
        if (view)
            manager->SetDetail(view->GetValue(QStringLiteral("detail")));
    }
    const TDateRange period = CurrentPeriod(DateKindOf(rangeKind_), periodStart_, periodEnd_, periodStart_);
    periodStart_ = period.Start;
    periodEnd_ = period.End;
    if (manager) {
        manager->SetStartDate(periodStart_);
        manager->SetEndDate(periodEnd_);
        // The tab picks the analysis and the graph together: bars for the hour and weekday
        // groupings, a line for the plain trend.
        switch (pgcAnalyzePeriod_->currentIndex()) {
        case 1:
            manager->SetAnalysisKind(taByHour);
            manager->SetGraph(QStringLiteral("bar"));
            break;
        case 2:
            manager->SetAnalysisKind(taByWeekday);
            manager->SetGraph(QStringLiteral("bar"));
            break;
        default:
            manager->SetAnalysisKind(taPoints);
            manager->SetGraph(QStringLiteral("line"));
        }
        frame_->Refresh();
    }
    lblDate_->setText(DateText());
    const QString word = QLatin1String(RangeWords[rangeKind_]);
    Action(QStringLiteral("acnPrevious"))->setToolTip(QStringLiteral("%1 %2").arg(QStringLiteral("Previous"), word));
    Action(QStringLiteral("acnNext"))->setToolTip(QStringLiteral("%1 %2").arg(QStringLiteral("Next"), word));
    UpdateActions();
}

QString TMainTrendbook::DateText() const
{
    return DateRangeText(DateKindOf(rangeKind_), 24, periodEnd_, periodStart_);
}

// Brings the chart, label and actions in line with the stored period, leaving view, range kind and
// analysis tab alone. ShiftPeriod, OnChangeDate and LoadCounterList all end their change of dates
// here.
void TMainTrendbook::ApplyPeriod()
{
    if (TTrendChartManager* manager = frame_->Manager()) {
        manager->SetStartDate(periodStart_);
        manager->SetEndDate(periodEnd_);
        frame_->Refresh();
    }
    lblDate_->setText(DateText());
    UpdateActions();
}

void TMainTrendbook::ShiftPeriod(int n)
{
    // A month moves its start; its end is that of the month reached, so
    // that 31 January goes to the end of February and back to 31 January.
    ShiftDateRange(DateKindOf(rangeKind_), n, periodStart_, periodEnd_);
    ApplyPeriod();
}

void TMainTrendbook::PreviousPeriod() { ShiftPeriod(-1); }
void TMainTrendbook::NextPeriod() { ShiftPeriod(1); }

void TMainTrendbook::OnChangeDate()
{
    // The dialog works on copies, so cancelling it leaves the shown period untouched.
    QDateTime start = periodStart_, end = periodEnd_;
    if (TDateSelectionDialog::SelectDateRange(DateKindOf(rangeKind_), start, end, this)) {
        SetPeriod(start, end);
        ApplyPeriod();
    }
}

QString TMainTrendbook::GetReportTitle() const
{
    return QStringLiteral("Trendbook\r\n%1: %2").arg(cbxView_->currentText(), lblDate_->text());
}

// --- actions

void TMainTrendbook::UpdateActions()
{
    // Called four times a second by the timer, so it only reads state and sets marks. setChecked
    // sends toggled but not triggered, so the handlers connected to the actions do not run from
    // here.
    const int page = frame_->ViewPage();
    Action(QStringLiteral("acnViewChart"))->setChecked(page == 0);
    Action(QStringLiteral("acnViewTable"))->setChecked(page == 1);
    const bool trends = frame_->Manager() && frame_->Manager()->TrendCount() > 0;
    for (const char* name : {"acnRefresh", "acnPrint", "acnExport"})
        Action(QLatin1String(name))->setEnabled(trends);
    const bool selected = trendGrid_->selectionModel() && trendGrid_->selectionModel()->hasSelection();
    Action(QStringLiteral("acnDeleteTrend"))->setEnabled(trends && selected);
    // The next period is offered only while the shown one ends before today: on 5 March an end on
    // 4 March enables it, an end on 5 March or later does not.
    if (initialized_)
        Action(QStringLiteral("acnNext"))->setEnabled(periodEnd_.date() < QDate::currentDate());
    else
        Action(QStringLiteral("acnNext"))->setEnabled(false);
    // Actions without a tag give 0 from data() and are passed over. Styles can be chosen only
    // while the chart page is shown, but the current one keeps its mark on the table page.
    for (QAction* action : findChildren<QAction*>()) {
        const int tag = action->data().toInt();
        if (action->objectName().startsWith(QLatin1String("acnStyle")) && tag >= 1) {
            action->setChecked(frame_->ChartStyle() == tag);
            action->setEnabled(page == 0);
        }
    }
    Action(QStringLiteral("acnSaveToFile"))->setEnabled(dataSource_ && dataSource_->rowCount() > 0);
}

// The action's check mark is the one source for this setting; data source, grid columns and frame
// are set from it. Code that sets the mark itself, such as LoadCounterList, has to call this
// afterwards, because setChecked does not trigger the action.
void TMainTrendbook::UpdateShowMinMax()
{
    const bool on = Action(QStringLiteral("acnShowAnalyze"))->isChecked();
    if (dataSource_)
        dataSource_->SetShowMinMax(on);
    for (int column : {int(tlcMinVisible), int(tlcMinColor), int(tlcMaxVisible), int(tlcMaxColor)})
        trendGrid_->SetColumnVisible(column, on);
    frame_->SetShowMinMax(on);
}

void TMainTrendbook::DeleteSelected(bool ask)
{
    if (!dataSource_ || !trendGrid_->currentIndex().isValid())
        return;
    if (ask && Confirm && !Confirm(QStringLiteral("Do you want to delete selected item?")))
        return;
    QList<int> rows;
    for (const QModelIndex& index : trendGrid_->selectionModel()->selectedRows()) {
        const QModelIndex source = trendGrid_->SourceIndexOf(index);
        if (source.isValid())
            rows.append(source.row());
    }
    // Rows are deleted from the highest down, so that a deletion does not shift the numbers still
    // to come. With rows 1 and 3 selected, 3 goes first and 1 still names the same trend; the
    // other way round, the old row 3 would have become row 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        dataSource_->DeleteRow(row);
    UpdateActions();
}

void TMainTrendbook::OnAdd()
{
    if (!client_)
        return;
    TTrendbookWizard wizard(client_, this);
    wizard.setWindowTitle(QStringLiteral("Add Counter"));
    if (!wizard.Execute(lastCounter_))
        return;
    QStringList servers, counters;
    wizard.GetSelectedServers(servers);
    wizard.GetSelectedCounters(counters);
    AddTrends(servers, counters);
}

void TMainTrendbook::SaveCounterList(const QString& fileName)
{
    if (!dataSource_)
        return;
    BusyCursor busy;
    try {
        WriteCounterList(fileName, dataSource_->SaveToCounterList(rangeKind_, periodStart_));
    } catch (const std::exception& e) {
        if (ShowError)
            ShowError(ExceptionMessage(e));
    }
}

// Returns false when there is no data source yet or when reading or applying the file throws; the
// error is then shown through ShowError. The trend controls are off during the load. Exceptions
// are caught before the end, so the controls are set again after a failure too.
bool TMainTrendbook::LoadCounterList(const QString& fileName)
{
    if (!dataSource_)
        return false;
    BusyCursor busy;
    EnableTrendControls(false);
    bool loaded = true;
    try {
        const TCounterList list = ReadCounterList(fileName);
        // The trends are loaded once, by the refresh of the period, and
        // the table filled once at the end.
        const TTableUpdate oneFill(*frame_);
        const TDeferredLoads oneLoad(*frame_->Manager());
        dataSource_->LoadFromCounterList(list);
        // An unknown range type gives 0 and keeps the current kind. The kind has to be settled
        // first, as the period below is worked out from it.
        if (const int kind = RangeKindOfName(list.rangeType))
            rangeKind_ = kind;
        QDateTime start = periodStart_;
        ReadPeriodValue(list.value, start);
        // The period is the range kind's that holds the loaded start, so
        // its end is never the one shown before.
        const TDateRange period = CurrentPeriod(DateKindOf(rangeKind_), start, start, start);
        SetPeriod(period.Start, period.End);
        ApplyPeriod();
        // Setting the mark from code does not trigger the action, so the columns and the frame are
        // updated by the explicit call.
        Action(QStringLiteral("acnShowAnalyze"))->setChecked(dataSource_->ShowMinMax());
        UpdateShowMinMax();
    } catch (const std::exception& e) {
        loaded = false;
        if (ShowError)
            ShowError(QStringLiteral("Can't load counter file %1.\r%2").arg(fileName, ExceptionMessage(e)));
    }
    // Uses initialized_ rather than true, so that a load before the end of start-up does not
    // enable controls that InitTrendViewer still holds back.
    EnableTrendControls(initialized_);
    UpdateActions();
    return loaded;
}

void TMainTrendbook::OnSaveCounterList()
{
    QFileDialog dialog(this, QStringLiteral("Save Counter List"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(FileFilter);
    dialog.setDefaultSuffix(QStringLiteral("tvc"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SaveCounterList(dialog.selectedFiles().first());
}

void TMainTrendbook::OnLoadCounterList()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Load Counter List"), QString(), FileFilter);
    if (!file.isEmpty())
        LoadCounterList(file);
}

namespace {

// The table as text: "," between values, each value in double quotes.
bool WriteQuotedText(TGridView* view, const QString& fileName, bool selectedOnly, QString& error)
{
    // Works on the source model, so lines come out in its row order and with all its columns,
    // whatever the grid shows; only the selection is looked up through the view.
    const QAbstractItemModel* model = view->SourceModel();
    // A quote inside a value is doubled, so 5" disk is written as "5"" disk". Commas and line
    // breaks within a value then do no harm to the columns.
    const auto quoted = [](QString text) {
        return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    };
    QStringList lines;
    QStringList captions;
    // Line feeds in captions become spaces, which keeps the heading on one line of the file.
    for (int column = 0; column < model->columnCount(); ++column)
        captions << quoted(model->headerData(column, Qt::Horizontal).toString().replace(QLatin1Char('\n'),
                                                                                        QLatin1Char(' ')));
    lines << captions.join(QLatin1Char(','));
    for (int row = 0; row < model->rowCount(); ++row) {
        if (selectedOnly && !view->selectionModel()->isRowSelected(view->ViewIndexOf(model->index(row, 0)).row(),
                                                                    QModelIndex()))
            continue;
        QStringList fields;
        for (int column = 0; column < model->columnCount(); ++column)
            fields << quoted(model->index(row, column).data().toString());
        lines << fields.join(QLatin1Char(','));
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so an earlier
    // file survives a failed export. Write errors also surface in commit, which is why write
    // itself is not tested.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// Filter index 1 goes to the quoted text writer above; the others go to the grid exporter. The
// result is false when writing fails, with the reason passed to ShowError.
bool TMainTrendbook::ExportTable(const QString& fileName, int filterIndex, bool selectedOnly, bool preview)
{
    BusyCursor busy;
    if (filterIndex == 1) {
        QString error;
        if (!WriteQuotedText(frame_->TableView(), fileName, selectedOnly, error)) {
            if (ShowError)
                ShowError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, error));
            return false;
        }
        if (preview)
            ExecuteFile(this, fileName);
        return true;
    }
    TExportcxGrid exporter(this);
    exporter.GridView = frame_->TableView();
    exporter.FileName = fileName;
    static const TExportDataFormat formats[] = {efCSV, efHTML, efXML, efXLS};
    // The filter index counts from 1, the array from 0: index 3 picks formats[2], efXML. Values
    // above 4 are held at 4, efXLS.
    exporter.ExportFormat = formats[qBound(1, filterIndex, 4) - 1];
    exporter.SelectedOnly = selectedOnly;
    exporter.Preview = preview;
    // The table stays expanded after the export, as nothing here folds it again.
    frame_->TableView()->expandAll();
    try {
        return exporter.Execute();
    } catch (const std::exception& e) {
        if (ShowError)
            ShowError(ExceptionMessage(e));
        return false;
    }
}

void TMainTrendbook::OnExport()
{
    TSaveDlgTable dialog(this);
    dialog.ShowSelectedOnly = true;
    // Index 2 is efHTML in ExportTable, so that is the format offered first.
    dialog.SetFilterIndex(2);
    if (!dialog.Execute(nullptr))
        return;
    ExportTable(dialog.FileName(), dialog.FilterIndex(), dialog.GetSelectedOnly(), dialog.GetPreview());
}

void TMainTrendbook::Print(const std::function<void(TReport&)>& show)
{
    if (!dataSource_)
        return;
    PrintTrendbook(GetReportTitle(), *dataSource_, *frame_, show);
}

void TMainTrendbook::OnOpenNewWindow()
{
    // The new process is detached and outlives this window. Its "-defaultpos" switch makes
    // RestoreState ignore the stored position, so it does not open exactly on top of this one.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("-defaultpos")});
}

// --- state

void TMainTrendbook::SaveState()
{
    // Runs from closeEvent, where a failure is only logged so that the window still closes.
    // Position is stored from x() and y() and restored with move, size from width() and height()
    // and restored with resize; the pairs belong together, as the first counts the window frame
    // and the second does not.
    try {
        state_->SaveState();
        auto key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, TrendbookStateKey());
        key.writeInteger(QStringLiteral("ChartStyle"), frame_->ChartStyle());
        key.writeInteger(QStringLiteral("Left"), x());
        key.writeInteger(QStringLiteral("Top"), y());
        key.writeInteger(QStringLiteral("Width"), width());
        key.writeInteger(QStringLiteral("Height"), height());
    } catch (const std::exception& e) {
        LogMessage(tmsWarning, Source, ExceptionMessage(e));
    }
}

// Later steps override earlier ones: the stored position is applied unless "defaultpos" is given,
// and a "position" switch then wins over both. Without a stored key the window keeps the size the
// constructor gave it.
void TMainTrendbook::RestoreState()
{
    try {
        state_->RestoreState();
        const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, TrendbookStateKey());
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        const bool defaultPos = GetSwitchIndex(arguments, QStringLiteral("defaultpos")) >= 0;
        if (key) {
            // 0 stands for no stored style, and the frame then keeps its own.
            if (const int style = key->readInteger(QStringLiteral("ChartStyle"), 0); style != 0)
                frame_->SetChartStyle(style);
            if (key->valueExists(QStringLiteral("Width")))
                resize(qMax(400, key->readInteger(QStringLiteral("Width"))),
                       qMax(300, key->readInteger(QStringLiteral("Height"))));
            if (!defaultPos && key->valueExists(QStringLiteral("Left")))
                move(key->readInteger(QStringLiteral("Left")), key->readInteger(QStringLiteral("Top")));
        }
        if (GetSwitchIndex(arguments, QStringLiteral("position")) >= 0)
            move(PositionFromText(GetSwitchValue(arguments, QStringLiteral("position")), pos()));
    } catch (const std::exception& e) {
        LogMessage(tmsWarning, Source, ExceptionMessage(e));
    }
    // Runs after a failure too. Restoring the check mark does not trigger its action, so the
    // columns and the frame are brought in line here.
    UpdateShowMinMax();
    UpdateActions();
}
