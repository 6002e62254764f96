/*
 * Detects changes in two stages: poll() compares the root's change counter and, only when that
 * moved, has readStamp() fetch the key's id and newest seq. The first successful look merely
 * records a baseline, so changed() can go out from the second one on.
 */
#include "platform/RegistryWatcher.h"

#include "platform/RegistryStore.h"

#include <QDebug>

namespace platform {

using detail::RegistryStore;

RegistryWatcher::RegistryWatcher(RegRoot root, const QString& path, bool subtree, QObject* parent)
    : QObject(parent),
      m_root(root),
      m_foldedPath(detail::foldedPath(detail::parseKeyPath(path, true))),
      m_subtree(subtree)
{
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, &RegistryWatcher::poll);
    m_timer.start();
    poll();   // the state later looks compare with
}

bool RegistryWatcher::poll()
{
    try {
        const qint64 counter = Registry::changeCounter(m_root);
        if (m_known && counter == m_counter)
            return false;
        // Read after the counter: a write in between is seen now and again
        // (without effect) at the next look, never missed.
        const Stamp stamp = readStamp();
        const bool changedNow = m_known && !(stamp == m_stamp);
        // Stored before changed() goes out, so a slot that calls poll() itself compares with the
        // new stamp and does not report the same change again.
        m_counter = counter;
        m_stamp = stamp;
        m_known = true;
        m_failing = false;
        if (changedNow)
            Q_EMIT changed();
        return changedNow;
    } catch (const RegistryError& error) {
        if (!m_failing)
            qWarning().noquote() << "Cannot watch the registry:" << error.what();
        // The old counter and stamp stay, so a change made meanwhile is reported by the next look
        // that succeeds. The flag limits the warning to one per run of failures.
        m_failing = true;
        return false;
    }
}

RegistryWatcher::Stamp RegistryWatcher::readStamp() const
{
    return RegistryStore::forRoot(m_root)->read([&](RegistryStore::Transaction& tx) {
        Stamp stamp;
        auto key = tx.query("SELECT id, seq FROM keys WHERE fpath = ?", m_foldedPath);
        if (!key.next())
            return stamp;
        stamp = Stamp{key.integer(0), key.integer(1)};
        if (m_subtree) {
            const auto range = detail::subtreeOf(m_foldedPath);
            auto below = tx.query("SELECT max(seq) FROM keys WHERE fpath >= ? AND fpath < ?", range.first, range.end);
            // max() over no rows still yields one row, holding NULL. With seq 12 on the key and 15
            // as the newest below it, the stamp gets 15.
            if (below.next() && !below.isNull(0))
                stamp.seq = std::max(stamp.seq, below.integer(0));
        }
        return stamp;
    });
}

} // namespace platform
