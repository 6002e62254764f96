#pragma once
// The directory statistics display: the totals of a folder (with or
// without its subfolders) and the same figures per owner or per first-level
// subfolder, each row with a bar of its share of the allocated space
// against the largest row. The statistics thread gathers the figures
// (through the agent only for users with console rights).
//
// A run that "Stop" ended, or a path change dropped, may still report: its
// interim and final updates carry the generation of the run that asked for
// them and are ignored once the frame has moved on.
#include "netware/Connections.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabBar;
class QToolButton;
class TFileStatsThread;
class TGridView;
class TReport;

enum TDirStatsViewTypes { dsByUsers = 0, dsByDirectories = 1 };

// The rows of the statistics list: texts to show, numbers (EditRole) to
// sort, group and draw bars by.
class TDirStatsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QString name;
        int image = 0; // 0 owner, 1 subdirectory, 2 the unowned row
        int files = 0;
        double size = 0;
        double allocated = 0;
        double percent = 0;
    };
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void SetRows(QList<Row> rows);
    const QList<Row>& Rows() const { return rows_; }

private:
    QList<Row> rows_;
};

class TDirStats : public QWidget {
    Q_OBJECT
public:
    enum Column { ObjectColumn, FilesColumn, DataSizeColumn, SpaceUsedColumn, PercentColumn, ColumnCount };

    explicit TDirStats(QWidget* parent = nullptr);
    ~TDirStats() override;

    void SetConnection(ConnRef ref, const QString& serverName);
    ConnRef GetConnRef() const { return connRef_; }
    TDirStatsViewTypes ViewBy() const { return viewBy_; }
    void SetViewBy(TDirStatsViewTypes viewBy);
    QString Path() const { return path_; }
    void SetPath(const QString& path);

    void Scan();
    void StartScan();
    void StopScan(bool reset);
    bool IsScanning() const { return scanning_; }
    void ShowTotals();
    void ShowResults();
    void ClearResults();
    void SetOnScanFinished(std::function<void()> callback) { onScanFinished_ = std::move(callback); }
    void ExportStats(bool send);
    void FreeThread();
    // 0 follows the console's settings, 2 never asks the agent.
    int UseAgentMode() const { return useAgent_; }
    double LargestPercent() const { return largest_; }

    TGridView* UsageView() const { return view_; }
    TDirStatsModel* UsageModel() const { return model_; }
    QTabBar* ViewByTabs() const { return tabs_; }
    QWidget* ButtonPanel() const { return buttons_; }
    // The four totals below the list.
    QWidget* ResultPanel() const { return results_; }
    QToolButton* Sublocations() const { return sublocations_; }
    QLabel* TotalFiles() const { return totalFiles_; }
    QLabel* CompressedFiles() const { return compressedFiles_; }
    QLabel* SpaceUsed() const { return spaceUsed_; }
    QLabel* SpaceAlloc() const { return spaceAlloc_; }
    TFileStatsThread* Thread() const { return thread_.get(); }

private:
    void Fill();
    void RunEnded(int generation);
    void SetTotalsColor(const QColor& color);

    std::shared_ptr<TFileStatsThread> thread_;
    QTabBar* tabs_;
    TGridView* view_;
    TDirStatsModel* model_;
    QWidget* buttons_;
    QWidget* results_;
    QPushButton* scanButton_;
    QPushButton* stopButton_;
    QToolButton* sublocations_;
    QLabel* totalFiles_;
    QLabel* compressedFiles_;
    QLabel* spaceUsed_;
    QLabel* spaceAlloc_;
    ConnRef connRef_ = 0;
    QString serverName_;
    QString path_;
    TDirStatsViewTypes viewBy_ = dsByUsers;
    double largest_ = 0;
    int generation_ = 0;
    int useAgent_ = 0;
    bool scanning_ = false;
    bool restartAfterRun_ = false;
    std::function<void()> onScanFinished_;
};
