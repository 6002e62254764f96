/*
 * Builds the text of a refused server add and searches log bytes for it, both from the same marker
 * and source name, so changing either stops older log lines from matching.
 */
#include "foundation/ServerAddRefusal.h"

#include "platform/CodePages.h"
#include "platform/Paths.h"

#include <QList>

namespace {

const QString Marker = QStringLiteral(" was not added: ");

} // namespace

QString ServerAddRefusalSource() { return QStringLiteral("Servers"); }

QString ServerAddRefusalText(const QString& name, const QString& reason) { return name + Marker + reason; }

QString MonitorMessageLogPath() { return platform::paths::logFolder() + QStringLiteral("/klmon.msg"); }

QString FindServerAddRefusal(const QByteArray& logText, const QString& name)
{
    // A line reads "<time> <level> -> <source>: <name> was not added: <reason>".
    const QString head = QStringLiteral(" -> ") + ServerAddRefusalSource() + QStringLiteral(": ") + name + Marker;
    const QList<QByteArray> lines = logText.split('\n');
    // Going from the last line up returns the newest refusal; for Alpha, a line ending in "->
    // Servers: alpha was not added: no login" yields "no login".
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = platform::codepages::fromAnsi(lines.at(i)).trimmed();
        const qsizetype at = line.indexOf(head, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return line.mid(at + head.size());
    }
    return {};
}
