/*
 * Asks for a volume name and keeps a history of the confirmed ones. The constructor restores the
 * stored items, and Confirm adds the new name and saves them; Cancel saves nothing.
 */
#include "console/files/diskman/MountVolDlg.h"

#include "ui/ComponentState.h"
#include "ui/TovikComboBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

TMountVolDlg::TMountVolDlg(const QString& storageKey, QWidget* parent)
    : QDialog(parent), volumes_(new TTovikComboBox(this)), state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("MountVolDlg"));
    setWindowTitle(QStringLiteral("Mounting volume"));
    volumes_->setObjectName(QStringLiteral("VolCombo"));
    volumes_->setEditable(true);
    volumes_->SetHistoryLen(HistoryLength);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Volume:"), volumes_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TMountVolDlg::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    state_->SetStorage(platform::RegRoot::CurrentUser, storageKey);
    state_->SetSection(QStringLiteral("Dialogs\\MountVolDlg"));
    // "VolCombo" repeats the object name given to the box above; the two belong together.
    state_->SetStoredProperties({QStringLiteral("VolCombo.Items")});
    state_->RestoreState();
    // Comes after RestoreState so that the dialog opens with an empty field and the old names only
    // in the list.
    volumes_->setCurrentText(QString());
}

QString TMountVolDlg::VolumeName() const
{
    return volumes_->currentText().trimmed();
}

void TMountVolDlg::Confirm()
{
    // Before SaveState, or the new name would be missing from the stored items.
    volumes_->AddToHistory();
    state_->SaveState();
    accept();
}

void TMountVolDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    volumes_->setFocus();
}
