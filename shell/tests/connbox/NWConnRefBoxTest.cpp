// The connection picker against the real simulator and its demo servers.
#include "shell/NWConnRefBox.h"
#include "foundation/MainThreadDispatcher.h"
#include "netware/Connections.h"
#include "netware/ServerPaths.h"
#include "platform/Registry.h"
#include "netware/client/DriveTable.h"
#include "netware/client/NWClient.h"
#include "testsupport/ModalSupport.h"
#include "shell/tests/SimAttach.h"
#include "testsupport/SimEnvironment.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::SimEnvironment;
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

using shelltest::attach;

QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// Answers the next message box with button once it shows.
void Answer(QMessageBox::StandardButton button, QStringList* texts = nullptr)
{
    testsupport::whenModal<QMessageBox>([button, texts](QMessageBox& box) {
        if (texts)
            *texts << box.text();
        box.button(button)->click();
    });
}

void UnmapAll()
{
    for (int d = 4; d <= 26; ++d)
        nwclient::UnmapNetworkDrive(d);
}

// The machine's "NOMAP" switch for one case.
void SetNoMap(const char* value)
{
    const QString path = QStringLiteral("Software\\Tovik\\Kalmora\\3.00");
    platform::RegistryKey::create(platform::RegRoot::LocalMachine, "Software\\Tovik\\Kalmora").deleteSubKeyTree("3.00");
    if (value)
        platform::RegistryKey::create(platform::RegRoot::LocalMachine, path).writeString("NOMAP", value);
}

} // namespace

