/*
 * Turns the chosen radio button into one of two report objects, lays it out into pages and sends
 * these to a printer or a preview window. Both buttons go through GetReport, which keeps one
 * report at a time and frees the other kind when the choice changes. Printing closes the dialog,
 * previewing leaves it open. The page is both the dialog's parent and the source of the data; it
 * is used without a null check and must outlive the dialog.
 */
#include "console/pages/nlm/PrnNlmDlg.h"

#include "console/pages/nlm/NlmListForm.h"
#include "console/pages/nlm/NlmReports.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/preview/ReportPreview.h"
#include "ui/report/preview/ReportPrinting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TPrnNlmDlg::TPrnNlmDlg(TNlmListForm* page) : QDialog(page), page_(page)
{
    setWindowTitle(QStringLiteral("Loaded NLM's"));
    setProperty("helpContext", 62355);
    auto* label = new QLabel(QStringLiteral("Print:"), this);
    module_ = new QRadioButton(QStringLiteral("Information of XXX.NLM"), this);
    module_->setObjectName(QStringLiteral("rbNLM"));
    module_->setChecked(true);
    all_ = new QRadioButton(QStringLiteral("List of loaded modules"), this);
    all_->setObjectName(QStringLiteral("rbAllNlms"));
    auto* print = new QPushButton(QStringLiteral("Print"), this);
    print->setObjectName(QStringLiteral("OKBtn"));
    print->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* preview = new QPushButton(QStringLiteral("Preview"), this);
    preview->setObjectName(QStringLiteral("btnPreview"));
    connect(print, &QPushButton::clicked, this, &TPrnNlmDlg::PrintClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(preview, &QPushButton::clicked, this, &TPrnNlmDlg::PreviewClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(preview);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(module_);
    layout->addWidget(all_);
    layout->addLayout(buttons);
    const TNlmObject* m = page_->Selected();
    module_->setText(QStringLiteral("About module %1").arg(m ? m->Name : QString()));
}

// Defined here, where both report classes are complete: the header only declares them, and
// unique_ptr cannot delete an incomplete type.
TPrnNlmDlg::~TPrnNlmDlg() = default;

// The selection may have changed since the constructor set the caption, so it is built again at
// each show. GetReport passes this text on as the sheet's caption.
void TPrnNlmDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const TNlmObject* m = page_->Selected();
    module_->setText(QStringLiteral("About module %1").arg(m ? m->Name : QString()));
}

const char* TPrnNlmDlg::ReportKind() const
{
    return moduleReport_ ? TRepNlmForm::Kind : listReport_ ? TRepNlmList::Kind : "";
}

TReport& TPrnNlmDlg::GetReport()
{
    if (module_->isChecked()) {
        listReport_.reset();
        if (!moduleReport_) {
            moduleReport_ = std::make_unique<TRepNlmForm>();
            ++made_;
        }
        // Bound on every call, even when the report is reused, because the selected module or its
        // caption may differ from last time. The list report below is bound only when it is made.
        moduleReport_->Bind(page_, module_->text());
        return moduleReport_->Report();
    }
    moduleReport_.reset();
    if (!listReport_) {
        listReport_ = std::make_unique<TRepNlmList>();
        listReport_->Bind(page_);
        ++made_;
    }
    return listReport_->Report();
}

void TPrnNlmDlg::PrintClicked()
{
    TReport& report = GetReport();
    const TReportDocument doc = LayOutReport(report);
    QPrinter printer;
    if (!RunPrintDialog(printer, doc.PageCount(), this))
        return; // the dialog stays open
    PrintReportDocument(doc, printer);
    accept();
}

void TPrnNlmDlg::PreviewClicked()
{
    // Keeps further clicks out while the pages are laid out and the preview opens.
    setEnabled(false);
    // The preview outlives the dialog: it gets the laid-out pages.
    const TReportDocument doc = LayOutReport(GetReport());
    TReportPreview::Open([doc] { return doc; }, parentWidget());
    setEnabled(true);
}
