#pragma once
// The name cache: names of directory and bindery objects by server and
// object id (and ids by server and name), so that scans returning
// thousands of ids (connections, trustees, owners) resolve each once.
// Object ids are per server, so the server is part of every key; short
// and full names are kept apart. The console empties the cache when the
// default name context changes.
#include "foundation/XCriticalSection.h"
#include "netware/client/NWClient.h"

#include <QHash>
#include <QString>
#include <cstdint>

class TNameCache {
public:
    TNameCache();
    TNameCache(const TNameCache&) = delete;
    TNameCache& operator=(const TNameCache&) = delete;

    // The object's name on the handle's server; "" for ids 0 and
    // 0xFFFFFFFF (without taking the lock) and for objects that cannot be
    // resolved, which are asked for again next time.
    QString GetObjectName(nwclient::ConnHandle handle, std::uint32_t objectId, bool fullName);
    // The object's id on the handle's server: 0 for an empty name, -1 for
    // a name the server does not know (not remembered).
    std::int32_t GetObjectID(nwclient::ConnHandle handle, const QString& objectName);

    void AddName(const QString& server, std::uint32_t objectId, bool fullName, const QString& name);
    // "" when absent.
    QString FindName(const QString& server, std::uint32_t objectId, bool fullName) const;
    void AddID(const QString& server, const QString& name, std::uint32_t objectId);
    // 0 when absent; names compare ignoring case.
    std::uint32_t FindID(const QString& server, const QString& name) const;
    void Clear();
    // Remembered names and ids.
    int Count() const;
    void Lock() { lock_.Acquire(); }
    void Unlock() { lock_.Release(); }

private:
    QHash<QString, QString> names_; // "SERVER|id|f" -> name
    QHash<QString, std::uint32_t> ids_; // "SERVER|NAME" -> id
    mutable TXCriticalSection lock_;
};

// The process-wide cache.
TNameCache& NameCache();
void ClearNameCache();
