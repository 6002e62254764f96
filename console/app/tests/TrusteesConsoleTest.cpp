// The trustee work in the running console (kltools FS1 against the NetWare
// simulator): a trustee added through the dialog's object browser and taken
// back with Undo, the restrictions window, and a backup of FS1's SYS:DATA
// restored on APPS, with pictures of what was shown on the way.
#include "console/app/tests/ConsoleProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

using namespace consoletest;

namespace {

class TrusteesConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Prepare()) << folder_.Error().toStdString(); }
    void TearDown() override { folder_.StopMonitor(); }

    ProgramFolder folder_;
};

// The text after "<label>: " on its line of the output.
QString LineAfter(const QString& output, const QString& label)
{
    const QRegularExpression line(QRegularExpression::escape(label + QStringLiteral(": ")) + QStringLiteral("([^\n]*)"));
    return line.match(output).captured(1).trimmed();
}

} // namespace

TEST_F(TrusteesConsoleTest, AddUndoRestrictionsAndABackupOfFs1RestoredOnApps)
{
    ASSERT_TRUE(folder_.AddConsole(ConsoleKind::Probe));
    ASSERT_TRUE(folder_.AddMonitor());
    ASSERT_TRUE(folder_.StartMonitorOurselves());
    const QString shots = QStringLiteral(KAL_SCREENSHOT_DIR "/trustees/kltools");
    ASSERT_TRUE(QDir().mkpath(shots));
    const QStringList pictures{"add-trustee-dialog.png", "trustees-tab-outlined.png", "trustees-tab-simple.png",
                               "restrictions-window.png"};
    for (const QString& picture : pictures)
        QFile::remove(QDir(shots).filePath(picture));

    ConsoleRun console(folder_, {QStringLiteral("FS1")}, {{QStringLiteral("KLTOOLS_PROBE_TRUSTEES"), shots}});
    ASSERT_TRUE(console.Start());
    ASSERT_TRUE(console.WaitForLine(QStringLiteral("Trustees probe done"), 120000)) << console.Output().toStdString();
    const QString output = console.Output();
    EXPECT_FALSE(output.contains(QStringLiteral("Trustees probe failed"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("MessageBox"))) << output.toStdString();

    // PLANS holds jsmith; admin.corp added with the dialog's Read and File
    // scan, and gone again after Undo.
    EXPECT_EQ(LineAfter(output, QStringLiteral("Trustees listed")), "2");
    EXPECT_TRUE(LineAfter(output, QStringLiteral("Trustee added")).endsWith(QStringLiteral(" 41"))) << output.toStdString();
    EXPECT_TRUE(LineAfter(output, QStringLiteral("Trustee added")).contains(QStringLiteral("admin"), Qt::CaseInsensitive));
    EXPECT_TRUE(LineAfter(output, QStringLiteral("Trustee undone")).endsWith(QStringLiteral(" none rows 2")))
        << output.toStdString();

    EXPECT_EQ(LineAfter(output, QStringLiteral("Restrictions listed")), "20");
    EXPECT_GT(LineAfter(output, QStringLiteral("Backup written")).toInt(), 0);
    EXPECT_TRUE(LineAfter(output, QStringLiteral("Restore read")).startsWith(QStringLiteral("Retrieved from server FS1")));
    // On APPS: PLANS has jsmith with DB, PROJECTS the mask 41, as on FS1.
    const QString restored = LineAfter(output, QStringLiteral("Restored on APPS"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("jsmith[^= ]*=DB"), QRegularExpression::CaseInsensitiveOption)
                    .match(restored)
                    .hasMatch())
        << restored.toStdString();
    EXPECT_TRUE(restored.endsWith(QStringLiteral("; mask 41"))) << restored.toStdString();

    for (const QString& picture : pictures)
        EXPECT_FALSE(QImage(QDir(shots).filePath(picture)).isNull()) << picture.toStdString();
    console.Close();
    ASSERT_TRUE(console.WaitForEnd(20000)) << console.Output().toStdString();
}
