#include "reporter/editor/LiveServers.h"

#include "foundation/RemoteClient.h"
#include "reporter/ReporterState.h"
#include "reporter/model/SeriesDescription.h"
#include "reporter/model/TrendSource.h"
#include "trendcommon/LocalAtlasBase.h"
#include "trendcommon/RemoteTrendDB.h"

QList<TServerEntry> RecordingServers(const TChartTemplate& chart, std::shared_ptr<IRemoteClient> client)
{
    QList<TServerEntry> servers;
    if (!client)
        client = reporter::MonitorClient();
    if (!client || chart.SeriesDescriptions.isEmpty())
        return servers;
    // The counter dialog's lookup disconnects the client when it goes; the
    // next user connects it again.
    if (!TLocalAtlasBase::EnsureMonitorConnected(client))
        return servers;
    try {
        auto trends = OpenRemoteTrendDB(client);
        // A path with "*" stands for every recorded counter it matches;
        // the list of all counters is read once, when first needed.
        QStringList allCounters;
        bool allCountersRead = false;
        QStringList counters;
        for (const QString& text : chart.SeriesDescriptions) {
            const QString path = TSeriesDescription::Parse(text, 0).Path;
            if (!path.contains(u'*')) {
                const QString counter = TrendQueryCounter(path);
                if (!counters.contains(counter, Qt::CaseInsensitive))
                    counters << counter;
                continue;
            }
            if (!allCountersRead) {
                allCounters = trends->GetAllCounters();
                allCountersRead = true;
            }
            for (const QString& counter : allCounters)
                if (CounterMatchesFilter(counter, path) && !counters.contains(counter, Qt::CaseInsensitive))
                    counters << counter;
        }
        QStringList sets;
        for (const QString& counter : counters)
            for (const QString& set : trends->GetCounterSets(counter))
                if (!sets.contains(set, Qt::CaseInsensitive))
                    sets << set;
        for (int i = 0; i < sets.size(); ++i)
            servers.append({sets[i], qint32(i + 1)});
    } catch (const std::exception&) {
        // A monitor that cannot answer leaves the chart without live series.
        servers.clear();
    }
    return servers;
}
