/*
 * Lets the user pick or delete lines of a mask list. Execute fills the list widget, runs the
 * dialog and copies the remaining lines back when it was accepted. UpdateActions and
 * DeleteSelected apply the same test, so the button, the menu entry and the deletion itself agree
 * on which line may go.
 */
#include "console/pages/connections/OpenFilesMaskDlg.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QString OpenFilesMask(const QString& filterText)
{
    const QString text = filterText.trimmed();
    return text.isEmpty() || text == NoFilterText ? QStringLiteral("*.*") : text;
}

TOpenFilesMaskDlg::TOpenFilesMaskDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OpenFilesMaskDlg"));
    setWindowTitle(QStringLiteral("Filtering list of opened files"));
    setProperty("helpContext", 40100);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("FilterList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    deleteAction_ = new QAction(QStringLiteral("Delete"), this);
    deleteAction_->setObjectName(QStringLiteral("acnDelete"));
    list_->addAction(deleteAction_);
    connect(deleteAction_, &QAction::triggered, this, &TOpenFilesMaskDlg::DeleteSelected);
    connect(list_, &QListWidget::itemSelectionChanged, this, &TOpenFilesMaskDlg::UpdateActions);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    // A button with ActionRole emits neither accepted nor rejected, so deleting leaves the dialog
    // open.
    delete_ = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::ActionRole);
    delete_->setObjectName(QStringLiteral("btnDelete"));
    connect(delete_, &QPushButton::clicked, this, &TOpenFilesMaskDlg::DeleteSelected);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    UpdateActions();
}

void TOpenFilesMaskDlg::UpdateActions()
{
    const QListWidgetItem* item = list_->currentItem();
    // A list can have a current item that is not selected, hence both checks.
    const bool enabled = item && item->isSelected() && item->text() != NoFilterText;
    deleteAction_->setEnabled(enabled);
    delete_->setEnabled(enabled);
}

void TOpenFilesMaskDlg::DeleteSelected()
{
    QListWidgetItem* item = list_->currentItem();
    // takeItem hands the item over to the caller, who has to delete it. The test is repeated
    // because the method is public and can be called while the button is disabled.
    if (item && item->isSelected() && item->text() != NoFilterText)
        delete list_->takeItem(list_->row(item));
    UpdateActions();
}

bool TOpenFilesMaskDlg::Execute(QStringList& masks, int& index)
{
    list_->clear();
    list_->addItems(masks);
    UpdateActions();
    // Deletions work on the widget's own items and masks is not written until the result is known,
    // so Cancel keeps the caller's lines.
    const int result = Runner ? Runner(*this) : exec();
    if (result != QDialog::Accepted) {
        index = -1;
        return false;
    }
    masks.clear();
    for (int i = 0; i < list_->count(); ++i)
        masks << list_->item(i)->text();
    const QListWidgetItem* item = list_->currentItem();
    index = item && item->isSelected() ? list_->row(item) : -1;
    return true;
}
