#pragma once
// The directory's schema as the simulator knows it: the syntax of each
// attribute, and how the scenario's value texts become wire values
// (platform/nwwire/DirSyntax.h, nwsim/README.md).
#include "nwsim/SimState.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

namespace nwsim {

// The tree's own entry for the attribute, else the built-in schema, else
// Case Ignore String. Attribute names compare ignoring case.
std::uint32_t attributeSyntax(const DirTree& tree, const QString& attribute);

// One value text of the scenario encoded as it travels; nullopt when the
// text does not suit the syntax.
std::optional<QByteArray> encodeDirValue(std::uint32_t syntax, const QString& text);

// A "Network Address" text of the scenario ("TCP:127.0.0.5:524",
// "IPX:01020304:00001B2C3D4E:0451", "URL:http://...", "HEX:9:0A00", ...)
// as its address type and bytes; nullopt when malformed.
std::optional<std::pair<std::uint32_t, QByteArray>> encodeNetAddress(const QString& text);

} // namespace nwsim
