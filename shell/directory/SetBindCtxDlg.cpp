/*
 * Lets the user mark containers in a tree and keeps a read-only line of text in step with the
 * marks. SetConnRef fills the tree, Prepare marks the containers named in the current text, and a
 * change of a check mark rebuilds the text through the model's dataChanged signal. Execute joins
 * these steps and hands the text out after OK.
 */
#include "shell/directory/SetBindCtxDlg.h"

#include "shell/directory/NWObjectsTree.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Every container level below node, read now.
void readAll(TNWObjectsTree& tree, TNWObjectsTree::Node* node)
{
    // Reading comes first because the loop walks the children this call provides. Placeholders,
    // and children without entries of their own, end the recursion.
    tree.ReadNode(node);
    tree.expand(tree.Model()->indexOf(node));
    for (auto& c : node->children)
        if (c->kind != TNWObjectsModel::PlaceholderKind && !c->children.empty())
            readAll(tree, c.get());
}

} // namespace

TSetBindCtxDlg::TSetBindCtxDlg(const ImageList* objectImages, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Change bindery context"));
    setProperty("helpContext", 62361);
    tree_ = new TNWObjectsTree(this);
    tree_->SetImages(objectImages);
    tree_->SetShowOnlyCx(true);
    tree_->SetCheckSupport(true);
    // The user cannot open nodes either, so the levels have to be expanded by code, as readAll
    // does.
    tree_->setItemsExpandable(false); // nodes cannot be collapsed
    tree_->installEventFilter(this);
    edit_ = new QLineEdit(this);
    edit_->setReadOnly(true);
    saveInAutoexec_ = new QCheckBox(QStringLiteral("Save in autoexec.ncf"), this);
    saveInAutoexec_->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select containers included in bindery context:"), this));
    layout->addWidget(tree_, 1);
    layout->addWidget(edit_);
    layout->addWidget(saveInAutoexec_);
    layout->addWidget(buttons);
    connect(tree_->Model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::CheckStateRole))
                    RebuildText();
            });
    resize(420, 400);
}

void TSetBindCtxDlg::SetConnRef(ConnRef ref)
{
    tree_->SetConnRef(ref);
    for (auto& top : tree_->Model()->root()->children)
        readAll(*tree_, top.get());
}

void TSetBindCtxDlg::Prepare(const QString& current)
{
    edit_->setText(current);
    // ".Sales.Corp; Corp;" gives the names "Sales.Corp" and "Corp"; the empty part after the last
    // ";" is skipped.
    for (const QString& part : current.split(u';', Qt::SkipEmptyParts)) {
        // Typeless full names: a leading dot says the same.
        QString name = part.trimmed();
        if (name.startsWith(u'.'))
            name = name.mid(1);
        if (!name.isEmpty())
            tree_->SelectAndCheck(name);
    }
    // Replaces the raw text set above, also when no mark has changed; a name that marked no node
    // drops out here.
    RebuildText();
}

void TSetBindCtxDlg::RebuildText()
{
    QString text;
    tree_->Model()->forEach([&](TNWObjectsTree::Node& n) {
        if (!n.checked)
            return;
        QString path = tree_->PathOf(&n);
        // With ".Corp" visited before ".Sales.Corp" the text becomes "Sales.Corp;Corp;".
        text.prepend((path.startsWith(u'.') ? path.mid(1) : path) + u';');
    });
    edit_->setText(text);
}

bool TSetBindCtxDlg::Execute(const QString& current, QString& result)
{
    Prepare(current);
    if (exec() != QDialog::Accepted)
        return false;
    // On Cancel the caller's result is left untouched.
    result = Text();
    return true;
}

QString TSetBindCtxDlg::Text() const
{
    return edit_->text();
}

bool TSetBindCtxDlg::SaveInAutoexec() const
{
    return saveInAutoexec_->isChecked();
}

bool TSetBindCtxDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        if (TNWObjectsTree::Node* n = tree_->SelectedNode()) {
            QModelIndex index = tree_->Model()->indexOf(n);
            // Goes through the model instead of setting n->checked, because the text follows the
            // model's signal.
            tree_->Model()->setData(index, n->checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        // The key is used up even with no node selected, so the tree's own key handling does not
        // see it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
