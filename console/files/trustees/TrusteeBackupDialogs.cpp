/*
 * Two dialogs that save trustee rights to an XML file and put them back. The backup dialog feeds
 * the events of a directory scan straight into a file writer, pumping the event loop until the
 * scan reports its end. The restore dialog loads a file as soon as its name changes, lets the user
 * pick the original or another location, and applies the rights in one blocking call. Both hide
 * themselves, work under a progress window and then accept, and both keep their fields in the
 * registry through state_, which is set up after the widgets are named and connected.
 */
#include "console/files/trustees/TrusteeBackupDialogs.h"

#include "console/files/ops/CopyProgressDlg.h"
#include "shell/files/views/SelectServerDirDlg.h"
#include "foundation/Exception.h"
#include "ui/ComponentState.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString RegistryKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0");
// Both dialogs store their state in this section, so a change here moves the saved fields of both.
const QString Section = QStringLiteral("Dialogs\\BackupRestoreTrusteesDlg");
const QString Filter = QStringLiteral("Trustees backup files (*.xml)");

QString ServerName(const QString& path)
{
    // The server is the part before the first slash: "SRV/DATA:dir" gives "SRV". A path with no
    // slash, or with one at the start, gives an empty string.
    const qsizetype slash = path.indexOf(u'/');
    return slash > 0 ? path.left(slash) : QString();
}

void ShowError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), QString(text).replace(u'\r', u'\n'));
}

} // namespace

// --- backup -----------------------------------------------------------------------

TBackupTrusteesDlg::TBackupTrusteesDlg(QWidget* parent)
    : QDialog(parent), edBackupFile(new QLineEdit(this)), edStartFrom(new QLineEdit(this)),
      cbSubdirs(new QCheckBox(QStringLiteral("Include subdirectories"), this)),
      cbIncludeFiles(new QCheckBox(QStringLiteral("Include file trustees"), this)),
      btnBackup(new QPushButton(QStringLiteral("Backup"), this)), btnCancel(new QPushButton(QStringLiteral("Cancel"), this)),
      scanner_(TTrusteeScanner::Make()), state_(new TxOvcComponentState(this))
{
    setWindowTitle(QStringLiteral("Backup directory and file trustee rights"));
    // The stored property names at the end of the constructor begin with these object names, so
    // the two have to be renamed together.
    edBackupFile->setObjectName(QStringLiteral("edBackupFile"));
    edStartFrom->setObjectName(QStringLiteral("edStartFrom"));
    cbSubdirs->setObjectName(QStringLiteral("cbSubdirs"));
    cbIncludeFiles->setObjectName(QStringLiteral("cbIncludeFiles"));
    btnBackup->setObjectName(QStringLiteral("btnBackup"));
    edStartFrom->setReadOnly(true);
    edStartFrom->setEnabled(false);
    cbSubdirs->setChecked(true);
    btnBackup->setEnabled(false);
    btnBackup->setDefault(true);

    auto* browse = new QPushButton(QStringLiteral("..."), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        QFileDialog dlg(this, QStringLiteral("Select file to store trustees..."), edBackupFile->text(), Filter);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("xml"));
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            edBackupFile->setText(dlg.selectedFiles().first());
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edBackupFile, 1);
    fileRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Backup File:"), fileRow);
    form->addRow(QStringLiteral("Start from:"), edStartFrom);
    form->addRow(cbSubdirs);
    form->addRow(cbIncludeFiles);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnBackup);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // textChanged also fires for setText, so a name picked with the browse button or restored from
    // the registry enables Backup just as typing does.
    connect(edBackupFile, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnBackup->setEnabled(!text.isEmpty()); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // RunBackup's result is not used: a write error has already been shown by then, and the dialog
    // is accepted either way.
    connect(btnBackup, &QPushButton::clicked, this, [this] {
        hide();
        RunBackup();
        accept();
    });

    state_->SetStorage(platform::RegRoot::CurrentUser, RegistryKey);
    state_->SetSection(Section);
    state_->SetStoredProperties({QStringLiteral("edBackupFile.Text"), QStringLiteral("cbIncludeFiles.Checked"),
                                 QStringLiteral("cbSubdirs.Checked")});
    state_->SetActive(true);
}

