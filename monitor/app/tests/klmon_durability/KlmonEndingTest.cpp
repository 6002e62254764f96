// klmon ends in order on SIGTERM, SIGINT and SIGHUP whether its window is
// shown and whatever dialog is open: a subscribed client hears 74565, the
// program ends with status 0 within 5 s, and what it was told is kept.
#include "KlmonUnderTest.h"

#include "foundation/ClientEventManager.h"
#include "foundation/KlMonitor.h"
#include "foundation/ProtocolFrames.h"
#include "platform/Registry.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <thread>

using platform::RegRoot;
using platform::RegistryKey;

namespace {

[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

const QString MonitorKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0");

struct TEndingCase {
    int signal;
    const char* name;
    bool loginDialogOpen;
};

class KlmonEnding : public ::testing::TestWithParam<TEndingCase> {
protected:
    void SetUp() override
    {
        // No stored login: adding a server asks for one in a dialog.
        if (auto base = RegistryKey::open(RegRoot::CurrentUser, MonitorKey)) {
            for (const QString& value : base->valueNames())
                base->deleteValue(value);
            base->deleteSubKeyTree(QStringLiteral("Servers"));
        }
    }
};

} // namespace

TEST_P(KlmonEnding, TheSignalEndsTheMonitorInOrder)
{
    const TEndingCase c = GetParam();
    KlmonUnderTest klmon(QStringList{}); // the window shows
    ASSERT_TRUE(klmon.WaitReady());

    std::atomic<int> closing{0};
    IRemoteClientEx& client = klmon.Client();
    client.Subscribe(MonitorClosingEventId, MakeEventSubscriber([&](IRemoteClient&, qint32, TPacket&) { ++closing; }));
    // An answered change, to be found after the end.
    ASSERT_TRUE(klmon.Services().StoreTreeLogin(QStringLiteral("OTHER_TREE"), QStringLiteral("someone"),
                                                QString(), QStringLiteral("pw")));

    std::atomic<bool> askingDone{false};
    std::thread asking;
    if (c.loginDialogOpen) {
        // Adding a server of a tree without a stored login opens the login
        // dialog; the call waits for it on a connection of its own.
        asking = std::thread([&] {
            try {
                auto other = CreateMonitorClient();
                if (other->Connect()) {
                    auto services = TRemoteKlClient::Create(other, {});
                    IKlMonitorPtr server;
                    services->FindOrAddServer(QStringLiteral("DEMO_TREE"), QStringLiteral("FS1"), server, true);
                }
            } catch (const std::exception&) {
                // the monitor went away under the call
            }
            askingDone = true;
        });
        // The dialog holds the call.
        QThread::msleep(3000);
        ASSERT_FALSE(askingDone) << "the add did not wait for a login";
    }

    QElapsedTimer clock;
    clock.start();
    klmon.Signal(c.signal);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            client.ProcessEvents(50);
            return closing > 0;
        },
        5000))
        << "74565 did not come";
    klmon.DropClient();
    EXPECT_TRUE(klmon.WaitEnd(5000 - int(clock.elapsed()) + 250)) << "still running after 5 s";
    EXPECT_EQ(klmon.ExitCode(), 0);
    if (asking.joinable()) {
        asking.join();
        EXPECT_TRUE(askingDone) << "the login dialog was not cancelled";
    }

    KlmonUnderTest again({QStringLiteral("-Embedding")});
    ASSERT_TRUE(again.WaitReady());
    EXPECT_TRUE(again.Services().IsTreeLoggedIn(QStringLiteral("OTHER_TREE")));
}

INSTANTIATE_TEST_SUITE_P(Signals, KlmonEnding,
                         ::testing::Values(TEndingCase{SIGTERM, "TERM", false}, TEndingCase{SIGINT, "INT", false},
                                           TEndingCase{SIGHUP, "HUP", false}, TEndingCase{SIGTERM, "TERM", true},
                                           TEndingCase{SIGINT, "INT", true}, TEndingCase{SIGHUP, "HUP", true}),
                         [](const ::testing::TestParamInfo<TEndingCase>& info) {
                             return std::string(info.param.name) +
                                    (info.param.loginDialogOpen ? "WithLoginDialog" : "WithWindow");
                         });
