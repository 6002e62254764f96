/*
 * A two-page wizard that picks a counter and then the servers to show it for. Each arrival on a
 * page goes through PageChanged, which reloads that page's list from the trend database, so the
 * server list follows the counter that is current on the first page. The counter model keeps the
 * full path in a hidden column, and that path, not the displayed text, is what is matched, looked
 * up and returned. A database that can't be opened is logged and leaves the list empty.
 */
#include "trendviewer/TrendbookWizard.h"

#include "counters/CounterPath.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"
#include "foundation/MessageLog.h"
#include "foundation/Operation.h"
#include "foundation/RemoteClient.h"
#include "ui/GridView.h"
#include "ui/StyleRegistry.h"

#include <QLabel>
#include <QListWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString Source = QStringLiteral("Add Trend Wizard");

// Gives null both without a connection and after an exception, with a log entry in either case, so
// callers need only test the result. The client is taken by value: moving it on leaves the
// caller's own pointer intact.
std::shared_ptr<TRemoteTrendDB> OpenTrends(std::shared_ptr<IRemoteClient> client)
{
    try {
        // Without a connection there is no database to ask.
        auto trends = client && client->Connected() ? OpenRemoteTrendDB(std::move(client)) : nullptr;
        if (!trends)
            LogMessage(tmsException, Source, QStringLiteral("Can't open trend database"));
        return trends;
    } catch (const std::exception& e) {
        LogMessage(tmsException, Source, ExceptionMessage(e));
        return nullptr;
    }
}

} // namespace

bool TKlServerListCache::Load(std::shared_ptr<IRemoteClient> client)
{
    // Cleared first, so that a failed load doesn't leave the names of an earlier connection
    // behind.
    servers_.clear();
    try {
        auto helper = OpenMonitorHelper(std::move(client));
        ReadServerNames(helper.get(), servers_);
        return bool(helper);
    } catch (const std::exception& e) {
        // The names only label servers; the viewer works without them.
        LogMessage(tmsWarning, QStringLiteral("Trendbook Reader"), ExceptionMessage(e));
        return false;
    }
}

// The object is left out because the grid groups by it. A per-second counter "Reads" with instance
// "C:" becomes "Reads\C:/sec", the suffix coming after the instance. Both parts go in with a
// single arg call, so a "%2" inside a counter name is not taken for a place marker.
QString TTrendbookWizard::DisplayCounter(const QString& path)
{
    const TCounterPathParts parts = SplitCounterPath(path);
    QString text = parts.instance.isEmpty() ? parts.counter
                                            : QStringLiteral("%1\\%2").arg(parts.counter, parts.instance);
    if (parts.perSec)
        text = QStringLiteral("%1/%2").arg(text, QStringLiteral("sec"));
    return text;
}

TTrendbookWizard::TTrendbookWizard(std::shared_ptr<IRemoteClient> client, QWidget* parent)
    : TCommonWizardForm(parent), client_(std::move(client)), tabTrend_(new QWidget), tabNode_(new QWidget),
      grid_(new TGridView(tabTrend_)), counters_(new QStandardItemModel(0, 3, this)),
      lbxServers_(new QListWidget(tabNode_))
{
    ShowError = [](const QString& text) { ShowMessageBox(text, QStringLiteral("Error"), MessageBoxKind::Error); };
    setWindowTitle(QStringLiteral("Add Trend"));
    resize(591, 393);
    tabTrend_->setObjectName(QStringLiteral("tabTrend"));
    tabNode_->setObjectName(QStringLiteral("tabNode"));

    counters_->setHorizontalHeaderLabels({QStringLiteral("Counter"), QStringLiteral("Counter"), QStringLiteral("Object")});
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->SetSourceModel(counters_);
    grid_->setHeaderHidden(true);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are grouped by object and show just the display text. The hidden path column stays in
    // the model, where CurrentCounter and FocusCounterRow read it.
    grid_->SetGroupColumns({wcObject});
    grid_->SetColumnVisible(wcCounter, false);
    grid_->SetColumnVisible(wcObject, false);
    ApplyStyle(QStringLiteral("DefStyleSheet"), grid_);
    auto* trendLayout = new QVBoxLayout(tabTrend_);
    trendLayout->addWidget(grid_);
    // Connected after the model is set, because a view that is given a model gets a new selection
    // model. The signal also comes when code moves the current row; focusing_ tells that case from
    // a choice by the user.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!focusing_)
            focusCounter_.clear(); // the user chose: the handed counter is done with
    });
    // A double click on a counter moves on; on a group row it must not, since that row names an
    // object and no counter.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && !grid_->GroupModel()->IsGroupRow(index))
            GoNext();
    });

    auto* label = new QLabel(QStringLiteral("&Server:"), tabNode_);
    label->setBuddy(lbxServers_);
    lbxServers_->setObjectName(QStringLiteral("lbxServers"));
    lbxServers_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* nodeLayout = new QVBoxLayout(tabNode_);
    nodeLayout->addWidget(label);
    nodeLayout->addWidget(lbxServers_);

    // The order of these calls gives the page indexes 0 and 1 tested throughout the class.
    AddPage(tabTrend_, QStringLiteral("Select Counters\r\nSelect counters you want to see trends for"));
    AddPage(tabNode_, QStringLiteral("Select Servers\r\nSelect servers you want to see counters for"));
    // Comes last because showing the page loads the counters, which needs the grid, its model and
    // the connections made above.
    ShowPage(0, false);
}

void TTrendbookWizard::Prepare(const QString& focusCounter)
{
    // The counter page was loaded while the wizard was made, before the
    // counter was known: it is focused now as well.
    focusCounter_ = focusCounter;
    if (ActivePageIndex() == 0 && !focusCounter_.isEmpty())
        FocusCounterRow();
}

