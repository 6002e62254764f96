/*
 * Lets the user pick a container in the directory tree of one of the workstation's connections.
 * ChooseTree turns the box's index into a connection and SetConnection binds the browser to it.
 * The browser's change callback then keeps the chosen container, the remembered one and the OK
 * button in step with the selection.
 */
#include "taskexec/forms/SelectContainerDialog.h"

#include "shell/directory/NWObjectsTree.h"
#include "taskexec/TaskConnections.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The last container chosen in this process.
QString& LastContainer()
{
    // One string shared by the dialogs of the process; the returned reference lets callers assign
    // to it.
    static QString container;
    return container;
}

} // namespace

TSelectContainerDialog::TSelectContainerDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SelectContainerDialog"));
    setWindowTitle(QStringLiteral("Select container"));
    resize(379, 317);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select NDS Tree:"), this));
    cbxTrees = new QComboBox(this);
    layout->addWidget(cbxTrees);
    NWObjectsTree = new TNWObjectsTree(this);
    NWObjectsTree->SetShowAll(false);
    NWObjectsTree->SetShowTree(false);
    layout->addWidget(NWObjectsTree, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = box->button(QDialogButtonBox::Ok);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    trees_ = WorkstationTrees();
    for (const auto& tree : trees_)
        cbxTrees->addItem(tree.first);
    cbxTrees->setCurrentIndex(-1);
    connect(cbxTrees, &QComboBox::activated, this, &TSelectContainerDialog::ChooseTree);
    NWObjectsTree->OnChange = [this](TNWObjectsTree& tree) {
        // Losing the selection disables OK but keeps the container noted before. The remembered
        // container follows each selection, so a cancelled dialog changes it too.
        btnOK->setEnabled(tree.SelectedNode() != nullptr);
        if (tree.SelectedNode()) {
            container_ = tree.DSContext();
            LastContainer() = container_;
        }
    };
    btnOK->setEnabled(false);
}

void TSelectContainerDialog::SetConnection(ConnRef ref)
{
    if (ref == bound_)
        return;
    bound_ = ref;
    NWObjectsTree->SetConnRef(ref);
    if (const int index = IndexOfName(trees_, GetConnTreeName(ref)); index >= 0)
        cbxTrees->setCurrentIndex(index);
}

void TSelectContainerDialog::ChooseTree(int index)
{
    SetConnection(index >= 0 && index < trees_.size() ? trees_[index].second : 0);
}

QString TSelectContainerDialog::TreeName() const
{
    // The browser's own tree name goes first; the box's text serves only while that is empty.
    return NWObjectsTree->TreeName().isEmpty() ? cbxTrees->currentText() : NWObjectsTree->TreeName();
}

void TSelectContainerDialog::showEvent(QShowEvent* event)
{
    NWObjectsTree->setFocus();
    if (trees_.isEmpty()) {
        cbxTrees->setEnabled(false);
    } else if (!bound_) {
        // Reached only when no connection was set before showing. The index alone emits no
        // activated signal, hence the direct call to ChooseTree.
        cbxTrees->setCurrentIndex(0);
        ChooseTree(0);
    }
    // The remembered context goes to the browser after a connection has been bound above.
    if (!LastContainer().isEmpty())
        NWObjectsTree->SetDSContext(LastContainer());
    btnOK->setEnabled(NWObjectsTree->SelectedNode() != nullptr);
    QDialog::showEvent(event);
}

bool TSelectContainerDialog::Execute()
{
    return exec() == QDialog::Accepted;
}
