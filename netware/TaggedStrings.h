#pragma once
// A list of texts, each with a number beside it (an object id, a mark, a
// completion code), which the connection and open-file routines fill.
// Optionally kept sorted (ignoring case), with duplicates left out.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TaggedString {
    QString text;
    qint64 tag = 0;
};

class TaggedStringList {
public:
    // Sorting sorts what the list holds now; with ignoreDuplicates a text
    // already there is not added again.
    void setSorted(bool sorted, bool ignoreDuplicates = true);
    bool isSorted() const { return sorted_; }

    // Adds at the end, or at its place when sorted; -1 when a duplicate was
    // left out.
    qsizetype add(const QString& text, qint64 tag = 0);
    void clear() { items_.clear(); }
    void removeAt(qsizetype index) { items_.removeAt(index); }
    template <class Pred>
    qsizetype removeIf(Pred pred)
    {
        return items_.removeIf(pred);
    }

    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    const TaggedString& at(qsizetype index) const { return items_.at(index); }
    const QString& text(qsizetype index) const { return items_.at(index).text; }
    qint64 tag(qsizetype index) const { return items_.at(index).tag; }
    // Ignoring case; -1 when absent.
    qsizetype indexOf(const QString& text) const;
    bool contains(const QString& text) const { return indexOf(text) >= 0; }
    QStringList texts() const;

    QList<TaggedString>::const_iterator begin() const { return items_.begin(); }
    QList<TaggedString>::const_iterator end() const { return items_.end(); }

private:
    QList<TaggedString> items_;
    bool sorted_ = false;
    bool ignoreDuplicates_ = false;
};
