// The panel's busiest Linux processes through the monitor's real remote
// data list "Process.<id>" (read over SSH from the private sshd, served by
// the monitor's local server over loopback): with a busy process on this
// machine "CPU Usage" lists at most five busy processes, the busiest first.
#include "RecordingMonitor.h"
#include "shell/KLViewPlugin.h"
#include "shell/health/MonitorForm.h"
#include "shell/health/PanelLists.h"
#include "shell/health/StatusPanelBar.h"
#include "foundation/ProtocolFrames.h"
#include "foundation/RemoteClient.h"
#include "monitor/server/CustomServer.h"
#include "monitor/datalists/LinuxDataListSourceProvider.h"
#include "monitor/datalists/RemoteDataListServer.h"
#include "monitor/core/tests/SshTestLookup.h"
#include "monitor/core/tests/protocol/ServerTestSupport.h"
#include "testsupport/SshTestServer.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The least the plugin needs from its window here: it reports a Linux server, hands out the
// monitor it was built with and offers no login texts.
class MainWindowOf : public IKLShellExt {
public:
    explicit MainWindowOf(std::shared_ptr<IKlMonitor> monitor) : monitor_(std::move(monitor)) {}
    void CheckServer(bool) override {}
    void RefreshServer() override {}
    bool IsLinuxServer() const override { return true; }
    bool GetLogonTexts(QString&, QString&) const override { return false; }
    std::shared_ptr<IKlMonitor> GetMonitor() const override { return monitor_; }

private:
    std::shared_ptr<IKlMonitor> monitor_;
};

} // namespace

TEST(LinuxProcesses, TheBusiestProcessesOfTheServerAreListed)
{
    REQUIRE_SSHD();
    // The 7 has to match the monitor's id below, since the process list is asked for under that
    // id.
    RegisterLinuxDataListProvider(std::make_shared<TSshTestLookup>(7));
    RegisterRemoteDataListClass();
    testsupport::ServerHolder<TCustomServer> server;
    server.Listen();
    auto client = std::make_shared<TCustomRemoteClient>(QStringLiteral("127.0.0.1"), true, 0,
                                                        QByteArray(KlShellHello), server.PortText());
    ASSERT_TRUE(client->Connect());

    // A process that keeps one processor busy, under a name of its own.
    QProcess busy;
    // exec replaces the shell and starts no child, so the loop runs under the process id that
    // QProcess holds and kill() below ends the loop itself.
    busy.start(QStringLiteral("/bin/sh"), {"-c", "exec -a kalbusyloop /bin/sh -c 'while :; do :; done'"});
    ASSERT_TRUE(busy.waitForStarted());

    auto monitor = std::make_shared<TRecordingMonitor>();
    monitor->id = 7;
    monitor->name = QStringLiteral("OES1");
    monitor->isLinux = true;
    MainWindowOf window(monitor);
    {
        // The inner block ends the form and the plugin before the client they work with is
        // disconnected.
        auto plugin = TKlViewPlugin::Create();
        plugin->SetMainWindow(&window);
        TMonitorForm form(plugin);
        form.SetMonitorClient(client);
        // The list arrives some time after it is first asked for, so each round updates the form
        // again, for up to 30 seconds.
        const bool listed = testsupport::waitUntil(
            [&] {
                form.Update();
                return !form.OESProcessList()->Lines().isEmpty();
            },
            30000);
        EXPECT_TRUE(listed) << form.OESProcessList()->Lines().join(" | ").toStdString();
        const QStringList lines = form.OESProcessList()->Lines();
        EXPECT_LE(lines.size(), 5);
        // A start of 1000 lets the first line pass the order check; after that each load is
        // compared with the one before it.
        int last = 1000;
        for (const QString& line : lines) {
            EXPECT_TRUE(line.endsWith(QLatin1Char('%'))) << line.toStdString();
            // For a line like "name, 97%" the part after the first comma is " 97%"; chopped(1)
            // drops the percent sign and toInt() skips the space, giving 97. A text that does not
            // parse gives 0 and fails the check for loads above 0.
            const int cpu = line.section(QLatin1Char(','), 1).chopped(1).toInt();
            EXPECT_LE(cpu, last) << "busiest first";
            EXPECT_GT(cpu, 0) << "the query leaves idle processes out";
            last = cpu;
        }
        EXPECT_TRUE(form.NavBar()->GroupVisible(TMonitorForm::OESProcessInfo));
        // The plugin was given the address of a local window, so it is told to let go of it first.
        plugin->SetMainWindow(nullptr);
    }
    busy.kill();
    // Waits for the end, so that the QProcess is not destroyed while its program still runs.
    busy.waitForFinished();
    client->Disconnect();
    UnregisterLinuxDataListProvider();
}
