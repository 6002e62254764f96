/*
 * Remembers for 30 seconds which id a connection gave for an NCP extension name, sparing repeated
 * round trips. FindNCPExtension finds the reference of a handle and passes on to
 * FindNCPExtensionOf, which searches the shared list and asks the server on a miss. Failures are
 * stored too, with id -1, and KnownWithoutNCPExtension answers from them without asking.
 * QueryNCPExtensionID goes past the cache.
 */
#include "netware/NCPExtensionCache.h"

#include "platform/Ticks.h"
#include "netware/client/NcpEntries.h"

#include <algorithm>

namespace {
// Counted from the creation of an entry; a hit does not extend it.
constexpr std::uint32_t LifetimeMs = 30000;
} // namespace

TNCPCacheList::TNCPCacheList() : lock_(QStringLiteral("NCPCacheList.CS")) {}

TNCPCacheList::~TNCPCacheList()
{
    Clear();
}

void TNCPCacheList::Clear()
{
    TXLocker hold(lock_);
    items_.clear();
}

void TNCPCacheList::Delete(int index)
{
    TXLocker hold(lock_);
    // Other threads may remove entries between Count and this call, so an index out of range is
    // ignored.
    if (index >= 0 && index < items_.size())
        items_.removeAt(index);
}

int TNCPCacheList::Count() const
{
    TXLocker hold(lock_);
    return int(items_.size());
}

void TNCPCacheList::AddLookup(std::uint32_t connRef, const QString& name, std::int32_t id, std::uint8_t major,
                              std::uint8_t minor, std::uint8_t revision)
{
    TXLocker hold(lock_);
    TCacheElem e{connRef, id, major, minor, revision, platform::ticks::now()};
    // Keeps the list sorted by name without regard to case, which upper_bound itself needs; equal
    // names go behind those present. Duplicates are not looked for, so callers search first.
    auto at = std::upper_bound(items_.begin(), items_.end(), name, [](const QString& n, const auto& item) {
        return n.compare(item.first, Qt::CaseInsensitive) < 0;
    });
    items_.insert(at, {name, e});
}

bool TNCPCacheList::FindLookup(std::uint32_t connRef, const QString& name, std::int32_t& id, std::uint8_t& major,
                               std::uint8_t& minor, std::uint8_t& revision) const
{
    TXLocker hold(lock_);
    // Names must agree in case here. True means that an answer is stored, which may be id -1; on a
    // miss the outputs stay untouched.
    for (const auto& [n, e] : items_)
        if (n == name && e.ConnRef == connRef) {
            id = e.ExtensionID;
            major = e.Major;
            minor = e.Minor;
            revision = e.Revision;
            return true;
        }
    return false;
}

void TNCPCacheList::RemoveExpired()
{
    TXLocker hold(lock_);
    items_.removeIf(
        [](const auto& item) { return nwclient::IsTickTimeoutElapsed(item.second.CreatedTick, LifetimeMs); });
}

TNCPCacheList& NCPCacheList()
{
    static TNCPCacheList cache;
    return cache;
}

std::int32_t QueryNCPExtensionID(nwclient::ConnHandle handle, const QString& extensionName, std::uint8_t* major,
                                 std::uint8_t* minor, std::uint8_t* revision)
{
    // Local values keep the caller's outputs unchanged when the query fails.
    std::uint32_t id = 0;
    std::uint8_t a = 0, b = 0, c = 0;
    if (nwclient::GetNCPExtensionInfoByName(handle, extensionName, id, a, b, c) != 0)
        return -1;
    if (major)
        *major = a;
    if (minor)
        *minor = b;
    if (revision)
        *revision = c;
    return static_cast<std::int32_t>(id);
}

std::int32_t FindNCPExtension(nwclient::ConnHandle handle, const QString& extensionName, std::uint8_t* major,
                              std::uint8_t* minor, std::uint8_t* revision, std::int32_t* completionCode)
{
    nwclient::ConnRef ref = 0;
    nwclient::GetConnRef(handle, ref);
    return FindNCPExtensionOf(ref, handle, extensionName, major, minor, revision, completionCode);
}

std::int32_t FindNCPExtensionOf(nwclient::ConnRef ref, nwclient::ConnHandle handle, const QString& extensionName,
                                std::uint8_t* major, std::uint8_t* minor, std::uint8_t* revision,
                                std::int32_t* completionCode)
{
    TNCPCacheList& cache = NCPCacheList();
    // The library is asked outside the cache's lock: a round trip for one
    // server must not hold up the lookups of all the others.
    std::int32_t id = -1;
    std::uint8_t a = 0, b = 0, c = 0;
    // Stays 0 on a cache hit, even for a stored failure, so the returned id tells whether the
    // extension was found.
    std::int32_t code = 0;
    bool known = false;
    {
        TXLocker hold(cache.CriticalSection());
        // Must come before the search, because FindLookup does not check the age of an entry.
        cache.RemoveExpired();
        known = cache.FindLookup(ref, extensionName, id, a, b, c);
    }
    if (!known) {
        std::uint32_t found = 0;
        code = nwclient::GetNCPExtensionInfoByName(handle, extensionName, found, a, b, c);
        // Whatever the error code, a failure is kept as -1 and answers later calls until it
        // expires.
        id = code == 0 ? static_cast<std::int32_t>(found) : -1;
        TXLocker hold(cache.CriticalSection());
        // A lookup of the same at the same time may have come first.
        std::int32_t otherId = -1;
        std::uint8_t x = 0, y = 0, z = 0;
        // Without this second search two threads that both missed would add the same entry twice.
        // This call still returns its own answer.
        if (!cache.FindLookup(ref, extensionName, otherId, x, y, z))
            cache.AddLookup(ref, extensionName, id, a, b, c);
    }
    if (major)
        *major = a;
    if (minor)
        *minor = b;
    if (revision)
        *revision = c;
    if (completionCode)
        *completionCode = code;
    return id;
}

bool KnownWithoutNCPExtension(nwclient::ConnRef ref, const QString& extensionName)
{
    if (ref == 0)
        return false;
    TNCPCacheList& cache = NCPCacheList();
    TXLocker hold(cache.CriticalSection());
    cache.RemoveExpired();
    std::int32_t id = -1;
    std::uint8_t a = 0, b = 0, c = 0;
    // False covers two cases: nothing stored yet, and a stored id other than -1.
    return cache.FindLookup(ref, extensionName, id, a, b, c) && id == -1;
}

void ClearNCPCache()
{
    NCPCacheList().Clear();
}
