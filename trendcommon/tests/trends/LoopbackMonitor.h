#pragma once
// The monitor's real local server in the test process, over a trend
// database in a private folder whose days the test plants, and the
// suite's monitor client connected to it.
#include "foundation/KlMonClient.h"
#include "foundation/RemoteClient.h"
#include "foundation/ServerPort.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "monitor/trenddb/TrendTime.h"
#include "trendcommon/TrendQuery.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <mutex>

namespace trendloop {

inline const QString Set = QStringLiteral("FS1");
inline const QString Counter = QStringLiteral("Server|Requests");

class LoopbackMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        base = home.path() + QStringLiteral("/trends/");
        server->SetTrendsFolder(base);
        db = OpenTrendDB(base);
        ASSERT_TRUE(db);
        base = db->GetBasePath();
        SetTrendClock([this] {
            std::lock_guard hold(clockLock);
            return now;
        });
        WriteServerPort(KlMonServerPortKey, 0);
        ASSERT_TRUE(server->Start());
        client = CreateMonitorClient();
        ASSERT_TRUE(client->Connect());
        initialObjects = LiveObjects();
    }
    void TearDown() override
    {
        client.reset();
        server->Stop();
        ReleaseTrendDB(db);
        CloseAllTrendDBs();
        SetTrendClock({});
    }
    // value in minutes minute .. minute + count - 1 of day.
    void Plant(const QDate& day, int minute, qint32 count, qint32 value, const QString& counter = Counter)
    {
        {
            std::lock_guard hold(clockLock);
            now = QDateTime(day, QTime(12, 0));
        }
        db->AddSample(Set, counter, minute, count, value);
        db->Flush();
    }
    qint32 LiveObjects() { return server->ObjectRegister().ObjectCount(); }
    // Releases are one-way: the server takes them a little later.
    qint32 SettledObjects(qint32 expected)
    {
        for (int n = 0; n < 500 && LiveObjects() != expected; ++n)
            QThread::msleep(10);
        return LiveObjects();
    }

    QTemporaryDir home;
    // The test's own local server, serving its trends folder.
    std::shared_ptr<TKlMonServer> server = std::make_shared<TKlMonServer>();
    QString base;
    TrendDBPtr db;
    std::shared_ptr<IRemoteClientEx> client;
    qint32 initialObjects = 0;
    std::mutex clockLock;
    QDateTime now = QDateTime(QDate(2009, 6, 3), QTime(12, 0));
};

} // namespace trendloop
