#pragma once
// A list of names, each with an object the list owns: deleting an entry,
// clearing the list or destroying it frees the objects. Names compare
// without regard to case. A sorted list keeps its names in order and finds
// them by binary search; with duplicates ignored, adding a name already
// present frees the new object and gives the existing entry's index.
#include <QString>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class TStrObjList {
public:
    explicit TStrObjList(bool sorted = false, bool ignoreDuplicates = false)
        : sorted_(sorted), ignoreDuplicates_(ignoreDuplicates)
    {
    }

    int Count() const { return int(entries_.size()); }
    const QString& Name(int index) const { return entries_.at(size_t(index)).first; }
    T* Object(int index) const { return entries_.at(size_t(index)).second.get(); }

    int AddObject(const QString& name, std::unique_ptr<T> object)
    {
        if (!sorted_) {
            if (ignoreDuplicates_) {
                const int found = IndexOf(name);
                if (found >= 0)
                    return found; // object freed on return
            }
            entries_.emplace_back(name, std::move(object));
            return Count() - 1;
        }
        auto at = LowerBound(name);
        if (ignoreDuplicates_ && at != entries_.end() && Compare(at->first, name) == 0)
            return int(at - entries_.begin());
        at = entries_.emplace(at, name, std::move(object));
        return int(at - entries_.begin());
    }
    // -1 when the name is not in the list.
    int IndexOf(const QString& name) const
    {
        if (sorted_) {
            auto at = LowerBound(name);
            return at != entries_.end() && Compare(at->first, name) == 0 ? int(at - entries_.begin()) : -1;
        }
        for (size_t i = 0; i < entries_.size(); ++i)
            if (Compare(entries_[i].first, name) == 0)
                return int(i);
        return -1;
    }
    T* FindObject(const QString& name) const
    {
        const int index = IndexOf(name);
        return index < 0 ? nullptr : Object(index);
    }
    void Delete(int index)
    {
        if (index >= 0 && index < Count())
            entries_.erase(entries_.begin() + index);
    }
    void Clear() { entries_.clear(); }

private:
    using Entry = std::pair<QString, std::unique_ptr<T>>;

    static int Compare(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }
    typename std::vector<Entry>::const_iterator LowerBound(const QString& name) const
    {
        return std::lower_bound(entries_.begin(), entries_.end(), name,
                                [](const Entry& e, const QString& n) { return Compare(e.first, n) < 0; });
    }
    typename std::vector<Entry>::iterator LowerBound(const QString& name)
    {
        return std::lower_bound(entries_.begin(), entries_.end(), name,
                                [](const Entry& e, const QString& n) { return Compare(e.first, n) < 0; });
    }

    bool sorted_;
    bool ignoreDuplicates_;
    std::vector<Entry> entries_;
};
