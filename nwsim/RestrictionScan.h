#pragma once
// The restriction scan of a volume: the objects whose space limit is set,
// 16 to a part, in the order of their ids.
#include "platform/nwwire/Records.h"

#include <cstdint>

namespace nwsim {

class Volume;

// The part from sequence on; count 0 past the last. Objects whose limit
// says "none" (Volume::NoUserLimit or more) are not listed.
nwwire::VolumeRestrictionPart restrictionPart(Volume& volume, std::uint32_t sequence);

} // namespace nwsim
