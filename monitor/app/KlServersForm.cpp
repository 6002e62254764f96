/*
 * Shows the monitored servers as a grid or as icons over one data set, with a side pane for health
 * problems and connection counts, and runs commands on the selection. Construction builds the
 * actions first, because the menus and later state changes look them up by name. A one-second tick
 * reads the data set again and then updates the pane and the actions; a change notice merely
 * raises a flag the next tick picks up. Selections move between the two views as server ids.
 * Adding a server runs as a job whose parameter string carries the request in and the answer out
 * while AddServer waits.
 */
#include "monitor/app/KlServersForm.h"

#include "monitor/app/KlServerRows.h"
#include "monitor/app/SshTerminalCommand.h"
#include "monitor/app/SuitePrograms.h"
#include "foundation/JobServer.h"
#include "foundation/ObjDataSet.h"
#include "foundation/TimerEvents.h"
#include "monitor/core/ChangeNotifier.h"
#include "monitor/settings/ConfigStorage.h"
#include "monitor/polling/KlMonitorList.h"
#include "netware/NlmMgr.h"
#include "platform/Registry.h"
#include "ui/BarMerging.h"
#include "ui/ExecFile.h"
#include "ui/GridBarDelegate.h"
#include "ui/GridView.h"
#include "ui/StyleRegistry.h"
#include "ui/WidgetActions.h"

#include <QAbstractListModel>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Storing and restoring the grid's layout share this key; a changed path loses the layouts users
// have saved.
const QString GridKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\KlMon\\KlServersForm\\Grid");
// Joins name and tree in the connect job's one parameter string, so neither may contain this
// character.
const QChar ParamSeparator(1);
// The health list grows up to five rows and scrolls beyond that; the extra pixels are added to its
// height whatever the count.
constexpr int HealthPaneRows = 5;
constexpr int HealthPaneExtra = 19;

QColor Blend(const QColor& a, const QColor& b)
{
    // Takes the mean of each channel with integer division, so 255 and 240 give 247. Alpha is not
    // carried over; the result is opaque.
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// The large server pictures: NetWare and Linux, each bright when the
// server is connected and grey otherwise.
QIcon ServerPicture(bool linux, bool connected)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // A disconnected server is grey whatever its system, so the red or green body tells the system
    // just for connected ones.
    const QColor body = connected ? (linux ? QColor(60, 120, 60) : QColor(200, 40, 40)) : QColor(150, 150, 150);
    painter.setBrush(body);
    painter.setPen(body.darker(160));
    painter.drawRoundedRect(QRectF(7.5, 2.5, 17, 27), 2, 2);
    painter.setBrush(Qt::white);
    for (int y : {7, 12, 17})
        painter.drawRect(QRectF(10.5, y + 0.5, 11, 2));
    return QIcon(picture);
}

} // namespace

// The icon view: server i of the data set, captioned name CR address.
class TServerIconsModel : public QAbstractListModel {
public:
    // The data set is borrowed, and this model does not listen to it: the form must call SetCount
    // when the number of records changes.
    explicit TServerIconsModel(TObjDataSet* dataSet, QObject* parent) : QAbstractListModel(parent), data_(dataSet) {}

    void SetCount(int count)
    {
        // A reset makes the icon view drop its selection, so a caller that wants to keep it saves
        // the ids first and selects them again.
        beginResetModel();
        count_ = count;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Model rows start at 0, record numbers at 1. The count set last may be larger than the
        // data set's present one, so a row past its end gives nothing.
        const int recNo = index.row() + 1;
        if (!index.isValid() || recNo > data_->RecordCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            // The carriage return breaks the caption, which puts the address below the name.
            return data_->FieldValue(recNo, QStringLiteral("Name")).toString() + QLatin1Char('\r') +
                   data_->FieldValue(recNo, QStringLiteral("IPAddress")).toString();
        case Qt::UserRole:
            // The id travels with the icon, so the selection code can name a server without going
            // through its row.
            return data_->FieldValue(recNo, QStringLiteral("Id"));
        case Qt::DecorationRole: {
            const QString info = data_->FieldValue(recNo, QStringLiteral("Info")).toString();
            const int state = data_->FieldValue(recNo, QStringLiteral("ConnState")).toInt();
            // States 2 (warning) and 3 (OK) count as connected; 0 (unknown) and 1 (error) give the
            // grey picture.
            return ServerPicture(info.contains(QLatin1String("Linux"), Qt::CaseInsensitive), state >= 2);
        }
        default:
            return {};
        }
    }

private:
    TObjDataSet* data_;
    int count_ = 0;
};

// The server monitor's listener: it only raises the form's flag.
class TKlServersForm::Listener : public IChangeListener {
public:
    // Holds a reference to the form's flag, so the listener must be removed from the notifier
    // before the form is gone; the destructor does that.
    explicit Listener(std::atomic<bool>& flag) : flag_(flag) {}
    // The flag is atomic, so a notice may come from another thread. Several notices before a tick
    // lead to one refresh.
    void OnChange(const void*, quint8, qint32) override { flag_ = true; }

private:
    std::atomic<bool>& flag_;
};

