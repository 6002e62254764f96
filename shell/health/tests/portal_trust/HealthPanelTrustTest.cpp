// The "Health Monitor" panel while the server's portal certificate is not
// trusted: the simulator's HTTPS portal with a certificate of a CA the user
// does not trust (made here), read through the server's monitor object.
// The panel says so, offers "Trust certificate...", and after "Trust for
// FS1" in the certificate's window reads the health page.
#include "testsupport/FakeMonitor.h"
#include "counters/HTMLPageImporter.h"
#include "counters/PortalTrust.h"
#include "shell/KLConnection.h"
#include "shell/KLViewPlugin.h"
#include "shell/health/MonitorForm.h"
#include "shell/health/PanelLists.h"
#include "shell/health/PortalCertificateDlg.h"
#include "shell/health/StatusPanelBar.h"
#include "shell/health/tests/healthpanel/RecordingMonitor.h"
#include "shell/parts/ImagesModule.h"
#include "netware/Connections.h"
#include "netware/client/NWClient.h"
#include "netware/client/SimProcess.h"
#include "testsupport/ModalAnswer.h"
#include "testsupport/TestCertificates.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PanelShell : public IKLShellExt {
public:
    void CheckServer(bool) override {}
    void RefreshServer() override {}
    bool IsLinuxServer() const override { return false; }
    bool GetLogonTexts(QString& user, QString& password) const override
    {
        user.clear();
        password.clear();
        return false;
    }
    std::shared_ptr<IKlMonitor> GetMonitor() const override { return monitor; }

    std::shared_ptr<TRecordingMonitor> monitor;
};

class HealthPanelTrust : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(testsupport::MakeTestCertificates(dir.path()));
        ASSERT_TRUE(sim.start(QStringLiteral(KAL_NWSIM_PATH), QStringLiteral(KAL_NWSIM_SCENARIO), dir.filePath("data"),
                              {"--reset", "--portal", "--portal-cert", dir.filePath("server.pem"), "--portal-key",
                               dir.filePath("server.key")}))
            << sim.errorText().toStdString();
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
        const int https = sim.portalPort(QStringLiteral("FS1"), true);
        ASSERT_NE(https, 0);
        // The user trusts nothing of FS1's yet.
        QString error;
        ASSERT_TRUE(TPortalTrustStore::SetCAFile(QString(), error)) << error.toStdString();
        TPortalTrustStore::RemoveAccepted(QStringLiteral("FS1"));
        TPortalTrustStore::ClearUntrusted(QStringLiteral("FS1"));
        // FS1's monitor object reads the portal over HTTPS with the
        // standard check and the user's trust alone (no CA file is set).
        auto monitor = std::make_shared<TRecordingMonitor>();
        nwclient::ConnRef ref = FindConnRefByServer(QStringLiteral("FS1"), true);
        if (ref == 0)
            nwclient::AttachToServer(QStringLiteral("FS1"), QStringLiteral("admin.corp"), ref);
        ASSERT_NE(ref, 0u);
        monitor->connRef = qint32(ref);
        monitor->portal = std::make_shared<THTMLPageImporter>(QStringLiteral("127.0.0.1"), https,
                                                              QStringLiteral("admin.corp"),
                                                              QStringLiteral("Kalmora-Admin1"), true);
        monitor->portal->SetServerName(QStringLiteral("FS1"));
        shell.monitor = monitor;
        plugin = TKlViewPlugin::Create();
        plugin->SetMainWindow(&shell);
        plugin->GetOwnConnection()->SetConnRef(monitor->connRef);
        form = std::make_unique<TMonitorForm>(plugin, nullptr, &images);
    }
    void TearDown() override
    {
        form.reset();
        if (plugin)
            plugin->SetMainWindow(nullptr);
        plugin.reset();
        sim.stop();
    }
    QLabel* TrustLink() const { return form->findChild<QLabel*>(QStringLiteral("lblTrustPortalCertificate")); }
    QString Caption() const { return form->NavBar()->GroupCaption(TMonitorForm::Health); }
    // The link as a user follows it, the certificate's window answered by
    // the button of choice.
    void FollowTrustLink(bool trust)
    {
        QStringList seen;
        ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<TPortalCertificateDlg*>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            seen << dialog->Field(QStringLiteral("Fingerprint"));
            (trust ? dialog->TrustButton() : dialog->CancelButton())->click();
        });
        Q_EMIT TrustLink()->linkActivated(QStringLiteral("#"));
        ASSERT_EQ(seen.size(), 1) << "the certificate's window did not show once";
        EXPECT_FALSE(seen[0].isEmpty());
    }

    QTemporaryDir dir;
    nwclient::SimProcess sim;
    PanelShell shell;
    // The test's own pictures, as the console hands its own to the panel.
    TImagesModule images{32};
    std::shared_ptr<TKlViewPlugin> plugin;
    std::unique_ptr<TMonitorForm> form;
};

} // namespace

