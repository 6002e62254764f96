#include "reporter/editor/LiveServers.h"

#include "foundation/RemoteClient.h"
#include "reporter/ReporterState.h"
#include "reporter/model/SeriesDescription.h"
#include "reporter/model/TrendSource.h"
#include "trendcommon/LocalAtlasBase.h"
#include "trendcommon/RemoteTrendDB.h"

QList<TServerEntry> RecordingServers(const TChartTemplate& chart)
{
    QList<TServerEntry> servers;
    const std::shared_ptr<IRemoteClientEx>& client = reporter::MonitorClient();
    if (!client || chart.SeriesDescriptions.isEmpty())
        return servers;
    // The counter dialog's lookup disconnects the shared client when it
    // goes; the next user connects it again.
    if (!TLocalAtlasBase::EnsureMonitorConnected(client))
        return servers;
    try {
        auto trends = OpenRemoteTrendDB(client);
        QStringList sets;
        for (const QString& text : chart.SeriesDescriptions) {
            const QString path = TSeriesDescription::Parse(text, 0).Path;
            if (path.contains(u'*'))
                continue;
            for (const QString& set : trends->GetCounterSets(TrendQueryCounter(path)))
                if (!sets.contains(set, Qt::CaseInsensitive))
                    sets << set;
        }
        for (int i = 0; i < sets.size(); ++i)
            servers.append({sets[i], qint32(i + 1)});
    } catch (const std::exception&) {
        // A monitor that cannot answer leaves the chart without live series.
        servers.clear();
    }
    return servers;
}