TKlServersForm::TKlServersForm(std::shared_ptr<TKlMonitorList> list, TConfigStorage* storage, QWidget* parent,
                               std::shared_ptr<TJobSrv> jobs, TChangeNotifier* changes)
    : QWidget(parent), ProgramFolder(QCoreApplication::applicationDirPath()), list_(std::move(list)),
      storage_(storage), jobs_(std::move(jobs)), changes_(changes)
{
    setObjectName(QStringLiteral("KlServersForm"));
    // The default wait dialog can be replaced by the form's owner; with an empty function
    // AddServer waits without a dialog.
    MakeWaitDialog = [](QWidget* owner) { return new TConnectingDlg(owner->window()); };
    if (!jobs_)
        jobs_ = TJobSrv::Create(QStringLiteral("Servers Form Jobs"));
    starter_ = new TExecFile(this);
    dataSet_ = new TObjDataSet(this);
    // The fields have to exist before the models and the grid are set up on the data set, since
    // column numbers are field numbers.
    AddServerFields(*dataSet_);
    rows_ = new TKlServerRowsModel(this);
    rows_->setSourceModel(dataSet_);
    iconsModel_ = new TServerIconsModel(dataSet_, this);

    // The order matters: BuildMenus looks up the actions and ends with UpdateActions, which also
    // needs the views made by BuildLayout.
    BuildActions();
    BuildLayout();
    BuildMenus();
    ApplyStyles();

    if (list_)
        dataSet_->SetStorage(list_);
    dataSet_->Open();
    // Raised by hand so that the first Tick takes the full path, which gives the icon model its
    // count.
    changed_ = true;
    listener_ = std::make_shared<Listener>(changed_);
    if (changes_)
        changes_->AddListener(listener_);
    // Comes after the grid, the actions and the open data set, because restoring regroups the
    // grid, checks actions and carries a selection over.
    RestoreViewState();
    if (const auto timer = GlobalTimer()) {
        // The timer event may outlive the form, so it holds a guarded pointer. Ticks are skipped
        // while the form is hidden; a raised flag then waits until it is visible again.
        QPointer<TKlServersForm> self(this);
        timer_ = timer->AddEvent(1000, QStringLiteral("Servers Refresh Timer"), true, [self](TxTimer&) {
            if (self && self->isVisible())
                self->Tick();
        });
        timer_->SetEnabled(true);
    }
    // The first tick is called directly, visible or not, so the pane has its texts before the
    // timer fires.
    Tick();
}

TKlServersForm::~TKlServersForm()
{
    // The timer goes first, so that no tick reads the data set while it is being closed.
    if (timer_) {
        timer_->SetEnabled(false);
        if (const auto timer = GlobalTimer())
            timer->RemoveEvent(timer_);
    }
    if (connectJob_)
        connectJob_->Close();
    dataSet_->Close();
    // Has to happen in this body: the flag the listener writes to is a member and dies right after
    // it.
    if (changes_)
        changes_->RemoveListener(listener_.get());
    // The data set is a child object, deleted by the base class after this class's members, so it
    // is detached from the list here.
    dataSet_->SetStorage(nullptr);
}

QAction* TKlServersForm::Action(const QString& objectName) const
{
    // Searches the children by object name and gives null for an unknown one. Callers in this
    // class use the result unchecked, so the names written there must match those in BuildActions.
    for (QAction* action : findChildren<QAction*>())
        if (action->objectName() == objectName)
            return action;
    return nullptr;
}

