#pragma once
// TProgressDlg: the small modal "Progress" window that runs a long piece of
// main-thread work with a bar and an "Abort" button.
//
// The work starts through a queued call once the window shows. It reports
// its steps through Progress (or ProcessMessages), which repaint the window,
// let "Abort" be pressed and raise EAbort once it was. A work that ends
// normally closes the window; one that raises EAbort closes it as aborted;
// any other failure is shown in the error box and the window stays until
// the user presses "Abort".
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class TProgressDlg : public QDialog {
    Q_OBJECT
public:
    using Work = std::function<void(TProgressDlg& dlg)>;

    explicit TProgressDlg(QWidget* parent = nullptr);

    // Sets the caption, shows the window modally with the work and returns
    // when it closes: Accepted when the work ran to its end.
    int Execute(const QString& caption, Work work);

    // Set by "Abort" (or Esc).
    bool Aborted() const { return aborted_; }
    // Whether the work is running now.
    bool Running() const { return running_; }

    // The bold two-line text the caller fills, the one-line text at the
    // place of the bar, the bar (0..100 unless the caller changes it).
    QLabel* ProgressLabel() const { return progressLabel_; }
    QLabel* InfoLabel() const { return infoLabel_; }
    QProgressBar* Bar() const { return bar_; }
    QPushButton* AbortButton() const { return abortButton_; }

    // The progress convention: adds the increment to the running total,
    // sets the bar to it rounded, then ProcessMessages.
    void Progress(double increment);
    // Handles pending events and raises EAbort when "Abort" was pressed.
    void ProcessMessages();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RunWork();
    void AbortClicked();

    Work work_;
    bool aborted_ = false;
    bool running_ = false;
    double total_ = 0;
    QLabel* progressLabel_;
    QLabel* infoLabel_;
    QProgressBar* bar_;
    QPushButton* abortButton_;
};

// Runs the work in a fresh "Progress" window with the caption. The owner
// window is disabled while the window is up, so that nothing the event
// processing delivers starts a second command from it. True when the work
// ran to its end (not aborted, no failure).
bool RunWithProgress(const QString& caption, TProgressDlg::Work work, QWidget* owner);
