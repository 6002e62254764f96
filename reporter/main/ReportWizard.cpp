/*
 * Runs the wizard's pages and holds the choices made on them until the caller reads them through
 * the getters. The three radio buttons of the start page decide the route: PageEnabled derives
 * from them which pages take part, and TaskChanged refreshes the steps and buttons when they
 * change. A Prepare method sets the task and first page, and the matching Execute method runs the
 * dialog and returns whether it was accepted. Moving forward is checked in CanMoveNext, closing in
 * accept. The server list is filled on the first visit to its page, not at construction.
 */
#include "reporter/main/ReportWizard.h"

#include "reporter/main/ReportTemplateFrame.h"
#include "reporter/main/ReportsFrame.h"
#include "reporter/main/TemplateNames.h"
#include "reporter/model/PgvFolders.h"
#include "trendcommon/ui/Backdrop.h"
#include "ui/BusyCursor.h"
#include "ui/StyleRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString kTemplateInfo = QStringLiteral("Select template this report will be based on.");

// Also adds the label to labels, because ApplyTheme later styles the info labels from that list.
QLabel* Explanation(const QString& text, QWidget* parent, QList<QLabel*>& labels)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setContentsMargins(20, 0, 0, 8);
    labels << label;
    return label;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

TPgvReportWizard::TPgvReportWizard(QWidget* parent, const TServerLister& lister) : TCommonWizardForm(parent), lister_(lister)
{
    setObjectName(QStringLiteral("TPgvReportWizard"));
    setWindowTitle(QStringLiteral("Report Wizard"));
    ask = QuestionBox(this);
    showError = ErrorBox(this);
    // The pages must exist before ApplyTheme, which styles their labels and lists.
    BuildPages();
    ApplyTheme();
    resize(640, 460);
}