void TKlServersForm::BuildActions()
{
    // The slot may be a method or a lambda. The action's name is what Action() later finds it by,
    // so it stays untranslated, unlike the text.
    auto make = [this](const char* name, const QString& text, auto slot, const QKeySequence& key = {}) {
        QAction* action = AddWidgetAction(this, name, text, key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    make("acnAdd", tr("Add"), &TKlServersForm::AddServer, QKeySequence(Qt::Key_Insert));
    make("acnDelete", tr("Delete"), &TKlServersForm::DeleteSelected, QKeySequence(Qt::Key_Delete));
    make("acnProperties", tr("Properties"), &TKlServersForm::OpenProperties, QKeySequence(Qt::CTRL | Qt::Key_Return));
    make("acnKlTools", tr("Kalmora Tools"), &TKlServersForm::RunKlTools);
    make("acnRemoteConsole", tr("Remote Console"), &TKlServersForm::RunRemoteConsole);
    make("acnTrendbook", tr("Trendbook"), &TKlServersForm::RunTrendbook)->setToolTip(tr("Run Trendbook"));
    make("acnReporter", tr("Performance Trend Reporter"), &TKlServersForm::RunReporter)
        ->setToolTip(tr("Performance Trend Reporter"));
    make("acnLogin", tr("Login..."), &TKlServersForm::LoginAgain);
    make("acnLoadDefCounters", tr("Load Default Counter List"), &TKlServersForm::LoadDefaultCounters);
    make("acnLoadNlm", tr("Load Kalmora Agent NLM"), &TKlServersForm::LoadAgentNlm);
    make("acnRunSHH", QStringLiteral("acnRunSHH"), &TKlServersForm::RunSshTerminal);
    make("acnCustomize", tr("Customize"), &TKlServersForm::ShowColumnChooser)->setCheckable(true);
    // This slot takes the new checked state, so a click both turns the automatic width on and off.
    QAction* autoWidth = make("acnAutoWidth", tr("Auto Width"), [this](bool on) { SetAutoWidth(on); });
    autoWidth->setCheckable(true);

    groupActions_ = new QActionGroup(this);
    const char* const groupNames[] = {"None", "Custom", "System", "Status", "Protocol"};
    // The tag is the group mode itself, and the checked action is later found by
    // actions().at(mode), so the order of the names must stay that of the modes.
    for (int tag = 0; tag < 5; ++tag) {
        auto* action = new QAction(tr(groupNames[tag]), this);
        action->setObjectName(QStringLiteral("acnGroup") + QString::fromLatin1(groupNames[tag]));
        action->setCheckable(true);
        SetActionTag(action, tag);
        connect(action, &QAction::triggered, this, [this, tag] { SetGroupMode(tag); });
        groupActions_->addAction(action);
        addAction(action);
    }
    // An action group is exclusive by default, so checking one view unchecks the other.
    auto* views = new QActionGroup(this);
    for (auto [name, text, view] : {std::tuple{"acnDetails", tr("&Details"), vDetails},
                                    std::tuple{"acnIcons", tr("&Icons"), vIcons}}) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        // The view is copied into the lambda under its own name, since a structured binding cannot
        // be captured plainly before C++20.
        connect(action, &QAction::triggered, this, [this, view = view] { SetView(view); });
        views->addAction(action);
        addAction(action);
    }
}

void TKlServersForm::BuildLayout()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    layout->addWidget(splitter);

    // The side pane: view switch, health problems, summary.
    auto* pane = new QWidget(splitter);
    pane->setObjectName(QStringLiteral("NavBar"));
    auto* paneLayout = new QVBoxLayout(pane);
    auto* viewAs = new QLabel(tr("View As"), pane);
    QFont bold = viewAs->font();
    bold.setBold(true);
    viewAs->setFont(bold);
    paneLayout->addWidget(viewAs);
    for (auto [text, view] : {std::pair{tr("Server Icons"), vIcons}, std::pair{tr("Details"), vDetails}}) {
        // The link leads nowhere; it is there so that the label emits linkActivated when clicked.
        auto* link = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text), pane);
        connect(link, &QLabel::linkActivated, this, [this, view = view] { SetView(view); });
        paneLayout->addWidget(link);
    }
    healthCaption_ = new QLabel(pane);
    healthCaption_->setObjectName(QStringLiteral("HealthCaption"));
    healthCaption_->setFont(bold);
    paneLayout->addWidget(healthCaption_);
    healthList_ = new QListWidget(pane);
    healthList_->setObjectName(QStringLiteral("HealthList"));
    connect(healthList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The second user role holds the bare server name, as the item's text also has the number
        // of problems. The callback is optional.
        if (ShowHealthDetails)
            ShowHealthDetails(this, AllServers(), item ? item->data(Qt::UserRole + 1).toString() : QString());
    });
    paneLayout->addWidget(healthList_);
    auto* details = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(tr("see details...")), pane);
    details->setObjectName(QStringLiteral("SeeDetails"));
    details->setToolTip(tr("Click to see full health status..."));
    connect(details, &QLabel::linkActivated, this, [this] {
        // An empty name asks for the details without picking out a server.
        if (ShowHealthDetails)
            ShowHealthDetails(this, AllServers(), QString());
    });
    paneLayout->addWidget(details);
    auto* summary = new QLabel(tr("Summary"), pane);
    summary->setFont(bold);
    paneLayout->addWidget(summary);
    connected_ = new QLabel(pane);
    connected_->setObjectName(QStringLiteral("Connected"));
    disconnected_ = new QLabel(pane);
    disconnected_->setObjectName(QStringLiteral("Disconnected"));
    paneLayout->addWidget(connected_);
    paneLayout->addWidget(disconnected_);
    paneLayout->addStretch(1);

    pages_ = new QStackedWidget(splitter);
    icons_ = new QListView(pages_);
    icons_->setObjectName(QStringLiteral("Icons"));
    icons_->setViewMode(QListView::IconMode);
    icons_->setIconSize(QSize(32, 32));
    icons_->setResizeMode(QListView::Adjust);
    icons_->setWordWrap(true);
    icons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    icons_->setModel(iconsModel_);
    grid_ = new TGridView(pages_);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->SetSourceModel(rows_);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setTextElideMode(Qt::ElideRight);
    grid_->SetFooterVisible(false);
    using namespace ServerField;
    // Hidden at first, though the user can bring most of them back; the next loop excludes those
    // not offered in the column chooser.
    for (int hidden : {RecNo, Id, NdsName, NdsTree, State, LoggedUser, Protocol, ConnType, NLMStatusMessage})
        grid_->SetColumnVisible(hidden, false);
    for (int fixed : {RecNo, Id, State, NLMStatusMessage})
        grid_->SetColumnChoosable(fixed, false);
    const QList<int> order = ServerColumnOrder();
    for (int position = 0; position < order.size(); ++position) {
        // The present position is looked up anew each time, because earlier moves shift the rest.
        // ConnState, for example, goes from 17 to 2 and pushes Name from 2 to 3, from where it
        // moves on to 4.
        const int visual = grid_->header()->visualIndex(order.at(position));
        grid_->header()->moveSection(visual, position);
    }
    grid_->SetBarColumn(Utilization, 100);
    const QColor face = palette().color(QPalette::Button);
    // The bar is scaled to 100 percent; below 40 it is bluish, up to 70 yellowish and above that
    // plain red. The first two are mixed with the button colour to soften them.
    grid_->BarDelegate(Utilization)->SetSegments({{0, 40, Blend(Qt::blue, face)},
                                                  {40, 70, Blend(Qt::yellow, face)},
                                                  {70, 100, Qt::red}});
    grid_->SortBy(Requests, Qt::DescendingOrder);
    // The clicked index is ignored: the command works on the selected server, so a double click on
    // a group row starts nothing.
    auto doubleClick = [this](const QModelIndex&) { RunKlTools(); };
    connect(grid_, &QAbstractItemView::doubleClicked, this, doubleClick);
    connect(icons_, &QAbstractItemView::doubleClicked, this, doubleClick);
    // The page number is cast to View and back, so the icons must be added first and the grid
    // second to match the enumerators.
    pages_->addWidget(icons_);
    pages_->addWidget(grid_);
    pages_->setCurrentIndex(vDetails);
    // Extra width goes to the server views, while the side pane keeps its size when the window
    // grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 600});
    // Connected after the models are set, since setting a model gives a view a new selection model
    // and the old connection would be lost.
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TKlServersForm::UpdateActions);
    connect(icons_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TKlServersForm::UpdateActions);
}