TBackupTrusteesDlg::~TBackupTrusteesDlg()
{
    scanner_->SetOnStart({});
    scanner_->SetOnNode({});
    scanner_->SetOnFolderEnd({});
    scanner_->SetOnFileEnd({});
    scanner_->SetOnUpdate({});
    scanner_->SetOnTerminated({});
}

int TBackupTrusteesDlg::Execute(ConnRef ref, const QString& startPath)
{
    ref_ = ref;
    edStartFrom->setText(startPath);
    return exec();
}

void TBackupTrusteesDlg::StopBackup()
{
    scanner_->StopScan();
    scanner_->WaitScan();
}

// True when the file was written without an error and the user did not abort. The handlers below
// capture local variables by reference, so the scan must have ended and the handlers must be
// cleared before this returns. An abort returns false with lastError_ left empty, which tells it
// from a failed write.
bool TBackupTrusteesDlg::RunBackup()
{
    lastError_.clear();
    TTrusteeBackupWriter writer(edBackupFile->text());
    TCopyProgressDlg progress(parentWidget());
    progress_ = &progress;
    // The label is found by its exact text; if that text changes in the progress window, the
    // replacement silently stops happening.
    for (QLabel* label : progress.findChildren<QLabel*>())
        if (label->text() == QLatin1String("Scanning directory tree..."))
            label->setText(QStringLiteral("Dumping trustees..."));
    progress.ShowScanning(QString());
    bool ended = false;
    // A failed write ends the scan: a backup missing lines must not look complete.
    const auto failed = [&](bool ok) {
        if (!ok && scanner_->Active())
            scanner_->StopScan();
    };
    const QString server = ServerName(edStartFrom->text());
    scanner_->SetFullNames(true);
    scanner_->SetUpdateTime(200);
    scanner_->SetOptions((cbSubdirs->isChecked() ? TTrusteeScanner::tsoSubdirs : 0) |
                         (cbIncludeFiles->isChecked() ? TTrusteeScanner::tsoFiles : 0));
    scanner_->SetOnStart([&](TTrusteeScanner&) {
        const QDateTime now = QDateTime::currentDateTime();
        const QLocale locale;
        failed(writer.WriteHeader(GetConnServerName(ref_).isEmpty() ? server : GetConnServerName(ref_),
                                  locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
                                      locale.toString(now.time(), QLocale::LongFormat)));
    });
    scanner_->SetOnNode([&](TTrusteeScanner&, const TTrusteeNode& node) { failed(writer.WriteNode(node)); });
    scanner_->SetOnFolderEnd([&](TTrusteeScanner&, int level) { failed(writer.WriteFolderEnd(level)); });
    scanner_->SetOnFileEnd([&](TTrusteeScanner&, int level) { failed(writer.WriteFileEnd(level)); });
    scanner_->SetOnUpdate([&](TTrusteeScanner&, const QString& path) { progress.ShowScanning(path); });
    // The file is settled here: cancelled after an abort or a failed write, completed otherwise.
    // ended is set last, so the wait loop cannot leave before that is done. An error in WriteEnd
    // itself is caught by the writer.Failed() check at the end.
    scanner_->SetOnTerminated([&](TTrusteeScanner&) {
        if (progress.Aborted() || writer.Failed())
            writer.Cancel();
        else
            writer.WriteEnd();
        ended = true;
    });
    progress.Run(windowTitle(), [&](TCopyProgressDlg& dlg) {
        // The path is given last, once options and handlers are in place, as no other call here
        // sets the scan going.
        scanner_->SetPath(edStartFrom->text());
        // Sleeps until an event arrives, then looks again. An abort does not leave the loop by
        // itself: it stops the scan, and the loop goes on until the terminated handler has dealt
        // with the file and set ended.
        while (!ended) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (dlg.Aborted() && scanner_->Active())
                StopBackup();
        }
    });
    // Covers a Run that came back before the scan ended, while the handlers still refer to the
    // locals.
    if (!ended)
        StopBackup();
    progress_ = nullptr;
    scanner_->SetOnStart({});
    scanner_->SetOnNode({});
    scanner_->SetOnFolderEnd({});
    scanner_->SetOnFileEnd({});
    scanner_->SetOnUpdate({});
    scanner_->SetOnTerminated({});
    if (writer.Failed()) {
        lastError_ = writer.ErrorText();
        ShowError(parentWidget(), lastError_);
        return false;
    }
    return !progress.Aborted();
}

