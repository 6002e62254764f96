#pragma once
// A list of name=value parameters: settings, style property sets, counter
// paths and the attributes of parsed tags. Names compare without regard to
// case. A short list stays in insertion order and is searched linearly; once
// it holds more than four names, the next lookup switches it to sorted order
// (auto sort) and later lookups search it binarily.
//
// Not thread-safe: a list shared between threads is guarded by its owner.
// The const lookups never reorder the list, so concurrent readers of a list
// nobody writes are safe; the non-const ones may sort it.
#include "foundation/Exception.h"

#include <QString>

#include <cstdint>
#include <vector>

class QIODevice;

// "List index out of bounds (%d)".
class EParamListError : public Exception {
public:
    using Exception::Exception;
};

// The value of one parameter, with a tag free for the list's user.
struct TStrParamValue {
    QString Value;
    std::int32_t Tag = 0;
};

class TParamList {
public:
    TParamList() = default;
    TParamList(const TParamList&) = delete;
    TParamList& operator=(const TParamList&) = delete;
    virtual ~TParamList();

    int Count() const { return int(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }

    // Removes every parameter; with auto sort the list becomes unsorted
    // again.
    virtual void Clear();
    void Delete(int index);

    bool Sorted() const { return sorted_; }
    // Switching to sorted order sorts the list (stable, ignoring case).
    void SetSorted(bool sorted);
    void Sort() { SetSorted(true); }
    bool AutoSort() const { return autoSort_; }
    void SetAutoSort(bool on) { autoSort_ = on; }
    // When off (the default), setting a parameter to an empty value deletes
    // it.
    bool KeepEmptyValues() const { return keepEmptyValues_; }
    void SetKeepEmptyValues(bool on) { keepEmptyValues_ = on; }
    // When on, GetLine writes carriage returns as the character 1 and line
    // feeds as the character 2, so every parameter stays on one line;
    // AddLine turns them back.
    bool EscapeValues() const { return escapeValues_; }
    void SetEscapeValues(bool on) { escapeValues_ = on; }

    // Empty when the name is missing. The non-const forms apply auto sort.
    QString GetValue(const QString& name);
    QString GetValue(const QString& name) const;
    int IndexOf(const QString& name);
    int IndexOf(const QString& name) const;
    // Replaces, inserts, or (an empty value, empty values not kept) deletes.
    void SetValue(const QString& name, const QString& value);
    void Remove(const QString& name);

    // The line form's way in. A sorted list behaves as SetValue; an
    // unsorted one appends without looking for the name, so it may hold a
    // name twice. Returns the index, or -1 when nothing was stored.
    int SetParam(const QString& name, const QString& value);
    // "name=value"; "name" alone is an empty value; a line starting with
    // "=" is ignored. An empty value deletes the name unless empty values
    // are kept. Returns the index or -1.
    int AddLine(const QString& line);

    // Merge another list: each of its parameters replaces one of the same
    // name here or is added. AddList also copies the tags.
    void AddParams(const TParamList& other);
    void AddList(const TParamList& other);
    // Clear, then AddList when other is given.
    void Assign(const TParamList* other);

    const QString& GetName(int index) const;
    const QString& GetValueAt(int index) const;
    std::int32_t GetTag(int index) const;
    void SetTag(int index, std::int32_t tag);
    // name + "=" + value, escaped when EscapeValues is on.
    QString GetLine(int index) const;
    // Every line followed by CR LF.
    QString Text() const;

    // The name of the first parameter whose value equals value ignoring
    // case; empty when none.
    virtual QString NameOfValue(const QString& value) const;
    // Clear, then AddLine every line of the stream (UTF-8 or UTF-16 with a
    // byte-order mark, otherwise ANSI).
    virtual void LoadFromStream(QIODevice& stream);

private:
    struct Entry {
        QString name;
        TStrParamValue value;
    };

    void ApplyAutoSort();
    // Sorted: the first position not less than name; unsorted: the first
    // equal name or the end. found tells whether the name is there.
    int Find(const QString& name, bool& found) const;
    const Entry& At(int index) const;
    Entry& At(int index);
    void Merge(const TParamList& other, bool withTags);

    std::vector<Entry> entries_;
    bool sorted_ = false;
    bool autoSort_ = true;
    bool keepEmptyValues_ = false;
    bool escapeValues_ = false;
};