TEST_F(HealthPanelTrust, AnUntrustedCertificateIsShownWithItsLinkAndTrustingItBringsTheHealthPage)
{
    form->Update();
    TStatusPanelBar* bar = form->NavBar();
    ASSERT_TRUE(bar->GroupVisible(TMonitorForm::Health));
    EXPECT_EQ(Caption(), PortalNotTrustedText);
    ASSERT_NE(TrustLink(), nullptr);
    EXPECT_FALSE(TrustLink()->isHidden());
    EXPECT_TRUE(TrustLink()->text().contains(QStringLiteral("Trust certificate...")));
    EXPECT_TRUE(TrustLink()->toolTip().startsWith(QStringLiteral("SSL certificate problem")))
        << TrustLink()->toolTip().toStdString();
    EXPECT_TRUE(form->HealthProblemList()->isHidden());
    TPortalCertificate pinned;
    EXPECT_FALSE(TPortalTrustStore::Accepted(QStringLiteral("FS1"), pinned));

    // Cancel trusts nothing: the panel stays as it was.
    FollowTrustLink(false);
    EXPECT_FALSE(TPortalTrustStore::Accepted(QStringLiteral("FS1"), pinned));
    EXPECT_EQ(Caption(), PortalNotTrustedText);
    EXPECT_FALSE(TrustLink()->isHidden());

    // "Trust for FS1" pins the certificate and the panel reads the page.
    FollowTrustLink(true);
    EXPECT_TRUE(TPortalTrustStore::Accepted(QStringLiteral("FS1"), pinned));
    EXPECT_FALSE(pinned.fingerprint.isEmpty());
    EXPECT_TRUE(TrustLink()->isHidden());
    EXPECT_NE(Caption(), PortalNotTrustedText);
    EXPECT_TRUE(Caption().contains(QStringLiteral("Health Problem"))) << Caption().toStdString();
    TPortalCertificate certificate;
    QString reason;
    EXPECT_FALSE(TPortalTrustStore::Untrusted(QStringLiteral("FS1"), certificate, reason));

    // A fresh panel finds the pin and shows the health page at once.
    form = std::make_unique<TMonitorForm>(plugin, nullptr, &images);
    form->Update();
    EXPECT_TRUE(TrustLink()->isHidden());
    EXPECT_TRUE(Caption().contains(QStringLiteral("Health Problem"))) << Caption().toStdString();
}

TEST_F(HealthPanelTrust, TheUsersCAFileTrustsThePortalWithoutALink)
{
    QString error;
    ASSERT_TRUE(TPortalTrustStore::SetCAFile(dir.filePath("test-ca.pem"), error)) << error.toStdString();
    form->Update();
    EXPECT_TRUE(TrustLink()->isHidden());
    EXPECT_TRUE(Caption().contains(QStringLiteral("Health Problem"))) << Caption().toStdString();
    TPortalCertificate pinned;
    EXPECT_FALSE(TPortalTrustStore::Accepted(QStringLiteral("FS1"), pinned));
    // A CA that signed nothing of the portal's is no trust at all.
    ASSERT_TRUE(TPortalTrustStore::SetCAFile(dir.filePath("other-ca.pem"), error)) << error.toStdString();
    form = std::make_unique<TMonitorForm>(plugin, nullptr, &images);
    form->Update();
    EXPECT_EQ(Caption(), PortalNotTrustedText);
    EXPECT_FALSE(TrustLink()->isHidden());
}
