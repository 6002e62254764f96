/*
 * Edits a working copy of the default counter paths in a grid and hands it back when the user
 * confirms. Execute loads the caller's list into the table model, Add appends what the picker
 * delivers, Delete removes the selected rows, and OK copies the model's paths back, so a cancelled
 * edit leaves the caller's list as it was. One catalogue source is loaded at construction and
 * pointed at a server before a pick. The Delete action follows the grid's selection.
 */
#include "monitor/app/KlDefaultCounterListForm.h"

#include "shell/addcounters/AddCountersDlg.h"
#include "counters/CounterPath.h"
#include "counters/NWCounterSrc.h"
#include "foundation/Exception.h"
#include "platform/Paths.h"
#include "netware/Connections.h"
#include "monitor/app/GridSelection.h"
#include "ui/GridView.h"
#include "ui/StyleRegistry.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Hands the dialog's chosen paths on to the editor.
class TPathReceiver : public ICounterContainer {
public:
    explicit TPathReceiver(const std::function<void(const QString&)>& receive) : receive_(receive) {}
    void AddCounter(qint32, const QString& path) override { receive_(path); }

private:
    // Only a reference: the function handed to the constructor must outlive this object, so it
    // must not be given a temporary.
    const std::function<void(const QString&)>& receive_;
};

} // namespace

void TKlDefaultCounterListForm::PickWithAddCountersDlg(QWidget* owner, TNWCounterSrc& source,
                                                       const std::function<void(const QString& path)>& receiver)
{
    TAddCountersDlg dialog(owner);
    dialog.SetMultiSelect(false);
    dialog.SetShowSource(false);
    dialog.SetShowSample(false);
    dialog.SetShowPerSec(true);
    try {
        dialog.SetCounterSource(&source);
    } catch (const std::exception& e) {
        // The catalogue is still offered for the source's last server.
        QMessageBox::critical(owner, dialog.windowTitle(), ExceptionMessage(e));
    }
    TPathReceiver receive(receiver);
    dialog.ExecuteFor(&receive);
}

TDefCntDataSource::TDefCntDataSource(QObject* parent) : QAbstractTableModel(parent) {}

void TDefCntDataSource::SetPaths(const QStringList& paths)
{
    beginResetModel();
    paths_ = paths;
    endResetModel();
}

void TDefCntDataSource::Append(const QString& path)
{
    // First and last are the same index because one row comes in: with two paths present the new
    // one is row 2. Qt needs the announcement before paths_ changes, or views and proxies keep
    // wrong row counts.
    beginInsertRows({}, int(paths_.size()), int(paths_.size()));
    paths_.append(path);
    endInsertRows();
}

void TDefCntDataSource::RemoveRows(QList<int> rows)
{
    // Works from the highest row down, so a removal never shifts a row still to be removed, and
    // drops duplicates, which would take out the row that moved up. For A, B, C, D and rows 1, 3,
    // 1 the order becomes 3, 1: D goes, then B, and A and C stay.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : std::as_const(rows)) {
        if (row < 0 || row >= paths_.size())
            continue;
        beginRemoveRows({}, row, row);
        paths_.removeAt(row);
        endRemoveRows();
    }
}

int TDefCntDataSource::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(paths_.size()); }
int TDefCntDataSource::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TDefCntDataSource::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= paths_.size())
        return {};
    const TCounterPathParts parts = SplitCounterPath(paths_.at(index.row()));
    // The per-second mark exists only as a check state; returning nothing for the display role
    // keeps text out of that column.
    if (index.column() == ColPerSecond)
        return role == Qt::CheckStateRole ? QVariant(parts.perSec ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ColObject: return parts.object;
    case ColCounter: return parts.counter;
    case ColInstance: return parts.instance;
    default: return {};
    }
}

QVariant TDefCntDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // In the order of the Column enum; ColumnCount guards the index, so a new column needs its
    // caption here too.
    static const char* const captions[] = {"Object", "Counter", "Instance", "Per Second"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}

