/*
 * Lets the user choose a directory context by clicking in a tree or by typing into an editable
 * combo box. The combo's text is the result: a tree selection overwrites it, and callers read or
 * set it directly. Accepting adds that text to the combo's list and writes the list to the
 * registry, from where the next dialog's constructor reads it back.
 */
#include "shell/selection/SetCxDlg.h"

#include "shell/directory/NWObjectsTree.h"
#include "platform/Registry.h"
#include "ui/TovikComboBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Kind of the objects the dialog leaves out of its tree.
constexpr int HiddenKind = 32;

} // namespace

TSetCxDlg::TSetCxDlg(const QString& registryKey, const ImageList* objectImages, QWidget* parent)
    : QDialog(parent),
      sectionKey_(registryKey.isEmpty() ? QString() : registryKey + QStringLiteral("\\Dialogs\\ChangeCtx"))
{
    setObjectName(QStringLiteral("SetCxDlg"));
    setWindowTitle(QStringLiteral("Change NDS context"));
    setProperty("helpContext", 62359);
    setMinimumSize(240, 240);
    resize(320, 380);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select new context:"), this));
    tree_ = new TNWObjectsTree(this);
    tree_->setObjectName(QStringLiteral("NWObjectsTree1"));
    tree_->SetShowOnlyCx(true);
    tree_->SetShowRootCx(true);
    tree_->SetShowTree(false);
    tree_->SetShowAll(true);
    tree_->setRootIsDecorated(true);
    tree_->setMouseTracking(true); // hot tracking
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->SetImages(objectImages);
    // Returning false drops the object, so kind 32 stays out although SetShowAll is on.
    tree_->OnFilter = [](const QString&, const QString&, int kind) { return kind != HiddenKind; };
    tree_->OnChange = [this](TNWObjectsTree&) { SelectionChanged(); };
    layout->addWidget(tree_, 1);
    combo_ = new TTovikComboBox(this);
    combo_->setObjectName(QStringLiteral("ContextCombo"));
    combo_->setEditable(true);
    combo_->SetHistoryLen(HistoryLength);
    layout->addWidget(combo_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SelectionChanged(); });
    // Comes last because the stored entries go into the combo created above.
    LoadHistory();
}

void TSetCxDlg::SetConnRef(ConnRef ref)
{
    tree_->SetConnRef(ref);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SelectionChanged(); },
            Qt::UniqueConnection);
}

QString TSetCxDlg::ContextText() const { return combo_->currentText(); }

void TSetCxDlg::SetContextText(const QString& text) { combo_->setEditText(text); }

// Copies the tree's selection into the combo. Without a selected node the text stays, so something
// typed by hand is not wiped. The top node has an empty path, which is shown as "[Root]".
void TSetCxDlg::SelectionChanged()
{
    TNWObjectsTree::Node* node = tree_->SelectedNode();
    if (!node)
        return;
    const QString path = tree_->PathOf(node);
    combo_->setEditText(path.isEmpty() ? QStringLiteral("[Root]") : path);
}

// The text has to enter the combo's list first, because SaveHistory writes what the list holds at
// that moment.
void TSetCxDlg::accept()
{
    combo_->AddToHistory();
    SaveHistory();
    QDialog::accept();
}

void TSetCxDlg::LoadHistory()
{
    if (sectionKey_.isEmpty())
        return;
    try {
        // A key that does not open leaves the combo as it is, and stored entries are added in
        // their stored order.
        if (const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, sectionKey_))
            combo_->addItems(key->readMultiString(QStringLiteral("Items"), {}));
    } catch (const std::exception&) {
        // an unreadable store starts without history
    }
}

void TSetCxDlg::SaveHistory()
{
    if (sectionKey_.isEmpty())
        return;
    QStringList items;
    // The complete list is collected from index 0 upwards and replaces the stored value, so the
    // order survives until the next LoadHistory.
    for (int i = 0; i < combo_->count(); ++i)
        items << combo_->itemText(i);
    try {
        auto key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, sectionKey_);
        key.writeMultiString(QStringLiteral("Items"), items);
    } catch (const std::exception&) {
        // the choice stands even when it cannot be remembered
    }
}
