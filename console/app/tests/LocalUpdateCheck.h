#pragma once
// The console's first activation checks for updates at the folder its
// "UpdateFolder" setting names, by default the maker's site. The tests'
// consoles ask this machine instead, at a port where nothing answers.
#include "platform/Registry.h"
#include "testsupport/TestSupport.h"

#include <QString>

namespace consoletest {

inline void KeepUpdateCheckLocal()
{
    platform::RegistryKey::create(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Updates"))
        .writeString(QStringLiteral("UpdateFolder"),
                     QStringLiteral("https://127.0.0.1:%1/updates/").arg(testsupport::freeLoopbackPort()));
}

} // namespace consoletest
