// The simulator refuses a scenario number that its field cannot hold (a
// negative, huge or broken figure) with the field's name, instead of
// starting with whatever the cast made of it; and what it keeps is the
// user's alone.
#include "netware/client/SimProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The demo scenario and its seed files, copied with one text replaced.
QString DemoWith(const QTemporaryDir& dir, const QByteArray& from, const QByteArray& to)
{
    const QDir share = QFileInfo(QStringLiteral(KAL_NWSIM_SCENARIO)).absoluteDir();
    for (const QString& name : share.entryList({QStringLiteral("*.json")}, QDir::Files))
        QFile::copy(share.filePath(name), dir.filePath(name));
    const QString scenario = dir.filePath(QFileInfo(QStringLiteral(KAL_NWSIM_SCENARIO)).fileName());
    QFile file(scenario);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    file.close();
    // With an empty search text the demo is written back unchanged, as the second test needs.
    if (!from.isEmpty()) {
        // Without this check an edited demo would reach the simulator unaltered, and the case
        // would test nothing.
        if (!text.contains(from))
            return {};
        text.replace(from, to);
    }
    // QFile::copy carries over the source's permissions, so a copy of a read-only demo could not
    // be opened for writing. Removing it first lets the open create a new file.
    QFile::remove(scenario);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return scenario;
}

// Permission bits alone, or -1 when stat fails, so a missing path cannot equal an expected mode.
int ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST(NwsimScenarioNumbers, ANumberItsFieldCannotHoldIsRefusedWithItsName)
{
    // Each replacement stays valid JSON, so it is the figure that gets refused and not the syntax.
    // 1e300 and 1e30 lie beyond a 64-bit integer, 2.5 has a fraction, and the other two are below
    // zero.
    const struct {
        const char* what;
        QByteArray from;
        QByteArray to;
        const char* field;
    } cases[] = {
        {"negative user limit", "\"limitKB\": 1048576}", "\"limitKB\": -5}", "userLimits.limitKB"},
        {"huge user limit", "\"limitKB\": 1048576}", "\"limitKB\": 1e300}", "userLimits.limitKB"},
        {"broken user limit", "\"limitKB\": 1048576}", "\"limitKB\": 2.5}", "userLimits.limitKB"},
        {"huge directory limit", "\"limitKB\": 512000}", "\"limitKB\": 1e30}", "dirLimits.limitKB"},
        {"negative idle time", "\"idleMinutes\": 45", "\"idleMinutes\": -1", "connectionActivity.idleMinutes"},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps one run's files out of the next.
        QTemporaryDir dir;
        const QString scenario = DemoWith(dir, c.from, c.to);
        ASSERT_FALSE(scenario.isEmpty()) << c.what << ": the demo no longer holds " << c.from.constData();
        QProcess sim;
        sim.start(QStringLiteral(KAL_NWSIM_PATH),
                  {"--scenario", scenario, "--data", dir.filePath("data"), "--reset", "--port", "0"});
        // Fails when the simulator did not start or still runs after 20 seconds, as it might had
        // it accepted the number.
        ASSERT_TRUE(sim.waitForFinished(20000)) << c.what;
        const QByteArray error = sim.readAllStandardError();
        EXPECT_NE(sim.exitCode(), 0) << c.what;
        // Both texts are required, so an exit for some other reason does not pass.
        EXPECT_TRUE(error.contains(c.field) && error.contains("is not a whole number")) << c.what << ": " << error.constData();
    }
}

TEST(NwsimScenarioNumbers, TheStateWithItsPasswordHashesIsTheUsersAlone)
{
    QTemporaryDir dir;
    const QString scenario = DemoWith(dir, {}, {});
    ASSERT_FALSE(scenario.isEmpty());
    nwclient::SimProcess sim;
    const QString data = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, scenario, data, {"--reset"})) << sim.errorText().toStdString();
    sim.stop();
    // Owner read and write only; the folders below also need the execute bit to be entered.
    EXPECT_EQ(ModeOf(data + QStringLiteral("/state.db")), 0600);
    EXPECT_EQ(ModeOf(data), 0700);
    EXPECT_EQ(ModeOf(data + QStringLiteral("/volumes")), 0700);
}
