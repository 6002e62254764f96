/*
 * Maps a server's version text and connection state to an icon number, and splits one monitor line
 * into its fields. The two functions share no state. Missing parts of a line leave the struct's
 * defaults in place.
 */
#include "shell/selection/ServerImageUtils.h"

#include <QStringList>

int GetServerImageIndex(const QString& serverInfo, int connState)
{
    int base = 1;
    switch (connState) {
    case 1: base = 2; break;
    case 2: base = 4; break;
    case 3: base = 0; break;
    default: break;
    }
    static const std::pair<const char*, int> offsets[] = {{"Linux", 35}, {"4.1", 5},  {"4.2", 10}, {"5.0", 15},
                                                          {"5.1", 20},   {"5.6", 25}, {"5.7", 30}};
    // The table is searched in order and the first match returns. "Linux 5.1 kernel" in state 1
    // therefore gives 2 + 35 = 37, not 2 + 20.
    for (const auto& [text, offset] : offsets)
        if (serverInfo.contains(QLatin1String(text)))
            return base + offset;
    return base;
}

TServerListLine ParseServerListLine(const QString& line)
{
    TServerListLine parsed;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    bool numeric = false;
    const int id = (equals < 0 ? line : line.left(equals)).trimmed().toInt(&numeric);
    parsed.id = numeric ? id : -1;
    const QString rest = equals < 0 ? QString() : line.mid(equals + 1);
    const qsizetype nameEnd = rest.indexOf(QLatin1Char(','));
    parsed.name = nameEnd < 0 ? rest : rest.left(nameEnd);
    if (nameEnd < 0)
        return parsed;
    QString tail = rest.mid(nameEnd + 1);
    // The two numbers at the end, when they are there.
    const qsizetype last = tail.lastIndexOf(QLatin1Char(','));
    // With the comma at position 0, last - 1 would be -1, which Qt takes as the last character, so
    // the same comma would be found twice.
    const qsizetype beforeLast = last > 0 ? tail.lastIndexOf(QLatin1Char(','), last - 1) : -1;
    if (beforeLast < 0) {
        parsed.info = tail;
        return parsed;
    }
    parsed.info = tail.left(beforeLast);
    parsed.state = tail.mid(beforeLast + 1, last - beforeLast - 1).trimmed().toInt();
    parsed.connState = tail.mid(last + 1).trimmed().toInt();
    return parsed;
}
