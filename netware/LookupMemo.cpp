/*
 * Remembers server answers for the length of an operation. Memos on one thread form a stack
 * through outer_, and the static look-ups consult the innermost one, so a handle kept by an outer
 * memo alone is asked each time.
 */
#include "netware/LookupMemo.h"

namespace {

thread_local TLookupMemo* current = nullptr;

} // namespace

TLookupMemo::TLookupMemo() : outer_(current)
{
    current = this;
}

TLookupMemo::~TLookupMemo()
{
    // Memos must end in reverse order on the thread that made them, or current would point to a
    // dead one.
    current = outer_;
}

void TLookupMemo::Keep(nwclient::ConnHandle handle)
{
    if (handle != 0)
        kept_.insert(handle);
}

bool TLookupMemo::NameSpaceLoaded(nwclient::ConnHandle handle, const QString& volume, int nameSpace,
                                  const std::function<std::optional<bool>()>& ask)
{
    TLookupMemo* memo = current;
    if (!memo || !memo->kept_.contains(handle))
        return ask().value_or(false);
    // Upper case lets "sys" and "SYS" share one answer.
    const QString key = QStringLiteral("%1|n|%2|%3").arg(handle).arg(volume.toUpper()).arg(nameSpace);
    if (auto known = memo->facts_.constFind(key); known != memo->facts_.constEnd())
        return *known;
    const std::optional<bool> answer = ask();
    if (answer)
        memo->facts_.insert(key, *answer);
    return answer.value_or(false);
}

bool TLookupMemo::ObjectExists(nwclient::ConnHandle handle, std::uint32_t objectId, const std::function<bool()>& ask)
{
    TLookupMemo* memo = current;
    if (!memo || !memo->kept_.contains(handle))
        return ask();
    const QString key = QStringLiteral("%1|o|%2").arg(handle).arg(objectId);
    auto known = memo->facts_.constFind(key);
    if (known == memo->facts_.constEnd())
        known = memo->facts_.insert(key, ask());
    return *known;
}
