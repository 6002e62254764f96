#pragma once
// Rows of directory statistics by name (owners, subdirectories): sorted
// ignoring case while filled, a second row of a present name dropped.
#include <QList>
#include <QString>
#include <cstdint>

struct TStatRecord {
    double Size = 0; // bytes
    double Allocated = 0; // bytes
    std::int32_t FileCount = 0;
};

class TStatResultList {
public:
    struct Row {
        QString Name;
        TStatRecord Values;
    };

    // False (and nothing changes) when the name is present.
    bool AddItem(const QString& name, std::int32_t fileCount, double size, double allocated);
    // Adds the row even when the name is present (the start folder's own
    // row beside a first-level folder of the same name).
    void Append(const QString& name, std::int32_t fileCount, double size, double allocated);
    // The index of the name (case ignored), -1 when absent.
    int IndexOf(const QString& name) const;
    void Clear() { rows_.clear(); sorted_ = true; }
    void Delete(int index) { rows_.removeAt(index); }
    // Unsorted, new rows are appended and names may be changed in place.
    void SetSorted(bool sorted);
    bool Sorted() const { return sorted_; }

    int Count() const { return int(rows_.size()); }
    const QString& Name(int index) const { return rows_[index].Name; }
    void SetName(int index, const QString& name) { rows_[index].Name = name; }
    TStatRecord& Values(int index) { return rows_[index].Values; }
    const TStatRecord& Values(int index) const { return rows_[index].Values; }
    const QList<Row>& Rows() const { return rows_; }

private:
    QList<Row> rows_;
    bool sorted_ = true;
};
