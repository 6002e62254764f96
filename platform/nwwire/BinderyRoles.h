#pragma once
// Roles of the bindery login, kept apart from Roles.h so that adding them
// does not rebuild every user of the role list. The numbers belong to the
// same space (see nwsim/README.md).
#include "platform/nwwire/Roles.h"

namespace nwwire {

// u32 handle, name object, u16 type, name password -> - (the connection
// is the object's; 0x89FC no such object, 0x89FF a wrong password)
inline constexpr Role BinderyLogin = static_cast<Role>(0x07C8);

} // namespace nwwire
