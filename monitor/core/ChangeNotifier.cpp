/*
 * Keeps listeners in the order they were added and calls them newest first, with one mutex
 * guarding the list and the enabled flag. Notify looks its listener up by index before each call
 * instead of holding an iterator, which a change of the list could invalidate.
 */
#include "monitor/core/ChangeNotifier.h"

#include <algorithm>

IChangeListener::~IChangeListener() = default;

void TChangeNotifier::AddListener(ChangeListenerPtr listener)
{
    if (!listener)
        return;
    std::lock_guard guard(lock_);
    listeners_.push_back(std::move(listener));
}

void TChangeNotifier::RemoveListener(const IChangeListener* listener)
{
    // Declared before the guard and so destroyed after it: a listener's destructor may call the
    // notifier without deadlock.
    ChangeListenerPtr removed; // released outside the lock
    std::lock_guard guard(lock_);
    const auto found = std::find_if(listeners_.rbegin(), listeners_.rend(),
                                    [&](const ChangeListenerPtr& entry) { return entry.get() == listener; });
    if (found == listeners_.rend())
        return;
    removed = std::move(*found);
    // A reverse iterator's base() points one element further on, so the step by next makes it name
    // the found entry.
    listeners_.erase(std::next(found).base());
}

int TChangeNotifier::Count() const
{
    std::lock_guard guard(lock_);
    return int(listeners_.size());
}

bool TChangeNotifier::Enabled() const
{
    std::lock_guard guard(lock_);
    return enabled_;
}

void TChangeNotifier::SetEnabled(bool enabled)
{
    std::lock_guard guard(lock_);
    enabled_ = enabled;
}

void TChangeNotifier::Notify(const void* sender, quint8 kind, qint32 data)
{
    if (!Enabled())
        return;
    qsizetype index;
    {
        std::lock_guard guard(lock_);
        index = qsizetype(listeners_.size()) - 1;
    }
    for (; index >= 0; --index) {
        ChangeListenerPtr listener;
        {
            std::lock_guard guard(lock_);
            // The list may have shrunk meanwhile: go on from its end.
            index = qMin(index, qsizetype(listeners_.size()) - 1);
            if (index < 0)
                break;
            // The copied pointer keeps the listener alive through its call even if it is removed
            // meanwhile.
            listener = listeners_[size_t(index)];
        }
        listener->OnChange(sender, kind, data);
    }
}
