#pragma once
// One copy of the texts that hundreds of servers repeat (module paths,
// SET parameter names and descriptions read from the saved state): the
// string returned shares the pool's data. Used from the simulator's one
// thread.
#include <QString>

namespace nwsim {

QString pooled(const QString& text);

} // namespace nwsim
