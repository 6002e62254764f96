#pragma once
// The value table behind the frame's grid: the time of each row and one
// value per row and column, served by the model itself rather than held as
// an item per cell, so that a table of thousands of columns fills at the
// cost of its values. Column 0 is the time; changes between BeginChanges
// and EndChanges reach the views as one reset.
#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class TTrendValueTable : public QAbstractTableModel {
public:
    // A cell's value as a number; NoValue for an empty cell.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit TTrendValueTable(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The caption (display role) and hint (tool tip role) of a column.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    // A value column before column (1 to columnCount()), empty in every row.
    void InsertValueColumn(int column);
    void RemoveValueColumn(int column);
    void ClearRows();
    // A row of the time and the values of columns 1 onwards (NoValue for
    // an empty cell); missing values are empty.
    void AppendRow(const QString& time, std::vector<qint32> values);
    qint32 Value(int row, int column) const;
    QString Time(int row) const;

    void BeginChanges();
    void EndChanges();

private:
    struct Header {
        QString caption;
        QString hint;
    };
    std::vector<Header> headers_;
    QStringList times_;
    // By row, the values of columns 1 onwards.
    std::vector<std::vector<qint32>> values_;
    bool changing_ = false;
};