// The AddPage calls follow the order of the Page enum, whose values the other methods compare with
// ActivePageIndex(); a new page has to be placed alike in both.
void TPgvReportWizard::BuildPages()
{
    // Pick a Task
    auto* start = new QWidget(this);
    start->setObjectName(QStringLiteral("tabStart"));
    rbtCreateReport_ = new QRadioButton(QStringLiteral("&Create Report from Template"), start);
    rbtCreateReport_->setObjectName(QStringLiteral("rbtCreateReport"));
    rbtCreateReport_->setChecked(true);
    rbtOpenReport_ = new QRadioButton(QStringLiteral("&Open Saved Report"), start);
    rbtOpenReport_->setObjectName(QStringLiteral("rbtOpenReport"));
    rbtEditCreateNew_ = new QRadioButton(QStringLiteral("&Manage Report Templates"), start);
    rbtEditCreateNew_->setObjectName(QStringLiteral("rbtEditCreateNew"));
    auto* startLayout = new QVBoxLayout(start);
    startLayout->addWidget(rbtCreateReport_);
    startLayout->addWidget(Explanation(QStringLiteral("Select this option to create new report based on existing template."), start, infoLabels_));
    startLayout->addWidget(rbtOpenReport_);
    startLayout->addWidget(Explanation(QStringLiteral("Open previously saved report."), start, infoLabels_));
    startLayout->addWidget(rbtEditCreateNew_);
    startLayout->addWidget(Explanation(QStringLiteral("Select the option to edit or create new report templates."), start, infoLabels_));
    startLayout->addStretch();
    // toggled fires for the button switched off as well as for the one switched on; the test makes
    // one switch of task call TaskChanged once. The connections come after the default setChecked
    // above, so TaskChanged does not run before the pages exist.
    for (QRadioButton* task : {rbtCreateReport_, rbtOpenReport_, rbtEditCreateNew_})
        connect(task, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                TaskChanged();
        });
    AddPage(start, QStringLiteral("Pick a Task\r\nSelect option"));

    // Pick Report Template
    auto* templates = new QWidget(this);
    templates->setObjectName(QStringLiteral("tabTemplates"));
    reportTemplateFrame_ = new TPgvReportTemplateFrame(templates);
    reportTemplateFrame_->setObjectName(QStringLiteral("ReportTemplateFrame"));
    reportTemplateFrame_->SetHeaderVisible(false);
    lblTemplateInfo_ = new QLabel(QStringLiteral("Select template this report will be based on"), templates);
    lblTemplateInfo_->setObjectName(QStringLiteral("lblTemplateInfo"));
    lblTemplateInfo_->setWordWrap(true);
    infoLabels_ << lblTemplateInfo_;
    auto* templatesLayout = new QVBoxLayout(templates);
    templatesLayout->addWidget(Caption(QStringLiteral("&Report Templates:"), reportTemplateFrame_->Grid(), templates));
    templatesLayout->addWidget(reportTemplateFrame_, 1);
    templatesLayout->addWidget(lblTemplateInfo_);
    connect(reportTemplateFrame_, &TPgvReportTemplateFrame::focusedChanged, this, &TPgvReportWizard::ShowTemplateInfo);
    // A double-click moves on like Next, provided a template is focused.
    connect(reportTemplateFrame_, &TPgvReportTemplateFrame::doubleClicked, this, [this] {
        if (!reportTemplateFrame_->SelectedFileName().isEmpty())
            GoNext();
    });
    AddPage(templates, QStringLiteral("Pick Report Template\r\nSelect template for report"));

    // Create Report
    auto* generate = new QWidget(this);
    generate->setObjectName(QStringLiteral("tabGenerate"));
    cbxServers_ = new QListWidget(generate);
    cbxServers_->setObjectName(QStringLiteral("cbxServers"));
    dtpDate_ = new QDateEdit(QDate::currentDate(), generate);
    dtpDate_->setObjectName(QStringLiteral("dtpDate"));
    dtpDate_->setCalendarPopup(true);
    auto* generateLayout = new QVBoxLayout(generate);
    generateLayout->addWidget(Caption(QStringLiteral("&Servers:"), cbxServers_, generate));
    generateLayout->addWidget(cbxServers_, 1);
    generateLayout->addWidget(Caption(QStringLiteral("&Base Report Date:"), dtpDate_, generate));
    generateLayout->addWidget(dtpDate_);
    generateLayout->addWidget(Explanation(QStringLiteral("Base report date will be used as start date for all charts in "
                                                         "report. Select servers will appear on report."),
                                          generate, infoLabels_));
    AddPage(generate, QStringLiteral("Create Report\r\nChoose report parameters"));

    // Open Report
    auto* open = new QWidget(this);
    open->setObjectName(QStringLiteral("tabOpen"));
    pgcGroupType_ = new QTabBar(open);
    pgcGroupType_->setObjectName(QStringLiteral("pgcGroupType"));
    pgcGroupType_->addTab(QStringLiteral("By Template"));
    pgcGroupType_->addTab(QStringLiteral("By Date"));
    reportsFrame_ = new TPgvReportsFrame(open);
    auto* reportTools = new QToolBar(open);
    reportTools->addAction(reportsFrame_->DeleteAction());
    auto* openLayout = new QVBoxLayout(open);
    openLayout->addWidget(pgcGroupType_);
    openLayout->addWidget(reportTools);
    openLayout->addWidget(reportsFrame_, 1);
    // Connected after the tabs were added: the first addTab already changes the current index, at
    // a time when reportsFrame_ is still null. Tab 0 is By Template, tab 1 By Date.
    connect(pgcGroupType_, &QTabBar::currentChanged, this, [this](int index) {
        reportsFrame_->SetArrangement(index == 0 ? TPgvReportsFrame::ByTemplate : TPgvReportsFrame::ByDate);
    });
    // Goes straight to the base accept: reportChosen is emitted only with a report selected, so
    // the check in this class's accept() would add nothing.
    connect(reportsFrame_, &TPgvReportsFrame::reportChosen, this, [this] { TCommonWizardForm::accept(); });
    AddPage(open, QStringLiteral("Open Report\r\nSelect report to open..."));

    // Edit or Create New Report Template
    auto* edit = new QWidget(this);
    edit->setObjectName(QStringLiteral("tabEditCreateNew"));
    rbtEditTemplate_ = new QRadioButton(QStringLiteral("&Edit Existing"), edit);
    rbtEditTemplate_->setObjectName(QStringLiteral("rbtEditTemplate"));
    rbtNewTemplate_ = new QRadioButton(QStringLiteral("&Create New"), edit);
    rbtNewTemplate_->setObjectName(QStringLiteral("rbtNewTemplate"));
    rbtNewTemplate_->setChecked(true);
    editTemplateFrame_ = new TPgvReportTemplateFrame(edit);
    editTemplateFrame_->setObjectName(QStringLiteral("EditTemplateFrame"));
    edtNewTemplateName_ = new QLineEdit(edit);
    edtNewTemplateName_->setObjectName(QStringLiteral("edtNewTemplateName"));
    auto* editLayout = new QVBoxLayout(edit);
    editLayout->addWidget(rbtEditTemplate_);
    editLayout->addWidget(editTemplateFrame_, 1);
    editLayout->addWidget(rbtNewTemplate_);
    editLayout->addWidget(edtNewTemplateName_);
    // One connection covers both modes, as radio buttons with the same parent exclude each other:
    // checking Create New switches this one off.
    connect(rbtEditTemplate_, &QRadioButton::toggled, this, &TPgvReportWizard::EditModeChanged);
    // Focusing a template implies editing it. The signal also comes when the focus is lost, for
    // example when the last row is deleted; the empty file name then leaves the mode alone.
    connect(editTemplateFrame_, &TPgvReportTemplateFrame::focusedChanged, this, [this] {
        if (!editTemplateFrame_->SelectedFileName().isEmpty())
            rbtEditTemplate_->setChecked(true);
    });
    connect(editTemplateFrame_, &TPgvReportTemplateFrame::doubleClicked, this, [this] {
        rbtEditTemplate_->setChecked(true);
        if (!editTemplateFrame_->SelectedFileName().isEmpty())
            TCommonWizardForm::accept();
    });
    AddPage(edit, QStringLiteral("Edit or Create New Report Template\r\nEnter new name or select existing template"));
    // Create New was checked before the connection was made, so the starting look of the two modes
    // is set here directly.
    EditModeChanged();

    chbShowAtStartup_ = new QCheckBox(QStringLiteral("Show this window at startup"), BottomBackdrop());
    chbShowAtStartup_->setObjectName(QStringLiteral("chbShowAtStartup"));
    chbShowAtStartup_->setChecked(true);
    chbShowAtStartup_->setStyleSheet(QStringLiteral("color: white"));
    if (auto* bottom = qobject_cast<QHBoxLayout*>(BottomBackdrop()->layout()))
        bottom->insertWidget(0, chbShowAtStartup_);
}

