/*
 * Runs one log through copying, analysis and display, and keeps superseded runs apart from the
 * shown one. Open and a changed "View:" size both go through SelectAnalyzer, which replaces the
 * viewer, and then StartAnalysis, which queues a job that reports back to JobTerminated. jobs_
 * owns each job until it is let go, while current_ marks the one whose results may be shown.
 * viewer_ and viewerControl_ describe the same viewer and must change together. A viewer that a
 * job may still be using is left for that job's end to delete.
 */
#include "console/pages/logs/LogViewerForm.h"

#include "console/pages/logs/AbendLogViewerForm.h"
#include "console/pages/logs/AnalyzerJob.h"
#include "console/pages/logs/GridLogViewerForm.h"
#include "console/pages/files/FileViewForm.h"
#include "console/pages/logs/analyzer/AbendLog.h"
#include "console/pages/logs/analyzer/LogAnalyzerManager.h"
#include "console/pages/logs/analyzer/LogViewerIntf.h"
#include "foundation/Exception.h"
#include "netware/NWErrors.h"
#include "platform/Registry.h"
#include "netware/client/ServerFiles.h"
#include "ui/BusyCursor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

const QString TLogViewerForm::SystemErrorsAnalyzer = QStringLiteral("System Errors Analyzer");
const QString TLogViewerForm::SystemErrorsLog = QStringLiteral("SYS:SYSTEM\\SYS$LOG.ERR");
const QString TLogViewerForm::AbendAnalyzer = QStringLiteral("Abend Log Analyzer");
const QString TLogViewerForm::AbendLog = QStringLiteral("SYS:SYSTEM\\ABEND.LOG");

namespace {

const QString kFormSection = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\TLogViewerForm");
const QString kReadLastValue = QStringLiteral("cbxReadLast.Text");
const QString kAll = QStringLiteral("All");

// The log's path in the server's volume form, the key of the bindings.
QString ServerFormOf(const QString& path)
{
    nwclient::ServerLocation location;
    // Only a path that parses as a server path is upper-cased, to match the upper-case keys bound
    // in SetUpAnalyzers: sys:system\abend.log becomes SYS:SYSTEM\ABEND.LOG. Other paths come back
    // unchanged.
    if (nwclient::IsServerPath(path) && nwclient::ParseServerPath(path, 0, location) == 0)
        return location.volumePath().toUpper();
    return path;
}

// -1 when the size is unknown.
qint64 LogSize(const QString& path)
{
    if (nwclient::IsServerPath(path)) {
        nwclient::ServerEntry entry;
        if (nwclient::StatServerEntry(path, entry) != 0 || entry.isDirectory)
            return -1;
        return entry.size;
    }
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

} // namespace

TLogViewerForm::TLogViewerForm(std::shared_ptr<TLogAnalyzerManager> analyzers, QWidget* parent)
    : QWidget(parent), analyzers_(std::move(analyzers))
{
    setObjectName(QStringLiteral("TLogViewerForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pageControl_ = new QTabWidget(this);
    pageControl_->setObjectName(QStringLiteral("PageControl"));
    tabAnalyzer_ = new QWidget;
    auto* dataLayout = new QVBoxLayout(tabAnalyzer_);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    fileView_ = new TFileViewForm;
    pageControl_->addTab(tabAnalyzer_, QStringLiteral("Data"));
    pageControl_->addTab(fileView_, QStringLiteral("Raw Text"));
    // Tab 0 stays hidden until SelectAnalyzer has a viewer to put in it. The indexes 0 for data
    // and 1 for raw text are used as literals throughout the form, so the order of the tabs
    // matters.
    pageControl_->setTabVisible(0, false);
    pageControl_->setCurrentIndex(1);
    layout->addWidget(pageControl_);
    // The file view asks this before it clears its text, so its own clearing and the Clear action
    // both empty the log itself.
    fileView_->BeforeClear = [this] { return ClearLogFile(); };

    loadStatusBar_ = new QWidget(this);
    auto* loadLayout = new QHBoxLayout(loadStatusBar_);
    loadLayout->setContentsMargins(2, 2, 2, 2);
    cbCancel_ = new QPushButton(QStringLiteral("Cancel"), loadStatusBar_);
    progressBar_ = new QProgressBar(loadStatusBar_);
    progressBar_->setRange(0, 100);
    loadLayout->addWidget(cbCancel_);
    loadLayout->addWidget(progressBar_, 1);
    loadStatusBar_->hide();
    layout->addWidget(loadStatusBar_);
    connect(cbCancel_, &QPushButton::clicked, this, [this] {
        if (current_)
            current_->CancelAnalysis();
    });

    statusBar_ = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(statusBar_);
    statusLayout->setContentsMargins(2, 2, 2, 2);
    statusLayout->addWidget(new QLabel(QStringLiteral("View:"), statusBar_));
    cbxReadLast_ = new QComboBox(statusBar_);
    cbxReadLast_->setEditable(true);
    cbxReadLast_->addItems({kAll, QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("250"),
                            QStringLiteral("500"), QStringLiteral("1024")});
    statusLayout->addWidget(cbxReadLast_);
    kbLabel_ = new QLabel(QStringLiteral("KB"), statusBar_);
    statusLayout->addWidget(kbLabel_);
    sizePanel_ = new QLabel(statusBar_);
    sizePanel_->setMinimumWidth(120);
    statusLayout->addWidget(sizePanel_);
    pathPanel_ = new QLabel(statusBar_);
    statusLayout->addWidget(pathPanel_, 1);
    layout->addWidget(statusBar_);

    // Without a stored value, or with a registry that can't be read, the whole log is the default.
    QString stored = kAll;
    try {
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, kFormSection))
            stored = key->readString(kReadLastValue, kAll);
    } catch (const platform::RegistryError&) {
    }
    // Set before the signal is connected, so restoring the choice neither writes it back nor
    // starts an analysis. readLastText_ takes the same text, as ReadLastChanged compares against
    // it.
    cbxReadLast_->setCurrentText(stored);
    readLastText_ = cbxReadLast_->currentText();
    UpdateKbLabel();
    connect(cbxReadLast_, &QComboBox::currentTextChanged, this, &TLogViewerForm::ReadLastChanged);

    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &TLogViewerForm::UpdateProgress);

