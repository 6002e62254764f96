/*
 * Turns a list name into a source over the monitored server whose id the name carries, and keeps
 * the one provider registered for that job. CreateSource answers false, leaving its outputs
 * untouched, for a foreign prefix or an id the lookup does not know. Registering first clears the
 * stored pair, so the old provider is withdrawn before the new one goes in.
 */
#include "monitor/datalists/LinuxDataListSourceProvider.h"

#include "monitor/datalists/DataListServer.h"
#include "monitor/datalists/LinuxDataProviders.h"

#include <QStringList>

#include <mutex>

namespace {

// The server id of "<list>.<id>": the second word between dots, 0 when it
// is no number.
qint32 serverIdOf(const QString& name)
{
    // "Process.12" gives the words "Process" and "12", so the id is 12; "Process" alone has no
    // second word and ends as 0. Characters past the first 256 are ignored.
    const QStringList words = name.left(256).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    bool ok = false;
    const qint32 id = words.value(1).toInt(&ok);
    return ok ? id : 0;
}

// The registered provider and the server it is registered with, taken away
// at the end of the program at the latest.
struct Registration {
    std::mutex lock;
    std::shared_ptr<IDataListServer> server;
    DataListSourceProviderPtr provider;

    void Clear()
    {
        std::lock_guard guard(lock);
        // A second Clear finds both pointers null and does nothing, so the destructor may follow
        // an explicit unregister.
        if (server && provider)
            server->UnregisterSourceProvider(provider);
        server.reset();
        provider.reset();
    }
    ~Registration() { Clear(); }
};

Registration& registration()
{
    static Registration instance;
    return instance;
}

} // namespace

bool TLinuxOESDataListSourceProvider::CreateSource(
    const QString& name, DataListSourcePtr& source, bool& autoRemove, bool& snapshot)
{
    const bool processes = name.startsWith(QLatin1String("Process"), Qt::CaseInsensitive);
    const bool files = !processes && name.startsWith(QLatin1String("OpenedFiles"), Qt::CaseInsensitive);
    if (!processes && !files)
        return false;
    // A null lookup counts as an unknown server.
    const MonitoredSshServerPtr server = servers_ ? servers_->GetServerById(serverIdOf(name)) : nullptr;
    if (!server)
        return false;
    if (processes)
        source = std::make_shared<TOESProcessDataProvider>(server);
    else
        source = std::make_shared<TOESOpenedFilesDataProvider>(server);
    autoRemove = true;
    snapshot = false;
    return true;
}

void RegisterLinuxDataListProvider(MonitoredServerLookupPtr servers, std::shared_ptr<IDataListServer> server)
{
    UnregisterLinuxDataListProvider();
    if (!server)
        server = DataListServer();
    auto provider = std::make_shared<TLinuxOESDataListSourceProvider>(std::move(servers));
    server->RegisterSourceProvider(provider);
    Registration& current = registration();
    std::lock_guard guard(current.lock);
    current.server = std::move(server);
    current.provider = std::move(provider);
}

void UnregisterLinuxDataListProvider() { registration().Clear(); }
