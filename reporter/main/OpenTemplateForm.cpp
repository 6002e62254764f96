/*
 * Lets the user pick one template from the frame and keeps the label below in step with the
 * focused entry. OK and a double-click both end in QDialog::accept, but only with a template
 * selected, so after Execute returns true GetSelectedTemplate is not empty.
 */
#include "reporter/main/OpenTemplateForm.h"

#include "reporter/main/ReportTemplateFrame.h"
#include "ui/StyleRegistry.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

TPgvOpenTemplateForm::TPgvOpenTemplateForm(QWidget* parent)
    : QDialog(parent), frame_(new TPgvReportTemplateFrame(this)), lblInfo_(new QLabel(this))
{
    setObjectName(QStringLiteral("TPgvOpenTemplateForm"));
    setWindowTitle(QStringLiteral("Open Template"));
    showError = ErrorBox(this);
    frame_->setObjectName(QStringLiteral("TemplateFrame"));
    lblInfo_->setObjectName(QStringLiteral("lblInfo"));
    lblInfo_->setWordWrap(true);
    ApplyStyle(QStringLiteral("DefStyleSheet"), frame_->Grid());
    ApplyStyle(QStringLiteral("InfoLabel"), lblInfo_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TPgvOpenTemplateForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TPgvOpenTemplateForm::reject);
    connect(frame_, &TPgvReportTemplateFrame::focusedChanged, this, [this] { lblInfo_->setText(frame_->SelectedDescription()); });
    connect(frame_, &TPgvReportTemplateFrame::doubleClicked, this, [this] {
        // The base accept is called directly because the selection has just been tested; a
        // double-click with nothing selected is ignored, without the message that OK shows.
        if (!GetSelectedTemplate().isEmpty())
            QDialog::accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame_, 1);
    layout->addWidget(lblInfo_);
    layout->addWidget(buttons);
    resize(360, 400);
}

bool TPgvOpenTemplateForm::Execute() { return exec() == QDialog::Accepted; }

QString TPgvOpenTemplateForm::GetSelectedTemplate() const { return frame_->SelectedFileName(); }

void TPgvOpenTemplateForm::accept()
{
    if (GetSelectedTemplate().isEmpty()) {
        // The picker has always said "report" here.
        showError(QStringLiteral("Please select report"));
        // Returning without the base call keeps the dialog open, so a template can still be
        // picked.
        return;
    }
    QDialog::accept();
}
