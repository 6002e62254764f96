// kal_monitor_setup: puts servers under the monitor's watch from a script
// (scripts/run does it for the demo servers). It connects to the user's
// klmon (starting it hidden when none runs, as every client does), stores
// the tree's login read from standard input -- never from the command line
// -- and adds each server, then prints each server's state.
//
//   printf '%s\n' "$password" | kal_monitor_setup <tree> <user.context> <server>...
//
// Exit status 0 when the login was stored and every server added, 1
// otherwise (with the monitor's reason), 2 for a wrong command line.
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

QString StateText(qint32 state)
{
    switch (state) {
    case 1: return QStringLiteral("Disconnected");
    case 2: return QStringLiteral("Attached");
    case 3: return QStringLiteral("Logged-in");
    case 4: return QStringLiteral("Warning");
    case 5: return QStringLiteral("Invalid user name or password!");
    default: return QStringLiteral("Connecting...");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: kal_monitor_setup <tree> <user.context> <server>... (password on standard input)\n");
        return 2;
    }
    const QString tree = args.at(0);
    const QString user = args.at(1);
    const qsizetype point = user.indexOf(QLatin1Char('.'));
    const QString name = point < 0 ? user : user.left(point);
    const QString context = point < 0 ? QString() : user.mid(point + 1);
    QTextStream input(stdin);
    const QString password = input.readLine();

    try {
        std::shared_ptr<IRemoteClientEx> client;
        std::shared_ptr<TRemoteKlClient> services;
        ConnectMonitorClient(client, services, {}, platform::paths::programFolder());
        if (!services->StoreTreeLogin(tree, name, context, password)) {
            const QString why = services->LastError();
            std::fprintf(stderr, "The tree login was not stored: %s\n",
                         qPrintable(why.isEmpty() ? QStringLiteral("the monitor did not answer") : why));
            return 1;
        }
        int failed = 0;
        for (const QString& server : args.mid(2)) {
            IKlMonitorPtr monitor;
            if (!services->FindOrAddServer(tree, server, monitor, true)) {
                std::fprintf(stderr, "%s: not added\n", qPrintable(server));
                ++failed;
                continue;
            }
            std::printf("Monitored: %s (%s)\n", qPrintable(monitor->GetName()),
                        qPrintable(StateText(monitor->GetState())));
        }
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
