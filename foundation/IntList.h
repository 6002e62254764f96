#pragma once
// Sorted or unsorted lists of signed 32-bit integers, alone (TIntList) or
// with an object per value (TIntObjectList). Not thread-safe: their users
// guard them; Lock and Unlock are the hooks a descendant may fill in.
#include "foundation/Exception.h"

#include <QList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// "Integer list does not allow duplicates", "Integer list index out of
// bounds (%d)", "Operation not allowed on sorted list".
class EIntegerListError : public Exception {
public:
    using Exception::Exception;
};

enum class TDuplicates { Ignore, Accept, Error };

class TCommonIntList {
public:
    using ChangeEvent = std::function<void(TCommonIntList& sender)>;

    TCommonIntList() = default;
    TCommonIntList(const TCommonIntList&) = delete;
    TCommonIntList& operator=(const TCommonIntList&) = delete;
    virtual ~TCommonIntList();

    virtual int GetCount() const = 0;
    int Count() const { return GetCount(); }
    virtual std::int32_t Get(int position) const = 0;
    virtual void Put(int position, std::int32_t value) = 0;
    virtual int GetCapacity() const;
    virtual void SetCapacity(int capacity);
    virtual void Exchange(int i, int j) = 0;
    virtual void Sort() = 0;
    virtual void Lock() {}
    virtual void Unlock() {}
    virtual void Clear() = 0;
    virtual void Assign(const TCommonIntList& source);
    virtual int Add(std::int32_t value) = 0;
    // Sorted: binary search for the first value not less than the one
    // wanted; true when an equal value exists. Unsorted: linear, first match.
    virtual bool Find(std::int32_t value, int& position) const;
    virtual int IndexOf(std::int32_t value) const;
    virtual void Delete(int position) = 0;
    virtual void Remove(std::int32_t value);

    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }
    bool Sorted() const { return sorted_; }
    // Switching a list to sorted sorts it.
    void SetSorted(bool value);

    void SetOnChanging(ChangeEvent handler) { onChanging_ = std::move(handler); }
    void SetOnChange(ChangeEvent handler) { onChange_ = std::move(handler); }

protected:
    virtual void Grow();
    virtual void Changed();
    virtual void Changing();
    virtual void ReserveStorage(int capacity) = 0;
    void CheckPosition(int position) const;
    // Runs work between Changing and Changed; Changed also fires when the
    // work fails.
    template <class Work>
    void Change(Work work)
    {
        Changing();
        try {
            work();
        } catch (...) {
            Changed();
            throw;
        }
        Changed();
    }
    // Clears the events before a descendant's destructor tears down.
    void ClearEvents();

    int capacity_ = 0;
    TDuplicates duplicates_ = TDuplicates::Error;
    bool sorted_ = true;

private:
    ChangeEvent onChanging_;
    ChangeEvent onChange_;
};

class TIntList : public TCommonIntList {
public:
    TIntList();
    ~TIntList() override;

    int GetCount() const override { return int(values_.size()); }
    std::int32_t Get(int position) const override;
    void Put(int position, std::int32_t value) override;
    void Exchange(int i, int j) override;
    void Sort() override;
    void Clear() override;
    void Assign(const TCommonIntList& source) override;
    int Add(std::int32_t value) override;
    void Delete(int position) override;
    // The values in list order.
    QList<std::int32_t> Values() const;

protected:
    void ReserveStorage(int capacity) override;

private:
    std::vector<std::int32_t> values_;
};

// Pairs of key and object, the objects untyped; TIntObjectList<T> below is
// the typed list. An owning list keeps, per entry, the reference it was
// given (a shared_ptr: one reference; a plain pointer: adopted and
// destroyed with the entry). A non-owning list only points.
class TIntObjectListBase : public TCommonIntList {
public:
    explicit TIntObjectListBase(bool ownsObjects);
    ~TIntObjectListBase() override;

    bool OwnsObjects() const { return ownsObjects_; }
    int GetCount() const override { return int(pairs_.size()); }
    std::int32_t Get(int position) const override;
    void Put(int position, std::int32_t value) override;
    void Exchange(int i, int j) override;
    void Sort() override;
    void Clear() override;
    // Accepts only another TIntObjectListBase (anything else is ignored);
    // the objects are shared, not copied.
    void Assign(const TCommonIntList& source) override;
    int Add(std::int32_t value) override;
    void Delete(int position) override;

protected:
    struct Pair {
        std::int32_t key = 0;
        void* object = nullptr;
        std::shared_ptr<void> hold;
    };

    int AddPair(Pair pair);
    void InsertPair(int position, Pair pair);
    void* ObjectAt(int position) const;
    std::shared_ptr<void> HoldAt(int position) const;
    // Drops the list's reference to an object it is letting go.
    virtual void FreeObject(Pair& pair);
    void ReserveStorage(int capacity) override;

private:
    std::vector<Pair> pairs_;
    bool ownsObjects_;
};

template <class T>
class TIntObjectList : public TIntObjectListBase {
public:
    explicit TIntObjectList(bool ownsObjects = false) : TIntObjectListBase(ownsObjects) {}

    int AddObject(std::int32_t key, T* object) { return AddPair(MakePair(key, object)); }
    int AddObject(std::int32_t key, const std::shared_ptr<T>& object) { return AddPair(MakePair(key, object)); }
    void InsertObject(int position, std::int32_t key, T* object) { InsertPair(position, MakePair(key, object)); }
    void InsertObject(int position, std::int32_t key, const std::shared_ptr<T>& object)
    {
        InsertPair(position, MakePair(key, object));
    }
    T* GetObject(int position) const { return static_cast<T*>(ObjectAt(position)); }
    std::shared_ptr<T> SharedObject(int position) const { return std::static_pointer_cast<T>(HoldAt(position)); }

private:
    Pair MakePair(std::int32_t key, T* object) const
    {
        Pair pair{key, object, {}};
        if (OwnsObjects() && object)
            pair.hold = Adopt(object);
        return pair;
    }
    // Out of line, so that the compiler does not warn about a stack object
    // given to a list that does not own it.
    [[gnu::noinline]] static std::shared_ptr<void> Adopt(T* object) { return std::shared_ptr<T>(object); }
    Pair MakePair(std::int32_t key, const std::shared_ptr<T>& object) const
    {
        Pair pair{key, object.get(), {}};
        if (OwnsObjects())
            pair.hold = object;
        return pair;
    }
};