bool TTrendbookWizard::Execute(const QString& focusCounter)
{
    Prepare(focusCounter);
    return exec() == QDialog::Accepted;
}

void TTrendbookWizard::PageChanged()
{
    TCommonWizardForm::PageChanged();
    if (ActivePageIndex() == 0)
        ExecuteOperation(QStringLiteral("Load Counter List"), [this] { LoadCounters(); });
    else if (ActivePageIndex() == 1)
        ExecuteOperation(QStringLiteral("Load Server List"), [this] { LoadServers(); });
}

void TTrendbookWizard::LoadCounters()
{
    // Removes the rows rather than clearing the model, which would drop the header labels and
    // columns too. This happens before the database is opened, so a failure leaves an empty grid
    // and not an outdated one.
    counters_->removeRows(0, counters_->rowCount());
    auto trends = OpenTrends(client_);
    if (!trends)
        return;
    struct Entry {
        QString path, display, object;
    };
    std::vector<Entry> entries;
    const QStringList all = trends->GetAllCounters();
    for (const QString& path : all) {
        // Repeated paths are dropped, the first one staying. The comparison is exact, so paths
        // that differ in case are both kept.
        if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.path == path; }))
            continue;
        entries.push_back({path, DisplayCounter(path), SplitCounterPath(path).object});
    }
    // Sorts by object and then by display text, both without regard to case, so "memory" and
    // "Memory" sort together. Entries equal in both keep the order the database gave them.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int object = a.object.compare(b.object, Qt::CaseInsensitive);
        return object != 0 ? object < 0 : a.display.compare(b.display, Qt::CaseInsensitive) < 0;
    });
    for (const Entry& entry : entries)
        counters_->appendRow({new QStandardItem(entry.path), new QStandardItem(entry.display),
                              new QStandardItem(entry.object)});
    if (!focusCounter_.isEmpty())
        FocusCounterRow();
    else if (counters_->rowCount() > 0) {
        grid_->expandAll();
        // This fires currentChanged with focusing_ off, which does no harm here because
        // focusCounter_ is already empty.
        grid_->setCurrentIndex(grid_->ViewIndexOf(counters_->index(0, wcDisplayCounter)));
    }
}

void TTrendbookWizard::FocusCounterRow()
{
    // Keeps the currentChanged handler from clearing focusCounter_ while the row is being made
    // current. If no path matches exactly, the groups are expanded and the current row stays as it
    // was.
    focusing_ = true;
    grid_->expandAll();
    for (int row = 0; row < counters_->rowCount(); ++row) {
        if (counters_->item(row, wcCounter)->text() == focusCounter_) {
            const QModelIndex index = grid_->ViewIndexOf(counters_->index(row, wcDisplayCounter));
            grid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                                | QItemSelectionModel::Rows);
            grid_->setFocus();
            grid_->scrollTo(index);
            // Leaves the loop and not the method, so that focusing_ is reset below.
            break;
        }
    }
    focusing_ = false;
}

QString TTrendbookWizard::CurrentCounter() const
{
    // An index that maps to no row of the source model gives an empty string, which LoadServers
    // takes as no counter chosen.
    const QModelIndex source = grid_->SourceIndexOf(grid_->currentIndex());
    if (!source.isValid())
        return {};
    return counters_->item(source.row(), wcCounter)->text();
}

void TTrendbookWizard::LoadServers()
{
    lbxServers_->clear();
    const QString counter = CurrentCounter();
    if (counter.isEmpty())
        return;
    auto trends = OpenTrends(client_);
    if (!trends)
        return;
    lbxServers_->addItems(trends->GetCounterSets(counter));
}

void TTrendbookWizard::GetSelectedServers(QStringList& list) const
{
    // The list is replaced, not added to, and follows the order on screen whatever the order of
    // the clicks.
    list.clear();
    for (int row = 0; row < lbxServers_->count(); ++row)
        if (lbxServers_->item(row)->isSelected())
            list.append(lbxServers_->item(row)->text());
}

void TTrendbookWizard::GetSelectedCounters(QStringList& list) const
{
    list.clear();
    const QModelIndexList rows = grid_->selectionModel()->selectedRows(wcDisplayCounter);
    for (const QModelIndex& index : rows) {
        const QModelIndex source = grid_->SourceIndexOf(index);
        if (source.isValid())
            list.append(counters_->item(source.row(), wcCounter)->text());
    }
    // With no row selected, the current row still counts as the choice; the result is empty only
    // if that has no counter either.
    if (list.isEmpty() && !CurrentCounter().isEmpty())
        list.append(CurrentCounter());
}

bool TTrendbookWizard::ServersChosen()
{
    QStringList servers;
    GetSelectedServers(servers);
    if (!servers.isEmpty())
        return true;
    // The handler can be replaced or emptied by the owner; the answer is false with or without a
    // message.
    if (ShowError)
        ShowError(QStringLiteral("Please select server"));
    return false;
}

bool TTrendbookWizard::CanMoveNext(bool forward)
{
    // Going back from the server page needs no selection. Going forward asks the base class only
    // once a server is chosen.
    if (ActivePageIndex() == 1 && forward)
        return ServersChosen() && TCommonWizardForm::CanMoveNext(forward);
    return TCommonWizardForm::CanMoveNext(forward);
}

void TTrendbookWizard::accept()
{
    // Checked here as well, since a dialog can be accepted without passing through CanMoveNext.
    // Returning without the base call keeps the wizard open.
    if (ActivePageIndex() == 1 && !ServersChosen())
        return;
    TCommonWizardForm::accept();
}