// Gives the route for the checked task. Create runs 0, 1, 2 (start, templates, generate), Open
// runs 0, 3 and Manage runs 0, 4; with showStartPage_ false, page 0 drops out, so Open is page 3
// alone.
bool TPgvReportWizard::PageEnabled(int index) const
{
    switch (index) {
    case tabStart:
        return showStartPage_;
    case tabTemplates:
    case tabGenerate:
        return rbtCreateReport_->isChecked();
    case tabOpen:
        return rbtOpenReport_->isChecked();
    case tabEditCreateNew:
        return rbtEditCreateNew_->isChecked();
    default:
        return false;
    }
}

bool TPgvReportWizard::CanMoveNext(bool forward)
{
    // Without this stop the user could reach the servers page and finish with an empty
    // GetSelectedTemplate, because accept() checks only the servers there.
    if (forward && ActivePageIndex() == tabTemplates && reportTemplateFrame_->SelectedFileName().isEmpty()) {
        showError(QStringLiteral("Please select template"));
        return false;
    }
    return NextPage(ActivePageIndex()) >= 0;
}

// PageEnabled reads the radio buttons, so a new choice changes which pages follow, and both
// displays must be brought up to date.
void TPgvReportWizard::TaskChanged()
{
    UpdateStepList();
    UpdateButtons();
}

void TPgvReportWizard::EditModeChanged()
{
    const bool editing = rbtEditTemplate_->isChecked();
    // The list is only restyled here, not disabled: picking a row in it has to keep working, as
    // that is what switches to Edit Existing. The name field is really disabled.
    ApplyStyle(editing ? QStringLiteral("DefStyleSheet") : QStringLiteral("DisabledStyleSheet"), editTemplateFrame_->Grid());
    edtNewTemplateName_->setEnabled(!editing);
}

void TPgvReportWizard::ShowTemplateInfo()
{
    const QString description = reportTemplateFrame_->SelectedDescription();
    lblTemplateInfo_->setText(description.isEmpty() ? kTemplateInfo : description);
}

void TPgvReportWizard::ApplyTheme()
{
    TCommonWizardForm::ApplyTheme();
    for (QLabel* label : infoLabels_)
        ApplyStyle(QStringLiteral("InfoLabel"), label);
    // The null tests allow a call before BuildPages has made the frames. The edit list goes
    // through EditModeChanged, because its style depends on the mode.
    if (reportTemplateFrame_)
        ApplyStyle(QStringLiteral("DefStyleSheet"), reportTemplateFrame_->Grid());
    if (editTemplateFrame_)
        EditModeChanged();
}

