#pragma once
// One server log inside a host page (Configuration > System Logs, Abends,
// the scheduler's log): "Data", where the analyser bound to the log shows
// its records, and "Raw Text", the log as text. Every opening copies the
// log (or its last part, "View:") in a background job of the form's own,
// analyses the copy and then shows it as raw text; the newest job wins.
// The definitions in "loganalyzer.xml" are read again whenever the file
// has changed.
#include "foundation/JobServer.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <list>
#include <memory>

class ILogViewer;
class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class TAnalyzerJob;
class TFileViewForm;
class TLogAnalyzerManager;

class TLogViewerForm : public QWidget {
    Q_OBJECT
public:
    static const QString SystemErrorsAnalyzer; // "System Errors Analyzer"
    static const QString SystemErrorsLog; // "SYS:SYSTEM\SYS$LOG.ERR"
    static const QString AbendAnalyzer; // "Abend Log Analyzer"
    static const QString AbendLog; // "SYS:SYSTEM\ABEND.LOG"

    // analyzers: the run's log analysers, shared by every log page of it
    // (never null).
    explicit TLogViewerForm(std::shared_ptr<TLogAnalyzerManager> analyzers, QWidget* parent = nullptr);
    ~TLogViewerForm() override;

    // Refreshes the definitions, then opens the log (a UNC path, or a
    // path of the workstation) unless it is open already.
    void Open(const QString& path);
    const std::shared_ptr<TLogAnalyzerManager>& Analyzers() const { return analyzers_; }
    bool CanPrint() const;
    void Print();
    bool CanExport() const;
    void Export(QObject* sender, bool byMail);
    // Stops the jobs and lets the viewer and every copy go.
    void CloseLog();

    // Registers the built-in analysers and binds their logs, once per
    // manager; also called by Open.
    void SetUpAnalyzers();

    // What the form shows.
    QString FilePath() const { return filePath_; }
    QString ServerPath() const { return serverPath_; }
    QString AnalyzerName() const { return analyzerName_; }
    ILogViewer* Viewer() const { return viewer_; }
    QWidget* ViewerControl() const { return viewerControl_; }
    TFileViewForm* FileView() const { return fileView_; }
    QTabWidget* PageControl() const { return pageControl_; }
    bool DataTabVisible() const;
    bool Analysing() const;
    QString SizeText() const;
    QString StatusText() const;
    QComboBox* ReadLastBox() const { return cbxReadLast_; }
    int ProgressValue() const;
    // Jobs not yet let go (running, queued, or the shown one).
    int JobCount() const { return int(jobs_.size()); }
    QString CurrentCopy() const;

    QAction* PrintAction() const { return acnPrint_; }
    QAction* ClearAction() const { return acnClear_; }
    QAction* FindAction() const { return acnFind_; }
    QAction* FindNextAction() const { return acnFindNext_; }
    // The items a host merges into its own tool bar.
    QList<QAction*> MergeBarActions() const;

    // "Can't clear log file\r%s" and other messages; a message box unless
    // replaced.
    std::function<void(const QString& text)> ShowError;

Q_SIGNALS:
    // The newest job has ended and its results are shown.
    void analysisFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::shared_ptr<TLogAnalyzerManager> analyzers_;
    void RefreshDefinitions();
    void SelectAnalyzer(const QString& name);
    void StartAnalysis();
    void JobTerminated(TAnalyzerJob* job);
    void ReleaseJob(const std::shared_ptr<TAnalyzerJob>& job);
    void DropViewer();
    void UpdateProgress();
    void UpdateKbLabel();
    void ReadLastChanged();
    bool ClearLogFile();
    void UpdateActions();
    qint64 ReadLastBytes() const;

    QString analyzerName_;
    ILogViewer* viewer_ = nullptr;
    QPointer<QWidget> viewerControl_;
    QString filePath_;
    QString serverPath_;
    QDateTime definitionsAge_;
    QString readLastText_;
    bool closing_ = false;

    std::shared_ptr<TJobSrv> jobSrv_;
    std::list<std::shared_ptr<TAnalyzerJob>> jobs_;
    std::shared_ptr<TAnalyzerJob> current_;

    QWidget* loadStatusBar_;
    QPushButton* cbCancel_;
    QProgressBar* progressBar_;
    QWidget* statusBar_;
    QComboBox* cbxReadLast_;
    QLabel* kbLabel_;
    QLabel* sizePanel_;
    QLabel* pathPanel_;
    QTabWidget* pageControl_;
    QWidget* tabAnalyzer_;
    TFileViewForm* fileView_;
    QTimer* timer_;
    QAction* acnPrint_;
    QAction* acnClear_;
    QAction* acnFind_;
    QAction* acnFindNext_;
};
