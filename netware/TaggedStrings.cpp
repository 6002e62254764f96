/*
 * Keeps tagged texts in the order they were added or, after setSorted, in case-insensitive order.
 * add finds its place by binary search and relies on that order, so setSorted first sorts what the
 * list already holds. indexOf scans from the start and works in either state.
 */
#include "netware/TaggedStrings.h"

#include <algorithm>

namespace {

bool lessText(const TaggedString& a, const TaggedString& b)
{
    return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
}

} // namespace

void TaggedStringList::setSorted(bool sorted, bool ignoreDuplicates)
{
    sorted_ = sorted;
    ignoreDuplicates_ = sorted && ignoreDuplicates;
    if (!sorted_)
        return;
    // Stable, so equal texts keep their order and the erase below leaves the first one with its
    // tag.
    std::stable_sort(items_.begin(), items_.end(), lessText);
    if (ignoreDuplicates_) {
        auto same = [](const TaggedString& a, const TaggedString& b) {
            return a.text.compare(b.text, Qt::CaseInsensitive) == 0;
        };
        items_.erase(std::unique(items_.begin(), items_.end(), same), items_.end());
    }
}

qsizetype TaggedStringList::add(const QString& text, qint64 tag)
{
    TaggedString item{text, tag};
    if (!sorted_) {
        items_.append(item);
        return items_.size() - 1;
    }
    auto at = std::lower_bound(items_.begin(), items_.end(), item, lessText);
    // lower_bound stops at the first text not below the new one, so an equal text can only be
    // here: with "B" held, adding "b" gives -1 and the tag of "B" stays.
    if (ignoreDuplicates_ && at != items_.end() && at->text.compare(text, Qt::CaseInsensitive) == 0)
        return -1;
    // After equal texts, as a sorted list that keeps duplicates adds them.
    at = std::upper_bound(items_.begin(), items_.end(), item, lessText);
    qsizetype index = at - items_.begin();
    items_.insert(index, item);
    return index;
}

qsizetype TaggedStringList::indexOf(const QString& text) const
{
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_[i].text.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList TaggedStringList::texts() const
{
    QStringList out;
    for (const TaggedString& item : items_)
        out << item.text;
    return out;
}