    acnPrint_ = new QAction(QStringLiteral("Print"), this);
    connect(acnPrint_, &QAction::triggered, this, &TLogViewerForm::Print);
    acnClear_ = new QAction(QStringLiteral("Clear"), this);
    acnClear_->setToolTip(QStringLiteral("Clear Log File"));
    connect(acnClear_, &QAction::triggered, fileView_, &TFileViewForm::ClearFile);
    acnFind_ = new QAction(QStringLiteral("Find"), this);
    acnFind_->setToolTip(QStringLiteral("Find Text"));
    connect(acnFind_, &QAction::triggered, fileView_->FindAction(), &QAction::trigger);
    acnFindNext_ = new QAction(QStringLiteral("Find Next"), this);
    connect(acnFindNext_, &QAction::triggered, fileView_->FindNextAction(), &QAction::trigger);
    // Connected after the actions exist, because UpdateActions uses them on every change of tab.
    connect(pageControl_, &QTabWidget::currentChanged, this, &TLogViewerForm::UpdateActions);

    // Messages separate their lines with a carriage return, which the message box needs as a line
    // feed.
    ShowError = [this](const QString& text) {
        QMessageBox::critical(this, QStringLiteral("Log Viewer"), QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    };

    jobSrv_ = TJobSrv::Create(QStringLiteral("Log Viewer Jobs"));
    // With one worker thread a new job has to wait for the one before it, which is why DropViewer
    // cancels the old job and doesn't just forget it.
    jobSrv_->SetMaxWorkThreads(1);
    UpdateActions();
}

TLogViewerForm::~TLogViewerForm()
{
    // The jobs must be stopped and their viewers released while the job server still exists.
    CloseLog();
    jobSrv_.reset();
}

void TLogViewerForm::closeEvent(QCloseEvent* event)
{
    CloseLog();
    QWidget::closeEvent(event);
}

void TLogViewerForm::SetUpAnalyzers()
{
    TLogAnalyzerManager& manager = *analyzers_;
    // The manager is shared by the log pages, so another page may have registered these already.
    // The system errors analyser stands for the whole set.
    if (manager.List().Find(SystemErrorsAnalyzer))
        return;
    manager.SetGridViewerFactory(&TGridLogViewerForm::Create);
    manager.List().Register(SystemErrorsAnalyzer, QStringLiteral("Analyzer for System Errors Log"),
                            LogAnalyzerClass<TSysErrorLogAnalyzer>(), &TGridLogViewerForm::Create);
    manager.AssignFile(SystemErrorsLog, SystemErrorsAnalyzer);
    manager.List().Register(AbendAnalyzer, QStringLiteral("Analyzer for Abend Log"),
                            LogAnalyzerClass<TAbendLogAnalyzer>(), &TAbendLogViewerForm::Create);
    manager.AssignFile(AbendLog, AbendAnalyzer);
}

void TLogViewerForm::RefreshDefinitions()
{
    SetUpAnalyzers();
    const QString path = TLogAnalyzerManager::DefinitionsPath();
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    const QDateTime age = info.lastModified();
    // Compared for equality, not for newer, so a file replaced by one with an older date is read
    // again too. definitionsAge_ starts out invalid, which makes the first existing file load.
    if (age == definitionsAge_)
        return;
    // Remembered first: a file that fails to load waits until it changes.
    definitionsAge_ = age;
    try {
        analyzers_->LoadDefinitions(path);
    } catch (const std::exception&) {
    }
}

void TLogViewerForm::Open(const QString& path)
{
    RefreshDefinitions();
    // Definitions refreshed just above don't touch a log that is already open; its viewer stays
    // until the log is opened anew or the "View:" size changes. CloseLog empties filePath_, so a
    // closed log can be opened again.
    if (path == filePath_)
        return;
    filePath_ = path;
    serverPath_ = ServerFormOf(path);
    pathPanel_->setText(serverPath_);
    statusBar_->setToolTip(QString());
    const qint64 size = LogSize(path);
    // An unknown size shows nothing. Exactly 1024 still counts as bytes, while 10240 shows as 10
    // KB.
    if (size < 0)
        sizePanel_->clear();
    else if (size > 1024)
        sizePanel_->setText(QStringLiteral("Size: %1 KB").arg(QLocale().toString(double(size) / 1024.0, 'f', 0)));
    else
        sizePanel_->setText(QStringLiteral("Size: %1 bytes").arg(QLocale().toString(size)));
    SelectAnalyzer(analyzers_->GetAnalyzerForFile(serverPath_));
    StartAnalysis();
}

void TLogViewerForm::DropViewer()
{
    // The shown viewer's analysis stops; the viewer stays with its job
    // until the job ends, or goes now when its job has ended already.
    if (viewer_ && viewer_->GetAnalyzer())
        viewer_->GetAnalyzer()->Cancel();
    // viewerControl_ has to be null before ReleaseJob runs, because ReleaseJob spares the control
    // that is still shown. Taking the control out of the form keeps the layout free for the next
    // viewer.
    QWidget* control = viewerControl_;
    viewerControl_ = nullptr;
    viewer_ = nullptr;
    if (control) {
        control->hide();
        control->setParent(nullptr);
    }
    // A job that has ended sends no further termination, so it is released here. One still queued
    // or running is only cancelled, and JobTerminated releases it later.
    if (current_ && !current_->GetProcessing() && !jobSrv_->IsRunning(*current_) && !jobSrv_->IsQueued(*current_))
        ReleaseJob(current_);
    else if (current_)
        current_->CancelAnalysis();
    else
        delete control;
    // With current_ empty, a late termination of the old job no longer matches and takes the
    // release path in JobTerminated.
    current_.reset();
}

void TLogViewerForm::SelectAnalyzer(const QString& name)
{
    analyzerName_ = name;
    // The old viewer has to go before viewer_ and viewerControl_ are overwritten, as DropViewer
    // finds it through them.
    DropViewer();
    if (!name.isEmpty()) {
        ILogViewer* viewer = nullptr;
        QWidget* control = nullptr;
        analyzers_->CreateViewer(name, nullptr, viewer, control);
        viewer_ = viewer;
        viewerControl_ = control;
    }
    if (viewer_) {
        viewer_->SetOnGetTitle([this](QObject*, QString& title) { title = filePath_; });
        tabAnalyzer_->layout()->addWidget(viewerControl_);
        viewerControl_->show();
        // Only grid viewers have a column layout, saved per analyser name.
        if (auto* grid = dynamic_cast<TGridLogViewerForm*>(viewerControl_.data()))
            grid->SetLayoutSection(name);
        pageControl_->setTabVisible(0, true);
        pageControl_->setCurrentIndex(0);
    } else {
        // The raw text is selected first, so the tab being hidden isn't the current one.
        pageControl_->setCurrentIndex(1);
        pageControl_->setTabVisible(0, false);
    }
    UpdateActions();
}

// Turns the "View:" text into bytes, where 0 stands for no limit. "50" gives 51200; "All", other
// text that is not a number, zero and negative numbers give 0.
qint64 TLogViewerForm::ReadLastBytes() const
{
    bool ok = false;
    const qint64 kb = cbxReadLast_->currentText().trimmed().toLongLong(&ok);
    if (!ok || kb <= 0)
        return 0;
    // Checked by division beforehand, since the multiplication below would overflow a signed
    // 64-bit number.
    if (kb > std::numeric_limits<qint64>::max() / 1024)
        return 0;
    return kb * 1024;
}

void TLogViewerForm::StartAnalysis()
{
    statusBar_->hide();
    loadStatusBar_->show();
    progressBar_->setValue(0);
    timer_->start();
    // A job runs even when no analyser is bound and viewer_ is null, because the raw text is
    // loaded from the job's copy.
    auto job = TJob::Create<TAnalyzerJob>(viewer_, viewerControl_.data(), filePath_, ReadLastBytes());
    QPointer<TLogViewerForm> self(this);
    TAnalyzerJob* raw = job.get();
    // The handler may run after the form is gone, hence the guarded pointer. The job is passed as
    // a bare pointer because a shared one, stored in the job's own handler, would keep the job
    // alive for good.
    job->SetOnTerminated([self, raw](TJob&) {
        if (self)
            self->JobTerminated(raw);
    });
    // Opened before the job starts, so no record arrives outside the update. JobTerminated closes
    // it with EndUpdate.
    if (viewer_)
        viewer_->BeginUpdate();
    // Both references are set before Start, so a termination finds the job in jobs_ and recognises
    // it as the newest.
    jobs_.push_back(job);
    current_ = job;
    // Started through the job itself: the server then holds the job, not
    // the form's owning reference, which only the form lets go.
    job->Start(jobSrv_);
}

void TLogViewerForm::JobTerminated(TAnalyzerJob* job)
{
    // The pointer serves only to look the job up in jobs_; one that was let go already isn't found
    // and is ignored. The shared reference keeps the job alive to the end of this method.
    std::shared_ptr<TAnalyzerJob> owned;
    for (const auto& j : jobs_)
        if (j.get() == job)
            owned = j;
    if (!owned)
        return;
    if (owned != current_ || closing_) {
        // Not the newest: its viewer, control and copy go at once.
        ReleaseJob(owned);
        return;
    }
    // Reached by the newest job only, so the end of a superseded one leaves the progress display
    // running.
    timer_->stop();
    // An error replaces the path in the status bar but doesn't end the method: the viewer's update
    // must still be closed, and whatever was copied is still loaded.
    if (!job->ErrorText().isEmpty()) {
        pathPanel_->setText(job->ErrorText());
        statusBar_->setToolTip(job->ErrorText());
    }
    loadStatusBar_->hide();
    statusBar_->show();
    {
        BusyCursor busy;
        if (viewer_)
            viewer_->EndUpdate();
        // The raw text prints under the server's log, not the local copy.
        fileView_->SetPrintTitle(serverPath_);
        fileView_->LoadFile(job->TempFile());
    }
    pageControl_->setCurrentIndex(pageControl_->isTabVisible(0) ? 0 : 1);
    // Called explicitly because the tab may not have changed, while the loaded text and records
    // can change what may be printed or searched.
    UpdateActions();
    Q_EMIT analysisFinished();
}

// Lets go of a job that has ended, along with its viewer and its copy of the log. The control is
// fetched before the job forgets it and deleted after that, so the job never holds a pointer to a
// deleted widget. The control on display is spared.
void TLogViewerForm::ReleaseJob(const std::shared_ptr<TAnalyzerJob>& job)
{
    QWidget* control = job->Control();
    job->ForgetViewer();
    if (control && control != viewerControl_)
        delete control;
    job->DeleteCopy();
    // The owner's reference goes after the job's handlers have returned.
    QTimer::singleShot(0, this, [this, job] { jobs_.remove(job); });
}

void TLogViewerForm::CloseLog()
{
    // Stopping the jobs can lead back here or into JobTerminated; the flag stops a second pass and
    // makes terminations release their job, not show it.
    if (closing_)
        return;
    closing_ = true;
    if (viewer_ && viewer_->GetAnalyzer())
        viewer_->GetAnalyzer()->Cancel();
    for (const auto& job : jobs_)
        job->CancelAnalysis();
    // All jobs are stopped before any viewer is deleted, since a worker may still be reporting
    // records to one.
    jobSrv_->StopAll(0);
    for (const auto& job : jobs_) {
        QWidget* control = job->Control();
        job->ForgetViewer();
        // The shown control belongs to the current job as well, so it is left out here and deleted
        // once after the loop.
        if (control && control != viewerControl_)
            delete control;
        job->DeleteCopy();
        job->Close();
    }
    jobs_.clear();
    current_.reset();
    delete viewerControl_.data();
    viewerControl_ = nullptr;
    viewer_ = nullptr;
    timer_->stop();
    closing_ = false;
    // An empty path lets Open take the same log again, and an empty serverPath_ keeps
    // ReadLastChanged from starting a job with no log open.
    filePath_.clear();
    serverPath_.clear();
}

void TLogViewerForm::UpdateProgress()
{
    int analysis = 0;
    if (viewer_ && viewer_->GetAnalyzer())
        analysis = viewer_->GetAnalyzer()->Progress();
    const int copy = current_ ? current_->CopyProgress() : 0;
    // Copying and analysis each count for half: a finished copy with no analysis yet shows 50, and
    // 40 with 20 shows 30. With no viewer the analysis part stays 0, so the bar ends at 50.
    progressBar_->setValue((copy + analysis) / 2);
}

int TLogViewerForm::ProgressValue() const
{
    return progressBar_->value();
}

void TLogViewerForm::UpdateKbLabel()
{
    // The unit makes no sense beside "All", the first item of the box.
    kbLabel_->setVisible(cbxReadLast_->currentText() != cbxReadLast_->itemText(0));
}

void TLogViewerForm::ReadLastChanged()
{
    const QString text = cbxReadLast_->currentText();
    UpdateKbLabel();
    // The signal can arrive again with the same text, which must not start the analysis over.
    if (text == readLastText_)
        return;
    readLastText_ = text;
    try {
        // A choice that can't be saved still applies to this form.
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, kFormSection).writeString(kReadLastValue, text);
    } catch (const platform::RegistryError&) {
    }
    // With no log open the new size is only remembered; the next Open uses it.
    if (serverPath_.isEmpty())
        return;
    // A fresh viewer is made even though the analyser is the same, because the old one may still
    // be in use by the cancelled job.
    SelectAnalyzer(analyzers_->GetAnalyzerForFile(serverPath_));
    StartAnalysis();
}

