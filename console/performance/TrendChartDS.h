#pragma once
// The rows of the performance page's "Values" table: one line per
// monitored counter as the monitor's summaries give it
// ("path=last,peak,average"; a last value of -1 means none), shown in
// eight columns. The page refills the lines once a second.
#include <QAbstractTableModel>
#include <QStringList>

class TTrendChartDS : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { RecNo, Status, CntObject, Counter, Value, Peak, Average, CounterPath, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // Takes a new set of lines and tells the views.
    void SetLines(const QStringList& lines);
    const QStringList& Lines() const { return lines_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A cell's value (also Qt::UserRole); an empty text for a line that
    // cannot be read. The record number and the status show no text.
    QVariant CellValue(int record, int column) const;

private:
    QStringList lines_;
};
