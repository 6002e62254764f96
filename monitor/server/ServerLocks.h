#pragma once
// Named server locks (requests 4128 take, 4129 release, 4130 owner): a name
// that one connection at a time may own, with an owner text other clients
// can ask for. Names compare without regard to case. Entries are made on
// first use and stay (free) after a release; a connection's close deletes
// the entries it owns.
#include "foundation/ObjIndex.h"

#include <QDateTime>
#include <QString>

struct TServerLockInfo {
    QString Name;
    qint32 Owner = -1; // connection number, -1 when free
    QString OwnerText; // empty when free
    QDateTime LockTime; // local time when taken, null when free

    bool IsFree() const { return Owner == -1; }
};

class TServerLocks : public TStrObjIndex<TServerLockInfo> {
public:
    TServerLocks();

    // True when the lock was free and is now the connection's; a
    // connection that already owns it also gets false.
    bool Take(const QString& name, const QString& ownerText, qint32 connection);
    // Frees the lock when the connection owns it; anything else is ignored.
    void Release(const QString& name, qint32 connection);
    // Empty when there is no such lock or it is free.
    QString OwnerText(const QString& name) const;
    // Deletes every entry the connection owns.
    void ReleaseAll(qint32 connection);
};

// The owner text the server gives a connection's lock: "User: %s at %s"
// with the connection's user name and its peer address.
QString ServerLockOwnerText(const QString& userName, const QString& peerAddress);
