/*
 * Offers the modules loaded on the server in an editable combo box and hands the choice back
 * through the dialog result and the combo's text; nothing here unloads the module itself. The
 * names are read anew each time the dialog is shown. OK follows the edit text, so a name that is
 * not in the list can be confirmed too, but an empty one cannot.
 */
#include "console/pages/nlm/NlmUnloadDlg.h"

#include "console/pages/nlm/NlmLoadDlg.h"
#include "netware/ServerOperations.h"
#include "ui/BusyCursor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNLMUnloadDlg::TNLMUnloadDlg(int connRef, QWidget* parent) : QDialog(parent), connRef_(connRef)
{
    setWindowTitle(QStringLiteral("Unload NLM"));
    setProperty("helpContext", 13311);
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("NLMCombo"));
    MakeUpperCaseCombo(combo_);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    ok_->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Module to unload:"), this));
    layout->addWidget(combo_);
    layout->addLayout(buttons);
    connect(combo_, &QComboBox::editTextChanged, this, [this](const QString& t) { ok_->setEnabled(!t.isEmpty()); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TNLMUnloadDlg::FillNames()
{
    BusyCursor busy;
    QList<TServerNlm> loaded;
    GetServerNLMNames(static_cast<std::uint32_t>(connRef_), loaded);
    // Clearing the combo empties its edit line, and the first item added to an empty combo becomes
    // current and would fill it with that module's name. The text is therefore saved here and put
    // back after the loop.
    const QString typed = combo_->currentText();
    combo_->clear();
    for (const TServerNlm& m : loaded)
        combo_->addItem(m.Name);
    combo_->setEditText(typed);
    ok_->setEnabled(!typed.isEmpty());
}

void TNLMUnloadDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FillNames();
    combo_->setFocus();
}
