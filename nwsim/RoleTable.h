#pragma once
// Which module serves each role number: built once at start from what the
// modules declare, so a role claimed by two modules is found at once
// instead of silently going to whichever module asks first.
#include "nwsim/SimModule.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace nwsim {

class RoleConflict : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class RoleTable {
public:
    struct Entry {
        SimModule* module = nullptr;
        bool testControl = false;
    };

    RoleTable();
    // Adds the module's roles; throws RoleConflict when one is taken or a
    // range is empty.
    void add(SimModule& module);
    // Claims roles for the wire server itself (hello, faults).
    void reserve(const RoleRange& range);
    // The module of a role; a null module when none serves it.
    Entry find(std::uint16_t role) const { return entries_[role]; }

private:
    void claim(const RoleRange& range, SimModule* module);

    std::vector<Entry> entries_;
    std::vector<bool> claimed_;
};

} // namespace nwsim
