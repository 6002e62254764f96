#pragma once
// Whether a server name that came from a client or a server may become a
// registry key and a trend-set folder: 1 to 47 characters, no "\" or "/",
// no control characters, not "." or "..".
#include <QString>

bool IsPlainServerName(const QString& name);
