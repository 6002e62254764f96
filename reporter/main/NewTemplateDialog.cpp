/*
 * Asks for a template name and settles a clash with a stored template before the dialog closes. OK
 * arrives in accept, which looks the name up and may ask; after Execute returns true the caller
 * reads GetName and OverwriteId, where 0 means the name was free.
 */
#include "reporter/main/NewTemplateDialog.h"

#include "reporter/main/TemplateNames.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNewTemplateDialog::TNewTemplateDialog(QWidget* parent) : QDialog(parent), edtName_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TNewTemplateDialog"));
    setWindowTitle(QStringLiteral("New Report Template"));
    ask = QuestionBox(this);
    edtName_->setObjectName(QStringLiteral("edtName"));
    auto* label = new QLabel(QStringLiteral("&Template Name:"), this);
    label->setBuddy(edtName_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TNewTemplateDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TNewTemplateDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edtName_);
    layout->addWidget(buttons);
}

bool TNewTemplateDialog::Execute()
{
    // accept writes the id only on Yes, so one left from an earlier run would otherwise pass for
    // this run's answer.
    OverwriteId = 0;
    return exec() == QDialog::Accepted;
}

QString TNewTemplateDialog::GetName() const { return edtName_->text(); }

void TNewTemplateDialog::accept()
{
    // If template 7 has the name, Yes stores 7 and goes on to close the dialog; No returns with it
    // still open.
    const qint32 taken = FindTemplateByName(GetName());
    if (taken != 0) {
        switch (ask(OverwriteTemplateQuestion, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            OverwriteId = taken;
            break;
        case QMessageBox::No:
            return;
        default:
            reject();
            return;
        }
    }
    QDialog::accept();
}
