#pragma once
// The real klmon as a process of its own in the test's private home: the
// start waits out another klmon of this user, the client connects, and
// the end stops our klmon only (the one its instance lock names).
#include "foundation/KlMonClient.h"
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "foundation/ServerPort.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "trendcommon/RemoteTrendDB.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <csignal>
#include <map>
#include <memory>

namespace ownklmon {

inline qint64 Pid()
{
    QLockFile lock(platform::paths::runtimeFolder() + QStringLiteral("/klmon.lck"));
    qint64 pid = 0;
    QString host, application;
    return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

inline bool Running()
{
    const qint64 pid = Pid();
    return pid > 0 && platform::process::isRunning(pid);
}

// Waits (at most a minute) until no klmon of this user runs.
inline void WaitForNoKlmon()
{
    for (int n = 0; n < 600 && platform::process::findProcessByName(QStringLiteral("klmon")) >= 0; ++n)
        QThread::msleep(100);
}

// Stops whatever klmon of this user runs (the tests' own, in their home).
inline void StopAnyKlmon()
{
    const qint64 pid = platform::process::findProcessByName(QStringLiteral("klmon"));
    if (pid > 0) {
        ::kill(pid_t(pid), SIGTERM);
        if (!platform::process::waitForExit(pid, 15000))
            ::kill(pid_t(pid), SIGKILL);
    }
}

// Starts the program and connects a monitor client to it (use with
// ASSERT_NO_FATAL_FAILURE).
inline void Start(const QString& program, std::shared_ptr<IRemoteClientEx>& client)
{
    WaitForNoKlmon();
    WriteServerPort(KlMonServerPortKey, 0);
    ASSERT_NO_THROW(StartMonitorProgram(QFileInfo(program).absolutePath()));
    if (!Running()) {
        // A foreign klmon was found meanwhile: start ours directly.
        platform::process::startProgram(program, {QStringLiteral("-Embedding")});
        ASSERT_TRUE(WaitMonitorSyncEvent(60000));
    }
    ASSERT_TRUE(Running()) << "our klmon runs";
    client = CreateMonitorClient();
    for (int n = 0; n < 30 && !client->Connect(); ++n)
        QThread::msleep(500);
    ASSERT_TRUE(client->Connected());
}

inline void Stop()
{
    const qint64 pid = Pid();
    if (pid <= 0)
        return;
    ::kill(pid_t(pid), SIGTERM);
    for (int n = 0; n < 200 && platform::process::isRunning(pid); ++n)
        QThread::msleep(100);
    if (platform::process::isRunning(pid))
        ::kill(pid_t(pid), SIGKILL);
}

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
