// The monitor's service core as the trend programs meet it, run as
// "klmon" where the monitor program itself is not built: one instance per
// home (the lock file klmon keeps), the trends folder in the data folder,
// its database, the local server with its classes, and the ready event.
// SIGTERM ends it.
#include "foundation/DataFolder.h"
#include "foundation/MonitorConnection.h"
#include "foundation/MonitorInstance.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "platform/NamedEvent.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto sent = ::write(signalPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char** argv)
{
    MonitorInstanceLock instance;
    if (!instance.TryLock())
        return 1;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0)
        std::signal(SIGTERM, OnSignal);
    QCoreApplication app(argc, argv);
    SetDataFolderNames(QStringLiteral("Kalmora"), QStringLiteral("6.x"));
    const QString folder = GetDataFolder() + QStringLiteral("Trends/");
    QDir().mkpath(folder);
    TrendDBPtr database = OpenTrendDB(folder);
    const auto server = std::make_shared<TKlMonServer>();
    server->SetTrendsFolder(folder);
    if (!server->Start())
        return 2;
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    platform::NamedEvent::createOrOpen(MonitorSyncEventName).set();
    const int status = app.exec();
    platform::NamedEvent::createOrOpen(MonitorSyncEventName).reset();
    server->Stop();
    database.reset();
    CloseAllTrendDBs();
    return status;
}
