// The login window of a server outside any tree, met as the monitor meets
// it when it adds OLD4 of the simulator's demo: the bindery form, its OK
// rules, the server's answer to a wrong password, Cancel.
#include "ServersFixture.h"

#include "shell/directory/NWLoginDialogService.h"
#include "monitor/app/KlServersForm.h"
#include "netware/Connections.h"
#include "netware/NWErrors.h"
#include "netware/client/NWClient.h"
#include "foundation/credentials/KlPassDB.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace klmonwin;

namespace {

constexpr const char* Server = "OLD4";

class BinderyLogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stored before the add answers, as klmon's database is.
        SetPasswordDatabase(std::make_shared<TKlPassDB>(PasswordDatabaseKey(), true));
        InstallNWLoginDialog(logins);
        CreateDefaultCounterList();
        list = std::make_shared<TKlMonitorList>(logins);
        list->SetPartFactories(parts.Factories());
    }
    void TearDown() override
    {
        list->Clear();
        list.reset();
        FreeDefaultCounterList();
        // The workstation goes back to no connection to the server, as the
        // other tests of the simulator's demo expect.
        if (const ConnRef ref = FindConnRefByServer(QLatin1String(Server), false))
            nwclient::DetachFromServer(ref);
        SetNWLoginService(nullptr);
        SetPasswordDatabase(nullptr);
    }
    // Adds the server as a client asks the monitor to, the dialog answered
    // by answer once it shows.
    bool AddAnswering(const std::function<void(TNWPassDlg&)>& answer, QString& whyNot)
    {
        When([] { return qobject_cast<TNWPassDlg*>(QApplication::activeModalWidget()) != nullptr; },
             [answer] { answer(*qobject_cast<TNWPassDlg*>(QApplication::activeModalWidget())); });
        KlMonitorPtr monitor;
        return list->FindOrAddServer(QString(), QLatin1String(Server), false, monitor, &whyNot);
    }
    static bool StoredLogin(QString& user, QString& password)
    {
        QString context;
        return LookupTreeCredentials(BinderyLoginKey(QLatin1String(Server)), user, context, password);
    }

    monitoringtest::FakeParts parts;
    // The test's own manager, asking through the monitor's dialogs.
    std::shared_ptr<TNWLoginManager> logins = std::make_shared<TNWLoginManager>();
    KlMonitorListPtr list;
};

} // namespace

TEST_F(BinderyLogin, TheBinderyFormAsksForAUserOfTheServerAndOkNeedsOnlyAUser)
{
    struct Case {
        const char* typed;
        bool okEnabled;
    } cases[] = {{"", false}, {"   ", false}, {"s", true}, {" supervisor ", true}};
    QString whyNot;
    const bool added = AddAnswering(
        [&](TNWPassDlg& dialog) {
            EXPECT_TRUE(dialog.IsBinderyForm());
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter bindery user name and password"));
            EXPECT_FALSE(dialog.edTree->isVisible()) << "no tree for a bindery server";
            EXPECT_TRUE(dialog.lbServer->isVisible());
            EXPECT_EQ(dialog.lbServer->text(), QStringLiteral("Server: OLD4"));
            for (const Case& c : cases) {
                dialog.edName->clear();
                QTest::keyClicks(dialog.edName, QLatin1String(c.typed));
                EXPECT_EQ(dialog.OKBtn->isEnabled(), c.okEnabled) << '"' << c.typed << '"';
            }
            Shot(dialog, QStringLiteral("bindery-login"));
            // SUPERVISOR of OLD4 has no password: the box left empty.
            dialog.edPassword->clear();
            QTest::keyClick(dialog.edPassword, Qt::Key_Backspace);
            dialog.OKBtn->click();
        },
        whyNot);
    ASSERT_TRUE(added) << whyNot.toStdString();
    EXPECT_TRUE(whyNot.isEmpty());
    // Watched with the login entered, which is stored for the next time.
    KlMonitorPtr monitor = list->FindServer(QLatin1String(Server), 0);
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->StateValue() == TKlServerState::scsAuthenticated ||
                monitor->StateValue() == TKlServerState::scsHealthWarning)
        << int(monitor->GetState());
    EXPECT_EQ(monitor->ConnType(), QStringLiteral("BINDERY"));
    EXPECT_EQ(monitor->LoggedUser(), QStringLiteral("SUPERVISOR"));
    QString user, password = QStringLiteral("x");
    ASSERT_TRUE(StoredLogin(user, password));
    EXPECT_EQ(user, QStringLiteral("SUPERVISOR"));
    EXPECT_TRUE(password.isEmpty());
    // The database on disk holds it: a fresh one reads it back.
    TKlPassDB reread(PasswordDatabaseKey());
    reread.Load();
    QString context;
    EXPECT_TRUE(reread.GetTreeLogin(BinderyLoginKey(QLatin1String(Server)), user, context, password));
}

