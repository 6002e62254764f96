/*
 * Builds counter paths, takes them apart and formats them for display. Splitting removes the
 * per-second suffix before cutting at the bars, so it never ends up in the counter or instance.
 * PerSecSuffix and SecWord supply the suffix for both directions, which keeps them in step.
 */
#include "counters/CounterPath.h"

#include "foundation/Words.h"

#include <QStringList>

namespace {
const QString& SecWord()
{
    static const QString word = QStringLiteral("sec");
    return word;
}
} // namespace

QString PerSecSuffix() { return QLatin1Char('/') + SecWord(); }

QString MakeCounterPath(const QString& object, const QString& counter, const QString& instance, bool perSec)
{
    QString path;
    // Three empty parts give no lone bar; a missing counter beside an object still leaves one, as
    // in "LAN|".
    if (!object.isEmpty() || !counter.isEmpty() || !instance.isEmpty()) {
        path = object + QLatin1Char('|') + counter;
        if (!instance.isEmpty())
            path += QLatin1Char('|') + instance;
    }
    if (perSec)
        path += PerSecSuffix();
    return path;
}

bool SplitPerSec(const QString& path, QString* rest)
{
    const QString suffix = PerSecSuffix();
    const qsizetype at = path.indexOf(suffix);
    // "A/sec|B/sec" is not per second: the first match is at 1, and 1 + 4 is not the length 11.
    const bool perSec = at >= 0 && at + suffix.size() == path.size();
    if (rest)
        *rest = perSec ? path.left(at) : path;
    return perSec;
}

TCounterPathParts SplitCounterPath(const QString& path)
{
    TCounterPathParts parts;
    QString rest;
    parts.perSec = SplitPerSec(path, &rest);
    const QString bar = QStringLiteral("|");
    parts.object = ExtractWord(1, rest, bar);
    parts.counter = ExtractWord(2, rest, bar);
    parts.instance = ExtractWord(3, rest, bar);
    return parts;
}

QString FormatCounterPath(const QString& path, bool withPerSec)
{
    const TCounterPathParts parts = SplitCounterPath(path);
    QString text;
    if (!parts.instance.isEmpty()) {
        // "LAN|Packets|0,1" becomes "LAN(0, 1)\Packets".
        const QStringList instances = parts.instance.split(QLatin1Char(','), Qt::SkipEmptyParts);
        text = parts.object + QLatin1Char('(') + instances.join(QStringLiteral(", ")) + QStringLiteral(")\\") +
               parts.counter;
    } else if (!parts.object.isEmpty() || !parts.counter.isEmpty()) {
        text = parts.object + QLatin1Char('\\') + parts.counter;
    }
    // An empty text stays empty instead of becoming a bare "/sec".
    if (withPerSec && parts.perSec && !text.isEmpty())
        text = QStringLiteral("%1/%2").arg(text, SecWord());
    return text;
}

QString AppendPerSec(const QString& name, bool perSec) { return perSec ? name + PerSecSuffix() : name; }

QString DottedToCounterPath(const QString& text)
{
    QString path = text;
    path.replace(QLatin1Char('.'), QLatin1Char('|')).replace(QLatin1Char('\\'), QLatin1Char('|'));
    return path;
}
