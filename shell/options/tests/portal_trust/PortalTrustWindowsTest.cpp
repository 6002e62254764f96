// The windows of the user's portal trust against the simulator's HTTPS
// portal: the certificate question of an interactive program (asked from
// a worker thread), the options window's CA file and certificate list,
// and the server properties' "Portal" page.
#include "counters/HTMLPageImporter.h"
#include "counters/PortalTrust.h"
#include "shell/ConsoleOptions.h"
#include "shell/health/PortalCertificateDlg.h"
#include "shell/health/PortalTrustPages.h"
#include "shell/options/SettingsDlg.h"
#include "platform/Registry.h"
#include "netware/client/SimProcess.h"
#include "testsupport/ModalAnswer.h"
#include "testsupport/ModalSupport.h"
#include "testsupport/TestCertificates.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// One simulator serves all tests of the program. gtest runs SetUp before the first test and
// TearDown after the last, and the tests reach the simulator and its files through env.
class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The order matters: the folder must exist before the certificates are made in it, and the
        // simulator's command line names two of those files.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(testsupport::MakeTestCertificates(dir.path()));
        ASSERT_TRUE(sim.start(QStringLiteral(KAL_NWSIM_PATH), QStringLiteral(KAL_NWSIM_SCENARIO), file("data"),
                              {"--reset", "--portal", "--portal-cert", file("server.pem"), "--portal-key",
                               file("server.key")}))
            << sim.errorText().toStdString();
        QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    }
    void TearDown() override { sim.stop(); }
    QString file(const QString& name) const { return dir.filePath(name); }

    // Declared before the simulator and so destroyed after it: the folder with its data and
    // certificates outlives the process object that uses them.
    QTemporaryDir dir;
    nwclient::SimProcess sim;
};

Environment* env = nullptr;
// Registered during static initialization, before the tests run. gtest owns the object and deletes
// it, so env must not be deleted here.
[[maybe_unused]] auto* registered = ::testing::AddGlobalTestEnvironment(env = new Environment);

void Shot(QWidget& widget, const char* name)
{
    QCoreApplication::processEvents(); // the layouts follow the texts set last
    widget.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name)));
}

class PortalTrustWindows : public ::testing::Test {
protected:
    void SetUp() override { Forget(); }
    void TearDown() override { Forget(); }
    // Runs before and after each test, because both things it resets outlive a test: the prompt is
    // shared by the whole process and the trust lies in the registry. A pin left behind would let
    // a later test's first request through without a question. When the key does not exist there
    // is nothing to delete.
    static void Forget()
    {
        SetPortalCertificatePrompt({});
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser,
                                                   QStringLiteral("Software\\Tovik\\Kalmora\\7.0")))
            key->deleteSubKeyTree(QStringLiteral("Portal Trust"));
    }
    // The connection goes to the local address, on the HTTPS or the plain HTTP port of FS1. The
    // server name is set apart from it because the trust is kept under that name and not under the
    // address.
    static std::unique_ptr<THTMLPageImporter> Importer(bool secure = true)
    {
        auto importer = std::make_unique<THTMLPageImporter>(
            QStringLiteral("127.0.0.1"), env->sim.portalPort(QStringLiteral("FS1"), secure),
            QStringLiteral("admin.corp"), QStringLiteral("Kalmora-Admin1"), secure);
        importer->SetServerName(QStringLiteral("FS1"));
        return importer;
    }
    // Fetches the health page on a worker thread, as the programs' jobs do,
    // while the main thread answers the windows.
    static bool FetchOnWorker(THTMLPageImporter& importer)
    {
        // The flag is atomic because the main thread polls it while the worker sets it. The plain
        // ok is read only after the join, which makes the worker's write visible.
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread worker([&] {
            ok = importer.GetPage(QStringLiteral("/NWHealth"));
            done = true;
        });
        // The main thread must keep handling events: the question is a window and has to run here
        // while the worker waits for its answer. Joining at once would leave both threads waiting
        // for each other.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        worker.join();
        return ok;
    }
};