void TKlServersForm::BuildMenus()
{
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MainMenu"));
    menuBar_->hide();
    QMenu* view = menuBar_->addMenu(tr("&View"));
    SetActionTag(view->menuAction(), 300);
    // The lookups here need BuildActions to have run before.
    view->addActions({Action(QStringLiteral("acnDetails")), Action(QStringLiteral("acnIcons"))});
    view->addSeparator();
    QMenu* group = view->addMenu(tr("Group By"));
    group->addActions(groupActions_->actions());
    view->addAction(Action(QStringLiteral("acnAutoWidth")));
    view->addAction(Action(QStringLiteral("acnCustomize")));
    QMenu* actions = menuBar_->addMenu(tr("&Actions"));
    SetActionTag(actions->menuAction(), 500);
    actions->addActions({Action(QStringLiteral("acnAdd")), Action(QStringLiteral("acnDelete")),
                         Action(QStringLiteral("acnProperties"))});
    actions->addSeparator();
    actions->addActions({Action(QStringLiteral("acnLogin")), Action(QStringLiteral("acnLoadDefCounters")),
                         Action(QStringLiteral("acnLoadNlm"))});

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->hide();
    // The three buttons get the tags 600, 601 and 602 in the order of the names.
    int tag = 600;
    for (const char* name : {"acnAdd", "acnDelete", "acnProperties"}) {
        QAction* action = Action(QString::fromLatin1(name));
        SetActionTag(action, tag++);
        toolBar_->addAction(action);
    }
    UpdateActions();
}

void TKlServersForm::ApplyStyles()
{
    ApplyStyle(QStringLiteral("DefStyleSheet"), grid_);
}

void TKlServersForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Brings the enabled states up to date at once, as ticks are skipped while the form is hidden.
    UpdateActions();
}

// --- state

TKlServersForm::View TKlServersForm::CurrentView() const { return View(pages_->currentIndex()); }

void TKlServersForm::SetView(View view)
{
    // The ids are read before the page changes, because SelectedIds asks the current view and
    // SelectIds then fills the new one.
    const QList<qint32> ids = SelectedIds();
    pages_->setCurrentIndex(view);
    SelectIds(ids);
    // setChecked does not emit triggered, so this does not call SetView again.
    Action(QStringLiteral("acnDetails"))->setChecked(view == vDetails);
    Action(QStringLiteral("acnIcons"))->setChecked(view == vIcons);
    UpdateActions();
}

// One column can answer for the grid because SetAutoWidth sets the same mode for the whole header.
bool TKlServersForm::AutoWidth() const { return grid_->header()->sectionResizeMode(ServerField::Name) == QHeaderView::Stretch; }

void TKlServersForm::SetAutoWidth(bool on)
{
    grid_->header()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
    Action(QStringLiteral("acnAutoWidth"))->setChecked(on);
}

void TKlServersForm::SetGroupMode(int mode)
{
    // Keeps the mode a valid index for the group actions below and leaves the grid alone when
    // nothing changes.
    if (mode < gmNone || mode > gmProtocol || mode == groupMode_)
        return;
    groupMode_ = mode;
    switch (mode) {
    case gmNone: grid_->SetGroupColumns({}); break;
    case gmCustom: break; // the user groups through the header's menu
    case gmSystem: grid_->SetGroupColumns({ServerField::Info}); break;
    case gmStatus: grid_->SetGroupColumns({ServerField::StringState}); break;
    case gmProtocol: grid_->SetGroupColumns({ServerField::Protocol}); break;
    }
    // Servers lie under group rows now, so these are opened to keep the servers in sight.
    grid_->expandAll();
    // Needed when the mode is set by code and not by a click on the action.
    groupActions_->actions().at(mode)->setChecked(true);
}

