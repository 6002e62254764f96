/*
 * Shows column captions with check boxes and gives the states back by position. The caller fills
 * it with SetItems, runs it, and reads Checked only if it was accepted; the form itself changes no
 * columns. Both select buttons go through CheckAll.
 */
#include "ui/ExportOptionsForm.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent), columns_(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    columns_->setObjectName(QStringLiteral("clbColumns"));

    auto* selectAll = new QPushButton(QStringLiteral("&Select all"), this);
    auto* unselectAll = new QPushButton(QStringLiteral("&Unselect all"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    // Enter in the dialog accepts the choice.
    ok->setDefault(true);
    connect(selectAll, &QPushButton::clicked, this, &TOptionsForm::btnSelectClick);
    connect(unselectAll, &QPushButton::clicked, this, &TOptionsForm::btnUnselectClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(selectAll);
    buttons->addWidget(unselectAll);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(columns_, 1);
    layout->addLayout(buttons);
}

// Replaces the whole list. A checked list shorter than captions leaves the rest unchecked: three
// captions with only {true} check just the first.
void TOptionsForm::SetItems(const QStringList& captions, const QList<bool>& checked)
{
    columns_->clear();
    for (int i = 0; i < captions.size(); ++i) {
        // Passing the list to the constructor appends the item and makes the list its owner, so
        // clear() deletes it.
        auto* item = new QListWidgetItem(captions[i], columns_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(i < checked.size() && checked[i] ? Qt::Checked : Qt::Unchecked);
    }
}

// One entry per caption in the order given to SetItems, so callers can match them by index.
QList<bool> TOptionsForm::Checked() const
{
    QList<bool> checked;
    for (int i = 0; i < columns_->count(); ++i)
        checked << (columns_->item(i)->checkState() == Qt::Checked);
    return checked;
}

void TOptionsForm::btnSelectClick()
{
    CheckAll(true);
}

void TOptionsForm::btnUnselectClick()
{
    CheckAll(false);
}

// Sets every box, whatever its state before.
void TOptionsForm::CheckAll(bool on)
{
    for (int i = 0; i < columns_->count(); ++i)
        columns_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}