TEST_F(BinderyLogin, AWrongPasswordIsRefusedWithTheServersReasonAndTheDialogStaysForAnotherTry)
{
    QString refusal;
    bool stayedOpen = false;
    QString whyNot;
    const bool added = AddAnswering(
        [&](TNWPassDlg& dialog) {
            QTest::keyClicks(dialog.edName, QStringLiteral("supervisor"));
            dialog.edPassword->clear();
            QTest::keyClicks(dialog.edPassword, QStringLiteral("not-the-password"));
            // The refusal's box; after it the dialog is still there, and
            // the right (empty) password gets in.
            WhenModal<QMessageBox>([&, d = &dialog](QMessageBox* box) {
                refusal = box->text();
                box->button(QMessageBox::Ok)->click();
                When([d] { return QApplication::activeModalWidget() == d; },
                     [&, d] {
                         stayedOpen = d->isVisible();
                         d->edPassword->clear();
                         QTest::keyClick(d->edPassword, Qt::Key_Backspace);
                         d->OKBtn->click();
                     });
            });
            dialog.OKBtn->click();
        },
        whyNot);
    EXPECT_TRUE(added) << whyNot.toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Can't log in to OLD4 as supervisor: "))) << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith(NWErrorText(0x89FF))) << refusal.toStdString();
    QString user, password = QStringLiteral("x");
    ASSERT_TRUE(StoredLogin(user, password));
    EXPECT_TRUE(password.isEmpty()) << "the refused password is not kept";
}

TEST_F(BinderyLogin, CancelFailsTheAddWithAClearReasonAndStoresNothing)
{
    QString whyNot;
    EXPECT_FALSE(AddAnswering([](TNWPassDlg& dialog) { dialog.CancelBtn->click(); }, whyNot));
    EXPECT_EQ(whyNot, QStringLiteral("The login to OLD4 was cancelled"));
    EXPECT_EQ(list->ServerCount(), 0);
    QString user, password;
    EXPECT_FALSE(StoredLogin(user, password));
}

TEST_F(BinderyLogin, TheAddServerWindowTellsTheCancelledLoginNotAServerNotFound)
{
    auto form = std::make_unique<TKlServersForm>(list, nullptr);
    form->show();
    form->AddPrompt = [](QWidget*, TKlServersForm::AddChoice& choice) {
        choice.name = QLatin1String(Server);
        return true;
    };
    When([] { return qobject_cast<TNWPassDlg*>(QApplication::activeModalWidget()) != nullptr; },
         [] { qobject_cast<TNWPassDlg*>(QApplication::activeModalWidget())->CancelBtn->click(); }, 30000);
    QString text;
    When([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
         [&text] {
             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
             text = box->text();
             box->button(QMessageBox::Ok)->click();
         },
         60000);
    form->AddServer();
    EXPECT_EQ(text, QStringLiteral("The login to OLD4 was cancelled"));
    EXPECT_EQ(list->ServerCount(), 0);
}