TEST(ConnRefBox, ChecksTheSelectedConnectionOnEveryRequest)
{
    const ConnRef fs1 = attach("FS1");
    TNWConnRefBox box;
    QSignalSpy broken(&box, &TNWConnRefBox::connectionBroken);
    QSignalSpy changed(&box, &TNWConnRefBox::changed);
    EXPECT_EQ(box.SelectedConnRef(), ConnRef(-1));
    EXPECT_TRUE(box.LicenseConn);
    EXPECT_TRUE(box.MustBeLogged);

    // Items but none selected: broken, -1, no server.
    box.RefreshList();
    ASSERT_GT(box.count(), 1);
    EXPECT_EQ(changed.count(), 0); // a refresh selects nothing and tells nothing
    EXPECT_EQ(box.GetConnection(), 0u);
    EXPECT_EQ(broken.count(), 1);
    EXPECT_EQ(box.SelectedConnRef(), ConnRef(-1));

    // A default server that is not listed: the first authenticated item.
    box.DefaultServer = "NOSUCH";
    box.SelectDefaultServer();
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(changed.count(), 1);
    box.DefaultServer = "fs1";
    box.SelectDefaultServer(); // a filled box is not read again
    EXPECT_EQ(box.currentText(), QStringLiteral("FS1"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(box.GetConnection(), fs1);
    EXPECT_TRUE(box.HasServer("Fs1"));
    EXPECT_FALSE(box.HasServer("FS"));
    ConnInfoRecord info{};
    ASSERT_TRUE(box.GetConnInfo(box.currentIndex(), info));
    EXPECT_EQ(info.connRef, fs1);
    EXPECT_FALSE(box.GetConnInfo(99, info));

    // Disabled: 0 without a check or a report.
    broken.clear();
    box.setEnabled(false);
    EXPECT_EQ(box.GetConnection(), 0u);
    EXPECT_EQ(broken.count(), 0);
    box.setEnabled(true);
}

TEST(ConnRefBox, ALostConnectionIsReportedTwiceAndEmptiesTheList)
{
    attach("FS1");
    const ConnRef apps = attach("APPS");
    TNWConnRefBox box;
    box.ShowMessages = true;
    box.DefaultServer = "APPS";
    box.SelectDefaultServer();
    ASSERT_EQ(box.GetConnection(), apps);
    QSignalSpy broken(&box, &TNWConnRefBox::connectionBroken);
    ASSERT_EQ(nwclient::DetachFromServer(apps), 0);
    QStringList warnings;
    Answer(QMessageBox::Ok, &warnings);
    EXPECT_EQ(box.GetConnection(), 0u);
    EXPECT_EQ(broken.count(), 2);
    EXPECT_EQ(warnings, QStringList{"Connection to server APPS broken !"});
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.SelectedConnRef(), ConnRef(-1));

    // Not bound to be logged in: an empty box reports once and reads nothing.
    broken.clear();
    box.MustBeLogged = false;
    EXPECT_EQ(box.GetConnection(), 0u);
    EXPECT_EQ(broken.count(), 1);
    EXPECT_EQ(box.count(), 0);

    // Bound to be: the list is read again and the default server chosen,
    // so the same call hands it out.
    box.MustBeLogged = true;
    box.DefaultServer = "FS1";
    broken.clear();
    EXPECT_EQ(box.GetConnection(), FindConnRefByServer("FS1", true));
    EXPECT_EQ(broken.count(), 0);
    EXPECT_EQ(box.currentText(), QStringLiteral("FS1"));
}

TEST(ConnRefBox, MapsTheServersSysVolumeWhenAllowed)
{
    const ConnRef fs1 = attach("FS1");
    const ConnRef apps = attach("APPS");
    UnmapAll();
    const struct {
        const char* value; // nullptr: no key
        bool mapDrive;
    } cases[] = {{nullptr, false}, {"1", false}, {"0", true}, {"", true}};
    for (const auto& c : cases) {
        SetNoMap(c.value);
        EXPECT_EQ(TNWConnRefBox().MapDrive, c.mapDrive) << (c.value ? c.value : "(none)");
    }

    TNWConnRefBox box;
    ASSERT_TRUE(box.MapDrive);
    box.DefaultServer = "FS1";
    box.SelectDefaultServer();
    EXPECT_EQ(box.SysDriveNumber(), 26); // the highest free letter, Z:
    EXPECT_EQ(TNWConnRefBox::MappedSysDrive(), 26);
    EXPECT_EQ(box.GetSysDrive(), 'Z');

    // A server with a SYS: drive of its own uses it; the box's Z: goes.
    ASSERT_EQ(MapDrive(apps, 'J', "SYS:"), true);
    box.RefreshList();
    box.setCurrentIndex(int(Items(box).indexOf("APPS")));
    EXPECT_EQ(box.SysDriveNumber(), 10);
    EXPECT_EQ(TNWConnRefBox::MappedSysDrive(), -1);
    std::uint16_t status = 0;
    nwclient::DriveMapping mapping;
    ASSERT_EQ(nwclient::GetDriveStatus(26, status, mapping), 0);
    EXPECT_EQ(status, nwclient::drive::Unused);

    // Every letter taken by another server: no drive at all, never a letter
    // that is not this server's SYS:.
    box.setCurrentIndex(int(Items(box).indexOf("FS1")));
    for (char d = 'D'; d <= 'Z'; ++d)
        MapDrive(apps, d, "APPS:");
    EXPECT_EQ(box.GetConnection(), fs1);
    EXPECT_EQ(box.GetSysDrive(), 0);
    UnmapAll();
    TNWConnRefBox::ReleaseMappedSysDrive();
    SetNoMap(nullptr);
}

TEST(ConnRefBox, NoConnectionsAsksUntilThereIsOne)
{
    QList<TConnListObj> all;
    GetConnectionList(all, false);
    for (const TConnListObj& c : all)
        nwclient::DetachFromServer(c.info.connRef);
    TNWConnRefBox box;
    box.MapDrive = false;
    int logins = 0;
    box.OnLogin = [&] {
        ++logins;
        attach("FS1");
    };
    QStringList questions;
    // Retry with nothing changed asks again; Yes logs in.
    Answer(QMessageBox::Retry, &questions);
    QTimer::singleShot(200, [&] { Answer(QMessageBox::Yes, &questions); });
    const ConnRef got = box.GetConnection();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(questions.value(0).startsWith("No connections found."));
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(got, FindConnRefByServer("FS1", true));
    EXPECT_NE(got, 0u);

    // Abort ends the application: no server.
    nwclient::DetachFromServer(got);
    TNWConnRefBox other;
    other.MapDrive = false;
    Answer(QMessageBox::Abort);
    EXPECT_EQ(other.GetConnection(), 0u);
    EXPECT_TRUE(ApplicationTerminated());
}