QList<qint32> TKlServersForm::SelectedIds() const
{
    QList<qint32> ids;
    if (CurrentView() == vIcons) {
        // Each icon carries its id, so no mapping to the data set is needed here.
        for (const QModelIndex& index : icons_->selectionModel()->selectedIndexes())
            ids.append(index.data(Qt::UserRole).toInt());
        return ids;
    }
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows()) {
        // A group row stands for no server. With a group row and two servers selected, two ids
        // come back.
        if (index.data(TGridGroupModel::RowKindRole).toInt() == int(TGridGroupModel::RowKind::Group))
            continue;
        // Sorting and grouping move rows in the view, so the record is found through the source
        // index; record numbers are one higher than rows.
        const QModelIndex source = grid_->SourceIndexOf(index);
        if (source.isValid())
            ids.append(dataSet_->FieldValue(source.row() + 1, QStringLiteral("Id")).toInt());
    }
    return ids;
}

void TKlServersForm::SelectIds(const QList<qint32>& ids)
{
    if (CurrentView() == vIcons) {
        // Collected first and applied in one step, so the selection changes once and not per icon.
        // Ids no longer present are passed over, and an empty list clears the selection.
        QItemSelection selection;
        for (int row = 0; row < iconsModel_->rowCount(); ++row) {
            const QModelIndex index = iconsModel_->index(row, 0);
            if (ids.contains(index.data(Qt::UserRole).toInt()))
                selection.select(index, index);
        }
        icons_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        return;
    }
    QItemSelection selection;
    QModelIndex first;
    for (int row = 0; row < rows_->rowCount(); ++row) {
        if (!ids.contains(dataSet_->FieldValue(row + 1, QStringLiteral("Id")).toInt()))
            continue;
        // Maps a source row to where the sorted and grouped grid shows it; a row without a place
        // in the view is left out.
        const QModelIndex view = grid_->ViewIndexOf(rows_->index(row, 0));
        if (!view.isValid())
            continue;
        // One cell is enough here, as the Rows flag below widens the selection to the full row.
        selection.select(view, view);
        if (!first.isValid())
            first = view;
    }
    grid_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (first.isValid()) {
        // GetSelectedServer reads the current row, so it is set along with the selection. NoUpdate
        // keeps the other selected rows selected.
        grid_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        grid_->scrollTo(first);
    }
}

KlMonitorPtr TKlServersForm::ServerOfRow(int recNo) const
{
    // Without a list, or with a number outside 1 to the record count, there is no server.
    if (!list_ || recNo < 1 || recNo > dataSet_->RecordCount())
        return nullptr;
    // Goes by id, so a server that has left the list while its record is still here gives no
    // match.
    return list_->GetServerById(dataSet_->FieldValue(recNo, QStringLiteral("Id")).toInt());
}

QList<KlMonitorPtr> TKlServersForm::AllServers() const
{
    QList<KlMonitorPtr> servers;
    // Records whose server cannot be found are skipped, so the result may be shorter than the
    // grid.
    for (int r = 1; r <= dataSet_->RecordCount(); ++r)
        if (KlMonitorPtr server = ServerOfRow(r))
            servers.append(server);
    return servers;
}

QString TKlServersForm::ServerNameOf(qint32 id) const
{
    const KlMonitorPtr server = list_ ? list_->GetServerById(id) : nullptr;
    return server ? server->GetName() : QString();
}

KlMonitorPtr TKlServersForm::GetSelectedServer() const
{
    if (!list_)
        return nullptr;
    if (CurrentView() == vIcons) {
        const QModelIndexList selected = icons_->selectionModel()->selectedIndexes();
        // Two or more selected icons give no server, since the commands that call this work on a
        // single one.
        return selected.size() == 1 ? list_->GetServerById(selected.first().data(Qt::UserRole).toInt()) : nullptr;
    }
    if (grid_->selectionModel()->selectedRows().size() != 1)
        return nullptr;
    // The current row is taken, not the selected one, so it has to be set whenever code selects
    // rows.
    const QModelIndex focused = grid_->currentIndex();
    if (!focused.isValid() ||
        focused.data(TGridGroupModel::RowKindRole).toInt() == int(TGridGroupModel::RowKind::Group))
        return nullptr;
    // Counts the parents above the row: a server is at level 0 in an ungrouped grid and at level 1
    // under one group column.
    int level = 0;
    for (QModelIndex up = focused.parent(); up.isValid(); up = up.parent())
        ++level;
    const int wanted = groupMode_ == gmNone ? 0 : 1;
    // With more than one group column no single server is reported, so the commands that need one
    // stay disabled.
    if (level != wanted || grid_->GroupColumns().size() > 1)
        return nullptr;
    const QModelIndex source = grid_->SourceIndexOf(focused);
    return source.isValid() ? ServerOfRow(source.row() + 1) : nullptr;
}

QString TKlServersForm::GetNlmStatusText() const
{
    const KlMonitorPtr server = GetSelectedServer();
    return server ? server->NlmStatusMessage() : QString();
}

