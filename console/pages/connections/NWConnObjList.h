#pragma once
// The connection rows of the grid, one per (server, connection number),
// and the background scan that keeps them current. The list is the grid's
// model: its columns are the rows' properties (conncol), display texts in
// DisplayRole, raw values (for sorting, grouping, sums) in EditRole.
//
// All of it lives on the main thread. A scan is a job on the list's own job
// server of one work thread ("Connection Scanner Thread") with the
// reference copied; it hands its records over in one snapshot through the
// list's guarded post, tagged with the list's generation, so that a result
// for a reference the list has left is dropped. Applying a snapshot
// follows the order of one scan: the rows of the server were marked when
// the scan began; each record is assigned to its row (new rows inserted);
// marked rows that the scan did not report are swept; scanCompleted fires
// (the frame computes the shares); the totals are summed; then one
// dataChanged covers the rows, so the grid keeps its selection and its
// expanded groups.
#include "console/pages/connections/NWConnScanner.h"

#include "foundation/MainThreadDispatcher.h"

#include <QAbstractTableModel>
#include <QHash>

#include <memory>
#include <vector>

class TJob;
class TJobSrv;

class TNWConnObjList : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TNWConnObjList(QObject* parent = nullptr);
    ~TNWConnObjList() override;

    // Nothing while a scan runs. A reference other than the current one
    // empties the list first; 0 and -1 mean no server. wait: scan on the
    // calling thread (tests, tools); otherwise the job runs it.
    void Refresh(int connRef, bool wait = false);
    // Ends a running scan and waits for it; its result is dropped.
    void Stop();
    bool IsScanning() const { return scanDepth_ > 0; }

    // Marks the rows of the server (all rows for an empty name) and counts a
    // scan begun; SweepServer deletes the marked ones and counts it ended.
    void MarkServer(const QString& serverName);
    void SweepServer(const QString& serverName);
    // Applies one scan's records (see above).
    void ApplyScan(const TConnScanResult& result);

    TNWConnObject* FindRow(const QString& serverName, int connNo) const;
    int RowCount() const { return int(rows_.size()); }
    TNWConnObject* Row(int row) const { return row >= 0 && row < RowCount() ? rows_[size_t(row)].get() : nullptr; }
    // The row of a record of the grid's model, -1 when none.
    int RowOf(const TNWConnObject* object) const;

    void SetIncludeAll(bool includeAll) { includeAll_ = includeAll; }
    bool IncludeAll() const { return includeAll_; }
    int ConnRef() const { return connRef_; }
    QString ServerName() const { return serverName_; }
    void Clear();

    qint64 TotalReadPerSec() const { return totalReadPerSec_; }
    qint64 TotalWritePerSec() const { return totalWritePerSec_; }
    qint64 TotalRequestsPerSec() const { return totalRequestsPerSec_; }
    std::uint32_t LastScanTime() const { return lastScanTime_; }
    bool UsedAgent() const { return usedAgent_; }
    std::uint64_t Generation() const { return generation_; }

    // Rows changed in place (the shares): the grid is told.
    void NotifyRowsChanged();

    // --- QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The display text of a value of a column ("###,###,##0", size texts,
    // empty for 0).
    static QString DisplayText(int column, const QVariant& value);
    static QString ColumnCaption(int column);

Q_SIGNALS:
    // After the sweep, before the totals.
    void scanCompleted();
    // The whole scan has been applied.
    void scanApplied();

private:
    static QString Key(const QString& serverName, int connNo);
    void RemoveRows(const std::vector<int>& rows);
    void ComputeTotals();

    std::vector<std::unique_ptr<TNWConnObject>> rows_;
    QHash<QString, TNWConnObject*> index_;
    int connRef_ = 0;
    QString serverName_;
    bool includeAll_ = false;
    int scanDepth_ = 0;
    std::uint64_t generation_ = 1;
    qint64 totalReadPerSec_ = 0;
    qint64 totalWritePerSec_ = 0;
    qint64 totalRequestsPerSec_ = 0;
    std::uint32_t lastScanTime_ = 0;
    bool usedAgent_ = false;
    PostGuard guard_;
    std::shared_ptr<TJobSrv> scanServer_;
    std::shared_ptr<TJob> scanJob_;
};
