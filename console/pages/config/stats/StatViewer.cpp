/*
 * Carries one list of server counters from request to screen. Load sets the instance parameter,
 * retrieves the values, removes the rows the filter rejects and then lets the model catch up, so
 * the model's row count can differ from the list's for a moment. The viewer owns the list and
 * lends the model a raw pointer, which it takes back before the list is replaced or destroyed.
 * Changing the type or the instance empties the model until the next Load. The selected row
 * decides the description, the chart path and whether a chart can be added.
 */
#include "console/pages/config/stats/StatViewer.h"

#include "counters/NWExtensionStats.h"
#include "counters/NWGlobalStats.h"
#include "counters/NWLANStats.h"
#include "counters/NWServerStats.h"
#include "counters/NWTableStats.h"
#include "netware/RProcRequester.h"
#include "netware/setparams/SetHelp.h"
#include "netware/client/NWClient.h"
#include "ui/ComponentState.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDateTime>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Compared as text: Load drops rows with this value when the filter is on, and data() turns it
// into "N/A" when it is off.
const QString Unavailable = QStringLiteral("-1");

// Ties the end call to the scope, so it still follows the begin call when the code in between
// leaves early or throws.
struct Activity {
    Activity() { BeginNetworkActivity(); }
    ~Activity() { EndNetworkActivity(); }
};

} // namespace

// --- the model ---------------------------------------------------------------

void TStatViewModel::Follow(int previousRows)
{
    const int count = list_ ? list_->Count() : 0;
    // With the same count the rows stay where they are, and a signal goes out per changed row for
    // the value and rate columns alone. An empty list before and after emits nothing.
    if (count == previousRows && count == rows_) {
        for (int row = 0; row < count; ++row)
            if (list_->IsChanged(row))
                Q_EMIT dataChanged(index(row, 1), index(row, 2));
        return;
    }
    // A new count: rows go or come at the end, the scroll position stays.
    if (count > rows_) {
        // Both row ranges are inclusive. Going from 5 to 8 counters inserts rows 5 to 7, going
        // from 8 to 5 removes the same three. rows_ must change between the begin and end calls,
        // because views ask rowCount() again at the end.
        beginInsertRows({}, rows_, count - 1);
        rows_ = count;
        endInsertRows();
    } else if (count < rows_) {
        beginRemoveRows({}, count, rows_ - 1);
        rows_ = count;
        endRemoveRows();
    }
    // A counter that appears in the middle shifts the names below it, so the whole range is
    // announced, names included.
    if (count > 0)
        Q_EMIT dataChanged(index(0, 0), index(count - 1, 2));
}

void TStatViewModel::Clear()
{
    // The list is not touched. Until Follow runs again, data() refuses rows the list may still
    // hold, because rows_ is 0.
    beginResetModel();
    rows_ = 0;
    endResetModel();
}

// A valid parent has no children, which keeps the tree view flat.
int TStatViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TStatViewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TStatViewModel::data(const QModelIndex& index, int role) const
{
    // Both limits are needed: during Load the list can already be shorter than rows_, and after
    // Clear() it can still be longer.
    if (!list_ || index.row() >= list_->Count() || index.row() >= rows_)
        return {};
    const int row = index.row();
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return list_->GetName(row);
        case 1: {
            const QString text = list_->GetValueText(row);
            return text == Unavailable ? QStringLiteral("N/A") : text;
        }
        case 2: return list_->GetRateText(row);
        default: return {};
        }
    }
    if (role == Qt::ForegroundRole && list_->IsRecentlyChanged(row))
        return QColor(Qt::blue);
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TStatViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const captions[] = {"Parameter description", "Value", "Value/sec"};
    return section >= 0 && section < 3 ? QString::fromLatin1(captions[section]) : QVariant();
}

// --- the list view -----------------------------------------------------------------

TStatListView::TStatListView(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("StatView"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
}

int TStatListView::Find(const QString& prefix, int start) const
{
    const int rows = model() ? model()->rowCount() : 0;
    if (!NameOf || rows == 0)
        return -1;
    // Searches from start to the end, then wraps: with 5 rows and start 3 the order is 3, 4, 0, 1,
    // 2. Names are upper-cased here, so the prefix must already be upper case.
    start = qBound(0, start, rows);
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? start : 0;
        const int to = pass == 0 ? rows : start;
        for (int row = from; row < to; ++row)
            if (NameOf(row).toUpper().startsWith(prefix))
                return row;
    }
    return -1;
}