// --- restore ----------------------------------------------------------------------

TRestoreTrusteesDlg::TRestoreTrusteesDlg(QWidget* parent)
    : QDialog(parent), edBackupFile(new QLineEdit(this)), lbFileInfo(new QLabel(this)),
      cbOriginal(new QRadioButton(QStringLiteral("Original location"), this)),
      cbAlternateDest(new QRadioButton(QStringLiteral("Alternate Location"), this)), dstLocation(new QLineEdit(this)),
      btnBrowse(new QPushButton(QStringLiteral("..."), this)), btnRestore(new QPushButton(QStringLiteral("Restore"), this)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), this)), state_(new TxOvcComponentState(this))
{
    setWindowTitle(QStringLiteral("Restore Trustees Rights"));
    edBackupFile->setObjectName(QStringLiteral("edBackupFile"));
    cbOriginal->setObjectName(QStringLiteral("cbOriginal"));
    cbAlternateDest->setObjectName(QStringLiteral("cbAlternateDest"));
    lbFileInfo->setObjectName(QStringLiteral("lbFileInfo"));
    dstLocation->setObjectName(QStringLiteral("dstLocation"));
    // Names come from the file chooser or the stored state, not from typing, so a half-typed name
    // is never loaded.
    edBackupFile->setReadOnly(true);
    lbFileInfo->setForegroundRole(QPalette::Highlight);
    cbOriginal->setChecked(true);
    btnRestore->setEnabled(false);
    cbAlternateDest->setEnabled(false);

    auto* open = new QPushButton(QStringLiteral("..."), this);
    connect(open, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, windowTitle(), edBackupFile->text(), Filter);
        if (!name.isEmpty())
            edBackupFile->setText(name);
    });
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edBackupFile, 1);
    fileRow->addWidget(open);
    auto* group = new QGroupBox(QStringLiteral(" Restore rights to: "), this);
    auto* dst = new QHBoxLayout;
    dst->addWidget(dstLocation, 1);
    dst->addWidget(btnBrowse);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(cbOriginal);
    groupLayout->addWidget(cbAlternateDest);
    groupLayout->addLayout(dst);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnCancel);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Backup File:"), fileRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lbFileInfo);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // Connected before state_ becomes active, so that a stored file name put into the field is
    // loaded like a picked one.
    connect(edBackupFile, &QLineEdit::textChanged, this, &TRestoreTrusteesDlg::FileChosen);
    connect(cbOriginal, &QRadioButton::toggled, this, &TRestoreTrusteesDlg::ShowDestination);
    connect(cbAlternateDest, &QRadioButton::toggled, this, &TRestoreTrusteesDlg::ShowDestination);
    // textEdited fires for the user's typing but not for setText, so the original location that
    // ShowDestination writes into the field does not overwrite alternate_. For the same reason the
    // browse handler below sets alternate_ itself.
    connect(dstLocation, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (cbAlternateDest->isChecked())
            alternate_ = text;
    });
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        setEnabled(false);
        TSelectServerDirDlg chooser(this);
        QString chosen;
        if (chooser.Execute(ref_, dstLocation->text(), chosen, false)) {
            dstLocation->setText(chosen);
            if (cbAlternateDest->isChecked())
                alternate_ = chosen;
        }
        setEnabled(true);
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnRestore, &QPushButton::clicked, this, [this] {
        hide();
        RunRestore();
        accept();
    });

    state_->SetStorage(platform::RegRoot::CurrentUser, RegistryKey);
    state_->SetSection(Section);
    state_->SetStoredProperties({QStringLiteral("edBackupFile.Text"), QStringLiteral("cbAlternateDest.Checked"),
                                 QStringLiteral("cbOriginal.Checked")});
    state_->SetActive(true);
}

