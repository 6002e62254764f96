#pragma once
// The data series grid's rows: one series description text per row;
// column 0 its colour, 1 its function name, 2 its counter as shown, 3 the
// whole text. Colour, function and text are editable; rows move by drag
// and drop.
#include <QAbstractTableModel>
#include <QStringList>

class TSeriesDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colColor = 0, colFunction = 1, colStatistics = 2, colDescription = 3, colCount = 4 };

    explicit TSeriesDataSource(QObject* parent = nullptr);

    const QStringList& Descriptions() const { return descriptions_; }
    void SetDescriptions(const QStringList& descriptions);
    void Clear() { SetDescriptions({}); }
    void Append(const QString& description);
    void Remove(int row);
    // Moves a row to another place (past the last: to the end).
    bool MoveRow(int from, int to);
    // Series added so far: the index of the next default colour.
    int AddedCount() const { return added_; }
    int NextColorIndex() { return added_++; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    // A row was edited or moved by the user.
    void DescriptionsEdited();

private:
    QStringList descriptions_;
    int added_ = 0;
};
