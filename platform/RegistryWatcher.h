#pragma once
// Tells when a registry key changed, whichever program changed it.
//
// Polls (every 250 ms unless set otherwise): first the root's change
// counter, which costs one row read, and only when that moved the watched
// key's change stamp (with subtree, the newest stamp below it too). A change
// is a value written or deleted, a direct subkey created or deleted, with
// subtree anything of that kind below the key, and the key itself being
// deleted or created. A key that does not exist yet may be watched.
#include "platform/Registry.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace platform {

class RegistryWatcher : public QObject {
    Q_OBJECT
public:
    RegistryWatcher(RegRoot root, const QString& path, bool subtree, QObject* parent = nullptr);

    int interval() const { return m_timer.interval(); }
    void setInterval(int ms) { m_timer.setInterval(ms); }

    // Looks now: emits changed() and returns true when the key changed
    // since the last look. The timer calls it; so may a caller that needs
    // the answer at once.
    bool poll();

Q_SIGNALS:
    void changed();

private:
    struct Stamp {
        qint64 keyId = 0;   // 0 while the key does not exist
        qint64 seq = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp readStamp() const;

    RegRoot m_root;
    QString m_foldedPath;
    bool m_subtree;
    QTimer m_timer;
    bool m_known = false;   // false until a first look succeeded
    bool m_failing = false;
    qint64 m_counter = 0;
    Stamp m_stamp;
};

} // namespace platform
