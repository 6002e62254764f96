/*
 * Shows and controls one run of a task. Load must succeed before Begin, which settles the servers
 * or makes the silent login and then has StartExecutor hand the task to a runner thread whose
 * callbacks lead back here. A run that ends, is refused or can't log in goes through
 * ExecutorTerminated, which finishes the report, removes a work task and logs out. The runner
 * pointer is set only while a run is going, and the button and closeEvent decide by it.
 */
#include "taskexec/forms/TaskDlg.h"

#include "foundation/MessageLog.h"
#include "taskexec/FinishTaskReport.h"
#include "taskexec/ReportViewer.h"
#include "taskexec/TaskRunner.h"
#include "taskexec/forms/TaskServersList.h"
#include "tasks/NWLoginSecrets.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskObject.h"
#include "tasks/TaskReport.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

const QString LogSource = QStringLiteral("Task Executor");

} // namespace

TTaskDlg::Services TTaskDlg::DefaultServices()
{
    Services s;
    s.Connections = std::make_shared<TNWTaskConnections>();
    // The stores are held as plain pointers to objects the window doesn't own, so they have to
    // outlive it.
    s.TaskStore = &::TaskStore();
    s.WorkStore = &::WorkStore();
    s.LogFolder = ::TaskStore().Folder();
    s.Confirm = [](QWidget* owner, const QString& question) {
        return QMessageBox::question(owner, QStringLiteral("Tovik Task Executor"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    s.SelectServers = [](QWidget* owner, QStringList& selected) {
        TTaskServersList dialog(TTaskServersList::DefaultSources(), owner);
        dialog.SetSelected(selected);
        // Cancel leaves the caller's list untouched; Begin takes the false as an aborted run.
        if (!dialog.Execute())
            return false;
        selected = dialog.GetSelected();
        return true;
    };
    s.StoredLogin = [](const QString& taskId, QString& tree, QString& user, QString& password) {
        TNWLoginSecrets secrets;
        secrets.SetTaskId(taskId);
        // The three strings are written only after a successful load, so on failure the caller's
        // values stay as they were.
        if (!secrets.Load())
            return false;
        tree = secrets.Tree;
        user = secrets.User;
        password = secrets.Password;
        return true;
    };
    s.StartViewer = [](const QString& file) { return StartReportViewer(file); };
    s.ShowError = [](QWidget* owner, const QString& text) {
        QMessageBox::critical(owner, QStringLiteral("Tovik Task Executor"), text, QMessageBox::Ok);
    };
    return s;
}

TTaskDlg::TTaskDlg(Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint),
      services_(std::move(services))
{
    setObjectName(QStringLiteral("TaskDlg"));
    setFixedSize(446, 362);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel2"));
    top->setFixedHeight(45);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->addWidget(new QLabel(QStringLiteral("Performing on server:"), top));
    lbServer = new QLabel(top);
    lbServer->setObjectName(QStringLiteral("lbServer"));
    lbServer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont bold = lbServer->font();
    bold.setBold(true);
    lbServer->setFont(bold);
    topLayout->addWidget(lbServer, 1);
    layout->addWidget(top);

    auto* middle = new QFrame(this);
    middle->setObjectName(QStringLiteral("Panel3"));
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(6, 0, 6, 0);
    auto* logLabel = new QLabel(QStringLiteral("Log:"), middle);
    logLabel->setObjectName(QStringLiteral("Panel4"));
    middleLayout->addWidget(logLabel);
    Memo1 = new QPlainTextEdit(middle);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    middleLayout->addWidget(Memo1, 1);
    lbStatus = new QLabel(QStringLiteral("Running..."), middle);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    middleLayout->addWidget(lbStatus);
    layout->addWidget(middle, 1);

    auto* buttons = new QFrame(this);
    buttons->setObjectName(QStringLiteral("ButtonPanel"));
    buttons->setFixedHeight(42);
    auto* buttonLayout = new QHBoxLayout(buttons);
    CancelBtn = new QPushButton(QStringLiteral("Abort"), buttons);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttonLayout->addStretch();
    buttonLayout->addWidget(CancelBtn);
    buttonLayout->addStretch();
    layout->addWidget(buttons);
    connect(CancelBtn, &QPushButton::clicked, this, &TTaskDlg::CancelBtnClick);
    CancelBtn->setShortcut(Qt::Key_Escape);
}

TTaskDlg::~TTaskDlg()
{
    if (runner_) {
        // The end-of-run step must not reach a window that is going.
        runner_->OnStatus = nullptr;
        runner_->OnServerChanged = nullptr;
        runner_->OnLogin = nullptr;
        runner_->OnGetAttachedServers = nullptr;
        runner_->OnGetServer = nullptr;
        runner_->Stop();
        runner_->SetOnTerminate({});
        runner_.reset();
    }
    // The end-of-run step runs inside the thread's last call to the main
    // thread; the thread leaves that call before its object goes.
    if (finishedRunner_)
        finishedRunner_->WaitFor();
    finishedRunner_.reset();
}

bool TTaskDlg::Load(const TTaskCommandLine& commandLine, QString& error)
{
    commandLine_ = commandLine;
    const TTaskBase* store = commandLine.WorkStore ? services_.WorkStore : services_.TaskStore;
    try {
        // Thrown inside the try so that a missing name takes the same way out as a failed load,
        // with both texts joined in the error.
        if (commandLine.TaskName.isEmpty())
            throw std::runtime_error("No task name was given");
        task_ = store->LoadTask(commandLine.TaskName);
    } catch (const std::exception& e) {
        error = QStringLiteral("Can't load the task \"%1\": %2").arg(commandLine.TaskName, QString::fromUtf8(e.what()));
        return false;
    }
    setWindowTitle(commandLine.WorkStore ? QStringLiteral("Distributing task...") : task_->Name());
    // Only the starting value: the Abort button clears it during a run and closing the window sets
    // it.
    closeAfterRun_ = task_->CloseWindowAfterRun;
    log_ = std::make_unique<TTaskLog>(services_.LogFolder, task_->Name());
    // The reason goes to stderr and the message log rather than to AddLog, which would turn to the
    // same failing file again.
    log_->OnWriteFailure = [](const QString& reason) {
        std::fprintf(stderr, "kltsk: %s\n", reason.toLocal8Bit().constData());
        LogMessage(tmsError, LogSource, reason);
    };
    return true;
}

QStringList TTaskDlg::MemoLines() const
{
    QString text = Memo1->toPlainText();
    // Splitting an empty text would give one empty string, so an empty memo is answered with an
    // empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TTaskDlg::AddLog(const QString& text)
{
    // Before a successful Load there is no log file, and the line is formatted for the window
    // alone. A text of several lines comes back joined by LF and fills as many rows.
    const QString line = log_ ? log_->Add(text) : TTaskLog::FormatLine(QDateTime::currentDateTime(), text);
    Memo1->appendPlainText(line);
}

bool TTaskDlg::IsReportTask() const
{
    return dynamic_cast<TTaskReport*>(task_.get()) != nullptr;
}

void TTaskDlg::Begin()
{
    // Lets a run start once at most: not without a task, not during a run and not after one has
    // ended.
    if (!task_ || runner_ || finished_)
        return;
    if (commandLine_.Silent) {
        if (SilentLogin()) {
            StartExecutor();
        } else {
            // No thread exists on this path, so the end-of-run step is called directly. The status
            // 2 becomes the program's exit status when the event loop itself ends with 0.
            exitStatus_ = 2;
            ExecutorTerminated();
        }
        return;
    }
    if (task_->ConfirmRun) {
        const QString question = IsReportTask() ? QStringLiteral("Do you want to execute report: %1 ?")
                                                : QStringLiteral("Do you want to execute task: %1 ?");
        if (!services_.Confirm(this, question.arg(task_->Name()))) {
            AddLog(QStringLiteral("Execution aborted"));
            ExecutorTerminated();
            return;
        }
    }
    const bool fromCommandLine = task_->ServerSelection == TServerSelection::GivenAtStart;
    // The dialog opens when the task asks for it, or when the servers should come from the command
    // line and none are there. With FS1 given and no confirmation asked, the dialog is skipped and
    // the list becomes just FS1.
    if (task_->ConfirmServerList || (fromCommandLine && commandLine_.Servers.isEmpty())) {
        QStringList selected;
        // The dialog starts from what the task would have used: the attached servers, its own list
        // or the command line's.
        if (task_->ServerSelection == TServerSelection::AllAttached)
            selected = AttachedServers();
        else if (task_->ServerSelection == TServerSelection::TaskList)
            selected = task_->Servers;
        else
            selected = commandLine_.Servers;
        if (!services_.SelectServers(this, selected)) {
            AddLog(QStringLiteral("Execution aborted"));
            ExecutorTerminated();
            return;
        }
        // The choice is written into the loaded task, because the runner reads its servers from
        // there.
        task_->Servers = selected;
        task_->ServerSelection = TServerSelection::TaskList;
    } else if (fromCommandLine) {
        task_->Servers = commandLine_.Servers;
        task_->ServerSelection = TServerSelection::TaskList;
    }
    StartExecutor();
}

bool TTaskDlg::SilentLogin()
{
    // An empty list gives an empty name here, which counts as a failure with code -1 and makes no
    // login attempt.
    const QString server = commandLine_.Servers.value(0);
    QString tree, user, password;
    if (services_.StoredLogin)
        services_.StoredLogin(task_->Id(), tree, user, password);
    const std::int32_t code = server.isEmpty() ? -1 : services_.Connections->LoginAs(server, tree, user, password);
    // The password is blanked as soon as the login call returns, and the failure line names user,
    // tree and server without it.
    password.fill(QLatin1Char(' '));
    if (code == 0)
        return true;
    AddLog(QStringLiteral("Failed to login to NDS. User %1, Tree %2, Server %3").arg(user, tree, server));
    return false;
}

QStringList TTaskDlg::AttachedServers()
{
    return services_.Connections->AttachedServers();
}

bool TTaskDlg::LoginToServer(const QString& server)
{
    // A silent run makes no further logins: the runner reports such a server as not connected and
    // goes on to the next.
    if (commandLine_.Silent)
        return false;
    QString error;
    const bool connected = services_.Connections->Connect(server, error);
    if (!error.isEmpty())
        AddLog(error);
    return connected;
}

void TTaskDlg::StartExecutor()
{
    // The callbacks must be in place before SetTask at the end, since that call starts the thread
    // that uses them.
    runner_ = TExThread::Create<TTaskRunner>();
    TTaskRunner* runner = runner_.get();
    runner->OnStatus = [this](const QString& text) { AddLog(text); };
    runner->OnServerChanged = [this](const QString& server) { lbServer->setText(server); };
    runner->OnGetAttachedServers = [this](QStringList& servers) { servers = AttachedServers(); };
    runner->OnLogin = [this](const QString& server) { return LoginToServer(server); };
    // A task for the active server runs on the first server the command line names.
    runner->OnGetServer = [this](QString& server) { server = commandLine_.Servers.value(0); };
    runner->SetOnTerminate([this](TExThread&) { ExecutorTerminated(); });
    // Report lines take the runner's SetStatus and so reach the log the same way as its own status
    // lines. The lambda holds a plain pointer, which is why ExecutorTerminated clears it.
    if (auto* report = dynamic_cast<TTaskReport*>(task_.get()))
        report->OnReportLine = [runner](const QString& text) { runner->SetStatus(text); };
    lbStatus->setText(QStringLiteral("Running..."));
    CancelBtn->setText(QStringLiteral("Abort"));
    CancelBtn->setEnabled(true);
    runner->SetTask(task_.get());
}

void TTaskDlg::ExecutorTerminated()
{
    if (finished_)
        return;
    finished_ = true;
    // The thread may still be inside the call that led here, so its object is kept for the
    // destructor to wait on. Emptying the runner pointer makes the button and closeEvent treat the
    // window as idle.
    finishedRunner_ = runner_;
    runner_.reset();
    if (auto* report = dynamic_cast<TTaskReport*>(task_.get())) {
        report->OnReportLine = nullptr;
        // A failure here becomes a log line, so that deleting the work task, the logout and the
        // closing still follow.
        try {
            reportFile_ = FinishTaskReport(*report, *services_.TaskStore);
        } catch (const std::exception& e) {
            AddLog(QString::fromUtf8(e.what()));
        }
        // The viewer starts only for an interactive run that produced a report file; an empty
        // answer from it means no error.
        if (!commandLine_.Silent && !reportFile_.isEmpty() && services_.StartViewer) {
            const QString error = services_.StartViewer(reportFile_);
            if (!error.isEmpty() && services_.ShowError)
                services_.ShowError(this, QStringLiteral("Can't run report viewer! Error: %1").arg(error));
        }
    }
    // A task from the work store is deleted after its one run, also when that run was refused or
    // its login failed.
    if (commandLine_.WorkStore) {
        try {
            services_.WorkStore->DeleteTask(task_->Name());
        } catch (const std::exception& e) {
            AddLog(QString::fromUtf8(e.what()));
        }
    }
    lbStatus->setText(QStringLiteral("Status: Terminated."));
    CancelBtn->setText(QStringLiteral("Close"));
    CancelBtn->setEnabled(true);
    services_.Connections->Logout();
    // The close is queued so that this method and its caller return first. By then no runner is
    // set, and closeEvent accepts.
    if (closeAfterRun_ || commandLine_.Silent)
        QTimer::singleShot(0, this, &QWidget::close);
}

// Needs a runner, which both callers check. It only asks for the end and returns at once;
// ExecutorTerminated follows when the thread is done and enables the button again.
void TTaskDlg::RequestStop()
{
    CancelBtn->setEnabled(false);
    lbStatus->setText(QStringLiteral("Status: Waiting for termination..."));
    runner_->Stop();
}

void TTaskDlg::CancelBtnClick()
{
    if (!runner_) {
        close();
        return;
    }
    // Abort keeps the window open with its log, even for a task set to close after its run; a
    // silent run closes all the same.
    closeAfterRun_ = false;
    RequestStop();
}

void TTaskDlg::closeEvent(QCloseEvent* event)
{
    if (runner_) {
        // Closing during a run is put off: the wish is noted, the runner is asked to stop and this
        // event is refused. ExecutorTerminated then closes the window.
        closeAfterRun_ = true;
        RequestStop();
        event->ignore();
        return;
    }
    event->accept();
}
