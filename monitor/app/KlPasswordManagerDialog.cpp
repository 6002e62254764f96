/*
 * Lets the user edit the logins held in a password database and switch password caching on or off.
 * The constructor copies the database into a row model shown in the grid, and the add, edit and
 * delete commands change that model alone. Execute runs the dialog and, after OK, writes the rows
 * and then the caching choice back. Each change of the check box or the selection leads to
 * UpdateEnabled, which decides what can be used.
 */
#include "monitor/app/KlPasswordManagerDialog.h"

#include "monitor/app/NWPassDlg.h"
#include "monitor/app/PasswordDataSrc.h"
#include "monitor/polling/KlMonitorList.h"
#include "foundation/credentials/KlPassDB.h"
#include "ui/BusyCursor.h"
#include "monitor/app/GridSelection.h"
#include "ui/GridView.h"
#include "ui/StyleRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

bool ShowLoginDialog(QWidget* owner, QString& tree, QString& user, QString& password)
{
    TNWPassDlg dialog(owner);
    // The lister captures its own copy of the name, so the list offered is the single tree passed
    // in, whatever is typed later.
    dialog.SetTreeLister([tree] { return QStringList{tree}; });
    return dialog.Execute(tree, user, password);
}

} // namespace

QString TKlPasswordManagerDialog::LayoutKeyPath()
{
    return QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\KlMon\\PasswordManager\\Dialog");
}

TKlPasswordManagerDialog::TKlPasswordManagerDialog(QWidget* owner, std::shared_ptr<IKlPassDB> database,
                                                   std::shared_ptr<TKlMonitorList> list)
    : QDialog(owner), database_(std::move(database)), list_(std::move(list)), prompt_(ShowLoginDialog)
{
    setObjectName(QStringLiteral("KlPasswordManagerDialog"));
    setWindowTitle(tr("Password Manager"));
    resize(460, 320);
    auto* layout = new QVBoxLayout(this);

    info_ = new QLabel(tr("Use Password Manager to specify logon credentials for NDS tree."), this);
    ApplyStyle(QStringLiteral("InfoLabel"), info_);
    layout->addWidget(info_);
    cache_ = new QCheckBox(tr("Cache Passwords"), this);
    // Execute replaces this initial state with the list's setting.
    cache_->setChecked(true);
    layout->addWidget(cache_);

    tools_ = new QToolBar(this);
    add_ = tools_->addAction(tr("Add Credentials"), this, &TKlPasswordManagerDialog::AddCredentials);
    add_->setToolTip(tr("Add Credentials for Tree"));
    delete_ = tools_->addAction(tr("Delete"), this, &TKlPasswordManagerDialog::DeleteSelected);
    delete_->setToolTip(tr("Delete Password"));
    properties_ = tools_->addAction(tr("Properties"), this, &TKlPasswordManagerDialog::EditProperties);
    layout->addWidget(tools_);

    data_ = new TPasswordDataSrc(this);
    grid_ = new TGridView(this);
    grid_->setObjectName(QStringLiteral("PasswordGrid"));
    grid_->SetSourceModel(data_);
    for (int column : {int(TPasswordDataSrc::ColId), int(TPasswordDataSrc::ColUserName),
                       int(TPasswordDataSrc::ColUserContext)}) {
        // Hidden and also kept out of the column chooser, so the user cannot bring these columns
        // up.
        grid_->SetColumnVisible(column, false);
        grid_->SetColumnChoosable(column, false);
    }
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu;
        // The menu shares the tool bar's actions, so their enabled state holds here too.
        menu.addActions({add_, delete_, properties_});
        menu.exec(grid_->viewport()->mapToGlobal(at));
    });
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] {
        // A double click bypasses the action, so its enabled state has to be asked for here.
        if (properties_->isEnabled())
            EditProperties();
    });
    // Connected after the model is set, because a Qt item view gets a new selection model with
    // each setModel.
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TKlPasswordManagerDialog::UpdateEnabled);
    layout->addWidget(grid_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(cache_, &QCheckBox::toggled, this, &TKlPasswordManagerDialog::UpdateEnabled);

    if (database_)
        data_->Load(*database_);
    try {
        if (const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, LayoutKeyPath()))
            grid_->RestoreLayout(*key);
    } catch (const std::exception&) {
        // an unreadable layout leaves the built one
    }
    // The box was checked before its signal was connected, so the first state must be set by hand.
    UpdateEnabled();
}

TKlPasswordManagerDialog::~TKlPasswordManagerDialog() = default;

bool TKlPasswordManagerDialog::Execute()
{
    // Without a list the box starts unchecked, which disables the grid and its commands.
    cache_->setChecked(list_ && list_->GetCachePasswords());
    // toggled is not emitted when the box already had this value, so the update is called
    // directly.
    UpdateEnabled();
    const bool confirmed = exec() == QDialog::Accepted;
    // The layout is kept after Cancel too; only the logins and the caching choice depend on OK.
    SaveLayout();
    if (!confirmed)
        return false;
    BusyCursor busy;
    // The rows are stored even with caching unchecked, since that only blocks editing.
    if (database_)
        data_->Store(*database_);
    if (list_)
        list_->SetCachePasswords(cache_->isChecked());
    return true;
}

// Swallows failures because Execute calls it before storing; an exception leaving here would lose
// the confirmed edits.
void TKlPasswordManagerDialog::SaveLayout()
{
    try {
        grid_->SaveLayout(platform::RegistryKey::create(platform::RegRoot::CurrentUser, LayoutKeyPath()));
    } catch (const std::exception&) {
        // the layout is a convenience; the logins matter
    }
}

// Gives row numbers of the model, not of the view, so they can go straight to data_.
QList<int> TKlPasswordManagerDialog::SelectedRows() const { return SelectedSourceRows(*grid_); }

void TKlPasswordManagerDialog::UpdateEnabled()
{
    const bool on = cache_->isChecked();
    tools_->setEnabled(on);
    grid_->setEnabled(on);
    info_->setEnabled(on);
    ApplyStyle(on ? QStringLiteral("DefStyleSheet") : QStringLiteral("DisabledStyleSheet"), grid_);
    const int selected = int(SelectedRows().size());
    add_->setEnabled(on);
    // With two rows selected, Delete is enabled and Properties is not; with caching off both are
    // disabled whatever is selected.
    delete_->setEnabled(on && selected > 0);
    properties_->setEnabled(on && selected == 1);
}

void TKlPasswordManagerDialog::AddCredentials()
{
    QString tree, user, password;
    if (!prompt_(this, tree, user, password))
        return;
    const int row = data_->AddCredentials(tree, user, password);
    // The new row's number belongs to the model, so it is mapped to the view before it becomes
    // current.
    grid_->setCurrentIndex(grid_->ViewIndexOf(data_->index(row, 0)));
}

void TKlPasswordManagerDialog::EditProperties()
{
    const QList<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    const TPassDbEntry& entry = data_->Row(rows.first());
    // The prompt works on copies, so cancelling it leaves the row as it was.
    QString tree = entry.Tree;
    QString user = entry.LogonUser();
    QString password; // the stored password is never shown
    if (!prompt_(this, tree, user, password))
        return;
    data_->EditRow(rows.first(), tree, user, password);
}

void TKlPasswordManagerDialog::DeleteSelected()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // Closing the question with Escape counts as No, so only an explicit Yes deletes.
    if (QMessageBox::question(this, windowTitle(), tr("Do you want to delete selected item?"),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    data_->DeleteRows(rows);
    // Called directly because a selection model does not emit selectionChanged when its model is
    // reset.
    UpdateEnabled();
}
