#pragma once
// The real klmon as a process of its own in the test's private home: the
// client connects to it, and the end stops that home's klmon only (the one
// its instance lock names).
#include "foundation/KlMonClient.h"
#include "foundation/MonitorConnection.h"
#include "foundation/MonitorInstance.h"
#include "foundation/RemoteClient.h"
#include "foundation/ServerPort.h"
#include "testsupport/HomeMonitor.h"
#include "trendcommon/RemoteTrendDB.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QThread>

#include <map>
#include <memory>

namespace ownklmon {

inline bool Running() { return testsupport::HomeMonitorPid() > 0; }

// Starts the program and connects a monitor client to it (use with
// ASSERT_NO_FATAL_FAILURE).
inline void Start(const QString& program, std::shared_ptr<IRemoteClientEx>& client)
{
    WriteServerPort(KlMonServerPortKey, 0);
    ASSERT_NO_THROW(StartMonitorProgram(QFileInfo(program).absolutePath()));
    ASSERT_TRUE(Running()) << "our klmon runs";
    client = CreateMonitorClient();
    for (int n = 0; n < 30 && !client->Connect(); ++n)
        QThread::msleep(500);
    ASSERT_TRUE(client->Connected());
}

inline void Stop() { testsupport::StopHomeMonitor(20000); }

// The minute of the day of a time.
inline int MinuteOfDay(const QTime& time)
{
    return time.hour() * 60 + time.minute();
}

// Within half an hour of midnight today's seeded minutes could roll into
// tomorrow while a test runs: the tests that seed them skip there.
inline bool NearMidnight(int minuteOfDay)
{
    return minuteOfDay < 30 || minuteOfDay > 1430;
}

// Seeds today's five-minute blocks up to minuteNow, each with a value of
// its own; gives the value every seeded minute got.
inline std::map<int, qint32> SeedToday(TRemoteTrendDB& trends, const QString& set, const QString& counter,
                                       int minuteNow)
{
    std::map<int, qint32> seeded;
    for (int block = 0; block * 5 + 4 <= minuteNow; ++block) {
        const qint32 value = 10 + (block * 7) % 80;
        trends.AddSample(set, counter, block * 5, 5, value);
        for (int m = block * 5; m < block * 5 + 5; ++m)
            seeded[m] = value;
    }
    return seeded;
}

} // namespace ownklmon