void TStatListView::keyboardSearch(const QString& search)
{
    if (search.isEmpty())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A pause longer than the platform's key interval starts a new word; faster keys extend the
    // old one.
    if (now - lastKeyMs_ > QApplication::keyboardInputInterval())
        typed_.clear();
    lastKeyMs_ = now;
    typed_ += search.toUpper();
    const int current = currentIndex().isValid() ? currentIndex().row() : 0;
    // The search includes the current row, so a longer prefix stays on it while it still matches.
    // Find returns -1 without a model or rows, which also guards the index() call below.
    int row = Find(typed_, current);
    if (row < 0) {
        typed_ = typed_.right(1);
        row = Find(typed_, current);
    }
    if (row >= 0)
        setCurrentIndex(model()->index(row, 0));
}

// --- the viewer -------------------------------------------------------------------------

TStatViewer::TStatViewer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatViewer"));
    model_ = new TStatViewModel(this);
    view_ = new TStatListView(this);
    view_->setModel(model_);
    // Looks up counters_ at the time of the call, so the search follows a list that was replaced
    // later.
    view_->NameOf = [this](int row) { return counters_ ? counters_->GetName(row) : QString(); };
    view_->header()->setStretchLastSection(false);
    // The sections exist only once the model is set, so the column setup has to come after
    // setModel().
    view_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    view_->header()->resizeSection(1, 100);
    view_->header()->resizeSection(2, 95);

    info_ = new QPlainTextEdit(this);
    info_->setObjectName(QStringLiteral("StatInfo"));
    info_->setReadOnly(true);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(view_);
    split->addWidget(info_);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);

    hideEmpty_ = new QCheckBox(QStringLiteral("Hide zero and N/A values"), this);
    hideEmpty_->setObjectName(QStringLiteral("cbHideEmpty"));
    hideEmpty_->setChecked(true);
    // The filter's choice is kept for the next viewer, restored when the
    // viewer is first shown and saved whenever it is hidden.
    auto* state = new TxOvcComponentState(this);
    state->SetSection(QStringLiteral("Options"));
    state->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state->SetStoredProperties({QStringLiteral("cbHideEmpty.Checked")});
    state->SetActive(true);

    addChart_ = new QAction(QStringLiteral("Add To Monitor Charts"), this);
    addChart_->setObjectName(QStringLiteral("aAddChart"));
    addChart_->setToolTip(QStringLiteral("Add chart to server monitor window"));
    addThreshold_ = new QAction(QStringLiteral("Add Thresholds"), this);
    addThreshold_->setObjectName(QStringLiteral("aAddThreshold"));
    addThreshold_->setToolTip(QStringLiteral("Set threshold values for specific parameter"));
    addThreshold_->setEnabled(false); // nothing sets thresholds from here

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split, 1);
    layout->addWidget(hideEmpty_);

    // setModel() gives the view a new selection model, so this connection must come after it.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { SelectionChanged(); });
    // clicked fires for the user's click but not for setChecked(), so setting the box from code
    // reads nothing from the server.
    connect(hideEmpty_, &QCheckBox::clicked, this, [this] { ReloadForFilter(); });
    connect(addChart_, &QAction::triggered, this, [this] {
        const QString path = GetCounterPath();
        if (OnAddChart && !path.isEmpty())
            OnAddChart(path);
    });
    UpdateActions();
}

// Members are destroyed before child objects, so the list goes before the model. Taking the
// pointer back keeps the model from using a list that is gone.
TStatViewer::~TStatViewer() { model_->SetList(nullptr); }

std::unique_ptr<TNWCustomCountersList> TStatViewer::CreateList(TStatType type)
{
    switch (type) {
    case TStatType::Cache: return std::make_unique<TCacheStats>();
    case TStatType::CPU: return std::make_unique<TCPUStats>();
    case TStatType::DirCache: return std::make_unique<TDirCacheStats>();
    case TStatType::Server: return std::make_unique<TServerStats>();
    case TStatType::Garbage: return std::make_unique<TGarbageStats>();
    case TStatType::IPX: return std::make_unique<TIPXStats>();
    case TStatType::LAN: return std::make_unique<TLANStats>();
    case TStatType::LSL: return std::make_unique<TLSLStats>();
    case TStatType::PacketBurst: return std::make_unique<TPacketBurstStats>();
    case TStatType::NCP: return std::make_unique<TNCPStats>();
    case TStatType::Protocols: return std::make_unique<TProtocolStats>();
    case TStatType::Global: return std::make_unique<TGlobalStats>();
    case TStatType::Custom: break;
    }
    return nullptr;
}

