#pragma once
// One analysis of a log viewer: copies the log (or its last ReadLast
// bytes) in 4096-byte blocks through the workstation's file access into a
// private temporary file (mode 0600), then runs the viewer's analyser over
// the copy. Runs on the log viewer's own job server; the job never touches
// the viewer's control, which the form frees on the main thread.
#include "foundation/JobServer.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>

class ILogViewer;
class TCommonLogAnalyzer;

class TAnalyzerJob : public TJob {
public:
    static constexpr qint64 BlockSize = 4096;

    // On the main thread; viewer and control may be none (a log without
    // an analyser is only copied).
    TAnalyzerJob(ILogViewer* viewer, QWidget* control, QString fileName, qint64 readLast);
    // Deletes the copy.
    ~TAnalyzerJob() override;

    ILogViewer* Viewer() const { return viewer_; }
    QWidget* Control() const { return control_; }
    // Forgets the viewer and its control (they are freed elsewhere).
    void ForgetViewer();
    const QString& FileName() const { return fileName_; }
    qint64 ReadLast() const { return readLast_; }
    // Read after the work has ended.
    QString ErrorText() const { return errorText_; }
    QString TempFile() const { return tempFile_; }
    qint64 CopiedBytes() const { return copied_; }
    // 0 to 100; written by the worker, read by the form's timer.
    int CopyProgress() const { return copyProgress_; }
    void DeleteCopy();

    // The user cancelled: a copy in progress ends, and no analysis starts.
    void CancelAnalysis();
    void Break() override;

protected:
    void DoExecute() override;

private:
    // True when the copy is complete.
    bool CopyLog();
    bool Cancelled() const { return cancelled_ || MustStop(); }

    ILogViewer* viewer_;
    TCommonLogAnalyzer* analyzer_;
    QPointer<QWidget> control_;
    const QString fileName_;
    const qint64 readLast_;
    QString errorText_;
    QString tempFile_;
    std::atomic<int> copyProgress_{0};
    std::atomic<bool> cancelled_{false};
    qint64 copied_ = 0;
};
