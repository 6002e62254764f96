// Help > Check Updates in klmon's window against the demo's set-up: the
// update folder on FS1's HTTPS portal of the simulator, its certificate
// trusted through the user's portal CA file, the window answered as a user
// does. The automatic-check switch is kept where klmon reads it.
#include "counters/PortalTrust.h"
#include "shell/update/CheckUpdateForm.h"
#include "monitor/app/KlDataModule.h"
#include "monitor/app/KlMonMain.h"
#include "shell/IntfRegistry.h"
#include "platform/Registry.h"
#include "netware/client/SimProcess.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

namespace {

struct Answer {
    bool shown = false;
    bool finished = false;
    bool autoChecked = false;
    QString top, center;
};

// Waits for the update window, reads what it says once its check ended,
// clicks its automatic-check box when asked to, and closes it.
void AnswerUpdateWindow(Answer& answer, bool clickAutoCheck)
{
    QTimer::singleShot(0, [&answer, clickAutoCheck] {
        TCheckUpdateForm* form = nullptr;
        testsupport::waitUntil([&] { return (form = qobject_cast<TCheckUpdateForm*>(QApplication::activeModalWidget())); },
                               10000);
        if (!form)
            return;
        answer.shown = true;
        answer.finished = testsupport::waitUntil([&] { return form->Finished(); }, 30000);
        answer.top = form->TopLabel()->text();
        answer.center = form->CenterLabel()->text();
        answer.autoChecked = form->AutoCheckBox()->isChecked();
        if (clickAutoCheck)
            form->AutoCheckBox()->click();
        form->reject();
    });
}

bool AutoCheckStored()
{
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                                 QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\KlMon\\MainForm"));
    return !key || key->readInteger(QStringLiteral("MonitorCheckUpdates.Auto"), 1) != 0;
}

} // namespace

TEST(KlmonCheckUpdates, TheDemoPortalsUpdateFileAnswersThroughTheUsersCAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::MakeTestCertificates(dir.path()));
    nwclient::SimProcess sim;
    ASSERT_TRUE(sim.start(QStringLiteral(KAL_NWSIM_PATH), QStringLiteral(KAL_NWSIM_SCENARIO), dir.filePath("data"),
                          {"--reset", "--portal", "--portal-cert", dir.filePath("server.pem"), "--portal-key",
                           dir.filePath("server.key")}))
        << sim.errorText().toStdString();
    // The demo's set-up: the update folder on FS1's portal.
    platform::RegistryKey::create(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Updates"))
        .writeString(QStringLiteral("UpdateFolder"),
                     QStringLiteral("https://127.0.0.1:%1/kalmora/updates/").arg(sim.portalPort(QStringLiteral("FS1"), true)));
    TKlDataModule data;
    TIntfRegList plugins;
    TKlMonMain window(&data.UserConfigStorage, plugins, true);
    QAction* check = window.findChild<QAction*>(QStringLiteral("acnCheckUpdates"));
    ASSERT_TRUE(check);

    // Without the CA file the certificate is not trusted: the window says
    // the check failed.
    QString error;
    ASSERT_TRUE(TPortalTrustStore::SetCAFile(QString(), error)) << error.toStdString();
    Answer untrusted;
    AnswerUpdateWindow(untrusted, false);
    check->trigger();
    ASSERT_TRUE(untrusted.shown) << "no update window";
    EXPECT_TRUE(untrusted.finished);
    EXPECT_TRUE(untrusted.center.startsWith("Error due checking updates")) << untrusted.center.toStdString();
    EXPECT_TRUE(untrusted.autoChecked) << "the automatic check is on by default";

    // With the demo's CA as the user's portal CA file: the demo's update
    // file names this version. The switch the user clears is kept.
    ASSERT_TRUE(TPortalTrustStore::SetCAFile(dir.filePath("test-ca.pem"), error)) << error.toStdString();
    Answer trusted;
    AnswerUpdateWindow(trusted, true);
    check->trigger();
    ASSERT_TRUE(trusted.shown);
    EXPECT_TRUE(trusted.finished);
    EXPECT_EQ(trusted.top, QStringLiteral("You have the latest version (7.0).")) << trusted.center.toStdString();
    EXPECT_FALSE(AutoCheckStored());

    Answer again;
    AnswerUpdateWindow(again, false);
    check->trigger();
    EXPECT_FALSE(again.autoChecked) << "the switch is read back";
    sim.stop();
}
