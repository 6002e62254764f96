#pragma once
// Facts of a server that stay put while one operation runs: whether a
// volume has a name space loaded, whether an object id exists. An
// operation that looks them up for every file holds a TLookupMemo on its
// thread and names the connection handles it keeps open for its length;
// on those handles each fact then goes to the server once. Handles it
// does not name (opened and closed per call, their numbers reused for
// other servers) are always asked.
#include "netware/client/NWClient.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class TLookupMemo {
public:
    TLookupMemo();
    ~TLookupMemo();
    TLookupMemo(const TLookupMemo&) = delete;
    TLookupMemo& operator=(const TLookupMemo&) = delete;

    // handle stays open as long as this memo lives.
    void Keep(nwclient::ConnHandle handle);

    // ask() on the first call for the handle and key (and always for a
    // handle not kept); the memo of this thread, when there is one. A name
    // space look-up that failed (nullopt, taken as not loaded) is asked
    // again next time.
    static bool NameSpaceLoaded(nwclient::ConnHandle handle, const QString& volume, int nameSpace,
                                const std::function<std::optional<bool>()>& ask);
    static bool ObjectExists(nwclient::ConnHandle handle, std::uint32_t objectId, const std::function<bool()>& ask);

private:
    TLookupMemo* outer_;
    QSet<nwclient::ConnHandle> kept_;
    QHash<QString, bool> facts_; // "handle|kind|key" -> answer
};
