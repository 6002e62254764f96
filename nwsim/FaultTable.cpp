/*
 * Stores test faults by upper-case server and role, and counts them down as matching requests take
 * them.
 */
#include "nwsim/FaultTable.h"

namespace nwsim {

bool FaultTable::set(std::uint16_t role, const QString& server, const Fault& fault)
{
    Key key{server.toUpper(), role};
    // A full table still accepts a new fault for a key it holds.
    if (!faults_.contains(key) && faults_.size() >= MaxFaults)
        return false;
    faults_.insert(key, fault);
    return true;
}

std::optional<Fault> FaultTable::take(std::uint16_t role, const QString& server)
{
    if (faults_.isEmpty())
        return std::nullopt;
    if (!server.isEmpty())
        if (auto f = takeKey({server.toUpper(), role}))
            return f;
    return takeKey({QString(), role});
}

bool FaultTable::replacesAnswer(std::uint16_t role) const
{
    auto it = faults_.constFind({QString(), role});
    return it != faults_.constEnd() && it->code != 0 && !it->dropLink && it->after == 0;
}

std::optional<Fault> FaultTable::takeKey(const Key& key)
{
    auto it = faults_.find(key);
    if (it == faults_.end())
        return std::nullopt;
    // With after = 2, two requests pass and the third gets the fault.
    if (it->after > 0) {
        --it->after;
        return std::nullopt;
    }
    Fault f = *it;
    // A remaining of 0 is not counted, so that fault stays.
    if (it->remaining > 0 && --it->remaining == 0)
        faults_.erase(it);
    return f;
}

} // namespace nwsim
