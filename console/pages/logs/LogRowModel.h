#pragma once
// The rows of a grid log viewer: one row per record, one column per
// analyser column, each cell of its field's kind: a 64-bit integer, a
// date-time, or a text of at most 255 characters. A null cell is a value
// the record did not give. Changed on the main thread only.
#include <QAbstractTableModel>
#include <QString>
#include <QVariant>

#include <vector>

class TLogRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class FieldKind { Integer, DateTime, Text };
    struct Field {
        QString name;
        FieldKind kind = FieldKind::Text;
    };
    using Row = std::vector<QVariant>;
    static constexpr int TextFieldLength = 255;

    explicit TLogRowModel(QObject* parent = nullptr);

    // New fields; the rows go.
    void SetFields(std::vector<Field> fields);
    const std::vector<Field>& Fields() const { return fields_; }
    // Appends rows in order (texts cut to the field's length).
    void AppendRows(std::vector<Row> rows);
    void Clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Field> fields_;
    std::vector<Row> rows_;
};
