/*
 * Keeps a bounded list of paths with an index into it; Add changes both, and the list getters read
 * outwards from that index.
 */
#include "shell/files/NavigationHistory.h"

#include <algorithm>

// At least 1, so that trimming in Add cannot remove the entry it has just appended.
TNavigationHistoryList::TNavigationHistoryList(int capacity) : capacity_(std::max(1, capacity)) {}

void TNavigationHistoryList::Add(const QString& path, bool newVisit)
{
    if (!newVisit) {
        for (int i = 0; i < items_.size(); ++i)
            if (items_[i].compare(path, Qt::CaseInsensitive) == 0) {
                current_ = i;
                return;
            }
    }
    items_.append(path);
    // With capacity 3, adding D to A, B, C drops A and puts the mark on index 2.
    while (items_.size() > capacity_)
        items_.removeFirst();
    current_ = int(items_.size()) - 1;
}

QString TNavigationHistoryList::GetLast() const
{
    return items_.isEmpty() ? QString() : items_.last();
}

QStringList TNavigationHistoryList::GetBackList() const
{
    QStringList back;
    for (int i = current_ - 1; i >= 0; --i)
        back << items_[i];
    return back;
}

QStringList TNavigationHistoryList::GetForwardList() const
{
    QStringList forward;
    for (int i = current_ + 1; i < items_.size(); ++i)
        forward << items_[i];
    return forward;
}
