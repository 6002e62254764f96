#pragma once
// An in-process list of listeners that the server monitor tells when the
// monitored servers change (its windows register themselves).
//
// Notify walks the listeners from the last to the first and calls each
// outside the list's lock, so a listener may add or remove listeners --
// itself included -- from inside OnChange; removing itself makes the walk
// neither skip nor repeat another listener.
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <vector>

class IChangeListener {
public:
    virtual ~IChangeListener();
    // sender: the object that changed, compared by identity only.
    virtual void OnChange(const void* sender, quint8 kind, qint32 data) = 0;
};
using ChangeListenerPtr = std::shared_ptr<IChangeListener>;

class TChangeNotifier {
public:
    TChangeNotifier() = default;
    TChangeNotifier(const TChangeNotifier&) = delete;
    TChangeNotifier& operator=(const TChangeNotifier&) = delete;

    // Appends the listener (a listener listed twice is called twice).
    void AddListener(ChangeListenerPtr listener);
    // Removes the listener's last entry; nothing when it is not listed.
    void RemoveListener(const IChangeListener* listener);
    int Count() const;

    bool Enabled() const;
    void SetEnabled(bool enabled);

    // Calls every listener's OnChange while enabled.
    void Notify(const void* sender, quint8 kind, qint32 data);

private:
    mutable std::mutex lock_;
    bool enabled_ = true;
    std::vector<ChangeListenerPtr> listeners_;
};