// Deletes the log itself, not the local copy, and puts an empty file in its place. A local file
// that can't be removed raises an exception, so the viewer keeps its records, ShowError gets the
// reason and the file view gets false.
bool TLogViewerForm::ClearLogFile()
{
    try {
        if (nwclient::IsServerPath(filePath_)) {
            CheckNWError(QStringLiteral("Can't delete %1").arg(filePath_), nwclient::DeleteServerFile(filePath_));
            nwclient::WriteServerFile(filePath_, QByteArray());
        } else {
            QFile file(filePath_);
            if (!file.remove())
                throw Exception(file.errorString());
            QFile created(filePath_);
            created.open(QIODevice::WriteOnly);
        }
        if (viewer_)
            viewer_->Clear();
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("Can't clear log file\r%1").arg(ExceptionMessage(e)));
        return false;
    }
}

bool TLogViewerForm::DataTabVisible() const
{
    return pageControl_->isTabVisible(0);
}

bool TLogViewerForm::Analysing() const
{
    // The timer doubles as the state flag: StartAnalysis starts it, and the newest job's end or
    // CloseLog stops it.
    return timer_->isActive();
}

QString TLogViewerForm::SizeText() const
{
    return sizePanel_->text();
}

QString TLogViewerForm::StatusText() const
{
    return pathPanel_->text();
}

