#pragma once
// What a deletion shows: its questions and progress through the
// "Progress" window (TDeleteProgress), and the "Status of operation"
// window with the counters (TDirDelStatusDlg).
#include "netware/filescore/DeleteEngine.h"

#include <QDialog>
#include <functional>

class QLabel;
class TProgressDlg;

class TDeleteProgress : public TDeleteInteraction {
public:
    // dlg: the running "Progress" window, or null for a few files deleted
    // without one.
    TDeleteProgress(TProgressDlg* dlg, QWidget* questionParent);
    using RemovedSink = std::function<void(const QString& path, bool directory)>;
    void SetRemovedSink(RemovedSink sink) { sink_ = std::move(sink); }

    void CheckAbort() override;
    void ShowFolder(const QString& folder) override;
    void SetProgress(int percent) override;
    Answer Ask(const QString& message, const QString& path, bool retryMode, bool& applyToAll) override;
    void BeginChanges(const QString& folder) override;
    void EndChanges(const QString& folder) override;
    void NotifyRemoved(const QString& path, bool directory) override;

private:
    TProgressDlg* dlg_;
    QWidget* parent_;
    RemovedSink sink_;
};

class TDirDelStatusDlg : public QDialog {
    Q_OBJECT
public:
    TDirDelStatusDlg(const TDeleteOptions& options, QWidget* parent = nullptr);
    // "Deleted directories:", "Deleted files:", "Skipped files:", "No
    // erased directories:" and their numbers.
    QString Text() const;

private:
    QList<QPair<QLabel*, QLabel*>> rows_;
};
