#include "ui/KeyHook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <list>
#include <memory>

class TKeyHook {
public:
    explicit TKeyHook(TKeyHookCallback callback) : callback(std::move(callback)) {}
    TKeyHookCallback callback;
};

namespace {

// One application filter serves all hooks. Qt hands an unaccepted key on
// to the parents of its widget, and the filter sees every step: only the
// first widget of a key counts.
class KeyHookFilter : public QObject {
public:
    std::list<std::unique_ptr<TKeyHook>> hooks;   // newest first

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget == nullptr)
            return false;   // the window's copy; the widget's follows
        if (event == m_lastEvent && !m_lastReceiver.isNull() && widget != m_lastReceiver && widget->isAncestorOf(m_lastReceiver))
            return false;   // handed on to a parent
        m_lastEvent = event;
        m_lastReceiver = widget;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        for (const auto& hook : hooks)
            if (hook->callback && hook->callback(receiver, key))
                return true;
        return false;
    }

private:
    const QEvent* m_lastEvent = nullptr;
    QPointer<QWidget> m_lastReceiver;
};

KeyHookFilter* g_filter = nullptr;

} // namespace

TKeyHook* AddKeyHook(TKeyHookCallback callback)
{
    if (g_filter == nullptr) {
        g_filter = new KeyHookFilter;
        qApp->installEventFilter(g_filter);
    }
    g_filter->hooks.push_front(std::make_unique<TKeyHook>(std::move(callback)));
    return g_filter->hooks.front().get();
}

void RemoveKeyHook(TKeyHook* hook)
{
    if (g_filter == nullptr || hook == nullptr)
        return;
    g_filter->hooks.remove_if([hook](const std::unique_ptr<TKeyHook>& h) { return h.get() == hook; });
    if (g_filter->hooks.empty()) {
        delete g_filter;   // leaves the application's filters
        g_filter = nullptr;
    }
}
