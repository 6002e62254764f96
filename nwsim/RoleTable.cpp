/*
 * Resolves a role number to its module by direct array index. Each range, from a module or
 * reserved without one, passes through claim, which tests it whole before writing, so a conflict
 * leaves that range's entries unchanged.
 */
#include "nwsim/RoleTable.h"

#include <QString>

namespace nwsim {

// One slot for each 16-bit value, so find needs no bounds check.
RoleTable::RoleTable() : entries_(0x10000), claimed_(0x10000, false) {}

void RoleTable::add(SimModule& module)
{
    for (const RoleRange& range : module.roles())
        claim(range, &module);
}

void RoleTable::reserve(const RoleRange& range)
{
    // find still gives a null module for these roles, but a later claim on them conflicts.
    claim(range, nullptr);
}

void RoleTable::claim(const RoleRange& range, SimModule* module)
{
    if (range.first > range.last)
        throw RoleConflict(QStringLiteral("role range 0x%1-0x%2 is empty")
                               .arg(range.first, 4, 16, QLatin1Char('0'))
                               .arg(range.last, 4, 16, QLatin1Char('0'))
                               .toStdString());
    for (std::uint32_t role = range.first; role <= range.last; ++role)
        if (claimed_[role])
            throw RoleConflict(QStringLiteral("role table: id 0x%1 is registered twice")
                                   .arg(role, 4, 16, QLatin1Char('0'))
                                   .toStdString());
    for (std::uint32_t role = range.first; role <= range.last; ++role) {
        claimed_[role] = true;
        entries_[role] = Entry{module, range.testControl};
    }
}

} // namespace nwsim