void TPgvReportWizard::PageChanged()
{
    TCommonWizardForm::PageChanged();
    // Servers are listed once, on the first visit, so using the wizard for another task does not
    // call the lister. The flag is set before the call, so a page change during it cannot list
    // them twice; later visits keep the check marks.
    if (ActivePageIndex() == tabGenerate && !serversLoaded_) {
        serversLoaded_ = true;
        QList<TServerName> servers;
        // With no lister, or no servers found, the list stays empty and accept() refuses the page.
        if (lister_)
            lister_(servers);
        for (const TServerName& server : servers) {
            auto* item = new QListWidgetItem(server.name, cbxServers_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            item->setData(Qt::UserRole, server.id);
        }
    }
}

void TPgvReportWizard::PrepareStartup()
{
    showStartPage_ = true;
    rbtCreateReport_->setEnabled(AnyTemplateExists());
    rbtOpenReport_->setEnabled(AnyReportExists());
    // The default task may just have been disabled: with reports but no templates Open takes over,
    // with neither Manage does, which is not disabled here.
    if (!rbtCreateReport_->isEnabled() && rbtCreateReport_->isChecked())
        (rbtOpenReport_->isEnabled() ? rbtOpenReport_ : rbtEditCreateNew_)->setChecked(true);
    ShowPage(tabStart, true);
}

// The start page is switched off before the task is checked, because checking can call
// TaskChanged, which needs the final route. The task has to be checked before ShowPage:
// PageEnabled allows the first page only for its own task.
void TPgvReportWizard::PrepareDirect(QRadioButton* task, Page first)
{
    showStartPage_ = false;
    task->setChecked(true);
    chbShowAtStartup_->hide();
    ShowPage(first, true);
}

void TPgvReportWizard::PrepareNewReport() { PrepareDirect(rbtCreateReport_, tabTemplates); }

void TPgvReportWizard::PrepareOpenReport() { PrepareDirect(rbtOpenReport_, tabOpen); }

bool TPgvReportWizard::ExecuteStartup()
{
    PrepareStartup();
    return exec() == QDialog::Accepted;
}

bool TPgvReportWizard::ExecuteNewReport()
{
    PrepareNewReport();
    return exec() == QDialog::Accepted;
}

bool TPgvReportWizard::ExecuteOpenReport()
{
    PrepareOpenReport();
    return exec() == QDialog::Accepted;
}

bool TPgvReportWizard::GetShowAtStartup() const { return chbShowAtStartup_->isChecked(); }

void TPgvReportWizard::SetShowAtStartup(bool show) { chbShowAtStartup_->setChecked(show); }

QString TPgvReportWizard::GetSelectedTemplate() const
{
    if (rbtCreateReport_->isChecked() || rbtOpenReport_->isChecked())
        return reportTemplateFrame_->SelectedFileName();
    // This returns the focused template even while Create New is checked, so the result alone does
    // not tell the two modes apart.
    if (rbtEditCreateNew_->isChecked())
        return editTemplateFrame_->SelectedFileName();
    return {};
}

QString TPgvReportWizard::GetNewTemplateName() const { return edtNewTemplateName_->text(); }

QString TPgvReportWizard::GetSelectedReport() const { return reportsFrame_->SelectedReportFileName(); }

QList<TServerName> TPgvReportWizard::GetSelectedServers() const
{
    QList<TServerName> servers;
    for (int i = 0; i < cbxServers_->count(); ++i) {
        const QListWidgetItem* item = cbxServers_->item(i);
        if (item->checkState() == Qt::Checked)
            servers.append({item->text().trimmed(), item->data(Qt::UserRole).toInt()});
    }
    return servers;
}

QDate TPgvReportWizard::BaseDate() const { return dtpDate_->date(); }

// The checks go by the active page. A failed one shows its message and returns, with the wizard
// still open and the entries kept.
void TPgvReportWizard::accept()
{
    const int page = ActivePageIndex();
    if (page == tabOpen && GetSelectedReport().isEmpty()) {
        showError(QStringLiteral("Please select report"));
        return;
    }
    if (page == tabEditCreateNew && rbtNewTemplate_->isChecked()) {
        if (GetNewTemplateName().isEmpty()) {
            showError(QStringLiteral("Please specify a template name"));
            edtNewTemplateName_->setFocus();
            return;
        }
        // A result of 0 means the name is free. OverwriteId, 0 from the start, takes the found id
        // only after a Yes; on No the wizard stays open for another name.
        const qint32 taken = FindTemplateByName(GetNewTemplateName());
        if (taken != 0) {
            if (ask(OverwriteTemplateQuestion, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
                return;
            OverwriteId = taken;
        }
    }
    if (page == tabEditCreateNew && rbtEditTemplate_->isChecked() && editTemplateFrame_->SelectedFileName().isEmpty()) {
        showError(QStringLiteral("Please select template"));
        editTemplateFrame_->Grid()->setFocus();
        return;
    }
    if (page == tabGenerate && GetSelectedServers().isEmpty()) {
        showError(QStringLiteral("Please select servers for report"));
        return;
    }
    TCommonWizardForm::accept();
}