void TKlServersForm::UpdateActions()
{
    // Deleting goes by the number of ids, while login and the load commands need a server that is
    // found in the list.
    const int selected = int(SelectedIds().size());
    const bool details = CurrentView() == vDetails;
    const KlMonitorPtr one = GetSelectedServer();
    Action(QStringLiteral("acnDelete"))->setEnabled(selected > 0);
    Action(QStringLiteral("acnProperties"))->setEnabled(selected == 1);
    Action(QStringLiteral("acnRemoteConsole"))->setEnabled(selected == 1);
    Action(QStringLiteral("acnLogin"))->setEnabled(one != nullptr);
    Action(QStringLiteral("acnLoadDefCounters"))->setEnabled(one != nullptr);
    // The agent can be loaded just when the server has a status message about it.
    Action(QStringLiteral("acnLoadNlm"))->setEnabled(one && !one->NlmStatusMessage().isEmpty());
    // Column widths, the column chooser and grouping concern the grid, so they are off in the icon
    // view.
    for (const char* name : {"acnAutoWidth", "acnCustomize"})
        Action(QString::fromLatin1(name))->setEnabled(details);
    for (QAction* action : groupActions_->actions())
        action->setEnabled(details);
    Action(QStringLiteral("acnDetails"))->setChecked(details);
    Action(QStringLiteral("acnIcons"))->setChecked(!details);
}

// --- the tick and the panes

void TKlServersForm::Tick()
{
    try {
        // States and load values change without a notice from the list: the
        // rows are read again each tick (a merge: unchanged rows stay as they are).
        if (changed_.exchange(false)) {
            // The flag is cleared before reading, so a notice that arrives meanwhile is kept for
            // the next tick. The ids are taken first because SetCount resets the icon model and
            // drops the selection.
            const QList<qint32> ids = SelectedIds();
            dataSet_->RefreshData();
            iconsModel_->SetCount(dataSet_->RecordCount());
            if (CurrentView() == vIcons)
                SelectIds(ids);
            // A changed server may bring a new group row, which is opened like the others.
            if (groupMode_ != gmNone)
                grid_->expandAll();
        } else {
            dataSet_->RefreshData();
        }
        // The status text also includes trend problems, which can change without a change in the
        // data set, so the visible rows are painted again.
        if (CurrentView() == vDetails)
            grid_->viewport()->update();
        else if (iconsModel_->rowCount() != dataSet_->RecordCount())
            iconsModel_->SetCount(dataSet_->RecordCount());
        // Both work from the rows just read, so they come last.
        RefreshHealthPane();
        UpdateActions();
    } catch (const std::exception&) {
        // the next tick tries again
    }
}

void TKlServersForm::RefreshHealthPane()
{
    // The list is built anew on each call, so nothing has to be matched with older items.
    healthList_->clear();
    int connected = 0;
    for (int r = 1; r <= dataSet_->RecordCount(); ++r) {
        // -1 (no health data) and 0 are both left out; a server is listed from one problem on.
        const int problems = dataSet_->FieldValue(r, QStringLiteral("HealthProblems")).toInt();
        const QString name = dataSet_->FieldValue(r, QStringLiteral("Name")).toString();
        if (problems > 0) {
            auto* item = new QListWidgetItem(QStringLiteral("%1\t%2").arg(name).arg(problems), healthList_);
            item->setData(Qt::UserRole, problems);
            item->setData(Qt::UserRole + 1, name);
        }
        // Uses the State field, not ConnState. A health warning still counts as connected; states
        // other than these three add to the disconnected number, which is the rest of the records.
        const auto state = TKlServerState(dataSet_->FieldValue(r, QStringLiteral("State")).toInt());
        if (state == TKlServerState::scsOK || state == TKlServerState::scsAuthenticated ||
            state == TKlServerState::scsHealthWarning)
            ++connected;
    }
    // Height and caption are both taken from the item count, so they follow the filling of the
    // list.
    healthList_->setFixedHeight(HealthPaneHeight());
    healthCaption_->setText(HealthCaption());
    connected_->setText(tr("Connected: %1").arg(connected));
    disconnected_->setText(tr("Disconnected: %1").arg(dataSet_->RecordCount() - connected));
}

int TKlServersForm::HealthPaneHeight() const
{
    // An empty list has no row to measure and gives -1, so the font's height plus 2 stands in for
    // it.
    const int rowHeight = healthList_->sizeHintForRow(0) > 0 ? healthList_->sizeHintForRow(0)
                                                             : healthList_->fontMetrics().height() + 2;
    // With rows of 16 pixels, seven problems give 5 * 16 + 19 = 99, two give 51 and none gives 19.
    return std::min(healthList_->count(), HealthPaneRows) * rowHeight + HealthPaneExtra;
}

QString TKlServersForm::HealthCaption() const
{
    const int count = healthList_->count();
    if (count == 0)
        return tr("No Health Problems");
    if (count == 1)
        return tr("1 Server with Health Problem");
    return tr("%1 Servers with Health Problems").arg(count);
}

QString TKlServersForm::ConnectedText() const { return connected_->text(); }
QString TKlServersForm::DisconnectedText() const { return disconnected_->text(); }

// --- commands

bool TKlServersForm::StartProgram(const QString& program, const QStringList& arguments)
{
    // The result is passed on to the signal as well, so listeners hear of failed starts too.
    const bool ok = StartSuiteProgram(*starter_, ProgramFolder, program, arguments);
    Q_EMIT programStarted(starter_->CommandLine, arguments, ok);
    return ok;
}

void TKlServersForm::RunKlTools()
{
    // Does nothing unless exactly one server is selected; its name is the program's one argument.
    if (const KlMonitorPtr server = GetSelectedServer())
        StartProgram(QStringLiteral("kltools"), {server->GetName()});
}

void TKlServersForm::RunTrendbook() { StartProgram(QStringLiteral("Trendbook"), {}); }
void TKlServersForm::RunReporter() { StartProgram(QStringLiteral("pgview"), {}); }

