#pragma once
// Faults set for tests (a chosen code, a slow reply, a dropped link): by
// role, and either for every request of the role or only for those that
// reach one server. Each client process (all of its links) keeps its own
// table, so a fault never acts on a program that did not ask for it;
// faults for a named server live in a table of their local user.
#include "nwsim/SimState.h"

#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

namespace nwsim {

class FaultTable {
public:
    // Keeps a table from growing without bound under a flood of SetFault.
    static constexpr int MaxFaults = 1024;

    // server "" = any server. False when the table is full.
    bool set(std::uint16_t role, const QString& server, const Fault& fault);
    void clear() { faults_.clear(); }
    bool isEmpty() const { return faults_.isEmpty(); }
    // The fault acting on a request of role that reached server ("" when
    // none), counted down; a fault for that server comes before one for
    // any server.
    std::optional<Fault> take(std::uint16_t role, const QString& server);
    // True when a fault for any server will answer the role's next request
    // with a code of its own: that request then does none of its work.
    bool replacesAnswer(std::uint16_t role) const;

private:
    using Key = std::pair<QString, std::uint16_t>; // upper-case server, role
    std::optional<Fault> takeKey(const Key& key);

    QMap<Key, Fault> faults_;
};

} // namespace nwsim
