/*
 * Two modal dialogs that let OK through only when their field holds a usable value. The button box
 * calls the virtual accept; each override reads the field and either reports the refusal through a
 * replaceable function and returns, or goes on to QDialog::accept, which ends exec. A caller runs
 * Execute and, when it gives true, reads the choice from the same object, since the values are
 * worked out from the field on each call.
 */
#include "reporter/view/ZoomDialogs.h"

#include "reporter/view/ReportChartManager.h"
#include "reporter/view/ZoomSteps.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // The slot is virtual, so OK reaches the accept overrides below and not just the base version.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

TPgvZoomToForm::TPgvZoomToForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Zoom to..."));
    setModal(true);
    cbxZoom_ = new QComboBox(this);
    cbxZoom_->setObjectName(QStringLiteral("cbxZoom"));
    cbxZoom_->setEditable(true);
    cbxZoom_->addItems(ZoomEntries());
    cbxZoom_->setCurrentText(QStringLiteral("100%"));
    auto* label = new QLabel(QStringLiteral("&Magnification:"), this);
    label->setBuddy(cbxZoom_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(cbxZoom_);
    layout->addWidget(OkCancel(this));
    // accept calls this without a test, so a replacement must hold a callable; an empty
    // std::function would throw.
    showError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
}

bool TPgvZoomToForm::Execute()
{
    return exec() == QDialog::Accepted;
}

// Ask this before ChosenZoom: for "Fit Page" there is no number to read and ChosenZoom gives 0.
// fmNone means that the text is a per cent.
int TPgvZoomToForm::ChosenFitMode() const
{
    const QStringList entries = ZoomEntries();
    const QString text = cbxZoom_->currentText();
    if (text == entries.last())
        return fmFitWidth;
    if (text == entries.at(entries.size() - 2))
        return fmFitPage;
    return fmNone;
}

double TPgvZoomToForm::ChosenZoom() const
{
    return CutZoom(ZoomOfText(cbxZoom_->currentText()));
}

void TPgvZoomToForm::accept()
{
    // A list entry is taken as it is; a typed value must lie in the limits.
    if (ChosenFitMode() == fmNone && !ZoomAccepted(ZoomOfText(cbxZoom_->currentText()))) {
        showError(MagnificationMessage());
        return;
    }
    QDialog::accept();
}

TPgvGoToPageForm::TPgvGoToPageForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Go to Page"));
    setModal(true);
    edtPage_ = new QLineEdit(QStringLiteral("1"), this);
    edtPage_->setObjectName(QStringLiteral("edtPage"));
    hint_ = new QLabel(QStringLiteral("of 20"), this);
    auto* label = new QLabel(QStringLiteral("&Page:"), this);
    label->setBuddy(edtPage_);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtPage_);
    row->addWidget(hint_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(OkCancel(this));
    showInformation = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
}

void TPgvGoToPageForm::SetPageCount(int pageCount)
{
    pageCount_ = pageCount;
    hint_->setText(QStringLiteral("of %1").arg(pageCount));
}

bool TPgvGoToPageForm::Execute(int pageCount)
{
    // The count has to be in place before exec, because accept checks against it; with the initial
    // 0 no page would pass.
    SetPageCount(pageCount);
    return exec() == QDialog::Accepted;
}

int TPgvGoToPageForm::ChosenPage() const
{
    return PageOfText(edtPage_->text(), pageCount_);
}

void TPgvGoToPageForm::accept()
{
    // 0 is free to mean a refusal because pages count from 1.
    if (ChosenPage() == 0) {
        showInformation(NoPageMessage(edtPage_->text()));
        return;
    }
    QDialog::accept();
}
