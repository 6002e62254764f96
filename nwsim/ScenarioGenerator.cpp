/*
 * Enlarges a scenario for load tests by appending numbered servers, alike except for name and
 * address, to those of the base. The other settings are carried over, and the caller's object
 * stays unchanged because the work is done on copies.
 */
#include "nwsim/ScenarioGenerator.h"

#include <QJsonArray>

namespace nwsim {

QJsonObject generateScenario(const QJsonObject& base, int count, const QString& prefix)
{
    QJsonObject scenario = base;
    const QJsonArray trees = base.value(QLatin1String("trees")).toArray();
    // New servers join the first tree; without one the key is left out below.
    const QString tree = trees.isEmpty() ? QString() : trees.first().toObject().value(QLatin1String("name")).toString();
    QJsonArray servers = base.value(QLatin1String("servers")).toArray();
    for (int i = 1; i <= count; ++i) {
        QJsonObject server;
        // Padded to four digits: prefix "FS" and 7 give "FS0007".
        server.insert(QLatin1String("name"), QStringLiteral("%1%2").arg(prefix).arg(i, 4, 10, QLatin1Char('0')));
        if (!tree.isEmpty())
            server.insert(QLatin1String("tree"), tree);
        server.insert(QLatin1String("version"), QStringLiteral("6.50"));
        server.insert(QLatin1String("revision"), 8);
        server.insert(QLatin1String("oes"), false);
        server.insert(QLatin1String("address"), QStringLiteral("127.64.%1.%2").arg(i / 250).arg(i % 250 + 1));
        server.insert(QLatin1String("operators"), QJsonArray{QStringLiteral("admin.corp")});
        server.insert(QLatin1String("managers"), QJsonArray{QStringLiteral("admin.corp")});
        server.insert(QLatin1String("volumes"),
                      QJsonArray{QJsonObject{{QLatin1String("name"), QStringLiteral("SYS")},
                                             {QLatin1String("sizeMB"), 4096},
                                             {QLatin1String("blockKB"), 4},
                                             {QLatin1String("usedMB"), 1024},
                                             {QLatin1String("nameSpaces"), QJsonArray{QStringLiteral("DOS"), QStringLiteral("LONG")}}}});
        servers.append(server);
    }
    // Replaces the copied list with the extended one, base servers first.
    scenario.insert(QLatin1String("servers"), servers);
    return scenario;
}

} // namespace nwsim
