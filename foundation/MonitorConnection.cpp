#include "foundation/MonitorConnection.h"

#include "foundation/KlMonClient.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/MonitorInstance.h"
#include "platform/NamedEvent.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Ticks.h"

#include <QDir>

#include <optional>

namespace {

const QString MonitorProgramName = QStringLiteral("klmon");
const QString EmbeddingSwitch = QStringLiteral("-Embedding");

// A pause that keeps the main thread's synchronized calls running.
void Pause(int ms)
{
    WaitForCondition([] { return false; }, ms);
}

// Waits for the ready event while the started monitor lives, or another
// monitor of the home that a program started at the same moment (then ours
// ends at once, and the port is the other's to store): one that ends at its
// start-up need not hold its caller for two minutes.
void WaitUntilReady(qint64 pid, int timeoutMs)
{
    std::optional<platform::NamedEvent> event;
    try {
        event = platform::NamedEvent::createOrOpen(MonitorSyncEventName);
    } catch (const platform::NamedEventError&) {
        return; // nothing to wait on; the connect retries cover the start-up
    }
    const platform::ticks::Tick start = platform::ticks::now();
    constexpr int Step = 100;
    while (!event->wait(Step)) {
        if ((!platform::process::isRunning(pid) && RunningMonitorPid() < 0) ||
            platform::ticks::hasElapsed(start, platform::ticks::Tick(timeoutMs)))
            return;
    }
}

// The home's monitor runs and is ready: it has stored the port it listens
// on. Until then the stored port may be an old one, where another home's
// monitor may listen.
bool HomeMonitorReady()
{
    if (RunningMonitorPid() < 0)
        return false;
    try {
        const std::optional<platform::NamedEvent> event = platform::NamedEvent::open(MonitorSyncEventName);
        return event && event->isSet();
    } catch (const platform::NamedEventError&) {
        return false;
    }
}

bool TryConnect(IRemoteClientEx& client)
{
    try {
        return client.Connect();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void OpenMonitorSyncEvent()
{
    try {
        platform::NamedEvent::createOrOpen(MonitorSyncEventName);
    } catch (const platform::NamedEventError&) {
        // Without a runtime folder the waits find no event and time out.
    }
}

void StartMonitorProgram(const QString& programFolder)
{
    if (RunningMonitorPid() >= 0)
        return;
    const QString folder = programFolder.isEmpty() ? platform::paths::programFolder() : programFolder;
    qint64 pid = 0;
    try {
        pid = platform::process::startProgram(QDir(folder).filePath(MonitorProgramName), {EmbeddingSwitch});
    } catch (const platform::process::ProcessError&) {
        throw Exception(QStringLiteral("Can't run Kalmora Monitor"));
    }
    WaitUntilReady(pid, MonitorSyncWaitMs);
}

bool WaitMonitorSyncEvent(int timeoutMs)
{
    try {
        return platform::NamedEvent::createOrOpen(MonitorSyncEventName).wait(timeoutMs);
    } catch (const platform::NamedEventError&) {
        return false;
    }
}

bool ConnectMonitorClient(std::shared_ptr<IRemoteClientEx>& client, std::shared_ptr<TRemoteKlClient>& services,
                          IRemoteObject::Handler onLost, const QString& programFolder)
{
    const QString failure = QStringLiteral("Can't connect to Server Monitor");
    services.reset();
    StartMonitorProgram(programFolder);
    // Only the home's own monitor is dialled, once it is ready; a client
    // made here is made then, at the port that monitor stored (one that
    // found its port taken stores the free one it took).
    const bool ownClient = !client;
    const auto attempt = [&] {
        if (!HomeMonitorReady())
            return false;
        if (ownClient)
            client = CreateMonitorClient(QString::fromLatin1(LocalHostText), QString());
        return client && TryConnect(*client);
    };
    const platform::ticks::Tick start = platform::ticks::now();
    bool connected = attempt();
    while (!connected && !platform::ticks::hasElapsed(start, MonitorConnectTimeoutMs)) {
        Pause(MonitorConnectRetryMs);
        StartMonitorProgram(programFolder);
        connected = attempt();
    }
    if (!connected)
        throw EKLClientError(failure);
    try {
        services = TRemoteKlClient::Create(client, std::move(onLost));
    } catch (const Exception&) {
        throw EKLClientError(failure); // the monitor would not serve its client services
    }
    return bool(services);
}

std::shared_ptr<IRemoteClientEx>& MonitorClient()
{
    static std::shared_ptr<IRemoteClientEx> client;
    return client;
}

std::shared_ptr<TRemoteKlClient>& MonitorList()
{
    static std::shared_ptr<TRemoteKlClient> list;
    return list;
}

void ConnectToMonitor(IRemoteObject::Handler onLost, const QString& programFolder)
{
    MonitorList().reset();
    ConnectMonitorClient(MonitorClient(), MonitorList(), std::move(onLost), programFolder);
}

void DisconnectMonitor()
{
    MonitorList().reset();
    MonitorClient().reset();
}