QString TLogViewerForm::CurrentCopy() const
{
    return current_ ? current_->TempFile() : QString();
}

bool TLogViewerForm::CanPrint() const
{
    // The visible tab decides what is printed, so the answer changes with the tab. Print makes the
    // same choice.
    if (pageControl_->currentIndex() == 1)
        return fileView_->CanPrint();
    return viewer_ && (viewer_->GetCapabilities() & ILogViewer::CanPrint);
}

void TLogViewerForm::Print()
{
    if (pageControl_->currentIndex() == 1)
        fileView_->Print();
    else if (viewer_)
        viewer_->Print();
}

bool TLogViewerForm::CanExport() const
{
    // Export exists for the data tab only; the raw text has none.
    return pageControl_->currentIndex() == 0 && viewer_ && (viewer_->GetCapabilities() & ILogViewer::CanExport);
}

void TLogViewerForm::Export(QObject* sender, bool byMail)
{
    if (pageControl_->currentIndex() == 0 && viewer_)
        viewer_->Export(sender, byMail);
}

void TLogViewerForm::UpdateActions()
{
    acnPrint_->setEnabled(CanPrint());
    const bool raw = pageControl_->currentIndex() == 1;
    // Searching works on the raw text, so the find actions need that tab in front as well as the
    // file view's own consent.
    acnFind_->setEnabled(raw && fileView_->FindAction()->isEnabled());
    acnFindNext_->setEnabled(raw && fileView_->FindNextAction()->isEnabled());
    acnClear_->setEnabled(!filePath_.isEmpty());
}

QList<QAction*> TLogViewerForm::MergeBarActions() const
{
    return {acnClear_, acnFind_, acnFindNext_};
}