void TKlServersForm::RunRemoteConsole()
{
    const KlMonitorPtr server = GetSelectedServer();
    if (!server)
        return;
    // A Linux server gets the SSH terminal; others go to the console callback, if one is set.
    if (server->GetIsLinux()) {
        RunSshTerminal();
        return;
    }
    if (StartRemoteConsole)
        StartRemoteConsole(server->GetName(), server->GetIPAddress());
}

void TKlServersForm::RunSshTerminal()
{
    const KlMonitorPtr server = GetSelectedServer();
    if (!server)
        return;
    QString user, password;
    // The port handed in, ahead of what the server's own data may set.
    qint32 port = 22;
    server->GetSSHData(user, password, port);
    if (user.isEmpty()) {
        // Without a stored user the properties are offered first, with 1 as last argument where
        // OpenProperties passes 0. If they are cancelled or cannot be shown, nothing starts;
        // otherwise the data is read again.
        if (!ShowProperties || !ShowProperties(this, server, 1))
            return;
        server->GetSSHData(user, password, port);
    }
    password.fill(QLatin1Char('\0')); // ssh asks for it itself
    QStringList arguments;
    QString error;
    // The argument builder can refuse the data; its reason is then shown and no program is
    // started.
    if (!SshTerminalArguments(user, server->GetSSHAddress(), port, arguments, error)) {
        QMessageBox::critical(this, tr("SSH Terminal"), error);
        return;
    }
    // The starter is shared with the suite programs, so program and arguments are both set anew
    // before it runs.
    starter_->CommandLine = SshTerminalProgram;
    starter_->Parameters = arguments;
    const bool ok = starter_->Execute();
    Q_EMIT programStarted(SshTerminalProgram, arguments, ok);
}

void TKlServersForm::OpenProperties()
{
    // Several selected servers have no common properties. The server is looked up after that, as
    // it may have left the list.
    if (SelectedIds().size() != 1)
        return;
    if (const KlMonitorPtr server = GetSelectedServer(); server && ShowProperties)
        ShowProperties(this, server, 0);
}

void TKlServersForm::LoginAgain()
{
    if (const KlMonitorPtr server = GetSelectedServer())
        server->Check(true);
    // Makes the next tick do the full refresh, whether or not a server was checked.
    changed_ = true;
}

void TKlServersForm::LoadDefaultCounters()
{
    if (const KlMonitorPtr server = GetSelectedServer())
        server->ResetDefaultCounters();
}

void TKlServersForm::LoadAgentNlm()
{
    const KlMonitorPtr server = GetSelectedServer();
    // Repeats the condition of the enabled state, since the message may have gone since the last
    // UpdateActions.
    if (!server || server->NlmStatusMessage().isEmpty())
        return;
    try {
        // A failure to load arrives as an exception and is shown to the user, so it does not leave
        // the slot.
        NlmMgr().LoadNlm(ConnRef(server->GetConnRef()), QStringLiteral("KLAGENT"));
    } catch (const std::exception& e) {
        QMessageBox::critical(this, tr("Load Kalmora Agent NLM"), QString::fromUtf8(e.what()));
    }
}

void TKlServersForm::ShowColumnChooser()
{
    QAction* customize = Action(QStringLiteral("acnCustomize"));
    // The action stays checked while the chooser call runs and is cleared when it returns.
    customize->setChecked(true);
    grid_->ShowColumnChooser();
    customize->setChecked(false);
}

