#pragma once
// A month of one-minute samples of some counters of one set in a trend
// database under a folder of its own, written by the database's writer
// under a fixed trend clock (each day archived after it), then served by
// the monitor's local server in this process to a monitor client.
#include "foundation/KlMonClient.h"
#include "foundation/RemoteClient.h"
#include "foundation/ServerPort.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "monitor/trenddb/TrendTime.h"
#include "trendcommon/TrendQuery.h"

#include <QDate>
#include <QDir>
#include <QStringList>

#include <functional>

class TServedTrendMonth {
public:
    // value(counter index, day index, minute of the day).
    TServedTrendMonth(const QString& folder, const QString& set, const QStringList& counters, const QDate& today,
                      int days, const std::function<qint32(int, int, int)>& value)
        : folder_(folder)
    {
        QDir(folder_).removeRecursively();
        db = OpenTrendDB(folder_);
        const QDate first = today.addDays(-(days - 1));
        for (int d = 0; d < days; ++d) {
            clock.Set(QDateTime(first.addDays(d), QTime(12, 0)));
            for (int c = 0; c < counters.size(); ++c)
                for (int minute = 0; minute < 1440; ++minute)
                    db->AddSample(set, counters[c], minute, 1, value(c, d, minute));
            if (d + 1 < days) {
                clock.Set(QDateTime(first.addDays(d + 1), QTime(1, 0)));
                db->Flush();
                db->ArchiveSet(set, 0);
            }
        }
        clock.Set(QDateTime(today, QTime(23, 59)));
        db->Flush();
        server->SetTrendsFolder(db->GetBasePath());
        WriteServerPort(KlMonServerPortKey, 0);
        ok = server->Start();
        client = CreateMonitorClient();
        ok = ok && client->Connect();
    }
    ~TServedTrendMonth()
    {
        client.reset();
        server->Stop();
        ReleaseTrendDB(db);
        CloseAllTrendDBs();
        QDir(folder_).removeRecursively();
    }
    TServedTrendMonth(const TServedTrendMonth&) = delete;
    TServedTrendMonth& operator=(const TServedTrendMonth&) = delete;

    TFixedTrendClock clock;
    TrendDBPtr db;
    std::shared_ptr<TKlMonServer> server = std::make_shared<TKlMonServer>();
    std::shared_ptr<IRemoteClientEx> client;
    bool ok = false;

private:
    QString folder_;
};
