/*
 * Passes D-Bus calls on to the HelpViewer and keeps the set of bus peers that still need the
 * process. HHelpA, CurrentTopic and AddRef enter their caller through holdCaller; Release, or the
 * watcher seeing a peer leave the bus, takes it out through dropHolder. When the set empties,
 * dropHolder emits lastHolderGone; the one-shot timer does so too if nobody holds the object when
 * it runs out.
 */
#include "helpviewer/HelpViewService.h"

#include "helpviewer/HelpViewer.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>

namespace {
constexpr int kFirstCallerTimeoutMs = 60000;
}

HelpViewService::HelpViewService(HelpViewer& viewer, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_viewer(viewer), m_watcher(QString(), bus, QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &HelpViewService::dropHolder);
    // A process nobody calls would otherwise stay for ever.
    m_firstCaller.setSingleShot(true);
    connect(&m_firstCaller, &QTimer::timeout, this, [this] {
        if (m_holders.isEmpty())
            Q_EMIT lastHolderGone();
    });
    m_firstCaller.start(kFirstCallerTimeoutMs);
}

int HelpViewService::HHelpA(uint Caller, const QString& HFile, int Cmd, const QDBusVariant& Data)
{
    Q_UNUSED(Caller);
    holdCaller();
    return m_viewer.HHelpA(HFile, Cmd, Data.variant());
}

QString HelpViewService::CurrentTopic()
{
    holdCaller();
    return m_viewer.currentTopic();
}

qlonglong HelpViewService::AddRef()
{
    holdCaller();
    return QCoreApplication::applicationPid();
}

void HelpViewService::Release()
{
    if (calledFromDBus())
        dropHolder(message().service());
}

void HelpViewService::holdCaller()
{
    if (!calledFromDBus())
        return;
    const QString peer = message().service();
    if (peer.isEmpty() || m_holders.contains(peer))
        return;
    m_holders.insert(peer);
    m_watcher.addWatchedService(peer);
    // A peer that left before the watch began would never be reported.
    if (!m_watcher.connection().interface()->isServiceRegistered(peer))
        dropHolder(peer);
}

void HelpViewService::dropHolder(const QString& peer)
{
    // Holders are a set, not a count: three calls from one peer are undone by a single Release. A
    // peer that is not held returns here, so lastHolderGone is not emitted again for it.
    if (!m_holders.remove(peer))
        return;
    m_watcher.removeWatchedService(peer);
    if (m_holders.isEmpty())
        Q_EMIT lastHolderGone();
}