void TKlServersForm::DeleteSelected()
{
    // The ids are fixed before the question is asked. Ticks go on while the box is open, so the
    // selection could change, but the servers deleted are those selected at the start.
    const QList<qint32> ids = SelectedIds();
    if (ids.isEmpty() || !list_)
        return;
    if (QMessageBox::question(this, tr("Delete"), tr("Do you want to delete selected servers?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    for (qint32 id : ids)
        list_->RemoveServer(id);
    changed_ = true;
    // Called at once, so the rows disappear without waiting for the timer.
    Tick();
}

void TKlServersForm::AddServer()
{
    // The wait below keeps handling events, so a second call could come in while a connection is
    // being made; the dialog pointer blocks it.
    if (!list_ || !AddPrompt || connecting_)
        return;
    AddChoice choice;
    if (!AddPrompt(this, choice) || choice.name.isEmpty())
        return;
    // A server already monitored is reported before any job is started.
    if (list_->HasServer(choice.name, choice.connection)) {
        QMessageBox::information(this, tr("Add Server"), tr("Server %1 is already monitored").arg(choice.name));
        return;
    }
    // The job of an earlier, perhaps cancelled, attempt is closed before its pointer is replaced.
    if (connectJob_)
        connectJob_->Close();
    connectJob_ = TJob::Create(QStringLiteral("Connect"));
    // Name first, then tree: the job splits the string again and finds the name at 0 and the tree
    // at 1.
    connectJob_->SetParams(choice.name + ParamSeparator + choice.tree);
    // The job holds the list weakly, so it does not keep it alive. If the list is gone, the answer
    // is "0" without a reason.
    std::weak_ptr<TKlMonitorList> list = list_;
    connectJob_->SetOnExecute([list](TJob& job) {
        const QStringList parts = job.GetParams().split(ParamSeparator);
        bool found = false;
        QString whyNot;
        if (const auto monitors = list.lock()) {
            KlMonitorPtr monitor;
            found = monitors->FindOrAddServer(parts.value(1), parts.value(0), false, monitor, &whyNot);
        }
        // "1" when found, else "0" and the monitor's reason (may be empty).
        job.SetParams(found ? QStringLiteral("1") : QStringLiteral("0") + whyNot);
    });
    // The form may be destroyed before the job ends, so the handler checks a guarded pointer.
    QPointer<TKlServersForm> self(this);
    connectJob_->SetOnTerminated([self](TJob& job) {
        if (self)
            self->ConnectJobEnded(job);
    });
    connectingName_ = choice.name;
    ++connectJobsStarted_;
    // The dialog frees itself when it closes.
    QPointer<TConnectingDlg> dialog = MakeWaitDialog ? MakeWaitDialog(this) : nullptr;
    // Set before the job starts, so that a quick answer already finds the dialog to close.
    connecting_ = dialog;
    connectJob_->Start(jobs_);
    int result = QDialog::Rejected;
    if (dialog) {
        // The result comes through ConnectJobEnded, which finishes the dialog, or from the user
        // who cancels it.
        result = dialog->Execute(choice.name) ? QDialog::Accepted : QDialog::Rejected;
    } else {
        // Without a wait dialog the job is awaited here.
        while (connectJob_ && connectJob_->GetProcessing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Without a dialog the answer is read straight from the job's parameters, where "1" means
        // found.
        result = connectJob_ && connectJob_->GetParams() == QLatin1String("1") ? QDialog::Accepted : QDialog::Rejected;
    }
    // Cleared as soon as the wait is over; while it is set, CloseQuery refuses and no other server
    // can be added.
    connecting_ = nullptr;
    if (result != QDialog::Accepted) {
        // A refused or cancelled login says so; a server not found, that.
        const QString answer =
            connectJob_ && !connectJob_->GetProcessing() ? connectJob_->GetParams() : QString();
        // The text after the leading 0 is the reason: "0Login refused" shows "Login refused", a
        // bare "0" the general message. A job still running after a cancel has no answer and also
        // gives the general message.
        const QString why = answer.startsWith(QLatin1Char('0')) ? answer.mid(1) : QString();
        QMessageBox::critical(this, tr("Add Server"),
                              why.isEmpty() ? tr("Can't find server: %1").arg(connectingName_) : why);
    }
    changed_ = true;
    Tick();
}

void TKlServersForm::ConnectJobEnded(TJob& job)
{
    // Without a dialog there is nothing to finish, as AddServer polls the job itself.
    if (connecting_) {
        connecting_->Finish(job.GetParams() == QLatin1String("1") ? QDialog::Accepted : QDialog::Rejected);
    }
}

// --- close and state

bool TKlServersForm::CloseQuery()
{
    // AddServer is still waiting further up the call stack and goes on using the form afterwards,
    // so closing has to wait.
    if (connecting_)
        return false;
    if (timer_) {
        // The tick is stopped before the state is stored, so the grid does not change in between.
        timer_->SetEnabled(false);
        if (const auto timer = GlobalTimer())
            timer->RemoveEvent(timer_);
    }
    StoreViewState();
    return true;
}

void TKlServersForm::StoreViewState()
{
    try {
        // The layout goes to the registry, while width and view go to the settings storage when
        // there is one.
        grid_->SaveLayout(platform::RegistryKey::create(platform::RegRoot::CurrentUser, GridKey));
        if (storage_) {
            storage_->WriteValue(QStringLiteral("KlServersForm.Grid.AutoWidth"), AutoWidth());
            storage_->WriteValue(QStringLiteral("KlServersForm.ViewAs"), int(CurrentView()));
        }
    } catch (const std::exception&) {
        // the view state is a convenience
    }
}

void TKlServersForm::RestoreViewState()
{
    try {
        // Without a stored key the layout made by BuildLayout stays.
        if (const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, GridKey))
            grid_->RestoreLayout(*key);
    } catch (const std::exception&) {
        // a broken layout leaves the built one
    }
    // The grid is already grouped by the restored layout, so the mode is worked out from it.
    // SetGroupMode is not called, as it would replace the columns: grouping by Info and then
    // Protocol has to stay as it is.
    const QList<int> groups = grid_->GroupColumns();
    groupMode_ = -1;
    int mode = gmNone;
    // The first column decides: Protocol gives gmProtocol, and a column without a mode of its own,
    // such as Name, gives gmCustom.
    if (!groups.isEmpty())
        mode = groups.first() == ServerField::Info          ? gmSystem
               : groups.first() == ServerField::StringState ? gmStatus
               : groups.first() == ServerField::Protocol    ? gmProtocol
                                                            : gmCustom;
    groupMode_ = mode;
    groupActions_->actions().at(mode)->setChecked(true);
    // Automatic width is on when nothing is stored.
    SetAutoWidth(storage_ ? storage_->ReadBool(QStringLiteral("KlServersForm.Grid.AutoWidth"), true) : true);
    const int view = storage_ ? storage_->ReadInteger(QStringLiteral("KlServersForm.ViewAs"), vDetails) : vDetails;
    // A stored number other than the icon view's falls back to the details, so an unknown value
    // cannot select a missing page.
    SetView(view == vIcons ? vIcons : vDetails);
}
