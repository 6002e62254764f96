#pragma once
// kltsk's only window: loads the task named on the command line, asks the
// questions of an interactive run (or logs in with the task's stored login
// in a silent one), runs the task in a TTaskRunner and shows every status
// line, which also goes to the run's task log. At the end it finishes a
// report task, deletes a WORK task, and closes itself when asked to.
//
// Window states: Running ("Running...", "Abort") -> Stopping (after Abort
// or a close request: "Waiting for termination...", button off) ->
// Finished ("Terminated.", "Close").
#include "taskexec/TaskCommandLine.h"
#include "taskexec/TaskConnections.h"
#include "taskexec/TaskLog.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TTaskBase;
class TTaskObject;
class TTaskRunner;

class TTaskDlg : public QWidget {
    Q_OBJECT
public:
    // What the window reaches outside itself; tests give stand-ins.
    struct Services {
        std::shared_ptr<ITaskConnections> Connections;
        const TTaskBase* TaskStore = nullptr;
        const TTaskBase* WorkStore = nullptr;
        QString LogFolder; // the TASKS folder
        // A Yes/No question; true for Yes.
        std::function<bool(QWidget* owner, const QString& question)> Confirm;
        // "Select servers": starts with selected, true on OK with the choice in it.
        std::function<bool(QWidget* owner, QStringList& selected)> SelectServers;
        // The stored login of a task id (tree, user, password); false when none.
        std::function<bool(const QString& taskId, QString& tree, QString& user, QString& password)> StoredLogin;
        // Starts the viewer on a report file; empty or the reason it failed.
        std::function<QString(const QString& reportFile)> StartViewer;
        // An error box.
        std::function<void(QWidget* owner, const QString& text)> ShowError;
    };
    // The real ones: the workstation, the user's stores and dialogs.
    static Services DefaultServices();

    explicit TTaskDlg(Services services, QWidget* parent = nullptr);
    ~TTaskDlg() override;

    // Reads the task; false with the reason when it cannot be loaded (the
    // window is then never shown).
    bool Load(const TTaskCommandLine& commandLine, QString& error);
    // The start of the run (after the window is shown): questions, login,
    // the executor; or the end of the run when refused.
    void Begin();

    // Every status line: the memo and the task log.
    void AddLog(const QString& text);

    bool Running() const { return runner_ != nullptr; }
    bool Finished() const { return finished_; }
    // 2 after a silent run whose login failed; else 0.
    int ExitStatus() const { return exitStatus_; }
    TTaskObject* Task() const { return task_.get(); }
    const QStringList& CommandLineServers() const { return commandLine_.Servers; }
    QString LogFileName() const { return log_ ? log_->FileName() : QString(); }
    QString ReportFileName() const { return reportFile_; }
    QStringList MemoLines() const;

    QLabel* lbServer = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* lbStatus = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool SilentLogin();
    void StartExecutor();
    void ExecutorTerminated();
    void CancelBtnClick();
    void RequestStop();
    bool IsReportTask() const;
    QStringList AttachedServers();
    bool LoginToServer(const QString& server);

    Services services_;
    TTaskCommandLine commandLine_;
    std::unique_ptr<TTaskObject> task_;
    std::unique_ptr<TTaskLog> log_;
    std::shared_ptr<TTaskRunner> runner_;
    std::shared_ptr<TTaskRunner> finishedRunner_;
    QString reportFile_;
    bool closeAfterRun_ = false;
    bool finished_ = false;
    int exitStatus_ = 0;
};
