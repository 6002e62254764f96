/*
 * Asks for root's password in a masked modal prompt and hands the text to the caller through a
 * reference, with the result saying whether OK was pressed. AskRootPassword runs the dialog and
 * then empties its edit through TakePassword on both outcomes, before the dialog is destroyed.
 */
#include "console/pages/linux/RootPasswordDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRootPasswordDialog::TRootPasswordDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("RootPasswordDialog"));
    setWindowTitle(QStringLiteral("Enter Root Password"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("This operation requires root privileges."), this));
    auto* form = new QFormLayout;
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edPassword"));
    edit_->setEchoMode(QLineEdit::Password);
    // Masked, so the input method never offers or learns it.
    edit_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    form->addRow(QStringLiteral("Root password:"), edit_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    // The edit starts empty and textChanged has not fired yet, so the button must be disabled by
    // hand here.
    ok_->setEnabled(false);
    layout->addWidget(buttons);
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { ok_->setEnabled(!text.isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TRootPasswordDialog::~TRootPasswordDialog() { edit_->clear(); }

QString TRootPasswordDialog::TakePassword()
{
    QString password = edit_->text();
    edit_->clear();
    return password;
}

bool AskRootPassword(QWidget* owner, QString& password)
{
    // Emptied first, so that on Cancel the caller does not keep an earlier value.
    password.clear();
    TRootPasswordDialog dialog(owner);
    if (owner)
        dialog.move(owner->mapToGlobal(owner->rect().center()) - dialog.rect().center());
    const bool ok = dialog.exec() == QDialog::Accepted;
    QString typed = dialog.TakePassword();
    if (ok)
        password = typed;
    // QString shares its data on assignment; fill detaches typed first, so the caller's password
    // keeps its characters.
    typed.fill(QLatin1Char('\0'));
    return ok;
}
