/*
 * Turns the controls of a two-tab dialog into a bound disk report and prints or previews it.
 * SetConnection fills the volume list, the click slots keep the controls in step, and BuildReport
 * reads them to choose a report class, make or reuse the object in report_ and bind its inputs.
 * Print lays the report out for a page count, asks for the printer set-up and then prints; Preview
 * shows the laid-out pages and drops the object. SetConnection has to come first, since each
 * report is bound to ref_ and serverName_.
 */
#include "console/files/reports/PrnDiskDlg.h"

#include "console/files/reports/DiskReports.h"
#include "console/files/reports/RepUsersDlg.h"
#include "netware/NDSContext.h"
#include "netware/Volumes.h"
#include "ui/report/ReportLayout.h"
#include "ui/report/SetupReport.h"
#include "ui/report/preview/ReportPreview.h"
#include "ui/report/preview/ReportPrinting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <QCollator>

#include <algorithm>

TPrnDiskDlg::TPrnDiskDlg(IKLShell* shell, QWidget* parent) : QDialog(parent), shell_(shell)
{
    setObjectName(QStringLiteral("PrnDiskDlg"));
    setWindowTitle(QStringLiteral("Printing"));
    setProperty("helpContext", 100065);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("RPages"));

    auto* vol = new QWidget(pages_);
    vol->setObjectName(QStringLiteral("VolSheet"));
    volList_ = new QComboBox(vol);
    volList_->setObjectName(QStringLiteral("C_VolList"));
    volList_->setToolTip(QStringLiteral("Select volume"));
    info_ = new QRadioButton(QStringLiteral("Information"), vol);
    info_->setObjectName(QStringLiteral("rbInfo"));
    info_->setChecked(true);
    restr_ = new QRadioButton(QStringLiteral("Restrictions"), vol);
    restr_->setObjectName(QStringLiteral("rbRestr"));
    usage_ = new QRadioButton(QStringLiteral("Usage"), vol);
    usage_->setObjectName(QStringLiteral("rbUsage"));
    allVols_ = new QCheckBox(QStringLiteral("All volumes"), vol);
    allVols_->setObjectName(QStringLiteral("CB_AllVols"));
    usersLabel_ = new QLabel(QStringLiteral("Include users in report:"), vol);
    usersLabel_->setObjectName(QStringLiteral("Label2"));
    incUsers_ = new QLineEdit(vol);
    incUsers_->setObjectName(QStringLiteral("IncUsers"));
    incUsers_->setReadOnly(true);
    usersButton_ = new QPushButton(QStringLiteral("..."), vol);
    usersButton_->setObjectName(QStringLiteral("IncUsersButton"));
    auto* volBox = new QGridLayout(vol);
    volBox->addWidget(volList_, 0, 0, 1, 3);
    volBox->addWidget(info_, 1, 0);
    volBox->addWidget(allVols_, 1, 1);
    volBox->addWidget(restr_, 2, 0);
    volBox->addWidget(usage_, 3, 0);
    volBox->addWidget(usersLabel_, 4, 0, 1, 3);
    volBox->addWidget(incUsers_, 5, 0, 1, 2);
    volBox->addWidget(usersButton_, 5, 2);
    pages_->addTab(vol, QStringLiteral("Volume"));

    auto* dirSheet = new QWidget(pages_);
    dirSheet->setObjectName(QStringLiteral("DirSheet"));
    dir_ = new QLabel(dirSheet);
    dir_->setObjectName(QStringLiteral("lbDir"));
    // Radio buttons exclude each other only within one parent, so this one on its own sheet stays
    // checked and leaves the volume tab's three choices alone.
    auto* dirChoice = new QRadioButton(QStringLiteral("Directory Information"), dirSheet);
    dirChoice->setObjectName(QStringLiteral("RadioButton1"));
    dirChoice->setChecked(true);
    inherited_ = new QCheckBox(QStringLiteral("Include inherited rights"), dirSheet);
    inherited_->setObjectName(QStringLiteral("CB_Inherited"));
    inherited_->setChecked(true);
    auto* dirBox = new QVBoxLayout(dirSheet);
    dirBox->addWidget(dir_);
    dirBox->addWidget(dirChoice);
    dirBox->addWidget(inherited_);
    dirBox->addStretch();
    pages_->addTab(dirSheet, QStringLiteral("Directory"));

    auto* print = new QPushButton(QStringLiteral("Print"), this);
    print->setObjectName(QStringLiteral("OKBtn"));
    print->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* previewButton = new QPushButton(QStringLiteral("Preview"), this);
    previewButton->setObjectName(QStringLiteral("btnPreview"));
    previewButton->setToolTip(QStringLiteral("Press the button to see preview window or export selected report to "
                                             "PDF, XLS, HTML, JPEG and other formats..."));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(previewButton);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);

    connect(print, &QPushButton::clicked, this, &TPrnDiskDlg::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(previewButton, &QPushButton::clicked, this, &TPrnDiskDlg::btnPreviewClick);
    // Bound to clicked rather than toggled, which would run the slot twice per change: once for
    // the button going off and once for the one going on.
    for (QRadioButton* b : {info_, restr_, usage_})
        connect(b, &QRadioButton::clicked, this, &TPrnDiskDlg::rbUsageClick);
    connect(allVols_, &QCheckBox::clicked, this, &TPrnDiskDlg::CB_AllVolsClick);
    connect(usersButton_, &QPushButton::clicked, this, &TPrnDiskDlg::IncUsersButtonClick);

    warn = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
    setupPrinter = [this](QPrinter& printer, int pageCount) { return RunPrintDialog(printer, pageCount, this); };
    printReport = [](TReport& report, QPrinter& printer) {
        // The paper chosen in the set-up applies.
        report.page.paper = printer.pageLayout().pageSize();
        report.page.orientation = printer.pageLayout().orientation();
        PrintReportDocument(LayOutReport(report), printer);
    };
    preview = [this](TReport& report) {
        // Laid out here, so that a failing server read reaches the dialog's
        // error display rather than the preview's event loop.
        const TReportDocument doc = LayOutReport(report);
        // The preview gets a copy of the finished pages, so showing them reads nothing more from
        // the report. Waiting for the window to close matters because btnPreviewClick frees the
        // report as soon as this returns.
        TReportPreview* window = TReportPreview::Open([doc] { return doc; }, this);
        window->WaitClosed();
    };
    restrictionScan = diskreports::ClientRestrictionScan;
    // Setting the first choice above emitted no click, so the slot is run by hand to bring the
    // dependent controls into their starting state.
    rbUsageClick();
}

