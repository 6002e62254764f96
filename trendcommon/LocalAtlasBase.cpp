/*
 * Lists the counters and servers that a trend dialog offers, by opening remote objects over a
 * monitor client. A counter request picks the client, connects it when needed and opens a new
 * database proxy, so no proxy is kept between calls. ListServers differs: it uses a connection
 * that is already up and makes none. Failures to open the database reach the user through one
 * process-wide handler, which a mutex guards.
 */
#include "trendcommon/LocalAtlasBase.h"

#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"

#include <mutex>

namespace {

std::mutex handlerLock;
TAtlasMessageHandler& messageHandler()
{
    static TAtlasMessageHandler handler;
    return handler;
}

void ShowMessage(const QString& text)
{
    // The handler is copied under the lock and called after its release. The mutex is not
    // recursive, so a handler that sets another handler would otherwise deadlock.
    TAtlasMessageHandler handler;
    {
        std::lock_guard hold(handlerLock);
        handler = messageHandler();
    }
    if (handler)
        handler(text);
}

// object, counter and instance of a path; "/sec" dropped.
QStringList PathParts(const QString& path)
{
    QString plain = path;
    // Cut only at the end of the whole path: "Disk|Reads/sec" gives "Disk", "Reads" and an empty
    // instance.
    if (plain.endsWith(QStringLiteral("/sec"), Qt::CaseInsensitive))
        plain.chop(4);
    QStringList parts = plain.split(QLatin1Char('|'));
    // Padding lets CounterMatchesFilter index three parts unchecked.
    while (parts.size() < 3)
        parts.append(QString());
    return parts.mid(0, 3);
}

} // namespace

void SetAtlasMessageHandler(TAtlasMessageHandler handler)
{
    std::lock_guard hold(handlerLock);
    messageHandler() = std::move(handler);
}

QString CounterDisplayText(const QString& path)
{
    QString text = path;
    return text.replace(QLatin1Char('|'), QLatin1Char('\\'));
}

bool CounterMatchesFilter(const QString& path, const QString& filter)
{
    const QStringList parts = PathParts(path);
    const QStringList wanted = filter.split(QLatin1Char('\\'));
    for (int n = 0; n < 3; ++n) {
        // A short filter leaves its later parts open: "Memory" matches every path of that object,
        // and an empty filter matches every path.
        const QString want = n < wanted.size() ? wanted[n] : QString();
        if (want.isEmpty() || want == QLatin1String("*"))
            continue;
        if (want.compare(parts[n], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

TLocalAtlasBase::TLocalAtlasBase(std::shared_ptr<IRemoteClient> client) : given_(std::move(client)) {}

TLocalAtlasBase::~TLocalAtlasBase()
{
    // Set only by GetTrendDB, so an object that listed nothing but servers leaves the connection
    // up.
    if (client_) {
        try {
            client_->Disconnect(false);
        } catch (const std::exception&) {
            // Nothing to tell: the connection is going anyway.
        }
    }
}

bool TLocalAtlasBase::EnsureMonitorConnected(const std::shared_ptr<IRemoteClient>& client)
{
    if (!client)
        return false;
    if (client->Connected())
        return true;
    try {
        client->Connect();
    } catch (const std::exception&) {
        return false;
    }
    return client->Connected();
}

std::shared_ptr<IRemoteClient> TLocalAtlasBase::Client() const
{
    return given_ ? given_ : std::shared_ptr<IRemoteClient>(MonitorClient());
}

std::shared_ptr<TRemoteTrendDB> TLocalAtlasBase::GetTrendDB()
{
    // Kept before the connection attempt, so the destructor disconnects this client even if
    // opening fails.
    client_ = Client();
    if (!EnsureMonitorConnected(client_))
        return nullptr;
    try {
        return OpenRemoteTrendDB(client_);
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("Trends data server. %1").arg(ExceptionMessage(e)));
        return nullptr;
    }
}

bool TLocalAtlasBase::ListAllCounters(QStringList& list)
{
    list.clear();
    const std::shared_ptr<TRemoteTrendDB> db = GetTrendDB();
    if (!db)
        return false;
    list = db->GetAllCounters();
    return true;
}

void TLocalAtlasBase::ListMatchingCounters(const QString& set, const QString& filter, QStringList& list)
{
    const std::shared_ptr<TRemoteTrendDB> db = GetTrendDB();
    if (!db)
        return;
    // The filter sees the raw path, since PathParts splits at "|"; conversion comes after.
    for (const QString& path : db->GetSetCounters(set))
        if (CounterMatchesFilter(path, filter))
            list.append(CounterDisplayText(path));
}

void TLocalAtlasBase::ListServers(QList<TServerName>& list)
{
    const std::shared_ptr<IRemoteClient> client = Client();
    if (!client || !client->Connected())
        return;
    try {
        const std::shared_ptr<TKlMonHelper> helper = OpenMonitorHelper(client);
        // The list is cleared in here, so it keeps its old entries when there is no connection or
        // the helper cannot be opened.
        ReadServerNames(helper.get(), list);
    } catch (const std::exception&) {
        // The monitor serves no helper: no servers.
    }
}