void TStatViewer::SetStatType(TStatType type)
{
    // The same type keeps its list, its rows and its parameter.
    if (type == type_ && counters_)
        return;
    model_->Clear();
    model_->SetList(nullptr);
    // The assignment destroys the old list, which is why the model has let go of it first.
    counters_ = CreateList(type);
    model_->SetList(counters_.get());
    type_ = type;
    // Set the type before the parameter: a new type resets the parameter, so the other order would
    // lose it.
    param_ = 0;
    UpdateActions();
}

void TStatViewer::SetStatParam(int value)
{
    if (value == param_)
        return;
    // The rows belong to the previous instance, so model and list are both emptied; the next Load
    // reads the new one.
    param_ = value;
    model_->Clear();
    if (counters_)
        counters_->Clear();
    UpdateActions();
}

void TStatViewer::SetCounters(std::unique_ptr<TNWCustomCountersList> list)
{
    model_->Clear();
    model_->SetList(nullptr);
    // Pointers from Counters() to the former list end here. The parameter is left as it was.
    counters_ = std::move(list);
    model_->SetList(counters_.get());
    type_ = TStatType::Custom;
    UpdateActions();
}

void TStatViewer::Load(ConnHandle handle)
{
    if (handle == 0 || !counters_)
        return;
    ConnRef ref = 0;
    // 0 means success; on failure the reference of an earlier load is kept.
    if (nwclient::GetConnRef(handle, ref) == 0)
        lastRef_ = ref;
    const int before = model_->rowCount();
    counters_->SetParam(param_);
    {
        Activity activity;
        counters_->Retrieve(handle);
    }
    ++loads_;
    if (hideEmpty_->isChecked())
        for (int i = counters_->Count() - 1; i >= 0; --i) {
            const QString text = counters_->GetValueText(i);
            if (text == QLatin1String("0") || text == Unavailable)
                counters_->Delete(i);
        }
    // Comes after the filter, so the views never hear of rows that are about to be dropped.
    model_->Follow(before);
    UpdateActions();
}

void TStatViewer::ReloadForFilter()
{
    if (lastRef_ == 0 || !counters_)
        return;
    // The filter drops counters from the list: the full list is read again.
    counters_->Clear();
    model_->Clear();
    // Opens a handle for this reload alone. If that fails, the view stays empty.
    ConnHandleScope scope(lastRef_);
    if (scope.isOpen())
        Load(scope.handle());
}

QString TStatViewer::GetCounterPath() const
{
    const QModelIndex current = view_->currentIndex();
    if (!counters_ || !current.isValid() || current.row() >= counters_->Count())
        return {};
    QString path = counters_->Name() + QLatin1Char('\\') + counters_->GetName(current.row());
    // Parameter 0 is a real instance and gives ".0"; a negative one adds nothing.
    if (param_ >= 0)
        path += QLatin1Char('.') + QString::number(param_);
    return path;
}

QStringList TStatViewer::GetLines() const
{
    QStringList lines;
    if (counters_)
        for (int i = 0; i < counters_->Count(); ++i)
            lines << counters_->GetLine(i);
    return lines;
}

void TStatViewer::SelectionChanged()
{
    info_->clear();
    const QModelIndex current = view_->currentIndex();
    if (counters_ && current.isValid() && current.row() < counters_->Count()) {
        QString name = counters_->GetName(current.row());
        // The descriptions are looked up by the name without its closing colon.
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        info_->setPlainText(GetStatDescription(name).join(QLatin1Char('\n')));
    }
    UpdateActions();
}

void TStatViewer::UpdateActions()
{
    // Also called after the model is reset, because a reset clears the current row without
    // emitting currentRowChanged.
    addChart_->setEnabled(OnAddChart && view_->currentIndex().isValid() && counters_);
}