TRestoreTrusteesDlg::~TRestoreTrusteesDlg() = default;

void TRestoreTrusteesDlg::Prepare(ConnRef ref, const QString& alternatePath)
{
    ref_ = ref;
    alternate_ = alternatePath;
    ShowDestination();
}

// True once Restore was pressed, even when the restore then reported an error; false on Cancel.
bool TRestoreTrusteesDlg::Execute(ConnRef ref, const QString& alternatePath)
{
    Prepare(ref, alternatePath);
    return exec() == QDialog::Accepted;
}

void TRestoreTrusteesDlg::FileChosen()
{
    // LoadFileInfo rethrows a failed load. It is caught here because an exception must not travel
    // through Qt's signal delivery.
    try {
        LoadFileInfo();
    } catch (const std::exception& e) {
        ShowError(this, ExceptionMessage(e));
    }
}

void TRestoreTrusteesDlg::LoadFileInfo()
{
    // Everything is switched off before loading, so a file that fails to load leaves Restore
    // disabled and no details of the previous file on show.
    btnRestore->setEnabled(false);
    cbAlternateDest->setEnabled(false);
    lbFileInfo->clear();
    try {
        backup_.Load(edBackupFile->text());
    } catch (...) {
        cbAlternateDest->setChecked(false);
        cbOriginal->setChecked(true);
        throw;
    }
    // One arg() call fills both places in a single pass, so a "%2" inside the server name would
    // not be replaced by the date.
    lbFileInfo->setText(QStringLiteral("Retrieved from server %1 at %2").arg(backup_.Server(), backup_.Date()));
    // A backup without a location cannot be restored at all, not even to an alternate path.
    const bool located = !backup_.Location().isEmpty();
    btnRestore->setEnabled(located);
    cbAlternateDest->setEnabled(located);
    if (!located)
        cbOriginal->setChecked(true);
    // Called directly because toggled fires only on a change, and the location shown must follow
    // the new file even when the choice stays the same.
    ShowDestination();
}

// Rebuilds the field from the radio buttons, so repeated calls do no harm; one switch toggles both
// buttons and calls it twice. The typed path lives in alternate_: after "SRV/DATA:tmp" is typed,
// choosing the original location shows the backup's own path, and switching back brings the typed
// one up again.
void TRestoreTrusteesDlg::ShowDestination()
{
    const bool alternate = cbAlternateDest->isChecked();
    dstLocation->setReadOnly(!alternate);
    dstLocation->setBackgroundRole(alternate ? QPalette::Base : QPalette::Button);
    btnBrowse->setEnabled(alternate);
    dstLocation->setText(alternate ? alternate_ : backup_.Location());
}

void TRestoreTrusteesDlg::RunRestore()
{
    TCopyProgressDlg progress(parentWidget());
    progress.ShowScanning(QString());
    QString failure;
    progress.Run(QStringLiteral("Restoring trustees..."), [&](TCopyProgressDlg& dlg) {
        TRestoreCallbacks callbacks;
        // OnQuestion, when set, answers in place of the message box. With the box, any answer but
        // Ok gives false.
        callbacks.warn = [this](const QString& message) {
            if (OnQuestion)
                return OnQuestion(message);
            return QMessageBox::warning(nullptr, QApplication::applicationDisplayName(),
                                        QString(message).replace(u'\r', u'\n'), QMessageBox::Ok | QMessageBox::Abort) ==
                   QMessageBox::Ok;
        };
        callbacks.progress = [&dlg](const QString& folder) { dlg.ShowScanning(folder); };
        // RestoreTrustees does not return until it is done, so the window is kept alive from here,
        // for at most about 5 ms a call.
        callbacks.idle = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };
        try {
            // An empty path stands for the original location; alternate_ may still hold a path
            // then, so the radio button decides.
            RestoreTrustees(ref_, backup_, cbAlternateDest->isChecked() ? alternate_ : QString(), callbacks);
        } catch (const std::exception& e) {
            // Shown once the window is closed; the window closes normally.
            failure = ExceptionMessage(e);
        }
    });
    if (!failure.isEmpty())
        ShowError(parentWidget(), failure);
}