TEST_F(PortalTrustWindows, TheQuestionShowsTheCertificateCancelFailsTrustPins)
{
    InstallPortalCertificatePrompt();
    // The texts are copied while the window is open, since the checks run after the fetch has
    // returned.
    struct Seen {
        QString title, subject, issuer, validity, fingerprint, reason, trustCaption;
    };
    std::vector<Seen> seen;
    // Captured by reference, so the same handler clicks Cancel in the first part and Trust once
    // this is set to true.
    bool answer = false;
    ModalAnswer answering([&](QWidget* modal) {
        // The cast gives null for a window of another class, which is then left alone.
        auto* dialog = qobject_cast<TPortalCertificateDlg*>(modal);
        if (!dialog)
            return;
        seen.push_back({dialog->windowTitle(), dialog->Field("Subject"), dialog->Field("Issuer"),
                        dialog->Field("Validity"), dialog->Field("Fingerprint"), dialog->Field("Reason"),
                        dialog->TrustButton()->text()});
        Shot(*dialog, "certificate-question");
        (answer ? dialog->TrustButton() : dialog->CancelButton())->click();
    });
    auto importer = Importer();
    EXPECT_FALSE(FetchOnWorker(*importer));
    // The entry is read below, so the test must stop here if no question came.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Portal Certificate - FS1");
    EXPECT_EQ(seen[0].trustCaption, "Trust for FS1");
    EXPECT_EQ(seen[0].subject, "CN=127.0.0.1");
    EXPECT_EQ(seen[0].issuer, "CN=Kalmora test-ca");
    EXPECT_TRUE(seen[0].validity.startsWith("From ")) << seen[0].validity.toStdString();
    // 31 colons separate 32 groups.
    EXPECT_EQ(seen[0].fingerprint.count(QLatin1Char(':')), 31);
    // The window gives the same reason as the failed request reports, so the two texts can be
    // compared directly.
    EXPECT_EQ(seen[0].reason, importer->GetLastError());
    EXPECT_TRUE(importer->GetLastError().startsWith("SSL certificate problem"));
    // Asked once for this certificate: the next request fails at once.
    EXPECT_FALSE(FetchOnWorker(*importer));
    EXPECT_EQ(seen.size(), 1u);

    // The next run of the program asks again; Trust pins and the page comes.
    InstallPortalCertificatePrompt();
    // The prompt installed anew has no memory of the earlier question. With the old one this fetch
    // would fail at once, like the second.
    answer = true;
    EXPECT_TRUE(FetchOnWorker(*importer)) << importer->GetLastError().toStdString();
    EXPECT_EQ(seen.size(), 2u);
    TPortalCertificate accepted;
    ASSERT_TRUE(TPortalTrustStore::Accepted(QStringLiteral("FS1"), accepted));
    // What was pinned is the certificate shown in the first question.
    EXPECT_EQ(accepted.fingerprint, seen[0].fingerprint);
}

