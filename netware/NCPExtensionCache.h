#pragma once
// The NCP-extension cache: per connection reference and service name, the
// extension id and version the client library reported, kept for 30 s (a
// server without the extension is remembered as -1 as well). Every agent
// request looks its service up through it.
#include "foundation/XCriticalSection.h"
#include "netware/client/NWClient.h"

#include <QList>
#include <QString>
#include <cstdint>

// One remembered lookup.
struct TCacheElem {
    std::uint32_t ConnRef = 0;
    std::int32_t ExtensionID = -1; // -1: the server has no such extension
    std::uint8_t Major = 0;
    std::uint8_t Minor = 0;
    std::uint8_t Revision = 0;
    std::uint32_t CreatedTick = 0;
};

// The remembered lookups, sorted by service name (duplicates for several
// connections), under the lock "NCPCacheList.CS".
class TNCPCacheList {
public:
    TNCPCacheList();
    ~TNCPCacheList();
    TNCPCacheList(const TNCPCacheList&) = delete;
    TNCPCacheList& operator=(const TNCPCacheList&) = delete;

    void Clear();
    void Delete(int index);
    int Count() const;
    // Adds an element stamped with the current tick count.
    void AddLookup(std::uint32_t connRef, const QString& name, std::int32_t id, std::uint8_t major,
                   std::uint8_t minor, std::uint8_t revision);
    // The first element whose name equals name exactly (letter case
    // counts) and whose reference is connRef.
    bool FindLookup(std::uint32_t connRef, const QString& name, std::int32_t& id, std::uint8_t& major,
                    std::uint8_t& minor, std::uint8_t& revision) const;
    // Drops every element older than 30000 ms (or made before the tick
    // counter wrapped).
    void RemoveExpired();
    void Lock() { lock_.Acquire(); }
    void Unlock() { lock_.Release(); }
    TXCriticalSection& CriticalSection() { return lock_; }

private:
    QList<std::pair<QString, TCacheElem>> items_;
    mutable TXCriticalSection lock_;
};

// The process-wide cache.
TNCPCacheList& NCPCacheList();

// The extension id (-1 when the server has none), through the cache; the
// out arguments that are given receive the version and the completion code
// (0 for an answer from the cache).
std::int32_t FindNCPExtension(nwclient::ConnHandle handle, const QString& extensionName, std::uint8_t* major = nullptr,
                              std::uint8_t* minor = nullptr, std::uint8_t* revision = nullptr,
                              std::int32_t* completionCode = nullptr);
// The same for a handle whose connection reference the caller knows: no
// round trip asks the library for it.
std::int32_t FindNCPExtensionOf(nwclient::ConnRef ref, nwclient::ConnHandle handle, const QString& extensionName,
                                std::uint8_t* major = nullptr, std::uint8_t* minor = nullptr,
                                std::uint8_t* revision = nullptr, std::int32_t* completionCode = nullptr);
// True when the cache remembers, unexpired, that the connection's server
// has no such extension: a caller may then skip opening a handle at all.
bool KnownWithoutNCPExtension(nwclient::ConnRef ref, const QString& extensionName);
// The same lookup without the cache.
std::int32_t QueryNCPExtensionID(nwclient::ConnHandle handle, const QString& extensionName,
                                 std::uint8_t* major = nullptr, std::uint8_t* minor = nullptr,
                                 std::uint8_t* revision = nullptr);
inline bool IsValidExtensionID(std::int32_t id)
{
    return id != -1;
}
// Forgets every lookup (after NLMs were loaded or unloaded).
void ClearNCPCache();
