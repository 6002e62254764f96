#pragma once
// TCopyProgressDlg: the modal "File copy progress" window every copy runs
// in. Once shown it runs its work through a queued call and closes when
// the work returns; "Abort" sets the flag the engine tests between chunks
// and files. It also asks the engine's questions.
#include "netware/filescore/CopyJob.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

class TCopyProgressDlg : public QDialog, public TCopyInteraction {
    Q_OBJECT
public:
    using Work = std::function<void(TCopyProgressDlg& dlg)>;
    // Where the changes go for the open file views (the notificator).
    using ChangeSink = std::function<void(TCopyChange kind, const QString& path)>;

    explicit TCopyProgressDlg(QWidget* owner = nullptr);

    // Shows the window modally with the caption and runs work in it.
    void Run(const QString& caption, Work work);
    void SetChangeSink(ChangeSink sink) { sink_ = std::move(sink); }

    bool Aborted() const { return aborted_; }
    QProgressBar* TotalProgress() const { return total_; }
    QProgressBar* FileProgress() const { return file_; }
    QPushButton* AbortButton() const { return abort_; }
    QLabel* FromLabel() const { return from_; }
    QLabel* ToLabel() const { return to_; }
    // The error that ended the work, shown to the caller afterwards.
    const QString& FailureText() const { return failure_; }

    // TCopyInteraction
    void CheckAbort() override;
    void ShowScanning(const QString& directory) override;
    void ShowCopying() override;
    void ShowFiles(const QString& from, const QString& to) override;
    void SetTotalProgress(int percent) override;
    void SetFileProgress(qint64 done, qint64 size) override;
    Answer Confirm(const QString& message, const QString& path, bool& applyToAll) override;
    Answer FileError(const QString& text) override;
    Answer Failure(const QString& text) override;
    void BeginChanges(const QString& folder) override;
    void EndChanges(const QString& folder) override;
    void NotifyChange(TCopyChange kind, const QString& path) override;
    void Finish() override;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RunWork();

    Work work_;
    ChangeSink sink_;
    bool aborted_ = false;
    bool running_ = false;
    qint64 fileScale_ = 1;
    QString failure_;
    QStackedWidget* pages_;
    QLabel* scanDir_;
    QLabel* from_;
    QLabel* to_;
    QProgressBar* total_;
    QProgressBar* file_;
    QPushButton* abort_;
};

// Runs work (which stores the window in the job and calls CopyFiles or
// CopyDirectories) in a fresh progress window. False when it was
// aborted or failed; a failure is shown in an error box.
bool RunWithCopyProgress(const QString& caption, const TCopyProgressDlg::Work& work, QWidget* owner);
