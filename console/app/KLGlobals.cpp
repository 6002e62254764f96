/*
 * Builds a section's registry path and opens it.
 */
#include "console/app/KLGlobals.h"

platform::RegistryKey TMainRegistryStorage::Section(const QString& section) const
{
    // An empty section must leave no trailing backslash.
    return platform::RegistryKey::create(Root, section.isEmpty() ? KeyName() : KeyName() + QLatin1Char('\\') + section);
}
