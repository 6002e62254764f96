/*
 * Checks length and the two dot names first, then refuses the name at its first separator or
 * control character.
 */
#include "monitor/polling/ServerNames.h"

bool IsPlainServerName(const QString& name)
{
    if (name.isEmpty() || name.size() > 47 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F ||
            c.category() == QChar::Other_Control)
            return false;
    return true;
}
