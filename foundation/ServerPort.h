#pragma once
// The port of a server of the local protocol, kept in HKEY_LOCAL_MACHINE
// under a key's value "Port". The monitor writes the port it listens on; its
// clients read it before connecting.
//
// The value is written as text (decimal digits); readers take text or an
// integer value, so keys written by either kind of writer read alike.
#include <QString>

// The key used when a caller names none.
inline const QString DefaultServerPortKey = QStringLiteral("SOFTWARE\\Tovik\\ClientServer\\Server");
// The monitor's key and the port it uses when none is stored.
inline const QString KlMonServerPortKey = QStringLiteral("SOFTWARE\\Tovik\\Kalmora\\7.0\\Server");
inline constexpr int KlMonDefaultPort = 12008;

// The key's full path: key (DefaultServerPortKey when empty), then "\" and
// the subkey when one is given.
QString ServerPortKeyPath(const QString& key, const QString& subKey = {});

// The stored port, or defaultPort when the key or the value is missing, is
// not a number 0..65535, or cannot be read.
int ReadServerPort(const QString& key, int defaultPort, const QString& subKey = {});
// Creates the key and stores the port as text; a registry that cannot be
// written is left as it is (false).
bool WriteServerPort(const QString& key, int port, const QString& subKey = {});
