#include "nwsim/RestrictionScan.h"

#include "nwsim/Volume.h"

#include <QtEndian>
#include <cstring>

namespace nwsim {

nwwire::VolumeRestrictionPart restrictionPart(Volume& volume, std::uint32_t sequence)
{
    nwwire::VolumeRestrictionPart part;
    std::memset(&part, 0, sizeof part);
    QList<std::pair<std::uint32_t, std::uint32_t>> limited;
    for (const auto& [object, limit] : volume.metadata().userLimits())
        if (limit < Volume::NoUserLimit)
            limited.append({object, limit});
    for (qsizetype i = sequence; i < limited.size() && part.count < 16; ++i) {
        // The server keeps ids in the other byte order; the client swaps them back.
        part.entries[part.count].objectId = qbswap(limited[i].first);
        part.entries[part.count].restriction = limited[i].second;
        ++part.count;
    }
    return part;
}

} // namespace nwsim
