#pragma once
// Object indexes kept sorted by a string or an integer key under one
// re-entrant lock (reads and writes take the same lock, so a caller may hold
// BeginWrite around a sequence of operations).
//
// Each entry records its key when it is added. An index that owns its
// objects keeps, per entry, the reference it was given: a std::shared_ptr
// added keeps one reference (dropped when the entry goes), a plain pointer
// added is adopted (destroyed when the entry goes). An index that does not
// own its objects only points at them.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

enum class IndexNotification { Added, Deleted };

// Lock, count and the operations every index has.
class TIndexList {
public:
    TIndexList() = default;
    TIndexList(const TIndexList&) = delete;
    TIndexList& operator=(const TIndexList&) = delete;
    virtual ~TIndexList();

    void BeginWrite() const { lock_.lock(); }
    void EndWrite() const { lock_.unlock(); }
    void BeginRead() const { lock_.lock(); }
    void EndRead() const { lock_.unlock(); }

    // Whether later additions are owned; entries already in the index keep
    // the ownership they were added with.
    bool OwnsObjects() const;
    void SetOwnsObjects(bool owns);

    virtual int Count() const = 0;
    virtual void Clear() = 0;
    virtual void Delete(int position) = 0;
    virtual void Sort() = 0;

protected:
    mutable std::recursive_mutex lock_;
    bool ownsObjects_ = false;
};

// The sorted entries and their algorithms, for one key type (QString and
// std::int32_t are provided). The typed indexes below sit on top.
template <class Key>
class TKeyedIndex : public TIndexList {
public:
    int Count() const override;
    void Clear() override;
    void Delete(int position) override;
    void Sort() override;
    // Result of the last key comparison of a search (-1, 0 or 1).
    int LastCompare() const;

protected:
    struct Entry {
        Key key;
        void* object = nullptr;
        std::shared_ptr<void> hold; // the index's reference, when it owns the entry
    };

    // Key of an object as the typed index defines it.
    virtual Key KeyOf(const void* object) const = 0;
    virtual int CompareKeys(const Key& a, const Key& b) const = 0;
    virtual void NotifyEntry(void* object, IndexNotification action);

    int AddEntry(Entry entry);
    void InsertEntry(int position, Entry entry);
    bool RemoveObject(const void* object);
    bool FindKey(const Key& key, int& position) const;
    bool FindObjectPosition(const void* object, int& position) const;
    void* ObjectAt(int position) const;
    std::shared_ptr<void> HoldAt(int position) const;
    Key KeyAt(int position) const;
    void AssignEntries(std::vector<Entry> entries);
    std::vector<Entry> CopyEntries() const;

private:
    int FindPosition(const Key& key) const;
    const Entry& At(int position) const;

    std::vector<Entry> items_;
    mutable int lastCompare_ = 0;
};

extern template class TKeyedIndex<QString>;
extern template class TKeyedIndex<std::int32_t>;

// Base of the string index: case-insensitive ordinal comparison unless
// CaseSensitive (changing the flag does not re-sort).
class TStrKeyedIndex : public TKeyedIndex<QString> {
public:
    bool CaseSensitive() const;
    void SetCaseSensitive(bool value);

protected:
    int CompareKeys(const QString& a, const QString& b) const override;

private:
    bool caseSensitive_ = false;
};

class TIntKeyedIndex : public TKeyedIndex<std::int32_t> {
protected:
    int CompareKeys(const std::int32_t& a, const std::int32_t& b) const override;
};

// Shared part of the typed indexes.
template <class T, class Base, class Key>
class TTypedIndex : public Base {
public:
    using KeyFunction = std::function<Key(const T&)>;

    explicit TTypedIndex(KeyFunction key = {}, bool ownsObjects = false) : key_(std::move(key))
    {
        this->SetOwnsObjects(ownsObjects);
    }

    // The object's key; by default the key function given at construction.
    virtual Key GetKey(const T& object) const { return key_(object); }

    // Adds at the sorted place; an equal key goes before the one found.
    int Add(T* object) { return this->AddEntry(MakeEntry(object)); }
    int Add(const std::shared_ptr<T>& object) { return this->AddEntry(MakeEntry(object)); }
    // Inserts without looking at the key.
    void Insert(int position, T* object) { this->InsertEntry(position, MakeEntry(object)); }
    void Insert(int position, const std::shared_ptr<T>& object) { this->InsertEntry(position, MakeEntry(object)); }
    // Removes this very object (not another one with an equal key).
    bool Remove(const T* object) { return this->RemoveObject(object); }

    bool Find(const Key& key, int& position) const { return this->FindKey(key, position); }
    bool FindObject(const T* object, int& position) const { return this->FindObjectPosition(object, position); }
    T* Items(int position) const { return static_cast<T*>(this->ObjectAt(position)); }
    // The index's own reference to the entry (empty when it only points).
    std::shared_ptr<T> Shared(int position) const { return std::static_pointer_cast<T>(this->HoldAt(position)); }
    Key Keys(int position) const { return this->KeyAt(position); }

    // Replaces the entries by these objects, then sorts.
    void AssignList(const std::vector<std::shared_ptr<T>>& objects)
    {
        std::vector<typename Base::Entry> entries;
        entries.reserve(objects.size());
        for (const auto& object : objects)
            entries.push_back(MakeEntry(object));
        this->AssignEntries(std::move(entries));
    }
    // Takes over the other index's entries (held entries share the object).
    void Assign(const TTypedIndex& other)
    {
        if (&other != this)
            this->AssignEntries(other.CopyEntries());
    }

protected:
    virtual void Notify(T* object, IndexNotification action) {}
    // Out of line, so that the compiler does not warn about a stack object
    // given to an index that does not own it.
    [[gnu::noinline]] static std::shared_ptr<void> Adopt(T* object) { return std::shared_ptr<T>(object); }

    Key KeyOf(const void* object) const override { return GetKey(*static_cast<const T*>(object)); }
    void NotifyEntry(void* object, IndexNotification action) override { Notify(static_cast<T*>(object), action); }

private:
    typename Base::Entry MakeEntry(T* object) const
    {
        typename Base::Entry entry{GetKey(*object), object, {}};
        if (this->OwnsObjects())
            entry.hold = Adopt(object);
        return entry;
    }
    typename Base::Entry MakeEntry(const std::shared_ptr<T>& object) const
    {
        typename Base::Entry entry{GetKey(*object), object.get(), {}};
        if (this->OwnsObjects())
            entry.hold = object;
        return entry;
    }

    KeyFunction key_;
};

template <class T>
class TStrObjIndex : public TTypedIndex<T, TStrKeyedIndex, QString> {
public:
    using TTypedIndex<T, TStrKeyedIndex, QString>::TTypedIndex;
};

template <class T>
class TIntObjIndex : public TTypedIndex<T, TIntKeyedIndex, std::int32_t> {
public:
    using TTypedIndex<T, TIntKeyedIndex, std::int32_t>::TTypedIndex;

    // Adds under an explicit key instead of the object's own.
    int AddKeyed(std::int32_t key, T* object)
    {
        typename TIntKeyedIndex::Entry entry{key, object, {}};
        if (this->OwnsObjects())
            entry.hold = this->Adopt(object);
        return this->AddEntry(std::move(entry));
    }
};