// Defined here because report_ is a unique_ptr to a class the header only declares; deleting it
// needs the full type.
TPrnDiskDlg::~TPrnDiskDlg() = default;

TRepUsersDlg* TPrnDiskDlg::UsersDialog()
{
    // Made on first use and then kept, with this dialog as its Qt parent and owner, so the
    // picker's browser lives on between calls.
    if (!usersDlg_)
        usersDlg_ = new TRepUsersDlg(shell_, this);
    return usersDlg_;
}

void TPrnDiskDlg::SetConnection(ConnRef ref)
{
    // Stored before the volumes are loaded, because LoadVolumes and UpdateUsersText both read
    // ref_.
    ref_ = ref;
    serverName_ = ref ? GetConnServerName(ref) : QString();
    if (ref)
        LoadVolumes();
}

void TPrnDiskDlg::LoadVolumes()
{
    // The chosen users belong to the former connection. Clearing them and refreshing the text also
    // sets allUsers_ back to true. This comes before the open, so a failure leaves an empty volume
    // list and no old users.
    users_.clear();
    UpdateUsersText();
    volList_->clear();
    nwclient::ConnHandle handle = 0;
    if (nwclient::OpenConnByReference(ConnRef(ref_), 1, 0, handle) != 0)
        return;
    for (const TVolumeItem& v : GetVolumeListOfConn(handle))
        volList_->addItem(v.Name);
    nwclient::CloseConn(handle);
    if (volList_->count() > 0)
        volList_->setCurrentIndex(0);
}

// Keeps allUsers_ in step with users_: it is true exactly when the list is empty. Call it after
// each change to users_, or BuildReport may decide on an old flag.
void TPrnDiskDlg::UpdateUsersText()
{
    if (!users_.isEmpty()) {
        incUsers_->setText(QStringLiteral("Selected %1 users").arg(users_.size()));
        allUsers_ = false;
    } else {
        incUsers_->setText(ref_ && IsNDSConnectionRef(ref_) ? QStringLiteral("All Users in Current Context")
                                                            : QStringLiteral("All Users"));
        allUsers_ = true;
    }
}

void TPrnDiskDlg::SelectVolume(const QString& volume)
{
    QString name = volume;
    name.remove(u':');
    // MatchFixedString ignores case, so "sys:" loses its colon and finds "SYS". With no match
    // findText gives -1 and the present selection stays.
    const int i = volList_->findText(name, Qt::MatchFixedString);
    if (i >= 0)
        volList_->setCurrentIndex(i);
}

void TPrnDiskDlg::SetDirectory(const QString& path)
{
    dir_->setText(path);
}

void TPrnDiskDlg::rbUsageClick()
{
    const bool usage = usage_->isChecked();
    usersLabel_->setEnabled(usage);
    incUsers_->setEnabled(usage);
    usersButton_->setEnabled(usage);
    // Only the information report can cover all volumes. The other two kinds get the box cleared
    // and disabled, so ChosenVolumes gives them one volume at most.
    const bool information = info_->isChecked();
    allVols_->setEnabled(information);
    allVols_->setChecked(information);
    // setChecked emits no clicked signal, so the volume list's enabled state has to be updated
    // here.
    CB_AllVolsClick();
}