TKlDefaultCounterListForm::TKlDefaultCounterListForm(QWidget* owner, const QString& catalogueFile)
    : QDialog(owner), picker_(PickWithAddCountersDlg)
{
    setObjectName(QStringLiteral("KlDefaultCounterListForm"));
    setWindowTitle(tr("Default Counter List"));
    resize(520, 340);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    add_ = tools->addAction(tr("Add"), this, &TKlDefaultCounterListForm::AddCounter);
    add_->setToolTip(tr("Add Counter"));
    delete_ = tools->addAction(tr("Delete"), this, &TKlDefaultCounterListForm::DeleteSelected);
    delete_->setToolTip(tr("Delete Counter"));
    layout->addWidget(tools);
    auto* caption = new QLabel(tr("&Default Counter List:"), this);
    layout->addWidget(caption);

    data_ = new TDefCntDataSource(this);
    grid_ = new TGridView(this);
    grid_->setObjectName(QStringLiteral("CounterGrid"));
    grid_->SetSourceModel(data_);
    caption->setBuddy(grid_);
    ApplyStyle(QStringLiteral("DefStyleSheet"), grid_);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        menu.addActions({add_, delete_});
        menu.exec(grid_->viewport()->mapToGlobal(at));
    });
    // Connected after the model is set, because a Qt view gets a new selection model along with
    // its model and a connection to the earlier one would go quiet.
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TKlDefaultCounterListForm::UpdateEnabled);
    layout->addWidget(grid_, 1);
    auto* info = new QLabel(
        tr("Every time new server is added it will automatically start to monitor default counter list."), this);
    info->setWordWrap(true);
    ApplyStyle(QStringLiteral("InfoLabel"), info);
    layout->addWidget(info);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Created before the load and kept when that fails, so AddCounter can rely on source_ being
    // there.
    source_ = std::make_unique<TNWCounterSrc>(false);
    const QString file = catalogueFile.isEmpty()
                             ? QDir(platform::paths::programDataFolder()).filePath(QStringLiteral("nwpp.cnt"))
                             : catalogueFile;
    try {
        source_->LoadFromFile(file);
    } catch (const std::exception& e) {
        catalogueError_ = ExceptionMessage(e);
        QMessageBox::critical(this, windowTitle(), tr("Can't load counter list. %1").arg(catalogueError_));
    }
    UpdateEnabled();
}

// Defined here, where TNWCounterSrc is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TKlDefaultCounterListForm::~TKlDefaultCounterListForm() = default;

bool TKlDefaultCounterListForm::Execute(QStringList& list, int connection)
{
    connection_ = connection;
    data_->SetPaths(list);
    // SetPaths resets the model, and Qt drops the selection on a reset without sending
    // selectionChanged, so Delete is brought up to date by hand.
    UpdateEnabled();
    if (exec() != QDialog::Accepted)
        return false;
    list = data_->Paths();
    return true;
}

void TKlDefaultCounterListForm::AddCounter()
{
    if (!picker_)
        return;
    ConnRef connection = ConnRef(connection_);
    // 0 and -1 both stand for no particular server. Without an authenticated connection the result
    // is 0, the name stays empty, and the source keeps the server it had.
    if (connection_ == 0 || connection_ == -1) {
        // The workstation's default connection: its first authenticated one.
        QList<TConnListObj> connections;
        GetConnectionList(connections, true);
        connection = connections.isEmpty() ? 0 : connections.first().info.connRef;
    }
    const QString serverName = connection != 0 ? GetConnServerName(connection) : QString();
    try {
        if (!serverName.isEmpty())
            source_->SetServerName(serverName);
    } catch (const std::exception&) {
        // the catalogue is offered without the server's live instances
    }
    // The callback captures this, so a picker must not keep it beyond the form's life.
    picker_(this, *source_, [this](const QString& path) { data_->Append(path); });
}

// RemoveRows uses these numbers as indexes into paths_, so they must be rows of data_, not
// positions in the view.
QList<int> TKlDefaultCounterListForm::SelectedRows() const { return SelectedSourceRows(*grid_); }

void TKlDefaultCounterListForm::UpdateEnabled() { delete_->setEnabled(!SelectedRows().isEmpty()); }

void TKlDefaultCounterListForm::DeleteSelected()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    if (QMessageBox::question(this, windowTitle(), tr("Do you want to delete selected counter?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    data_->RemoveRows(rows);
    UpdateEnabled();
}
