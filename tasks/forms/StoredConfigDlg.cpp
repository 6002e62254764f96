/*
 * Lists the snapshots of a TCompareSets store and lets the user store, rename, delete and view
 * them. The list is refilled on show and after a successful store, while deleting and renaming
 * change the one row once the store has agreed. A row carries its stored name under NameRole,
 * which the store calls use instead of the visible text, since the user can edit that. filling_
 * marks changes made by code, so that ItemChanged acts on the user's edits. ConnRefValue must be
 * set before the dialog is shown or a configuration stored.
 */
#include "tasks/forms/StoredConfigDlg.h"

#include "foundation/EAbort.h"
#include "platform/Registry.h"
#include "tasks/CompareSets.h"
#include "tasks/forms/StoredConfigView.h"
#include "ui/ProgressDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The values are the column positions, so they must follow the header labels and the texts that
// FillList passes.
enum Column { FileColumn, DescriptionColumn, VersionColumn };

// The old name of a row, kept to tell a rename from a refill.
constexpr int NameRole = Qt::UserRole + 1;

const QString LayoutKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Dialogs\\StoredConfigsDlg");

// "File" and "Version" sort by their texts, case-sensitively; "Description"
// does not sort: all rows compare equal and keep their order.
class TStoredConfigItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item outside a tree has no sort column and compares by file name.
        const int column = treeWidget() ? treeWidget()->sortColumn() : FileColumn;
        if (column == DescriptionColumn)
            return false;
        // Versions compare as text, character by character: 10.00 comes before 6.50.
        return text(column).compare(other.text(column), Qt::CaseSensitive) < 0;
    }
};

} // namespace

// The version holds the major number times 100 plus the minor one: 650 gives 6 and 50. A version
// of 0 or an empty server name gives an empty result, and AddConfigClick then opens its question
// without a suggestion.
QString GetServerVersionName(ConnRef ref)
{
    const int version = GetServerVersion(ref);
    const QString server = GetConnServerName(ref);
    if (version == 0 || server.isEmpty())
        return {};
    return MakeConfigDefaultName(server, version / 100, version % 100);
}

TStoredConfigDlg::TStoredConfigDlg(TCompareSets& store, QWidget* parent) : QDialog(parent), store_(store)
{
    setObjectName(QStringLiteral("StoredConfigsDlg"));
    setWindowTitle(QStringLiteral("Stored configurations"));
    resize(560, 380);
    auto* layout = new QVBoxLayout(this);
    server_ = new QLabel(this);
    server_->setObjectName(QStringLiteral("pnlServer"));
    server_->setAutoFillBackground(true);
    QPalette palette = server_->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button).lighter(125));
    server_->setPalette(palette);
    layout->addWidget(server_);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("CfgList"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Description"), QStringLiteral("Version")});
    list_->setSortingEnabled(true);
    // Sorts by file name until showEvent brings back a stored order.
    list_->sortByColumn(FileColumn, Qt::AscendingOrder);
    list_->header()->setSortIndicatorShown(true);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    auto* storeButton = new QPushButton(QStringLiteral("Store"), this);
    storeButton->setToolTip(QStringLiteral("Save current configuration"));
    delete_ = new QPushButton(QStringLiteral("Delete"), this);
    view_ = new QPushButton(QStringLiteral("View"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {storeButton, delete_, view_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(storeButton, &QPushButton::clicked, this, &TStoredConfigDlg::AddConfigClick);
    connect(delete_, &QPushButton::clicked, this, &TStoredConfigDlg::DelConfigClick);
    connect(view_, &QPushButton::clicked, this, &TStoredConfigDlg::ViewClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    new QShortcut(QKeySequence(Qt::Key_Insert), this, [this] { AddConfigClick(); });
    // The key does not go through the button, so it checks the button's state itself; the double
    // click below does the same for View.
    new QShortcut(QKeySequence(Qt::Key_Delete), list_, [this] {
        if (delete_->isEnabled())
            DelConfigClick();
    });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &TStoredConfigDlg::UpdateButtons);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (view_->isEnabled())
            ViewClick();
    });
    // itemChanged also fires for changes made by code; ItemChanged sorts those out through
    // filling_.
    connect(list_, &QTreeWidget::itemChanged, this, &TStoredConfigDlg::ItemChanged);

    // The name goes in as the suggested text and comes back as the answer, so a repeated question
    // starts from what was typed last.
    AskName = [this](QString& name) {
        bool ok = false;
        name = QInputDialog::getText(this, QStringLiteral("Save current configuration"), QStringLiteral("Configuration:"),
                                     QLineEdit::Normal, name, &ok);
        return ok;
    };
    AskOverwrite = [this](const QString&) {
        return int(QMessageBox::question(this, windowTitle(),
                                         QStringLiteral("Configuration file already exists.\nDo you want to overwrite it?"),
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    };
    AskDelete = [this] {
        return QMessageBox::question(this, windowTitle(), QStringLiteral("Do you want to delete saved configuration file?"),
                                     QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    ShowError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
    UpdateButtons();
}

// The layout is restored on the first show alone, while the server name and the list are renewed
// every time, because ConnRefValue and the store can have changed in between.
void TStoredConfigDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!layoutRestored_) {
        layoutRestored_ = true;
        RestoreLayout();
    }
    server_->setText(GetConnServerName(ConnRefValue));
    FillList();
}

// Close, Escape and the window's close button all hide the dialog, so one place is enough to save
// the layout.
void TStoredConfigDlg::hideEvent(QHideEvent* event)
{
    SaveLayout();
    QDialog::hideEvent(event);
}

void TStoredConfigDlg::RestoreLayout()
{
    try {
        // Without a stored value the fallback is empty data, which restoreState rejects without
        // touching the header.
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, LayoutKey))
            list_->header()->restoreState(key->readBinary(QStringLiteral("Header"), {}));
    } catch (const std::exception&) {
        // An unreadable layout leaves the built-in one.
    }
}

void TStoredConfigDlg::SaveLayout() const
{
    try {
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, LayoutKey)
            .writeBinary(QStringLiteral("Header"), list_->header()->saveState());
    } catch (const std::exception&) {
        // A registry that cannot be written keeps the last layout.
    }
}

