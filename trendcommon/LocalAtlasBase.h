#pragma once
// Counters and servers of the monitor for the trend programs' dialogs,
// over the monitor client of the window that asks, or else the process's
// one (MonitorClient() of foundation/MonitorConnection.h). Short-lived:
// freeing one that opened the trend database disconnects the client (not
// finally: its proxies come back with the next connect).
#include "trendcommon/RemoteTrendDB.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IRemoteClient;

// Shows the text of a failure to reach the trend database; the programs
// set a message box, the default does nothing.
using TAtlasMessageHandler = std::function<void(const QString& text)>;
void SetAtlasMessageHandler(TAtlasMessageHandler handler);

// Counter paths in display form: every "|" turned into "\".
QString CounterDisplayText(const QString& path);
// Whether a path matches a filter "object\counter\instance" whose parts
// are "*", empty (both match anything) or compared ignoring case; the
// path's "/sec" suffix is not part of its counter.
bool CounterMatchesFilter(const QString& path, const QString& filter);

class TLocalAtlasBase {
public:
    // Over client; without one, over the process's client.
    explicit TLocalAtlasBase(std::shared_ptr<IRemoteClient> client = {});
    ~TLocalAtlasBase();
    TLocalAtlasBase(const TLocalAtlasBase&) = delete;
    TLocalAtlasBase& operator=(const TLocalAtlasBase&) = delete;

    // False for no client; else connects once when not connected.
    static bool EnsureMonitorConnected(const std::shared_ptr<IRemoteClient>& client);
    // The trend database; null without a connection, or after telling the
    // message handler "Trends data server. <reason>".
    std::shared_ptr<TRemoteTrendDB> GetTrendDB();
    // Cleared, then every counter of the database; false without one.
    bool ListAllCounters(QStringList& list);
    // Appends the set's counters that match the filter, in display form.
    void ListMatchingCounters(const QString& set, const QString& filter, QStringList& list);
    void ListServers(QList<TServerName>& list);

private:
    // The client handed in, else the process's one as it is now.
    std::shared_ptr<IRemoteClient> Client() const;

    std::shared_ptr<IRemoteClient> given_;
    // The client the trend database was opened over.
    std::shared_ptr<IRemoteClient> client_;
};
