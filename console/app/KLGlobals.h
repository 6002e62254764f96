#pragma once
// The console's main registry store, in which its windows keep their state.
#include "platform/Registry.h"

#include <QString>

// HKEY_CURRENT_USER "Software\Tovik\Kalmora\7.0": a section per window.
class TMainRegistryStorage {
public:
    static constexpr platform::RegRoot Root = platform::RegRoot::CurrentUser;

    QString KeyName() const { return QStringLiteral("Software\\Tovik\\Kalmora\\7.0"); }
    // The key of a section ("Main Form\NavBar"), created when missing; the
    // store's own key for an empty section.
    platform::RegistryKey Section(const QString& section = {}) const;
};
