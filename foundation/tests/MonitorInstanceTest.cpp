// The monitor lock of a home: held by one process of the home at a time,
// seen only through that home's runtime folder, and gone with its holder
// however the holder ends.
#include "ChildProcess.h"
#include "foundation/MonitorInstance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

struct OtherHome {
    const char* name;
    bool withKalmoraHome;   // else the XDG runtime folder of the user decides
};

} // namespace

// For each way of choosing a home, a child holds that home's lock while this process takes and
// releases its own.
TEST(MonitorInstance, EachHomeHasOneMonitorAndSeesNoOther)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The later checks for -1 mean something only if no monitor of this home runs at the start.
    ASSERT_EQ(RunningMonitorPid(), -1) << "the test's home runs no monitor";
    for (const OtherHome& home : {OtherHome{"kalmora-home", true}, OtherHome{"xdg-runtime", false}}) {
        SCOPED_TRACE(home.name);
        const QString folder = root.filePath(QLatin1String(home.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        // In the second case KALMORA_HOME is passed empty, so that XDG_RUNTIME_DIR decides. The
        // lock file then lies in the Tovik folder instead of run.
        const QStringList environment =
            home.withKalmoraHome ? QStringList{QStringLiteral("KALMORA_HOME=") + folder}
                                 : QStringList{QStringLiteral("KALMORA_HOME="), QStringLiteral("XDG_RUNTIME_DIR=") + folder};
        const QString lockFile = folder + (home.withKalmoraHome ? QStringLiteral("/run") : QStringLiteral("/Tovik")) +
                                 QStringLiteral("/klmon.lck");

        auto holder = std::make_unique<testsupport::ChildProcess>(QStringLiteral("foundation_monitor_lock_child"),
                                                                  QStringList{}, environment);
        ASSERT_TRUE(holder->Started());
        // A started child has not necessarily taken the lock yet, so this polls until the lock
        // reports the child's process id.
        ASSERT_TRUE(testsupport::waitUntil([&] { return RunningMonitorPid(lockFile) == holder->Pid(); }))
            << RunningMonitorPid(lockFile);
        EXPECT_EQ(RunningMonitorPid(), -1) << "another home's monitor is not this home's";
        const testsupport::ChildResult second =
            testsupport::ChildProcess::Run(QStringLiteral("foundation_monitor_lock_child"), {}, environment);
        EXPECT_TRUE(second.exited && second.exitCode == 1) << "a second monitor of the home ends at once";
        {
            // The block ends the life of both lock objects, which is what the check after it
            // relies on.
            MonitorInstanceLock ours;
            EXPECT_TRUE(ours.TryLock()) << "this home's monitor may run beside it";
            EXPECT_EQ(RunningMonitorPid(), qint64(::getpid()));
            MonitorInstanceLock again;
            EXPECT_FALSE(again.TryLock()) << "one monitor per home, in this process too";
            EXPECT_EQ(RunningMonitorPid(lockFile), holder->Pid()) << "testing a lock leaves it held";
        }
        EXPECT_EQ(RunningMonitorPid(), -1) << "the lock goes with the object";

        // Killed, the holder leaves its file but no lock.
        holder.reset();
        // The file outlives its holder, so its presence proves nothing: RunningMonitorPid has to
        // return -1 although the file is there.
        EXPECT_TRUE(QFile::exists(lockFile));
        EXPECT_EQ(RunningMonitorPid(lockFile), -1);
        // The file left behind must not keep the next child from taking the lock.
        testsupport::ChildProcess next(QStringLiteral("foundation_monitor_lock_child"), {}, environment);
        EXPECT_TRUE(testsupport::waitUntil([&] { return RunningMonitorPid(lockFile) == next.Pid(); }))
            << "the next monitor of the home takes it";
    }
}
