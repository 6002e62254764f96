// The process list of this machine as the console shows it: a grid bound
// through the dataset adapter to "Process.<id>", read by the monitor's
// local server over loopback from the private sshd. Leaves the picture
// process-list.png in test-output/ of the build folder.
#include "foundation/ObjDataSet.h"
#include "foundation/ProtocolFrames.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteObjDataSetAdapter.h"
#include "monitor/server/CustomServer.h"
#include "monitor/datalists/LinuxDataListSourceProvider.h"
#include "monitor/datalists/RemoteDataListServer.h"
#include "monitor/core/tests/SshTestLookup.h"
#include "monitor/core/tests/protocol/ServerTestSupport.h"
#include "testsupport/SshTestServer.h"
#include "ui/GridView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>

// Takes a process list from the provider to the screen and saves what the grid paints. Provider
// and list class are registered first, then the server listens and the client connects to its
// port; the adapter fills the dataset over that client, and the grid uses the dataset as its
// model. Teardown runs backwards: the adapter lets go of the dataset, grid and adapter end with
// their block, then connection and provider go.
TEST(ProcessListPicture, GridShowsTheProcessesOfThisMachine)
{
    REQUIRE_SSHD();
    RegisterLinuxDataListProvider(std::make_shared<TSshTestLookup>(3));
    RegisterRemoteDataListClass();
    testsupport::ServerHolder<TCustomServer> server;
    server.Listen();
    auto client = std::make_shared<TCustomRemoteClient>(
        QStringLiteral("127.0.0.1"), true, 0, QByteArray(KlShellHello), server.PortText());
    ASSERT_TRUE(client->Connect());

    // The fields are set up before the adapter is attached; ProcessID is looked up by this name
    // further down.
    TObjDataSet dataSet;
    dataSet.AddField(QStringLiteral("ProcessID"), QMetaType::fromType<int>());
    dataSet.AddField(QStringLiteral("Executable"), QMetaType::fromType<QString>());
    dataSet.AddField(QStringLiteral("CPUUtilization"), QMetaType::fromType<int>());
    dataSet.AddField(QStringLiteral("MemUtilization"), QMetaType::fromType<int>());
    dataSet.AddField(QStringLiteral("ResidentMemSize"), QMetaType::fromType<int>());
    dataSet.AddField(QStringLiteral("ThreadCount"), QMetaType::fromType<int>());
    dataSet.AddField(QStringLiteral("State"), QMetaType::fromType<QString>());
    dataSet.AddField(QStringLiteral("User"), QMetaType::fromType<QString>());
    dataSet.AddField(QStringLiteral("Terminal"), QMetaType::fromType<QString>());
    {
        // The inner block ends the adapter and the grid while the client is still connected and
        // the dataset still exists. The 3 in the name is the number the lookup was made with.
        TRemoteObjDataSetAdapter adapter(client, &dataSet, QStringLiteral("Process.3"));
        ASSERT_TRUE(dataSet.Active());
        TPacket reply;
        EXPECT_EQ(adapter.CallFunction(QStringLiteral("Refresh"), nullptr, &reply), 0);
        adapter.Refresh(true);
        ASSERT_GT(dataSet.RecordCount(), 1);
        bool init = false;
        // Record numbers run from 1 to RecordCount() inclusive. A running Linux system has a
        // process 1, so this row can be expected without knowing the machine.
        for (int recNo = 1; recNo <= dataSet.RecordCount(); ++recNo)
            init = init || dataSet.FieldValue(recNo, QStringLiteral("ProcessID")).toInt() == 1;
        EXPECT_TRUE(init) << "process 1 is not listed";

        TGridView view;
        view.SetSourceModel(&dataSet);
        view.resize(960, 480);
        view.show();
        // Handles the pending show and layout events, so that the picture is taken of a laid-out
        // grid.
        QCoreApplication::processEvents();
        const QImage picture = view.grab().toImage();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
        QDir().mkpath(folder);
        EXPECT_TRUE(!picture.isNull() && picture.save(folder + QStringLiteral("/process-list.png")));
        adapter.SetDataSet(nullptr);
    }
    client->Disconnect();
    UnregisterLinuxDataListProvider();
}
