#pragma once
// TFileAttrProgressDlg ("Changing file attributes and properties"): the
// window a change of many files' properties runs in, with the folder or
// file at work, the changed and failed counts, and "Cancel". The work
// starts through a queued call once the window shows; its questions come
// up over it.
#include "netware/filescore/SetFileAttrCtrl.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

class TFileAttrProgressDlg : public QDialog, public TFileAttrInteraction {
    Q_OBJECT
public:
    using Work = std::function<void(TFileAttrProgressDlg& dlg)>;
    explicit TFileAttrProgressDlg(QWidget* parent = nullptr);

    // Shows the window modally with the work: Rejected when cancelled.
    int Execute(Work work);

    void CheckCancel() override;
    void ShowPath(const QString& path) override;
    void ShowCounts(int changed, int errors) override;
    Answer Error(const QString& text) override;
    AgentAnswer AskAgent(const QString& text) override;
    void Pause(int ms) override;

    bool Cancelled() const { return cancelled_; }
    QLabel* PathLabel() const { return path_; }
    QLabel* ChangedLabel() const { return changed_; }
    QLabel* ErrorsLabel() const { return errors_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void RunWork();

    Work work_;
    bool cancelled_ = false;
    bool started_ = false;
    QLabel* path_;
    QLabel* changed_;
    QLabel* errors_;
    QPushButton* cancel_;
};

// Runs the controller on path (server form) in the window.
void ExecuteSetFileAttr(TSetFileAttrCtrl& ctrl, ConnRef ref, const QString& path, QWidget* parent);