void TStoredConfigDlg::FillList()
{
    filling_ = true;
    // With sorting on, rows could be moved while they are filled; switching it back on sorts once
    // by the header's current column.
    list_->setSortingEnabled(false);
    list_->clear();
    for (const QString& name : store_.List()) {
        int version = 0;
        QString comment;
        store_.GetInfo(name, version, comment);
        // 650 is shown as 6.50, with the decimal sign of the user's locale.
        auto* item = new TStoredConfigItem(list_, QStringList{name, comment, QLocale().toString(version / 100.0, 'f', 2)});
        item->setData(FileColumn, NameRole, name);
        // Rows that the store cannot write stay read-only and so cannot be renamed in place.
        if (store_.IsWritable(name))
            item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    list_->setSortingEnabled(true);
    filling_ = false;
    UpdateButtons();
}

void TStoredConfigDlg::UpdateButtons()
{
    const bool selected = !list_->selectedItems().isEmpty();
    delete_->setEnabled(selected);
    view_->setEnabled(selected);
}

// Asks until there is a usable name or the user cancels. The name survives the rounds: a blank one
// is asked for again without a message, one that IsPlainConfigName refuses after an error box.
void TStoredConfigDlg::AddConfigClick()
{
    QString name = GetServerVersionName(ConnRefValue);
    for (;;) {
        if (!AskName(name))
            return;
        if (name.trimmed().isEmpty())
            continue;
        if (!IsPlainConfigName(name)) {
            ShowError(QStringLiteral("\"%1\" cannot name a configuration file.").arg(name));
            continue;
        }
        if (store_.Exists(name)) {
            const int answer = AskOverwrite(name);
            if (answer == QMessageBox::Cancel)
                return;
            // No asks for another name and Cancel gives up; Yes falls through to storing over the
            // existing configuration.
            if (answer == QMessageBox::No)
                continue;
        }
        break;
    }
    // An aborted or failed store leaves the list as it is.
    if (StoreConfig(name))
        FillList();
}

bool TStoredConfigDlg::StoreConfig(const QString& name)
{
    TProgressDlg progress(this);
    progress.ProgressLabel()->setText(GetConnServerName(ConnRefValue));
    progress.Bar()->setRange(0, 130);
    const int result = progress.Execute(QStringLiteral("Saving Server Configuration..."), [&](TProgressDlg& dlg) {
        if (OnStoreStarted)
            OnStoreStarted(dlg);
        // OnProgress refers to the progress window, so it is set on a separate TCompareSets for
        // the same folder; set on store_, it would outlive the window it refers to.
        TCompareSets target(store_.Folder());
        target.OnProgress = [&dlg](double increment) { dlg.Progress(increment); };
        target.Store(ConnRefValue, name);
    });
    return result == QDialog::Accepted;
}

void TStoredConfigDlg::DelConfigClick()
{
    QTreeWidgetItem* item = list_->currentItem();
    if (!item || !AskDelete())
        return;
    const QString name = item->data(FileColumn, NameRole).toString();
    // The row goes only after the store has deleted the configuration; deleting the item also
    // takes it out of the tree.
    if (store_.Delete(name))
        delete item;
    else
        ShowError(QStringLiteral("Can't delete configuration %1.").arg(name));
    UpdateButtons();
}

void TStoredConfigDlg::ItemChanged(QTreeWidgetItem* item, int column)
{
    // Changes in other columns, and those made while filling_ is set, are not renames.
    if (filling_ || column != FileColumn)
        return;
    const QString oldName = item->data(FileColumn, NameRole).toString();
    const QString newName = item->text(FileColumn);
    // An edit that ends with the same text must not reach Rename.
    if (newName == oldName)
        return;
    // Both branches change the item and so emit itemChanged again; the flag turns those nested
    // calls away.
    filling_ = true;
    if (store_.Rename(oldName, newName)) {
        item->setData(FileColumn, NameRole, newName);
    } else {
        // NameRole still holds the old name, so text and stored name agree again: a failed change
        // from A to B shows A.
        item->setText(FileColumn, oldName);
        ShowError(QStringLiteral("Can't rename file"));
    }
    filling_ = false;
}

void TStoredConfigDlg::ViewClick()
{
    QTreeWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    TStoredConfigView view(store_, this);
    // Execute is modal, so the viewer can live on the stack. It gets the stored name, not the
    // visible text.
    view.Execute(item->data(FileColumn, NameRole).toString());
}
