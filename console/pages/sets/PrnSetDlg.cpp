/*
 * Lets the user choose which server parameters to report, then previews or prints them.
 * SetConnection must come first, since it stores the connection and fills the list that
 * SelectCategory searches. Both buttons go through PrepareReport, which reads the lines into
 * lines_ unless fetched_ says they are still valid, and hands them to the report form. Forget
 * drops the lines whenever the choice of sections changes.
 */
#include "console/pages/sets/PrnSetDlg.h"

#include "netware/setparams/SetReads.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/SetupReport.h"
#include "ui/report/preview/ReportPreview.h"
#include "ui/report/preview/ReportPrinting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

TPrnSetDlg::TPrnSetDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Print server parameters"));
    C_Sections = new QComboBox(this);
    CBAll = new QCheckBox(QStringLiteral("All sections"), this);
    cb_IncludeHidden = new QCheckBox(QStringLiteral("Include hidden parameters"), this);
    cb_IncludeHidden->setChecked(HiddenSetsShown());
    OKBtn = new QPushButton(QStringLiteral("Print"), this);
    OKBtn->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnPreview = new QPushButton(QStringLiteral("Preview"), this);
    btnPreview->setToolTip(QStringLiteral("Press the button to see preview window or export selected report to PDF, "
                                          "XLS, HTML, JPEG and other formats..."));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Print:"), this));
    row->addWidget(C_Sections, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPreview);
    buttons->addWidget(OKBtn);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(CBAll);
    layout->addWidget(cb_IncludeHidden);
    layout->addLayout(buttons);
    // Switching between one section and all makes the lines stale. If the box is cleared while no
    // section is selected, the first one is taken, so that PrepareReport has a name to read.
    connect(CBAll, &QCheckBox::toggled, this, [this](bool all) {
        Forget();
        C_Sections->setEnabled(!all);
        if (!all && C_Sections->currentIndex() < 0 && C_Sections->count())
            C_Sections->setCurrentIndex(0);
    });
    connect(C_Sections, &QComboBox::currentIndexChanged, this, [this] { Forget(); });
    connect(btnPreview, &QPushButton::clicked, this, &TPrnSetDlg::Preview);
    connect(OKBtn, &QPushButton::clicked, this, &TPrnSetDlg::PrintNow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    C_Sections->setFocus();
}

void TPrnSetDlg::SetConnection(ConnRef ref)
{
    ref_ = ref;
    QStringList categories;
    ReadSetCategories(ref, categories);
    C_Sections->clear();
    C_Sections->addItems(categories);
    if (!categories.isEmpty())
        C_Sections->setCurrentIndex(0);
    C_Sections->setEnabled(!CBAll->isChecked());
    // Filling the list may already have called Forget through currentIndexChanged. This call
    // covers a change of server that leaves the index alone, such as from one empty list to
    // another.
    Forget();
}

void TPrnSetDlg::SelectCategory(const QString& category)
{
    int at = C_Sections->findText(category);
    if (at < 0) {
        // The toggled handler then drops the lines and disables the section list.
        CBAll->setChecked(true);
        return;
    }
    C_Sections->setCurrentIndex(at);
}

void TPrnSetDlg::Forget()
{
    lines_.Clear();
    fetched_ = false;
}

TRepSetsForm& TPrnSetDlg::PrepareReport()
{
    if (!report_)
        report_ = std::make_unique<TRepSetsForm>();
    if (!fetched_) {
        const bool hidden = cb_IncludeHidden->isChecked();
        lines_.Clear();
        if (CBAll->isChecked()) {
            GetAllSetParamValues(ref_, lines_, hidden);
        } else {
            GetSetParamValues(ref_, C_Sections->currentText(), lines_, hidden);
            // The section's name goes first; a line without "=" is printed as a heading by
            // TRepSetsForm.
            lines_.Insert(0, C_Sections->currentText());
        }
        fetched_ = true;
        ++fetches_;
    }
    // The data is set even when the lines are reused; this also puts the report back at its first
    // line.
    report_->SetData(QStringLiteral("Parameters of %1").arg(GetConnServerName(ref_)), lines_.Texts());
    return *report_;
}

void TPrnSetDlg::Preview()
{
    TRepSetsForm& report = PrepareReport();
    setEnabled(false);
    TReportPreview* preview = TReportPreview::Open(report.Report(), this);
    if (preview) {
        // Closing has to destroy the preview, because the destroyed signal is what ends the loop
        // below. Without this attribute a closed preview would leave the loop running and the
        // dialog disabled.
        preview->setAttribute(Qt::WA_DeleteOnClose);
        QEventLoop wait;
        connect(preview, &QObject::destroyed, &wait, &QEventLoop::quit);
        wait.exec();
    }
    setEnabled(true);
}

void TPrnSetDlg::PrintNow()
{
    TRepSetsForm& report = PrepareReport();
    QPrinter printer;
    // The layout comes before the print dialog, which is given the page count.
    TReportDocument doc = LayOutReport(report.Report());
    if (!RunPrintDialog(printer, doc.PageCount(), this))
        return; // the dialog stays open with its choices
    PrintReportDocument(doc, printer);
    accept();
}