void TPrnDiskDlg::CB_AllVolsClick()
{
    volList_->setEnabled(!allVols_->isChecked());
}

void TPrnDiskDlg::IncUsersButtonClick()
{
    // A cancelled picker leaves users_ as it was. Accepting with nothing selected empties the
    // list, which UpdateUsersText turns back into all users.
    if (UsersDialog()->Execute(ref_, users_, 1, allUsers_))
        UpdateUsersText();
}

// With no volumes listed the result is an empty list, not a list holding an empty name.
QStringList TPrnDiskDlg::ChosenVolumes() const
{
    QStringList volumes;
    if (allVols_->isChecked())
        for (int i = 0; i < volList_->count(); ++i)
            volumes << volList_->itemText(i);
    else if (!volList_->currentText().isEmpty())
        volumes << volList_->currentText();
    return volumes;
}

template <typename T>
T* TPrnDiskDlg::Keep()
{
    // The cast gives null both when no report is kept and when the kept one is of another kind.
    // Replacing it deletes the old object, so pointers from an earlier BuildReport must not be
    // used after this.
    if (!dynamic_cast<T*>(report_.get())) {
        report_ = std::make_unique<T>();
        ++made_;
    }
    return static_cast<T*>(report_.get());
}

TDiskReport* TPrnDiskDlg::BuildReport()
{
    // Page 1 is the "Directory" sheet, by the order in which the constructor adds the tabs.
    if (pages_->currentIndex() == 1) {
        auto* r = Keep<TRepDirForm>();
        r->Bind(ref_, serverName_, {dir_->text()}, inherited_->isChecked());
        return r;
    }
    if (usage_->isChecked()) {
        // Mode 0 fills users_ with all users without showing the picker. The refreshed text then
        // turns allUsers_ off, so the next usage report takes this same list instead of collecting
        // it again.
        if (users_.isEmpty() && allUsers_ && UsersDialog()->Execute(ref_, users_, 0, true))
            UpdateUsersText();
        if (users_.isEmpty()) {
            warn(QStringLiteral("No users selected.\rYou have to select users you want to include in report."));
            return nullptr;
        }
        // A copy is sorted, leaving users_ in its own order. Ignoring case puts "alice" before
        // "Bob", where a plain string comparison would put the capital first.
        QStringList sorted = users_;
        QCollator order;
        order.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) { return order(a, b); });
        auto* r = Keep<TRepVolUsageForm>();
        r->Bind(ref_, serverName_, ChosenVolumes(), sorted);
        return r;
    }
    if (restr_->isChecked()) {
        auto* r = Keep<TRepVolRestrForm>();
        r->Bind(ref_, serverName_, ChosenVolumes(), restrictionScan);
        return r;
    }
    auto* r = Keep<TRepVolForm>();
    r->Bind(ref_, serverName_, ChosenVolumes());
    return r;
}

void TPrnDiskDlg::FreeReport()
{
    report_.reset();
}

void TPrnDiskDlg::OKBtnClick()
{
    TDiskReport* report = BuildReport();
    if (!report)
        return;
    QPrinter printer;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The directory report is laid out without this adjustment to the printer.
    if (report->ReportKind() != TDiskReport::Kind::Directory)
        SetupReport(report->Report(), TQPrinterFacts(printer));
    int pages = 0;
    try {
        // This layout serves only to count the pages for the set-up. printReport lays the report
        // out again once the paper is chosen, so the server is read a second time.
        pages = LayOutReport(report->Report()).PageCount();
    } catch (const std::exception& e) {
        // The wait cursor is taken off on both ways out, and before a box appears, so that the
        // user never answers one under it.
        QApplication::restoreOverrideCursor();
        warn(QString::fromUtf8(e.what()));
        return;
    }
    QApplication::restoreOverrideCursor();
    // The dialog stays open whatever happens, ready for the next report.
    if (!setupPrinter(printer, pages))
        return;
    try {
        printReport(report->Report(), printer);
    } catch (const std::exception& e) {
        warn(QString::fromUtf8(e.what()));
    }
}

void TPrnDiskDlg::btnPreviewClick()
{
    // The preview waits while events go on being handled. Disabling the dialog keeps a second
    // click from replacing report_ while it is in use.
    setEnabled(false);
    try {
        if (TDiskReport* report = BuildReport())
            preview(report->Report());
    } catch (const std::exception& e) {
        warn(QString::fromUtf8(e.what()));
    }
    // Reached after a preview, a failure and a missing user list alike, so the dialog is always
    // enabled again and the next report starts from a new object.
    FreeReport();
    setEnabled(true);
}
