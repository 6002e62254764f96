#pragma once
// The folders visited on a disk manager page, oldest first, behind its
// "Back" and "Forward" commands. A new visit is always appended (also while
// the page stands back in its history, so the entries after the current one
// become "Back" entries too); a move within the history only moves the
// current mark. Look-ups ignore case.
#include <QString>
#include <QStringList>

class TNavigationHistoryList {
public:
    explicit TNavigationHistoryList(int capacity);

    // newVisit false: a move within the history ("Back", "Forward", a pick
    // from their lists); it lands on the listed entry of path, or appends
    // path when it is no longer listed.
    void Add(const QString& path, bool newVisit);
    // The newest entry; "" for an empty list.
    QString GetLast() const;
    // From the entry before the current one down to the oldest.
    QStringList GetBackList() const;
    // From the entry after the current one up to the newest.
    QStringList GetForwardList() const;
    bool IsAtFirst() const { return current_ < 1; }
    bool IsAtLast() const { return current_ >= items_.size() - 1; }

    int Current() const { return current_; }
    int Capacity() const { return capacity_; }
    const QStringList& Items() const { return items_; }

private:
    QStringList items_;
    int current_ = 0;
    int capacity_;
};
