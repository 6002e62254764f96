// The properties dialog over the monitor's real wire: the console's proxy
// of a monitored server talks over loopback to a local server of the
// monitor core whose server object answers the getters and records every
// call it gets, so the order of the writes is the order on the wire.
#include "shell/health/KlServerPropertiesDlg.h"
#include "shell/health/ServerPropertiesFrame.h"
#include "foundation/Packet.h"
#include "foundation/ProtocolFrames.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlMonitor.h"
#include "monitor/server/CustomServer.h"
#include "monitor/server/ServerObjects.h"
#include "monitor/core/tests/protocol/ServerTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMutex>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Guards wireCalls, which the server object fills while the test polls it, possibly from another
// thread.
QMutex callsLock;
QStringList wireCalls;

// Class 1537 for one Linux server "OES1" with a stored SSH login.
class TRecordedMonitorObject : public TCustomSrvObject {
public:
    using TCustomSrvObject::TCustomSrvObject;

    // Plays the monitored server: getters write fixed answers, setters add a line to wireCalls,
    // and an unknown method number returns -1 in place of 0.
    qint32 Call(qint32 method, TPacket& request, TPacket* replyPacket) override
    {
        // A one-way call brings no reply packet. This local one takes its place, so the cases can
        // write without testing for null.
        TPacket oneWay;
        TPacket& reply = replyPacket ? *replyPacket : oneWay;
        auto record = [](const QString& line) {
            QMutexLocker hold(&callsLock);
            wireCalls << line;
        };
        switch (method) {
        case 18: reply.WriteByte(1); return 0;
        case 1: reply.WriteString(QStringLiteral("OES1")); return 0;
        case 23: case 24: reply.WriteBoolean(true); return 0;
        case 25: case 35: reply.WriteBoolean(false); return 0;
        // The 90 appears in the dialog's health interval box and comes back as "31 90" on OK; the
        // 45 of the next case comes back as "32 45".
        case 26: reply.WriteInteger(90); return 0;
        case 27: reply.WriteInteger(45); return 0;
        case 38: reply.WriteBoolean(true); return 0;
        case 36:
            // The order of these writes is the layout of the reply: user, password, port. Method
            // 37 reads its request in the same order.
            reply.WriteString(QStringLiteral("root"));
            reply.WriteString(QStringLiteral("Wire-Secret9"));
            reply.WriteInteger(2022);
            return 0;
        case 28: case 29: case 30: case 34:
            record(QStringLiteral("%1 %2").arg(method).arg(request.ReadByte()));
            return 0;
        case 31: case 32:
            record(QStringLiteral("%1 %2").arg(method).arg(request.ReadInteger()));
            return 0;
        case 37: {
            // The strings are read in statements of their own because C++ leaves the order of
            // evaluating function arguments open; read inside one arg() call, the two could be
            // swapped.
            const QString user = request.ReadString();
            const QString password = request.ReadString();
            record(QStringLiteral("37 %1 %2 %3").arg(user, password).arg(request.ReadInteger()));
            return 0;
        }
        default:
            return -1;
        }
    }
    qint32 ClassId() const override { return TRemoteKlMonitor::RemoteClassId; }
};

} // namespace

TEST(MonitorWire, OkWritesEverySettingInOrderAndTheStoredPasswordUnchanged)
{
    // Has to be registered before the proxy is created, so that the server can make an object of
    // this class for it.
    RegisterServerClass(TRemoteKlMonitor::RemoteClassId, ServerObjectFactory<TRecordedMonitorObject>());
    testsupport::ServerHolder<TCustomServer> server;
    server.Listen();
    auto client = std::make_shared<TCustomRemoteClient>(QStringLiteral("127.0.0.1"), true, 0,
                                                        QByteArray(KlShellHello), server.PortText());
    ASSERT_TRUE(client->Connect());
    {
        const auto monitor = TRemoteKlMonitor::Create(client, 4, {});
        ASSERT_TRUE(monitor);
        // Cancel goes first: had it written anything, those calls would stand at the head of the
        // recorded list and fail the comparison at the end.
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(ok ? "OK" : "Cancel");
            TKlServerPropertiesDlg dialog;
            // Execute blocks until the dialog closes, so the checks and the closing run from a
            // timer inside its event loop.
            QTimer::singleShot(0, &dialog, [&] {
                EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Server Monitoring Properties - OES1"));
                EXPECT_EQ(dialog.ServerProperties()->edHealthMonitoringTime()->value(), 90);
                EXPECT_EQ(dialog.edPort()->value(), 2022);
                // The box does not show the stored password, yet the expected calls contain it: a
                // field left untouched sends the stored one back.
                EXPECT_NE(dialog.edSSHPasswd()->text(), QStringLiteral("Wire-Secret9"));
                // The single change made in the dialog. It turns up as "28 0", while the interval
                // is still written as 90.
                dialog.ServerProperties()->cbHealthMonitoring()->setChecked(false);
                ok ? dialog.accept() : dialog.reject();
            });
            EXPECT_EQ(dialog.Execute(monitor, 1), ok);
        }
    }
    // The writes are asynchronous on the wire: wait for the last one.
    EXPECT_TRUE(testsupport::waitUntil([] {
        // The lock is taken anew for each poll and released in between, so the server can go on
        // recording.
        QMutexLocker hold(&callsLock);
        return wireCalls.size() >= 7;
    }));
    QMutexLocker hold(&callsLock);
    // Compares whole lists, so an extra, missing or swapped write fails as well as a wrong value.
    EXPECT_EQ(wireCalls, (QStringList{"29 1", "28 0", "31 90", "30 0", "32 45", "34 1", "37 root Wire-Secret9 2022"}));
    client->Disconnect();
}
