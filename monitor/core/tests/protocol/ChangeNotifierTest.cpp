// The monitor's change notifier: every listener once, from the last to the
// first, also when listeners leave during the walk.
#include "monitor/core/ChangeNotifier.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>

namespace {

// Writes each call to a list shared by all listeners, so the order between them can be compared,
// and then runs the optional hook. The list is held by reference and must outlive the listener.
class Listener : public IChangeListener {
public:
    Listener(QString name, QStringList& calls) : name_(std::move(name)), calls_(calls) {}
    void OnChange(const void* sender, quint8 kind, qint32 data) override
    {
        calls_ << QStringLiteral("%1 %2 %3 %4").arg(name_).arg(sender == this ? "self" : "other").arg(kind).arg(data);
        // The hook comes after the entry, so a listener that removes itself is still recorded.
        if (during)
            during();
    }
    std::function<void()> during;

private:
    QString name_;
    QStringList& calls_;
};

} // namespace

TEST(ChangeNotifier, CallsEveryListenerOnceEvenWhenOneLeavesDuringTheWalk)
{
    QStringList calls;
    TChangeNotifier notifier;
    auto a = std::make_shared<Listener>(QStringLiteral("a"), calls);
    auto b = std::make_shared<Listener>(QStringLiteral("b"), calls);
    auto c = std::make_shared<Listener>(QStringLiteral("c"), calls);
    for (const auto& listener : {a, b, c})
        notifier.AddListener(listener);
    // c and b each leave while being called; the walk must still reach the next one, neither
    // skipping nor repeating any. The local pointers keep both objects alive meanwhile.
    b->during = [&] { notifier.RemoveListener(b.get()); };
    c->during = [&] { notifier.RemoveListener(c.get()); };

    const int sender = 0;
    notifier.Notify(&sender, 1, 7);
    EXPECT_EQ(calls, QStringList({"c other 1 7", "b other 1 7", "a other 1 7"}));
    EXPECT_EQ(notifier.Count(), 1);

    calls.clear();
    notifier.RemoveListener(c.get()); // not listed: nothing
    notifier.SetEnabled(false);
    // Dropped, not kept for later: after enabling, only the 2 9 call appears.
    notifier.Notify(&sender, 1, 8);
    EXPECT_TRUE(calls.isEmpty());
    notifier.SetEnabled(true);
    notifier.Notify(a.get(), 2, 9);
    EXPECT_EQ(calls, QStringList({"a self 2 9"}));
}