TEST_F(PortalTrustWindows, TheOptionsSetTheCAFileAndRemoveAcceptedCertificates)
{
    // FS1's certificate accepted earlier, plain HTTP allowed for OES1.
    auto probe = Importer();
    // A prompt that agrees without a window lets the request run on the main thread, and the
    // agreement pins the certificate of FS1.
    SetPortalCertificatePrompt([](const QString&, const TPortalCertificate&, const QString&) { return true; });
    ASSERT_TRUE(probe->GetPage(QStringLiteral("/NWHealth")));
    TPortalTrustStore::SetPlainLoginAllowed(QStringLiteral("OES1"), true);
    // The real prompt is put back so that a question in the last fetch would open a window and be
    // counted.
    InstallPortalCertificatePrompt();

    TConsoleOptions options;
    options.LoadSettings();
    TSettingsDlg dialog(options);
    // Only registered here; the steps run inside Execute further down, while the window is open.
    testsupport::whenModal<TSettingsDlg>([](TSettingsDlg& d) {
        TPortalTrustOptionsPage* page = d.PortalTrust();
        const QList<QTreeWidgetItem*> found =
            d.ParamTree()->findItems(QStringLiteral("Portal Certificates"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        d.ParamTree()->setCurrentItem(found[0]);
        // The page sits inside a page of the stack, so its parent is what the stack reports as
        // current.
        EXPECT_EQ(d.SetupPages()->currentWidget(), page->parentWidget());
        EXPECT_TRUE(page->edCAFile()->text().isEmpty());
        QTreeWidget* list = page->ServerList();
        // A server is listed for either kind of entry: FS1 for its certificate, OES1 only for the
        // allowed plain login. Column 1 shows the certificate's subject and column 4 the plain
        // login.
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "FS1");
        EXPECT_EQ(list->topLevelItem(0)->text(1), "CN=127.0.0.1");
        EXPECT_EQ(list->topLevelItem(0)->text(4), "No");
        EXPECT_EQ(list->topLevelItem(1)->text(0), "OES1");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "None");
        EXPECT_EQ(list->topLevelItem(1)->text(4), "Allowed");
        list->setCurrentItem(list->topLevelItem(1));
        EXPECT_TRUE(page->cbAllowPlainLogin()->isChecked());
        EXPECT_FALSE(page->PlainLoginWarning()->isHidden());
        // OES1 has no accepted certificate, so there is nothing to remove.
        EXPECT_FALSE(page->RemoveButton()->isEnabled());
        // A file that is no certificate is refused by the chooser.
        ModalAnswer refuse([](QWidget* modal) {
            // The refusal is told in a message box, which has to be closed for ChooseCAFile to
            // return.
            if (qobject_cast<QMessageBox*>(modal))
                modal->close();
        });
        EXPECT_FALSE(page->ChooseCAFile(env->file("test-ca.key")));
        EXPECT_TRUE(page->edCAFile()->text().isEmpty());
        // The refused file left the field empty; this one is accepted and stays pending until OK.
        EXPECT_TRUE(page->ChooseCAFile(env->file("test-ca.pem")));
        list->setCurrentItem(list->topLevelItem(0));
        ASSERT_TRUE(page->RemoveButton()->isEnabled());
        page->RemoveButton()->click();
        // The row stays after the removal and only its certificate becomes "None".
        EXPECT_EQ(list->topLevelItem(0)->text(1), "None");
        Shot(d, "options-portal-certificates");
        // Nothing is written before OK.
        EXPECT_TRUE(TPortalTrustStore::CAFile().isEmpty());
        d.OkButton()->click();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(TPortalTrustStore::CAFile(), env->file("test-ca.pem"));
    TPortalCertificate accepted;
    EXPECT_FALSE(TPortalTrustStore::Accepted(QStringLiteral("FS1"), accepted));
    // Removing the certificate of FS1 must not touch the permission of OES1.
    EXPECT_TRUE(TPortalTrustStore::PlainLoginAllowed(QStringLiteral("OES1")));

    // The next request goes by the CA file: no question, the page comes.
    int questions = 0;
    // Closing the window keeps an unexpected question from blocking the fetch, so the fault shows
    // as a wrong count.
    ModalAnswer counting([&](QWidget* modal) {
        ++questions;
        modal->close();
    });
    // The pin of FS1 is gone, so the page can come only because the server's certificate was
    // issued by the test CA now chosen.
    EXPECT_TRUE(FetchOnWorker(*probe)) << probe->GetLastError().toStdString();
    EXPECT_EQ(questions, 0);
}

TEST_F(PortalTrustWindows, TheServerPortalPageTrustsWhatTheBackgroundFound)
{
    // A request of the background (no question) notes FS1's certificate.
    auto importer = Importer();
    // No prompt is installed after Forget, so the request fails without a window and can run on
    // the main thread. It must come before Load, because the page shows the certificate and the
    // reason that this failure noted.
    EXPECT_FALSE(importer->GetPage(QStringLiteral("/NWHealth")));
    TPortalCertificate untrusted;
    QString reason;
    ASSERT_TRUE(TPortalTrustStore::Untrusted(QStringLiteral("FS1"), untrusted, reason));

    TServerPortalTrustPage page;
    page.resize(480, 420);
    page.Load(QStringLiteral("FS1"));
    page.show();
    EXPECT_EQ(page.AcceptedText()->text(), "None");
    EXPECT_TRUE(page.UntrustedText()->text().contains(untrusted.fingerprint));
    EXPECT_TRUE(page.UntrustedText()->text().contains(reason));
    EXPECT_EQ(page.TrustButton()->text(), "Trust for FS1...");
    EXPECT_FALSE(page.cbAllowPlainLogin()->isChecked());
    // isHidden tells the label's own state, which the box switches in step with its check mark.
    EXPECT_TRUE(page.PlainLoginWarning()->isHidden());
    page.cbAllowPlainLogin()->setChecked(true);
    EXPECT_FALSE(page.PlainLoginWarning()->isHidden());
    {
        // The block limits the handler to this one click. The click opens the certificate window
        // and returns only when that is answered.
        ModalAnswer trust([](QWidget* modal) {
            if (auto* dialog = qobject_cast<TPortalCertificateDlg*>(modal))
                dialog->TrustButton()->click();
        });
        page.TrustButton()->click();
    }
    // The page already shows the certificate as accepted, while the store below still knows
    // nothing of it.
    EXPECT_TRUE(page.AcceptedText()->text().contains(untrusted.fingerprint));
    Shot(page, "server-portal-page");
    // Written at Apply (the dialog's OK) only.
    TPortalCertificate accepted;
    EXPECT_FALSE(TPortalTrustStore::Accepted(QStringLiteral("FS1"), accepted));
    ASSERT_TRUE(page.Apply());
    ASSERT_TRUE(TPortalTrustStore::Accepted(QStringLiteral("FS1"), accepted));
    EXPECT_EQ(accepted.fingerprint, untrusted.fingerprint);
    // Accepting the certificate also clears the note of the untrusted one.
    EXPECT_FALSE(TPortalTrustStore::Untrusted(QStringLiteral("FS1"), untrusted, reason));
    EXPECT_TRUE(importer->GetPage(QStringLiteral("/NWHealth"))) << importer->GetLastError().toStdString();
    // The plain-HTTP switch: the login now goes over HTTP to FS1.
    auto plain = Importer(false);
    // Works because the box for plain login was checked before the Apply above, which stored it
    // together with the certificate.
    EXPECT_TRUE(plain->GetPage(QStringLiteral("/NWHealth"))) << plain->GetLastError().toStdString();
    // Remove and OK: FS1 is untrusted again.
    page.RemoveButton()->click();
    // A removal waits for Apply as well.
    ASSERT_TRUE(page.Apply());
    EXPECT_FALSE(TPortalTrustStore::Accepted(QStringLiteral("FS1"), accepted));
    // The same importer got the page a moment ago, so the trust is looked up for this request and
    // not kept from the last.
    EXPECT_FALSE(importer->GetPage(QStringLiteral("/NWHealth")));
}

} // namespace
