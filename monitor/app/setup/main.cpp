// kal_monitor_setup: puts servers under the monitor's watch from a script
// (scripts/run does it for the demo servers). It connects to the user's
// klmon (starting it hidden when none runs, as every client does), stores
// the tree's login read from standard input -- never from the command line
// -- and adds each server, then prints each server's state.
//
//   printf '%s\n' "$password" | kal_monitor_setup [--update-folder <url>] [--counter <server> <path>]...
//                                                <tree> <user.context> <server>...
//   printf '%s\n' "$password" | kal_monitor_setup [--update-folder <url>] [--counter <server> <path>]...
//                                                - <user> <server>...
//
// A tree of "-" names servers outside any tree: the user and password are
// each server's bindery login, stored for every server named.
//
// --update-folder sets where the console's update check looks (the
// "UpdateFolder" setting), so that a demo's console asks this machine, not
// the maker's site. --counter puts one more counter of an added server
// under the monitor's watch (the demo's volume inventories:
// "Volume Inventory|Files|DATA"). --ssh gives an added Linux server its
// SSH login: the user and port, no password (the key comes from the
// user's agent; the demo's Linux host is scripts/demo-sshd); a login
// stored for another user stays.
//
// A server that is not added is named with its reason: the monitor's
// answer when it gives one, else the line the monitor logged for it (not
// found, no login stored, the login refused, ...), or that the monitor did
// not answer in time (then the next server is asked on a new connection).
//
// Exit status 0 when the login was stored and every server added, 1
// otherwise (with the monitor's reason), 2 for a wrong command line.
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "foundation/ServerAddRefusal.h"
#include "foundation/TransportChannel.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "foundation/credentials/KlPassDB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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

// The monitor's log lines written since the offset.
QByteArray LogSince(qint64 offset)
{
    QFile log(MonitorMessageLogPath());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    if (log.size() < offset)
        offset = 0; // the log was started afresh
    log.seek(offset);
    return log.readAll();
}

qint64 LogSize() { return QFile(MonitorMessageLogPath()).size(); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString updateFolder;
    QList<std::pair<QString, QString>> counters; // server, counter path
    struct SshLogin {
        QString server, user;
        int port = 22;
    };
    QList<SshLogin> sshLogins;
    for (;;) {
        if (args.value(0) == QLatin1String("--update-folder") && args.size() > 1) {
            updateFolder = args.at(1);
            args = args.mid(2);
        } else if (args.value(0) == QLatin1String("--counter") && args.size() > 2) {
            counters.append({args.at(1), args.at(2)});
            args = args.mid(3);
        } else if (args.value(0) == QLatin1String("--ssh") && args.size() > 3) {
            bool number = false;
            const int port = args.at(3).toInt(&number);
            if (!number || port < 1 || port > 65535) {
                std::fprintf(stderr, "The SSH port of %s is not 1 to 65535: %s\n", qPrintable(args.at(1)),
                             qPrintable(args.at(3)));
                return 2;
            }
            sshLogins.append({args.at(1), args.at(2), port});
            args = args.mid(4);
        } else {
            break;
        }
    }
    if (args.size() < 3 || args.at(0).startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: kal_monitor_setup [--update-folder <url>] [--counter <server> <path>]... "
                             "[--ssh <server> <user> <port>]... "
                             "<tree> <user.context> <server>... (password on standard input; a tree of \"-\": bindery "
                             "servers, <user> their login)\n");
        return 2;
    }
    const bool bindery = args.at(0) == QLatin1String("-");
    const QString tree = bindery ? QString() : args.at(0);
    const QString user = args.at(1);
    const qsizetype point = user.indexOf(QLatin1Char('.'));
    const QString name = point < 0 ? user : user.left(point);
    const QString context = point < 0 ? QString() : user.mid(point + 1);
    QTextStream input(stdin);
    const QString password = input.readLine();

    try {
        if (!updateFolder.isEmpty())
            platform::RegistryKey::create(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Updates"))
                .writeString(QStringLiteral("UpdateFolder"), updateFolder);
        std::shared_ptr<IRemoteClientEx> client;
        std::shared_ptr<TRemoteKlClient> services;
        ConnectMonitorClient(client, services, {}, platform::paths::programFolder());
        // A bindery login is kept per server, a tree's once.
        QStringList keys = bindery ? QStringList() : QStringList{tree};
        if (bindery)
            for (const QString& server : args.mid(2))
                keys << BinderyLoginKey(server);
        for (const QString& key : keys) {
            const bool stored = bindery ? services->StoreTreeLogin(key, user, QString(), password)
                                        : services->StoreTreeLogin(key, name, context, password);
            if (!stored) {
                const QString why = services->LastError();
                std::fprintf(stderr, "The login was not stored: %s\n",
                             qPrintable(why.isEmpty() ? QStringLiteral("the monitor did not answer") : why));
                return 1;
            }
        }
        int failed = 0, refused = 0;
        const qint64 logStart = LogSize();
        for (const QString& server : args.mid(2)) {
            IKlMonitorPtr monitor;
            QElapsedTimer asked;
            asked.start();
            if (!services->FindOrAddServer(tree, server, monitor, true)) {
                QString why = services->LastError();
                if (why.isEmpty() && !services->CheckStatus()) {
                    why = asked.elapsed() >= TTIpTransportChannel::DefaultTimeout - 1000
                              ? QStringLiteral("the monitor did not answer within %1 s")
                                    .arg(TTIpTransportChannel::DefaultTimeout / 1000)
                              : QStringLiteral("the connection to the monitor was lost");
                    services.reset();
                    client.reset();
                    ConnectMonitorClient(client, services, {}, platform::paths::programFolder());
                }
                if (why.isEmpty())
                    why = FindServerAddRefusal(LogSince(logStart), server);
                if (why.isEmpty())
                    why = QStringLiteral("the monitor gave no reason");
                std::fprintf(stderr, "%s: not added (%s)\n", qPrintable(server), qPrintable(why));
                ++failed;
                ++refused;
                continue;
            }
            std::printf("Monitored: %s (%s)\n", qPrintable(monitor->GetName()),
                        qPrintable(StateText(monitor->GetState())));
            for (const SshLogin& login : sshLogins) {
                if (login.server.compare(server, Qt::CaseInsensitive) != 0)
                    continue;
                // A login the user gave another name is theirs to keep; the
                // same user keeps the password stored with it.
                QString user, password;
                qint32 port = 22;
                monitor->GetSSHData(user, password, port);
                if (!user.isEmpty() && user != login.user) {
                    std::printf("SSH login of %s kept: %s, port %d\n", qPrintable(server), qPrintable(user), port);
                    continue;
                }
                monitor->SetSSHData(login.user, password, login.port);
                std::printf("SSH login of %s: %s, port %d\n", qPrintable(server), qPrintable(login.user), login.port);
            }
            QStringList watched;
            monitor->GetMonitoredCounters(watched);
            for (const auto& [counterServer, path] : counters) {
                if (counterServer.compare(server, Qt::CaseInsensitive) != 0 ||
                    watched.contains(path, Qt::CaseInsensitive))
                    continue;
                if (monitor->AddMonitoredCounter(path)) {
                    std::printf("Counter of %s: %s\n", qPrintable(server), qPrintable(path));
                } else {
                    std::fprintf(stderr, "%s: counter \"%s\" not added\n", qPrintable(server), qPrintable(path));
                    ++failed;
                }
            }
        }
        std::printf("%lld of %lld servers monitored\n", (long long)(args.size() - 2 - refused), (long long)(args.size() - 2));
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
