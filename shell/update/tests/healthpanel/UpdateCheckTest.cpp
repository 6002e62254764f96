// The update check against a local HTTPS server of the test's own (its CA
// and certificate made by openssl here): versions, editions, the automatic
// and the manual check, the refused connection, a foreign CA, an oversized
// body, and when the automatic check is due.
#include "shell/update/CheckUpdateForm.h"
#include "shell/update/UpdateCheck.h"
#include "platform/Registry.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace updatecheck;

namespace {

// The form and the fixture use the same store, so what SetUp writes under "Updates" is what the
// form reads.
const QString Key = QStringLiteral("Software\\Tovik\\Kalmora\\7.0");

// Answers every GET with the body set for its path (404 otherwise).
class TestSite {
public:
    // Needs server.pem and server.key in the folder. The fetch checks the host name, so the
    // certificate has to be valid for 127.0.0.1.
    explicit TestSite(const QString& folder)
    {
        QFile cert(folder + "/server.pem"), key(folder + "/server.key");
        EXPECT_TRUE(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(&cert));
        config.setPrivateKey(QSslKey(&key, QSsl::Rsa));
        server.setSslConfiguration(config);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = server.nextPendingConnection())
                Serve(socket);
        });
        // Port 0 lets the system pick a free port, which Folder then puts into the address.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    // Has no slash at the end, so the tests also pass through the branch of UpdateFileUrl that
    // adds one.
    QString Folder() const { return QStringLiteral("https://127.0.0.1:%1/files").arg(server.serverPort()); }

    // Keyed by the path as requested, such as "/files/kl7cse.txt".
    QMap<QString, QByteArray> files;
    QSslServer server;

private:
    void Serve(QTcpSocket* socket)
    {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const QByteArray request = socket->readAll();
            // The second word of "GET /files/kl7cse.txt HTTP/1.1" is the path. A request without
            // one gives an empty path and so a 404.
            const QByteArray path = request.split(' ').value(1);
            const bool found = files.contains(QString::fromLatin1(path));
            const QByteArray body = found ? files.value(QString::fromLatin1(path)) : QByteArray("missing");
            // The announced length feeds the size shown in the status texts, and lets libcurl
            // refuse a large body early.
            socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                          QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            // Closes after the pending bytes are written, so the answer is not cut off.
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

// Gives each test a fresh server and the settings that point to it, while the certificates are
// shared by the whole suite.
class UpdateCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Made once, since creating keys and certificates for each test would be slow.
        folder = new QTemporaryDir;
        ASSERT_TRUE(testsupport::MakeTestCertificates(folder->path()));
    }
    // Deleting the object also removes the folder from disk.
    static void TearDownTestSuite() { delete folder; }

    void SetUp() override
    {
        // A new server usually listens on another port, so the folder setting has to be written
        // again for each test.
        site = std::make_unique<TestSite>(folder->path());
        auto updates = platform::RegistryKey::create(platform::RegRoot::CurrentUser, Key + "\\Updates");
        updates.writeString(QStringLiteral("UpdateFolder"), site->Folder());
        // This address is not fetched: the tests only compare it with what OpenUrl receives.
        updates.writeString(QStringLiteral("DownloadPage"), QStringLiteral("https://127.0.0.1/download"));
    }

    // A form for the test's site, trusting the test's CA.
    TCheckUpdateForm* NewForm(const QString& installed = QStringLiteral("7.0.0.1590"), const QString& ca = "test-ca")
    {
        // Made without a parent. Tests of the manual check hold it in a unique_ptr; those of the
        // automatic check leave it to free itself.
        auto* form = new TCheckUpdateForm(Key);
        form->SetInstalledVersion(installed);
        form->SetCAFile(folder->filePath(ca + ".pem"));
        // Records the address instead of starting a browser.
        form->OpenUrl = [this](const QString& url) {
            opened << url;
            return true;
        };
        return form;
    }

    // Runs a manual check; the form's window closes once the fetch ended.
    void RunManual(TCheckUpdateForm& form)
    {
        // StartUpdateCheck blocks in exec until the window closes, so the closing has to come from
        // a timer that runs in the dialog's own event loop.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (form.Finished())
                form.reject();
        });
        poll.start(20);
        StartUpdateCheck(&form, ConsoleEdition, false);
    }

    static QTemporaryDir* folder;
    std::unique_ptr<TestSite> site;
    QStringList opened;
};

QTemporaryDir* UpdateCheck::folder = nullptr;

} // namespace

TEST(UpdateRules, VersionsCompareOverFourPartsAndTheFileNamesItsEdition)
{
    struct Case {
        const char* installed;
        const char* available;
        bool newer;
    };
    // "x.y" counts as 0.0 and is therefore older (0 - 7 = -7), while " 8 .0" is trimmed to 8 and
    // wins at the first part.
    const Case cases[] = {{"7.0.0.1590", "7.0.0.1600", true}, {"7.0.0.1590", "7.0.1", true},
                          {"7.0.0.1590", "7.0", false},       {"7.0.0.1590", "7.0.0.1590", false},
                          {"7.0.0.1590", "x.y", false},       {"7.0.0.1590", " 8 .0", true}};
    for (const Case& c : cases)
        EXPECT_EQ(CompareVersions(c.installed, c.available) > 0, c.newer) << c.installed << " " << c.available;
    // The result is the difference of the deciding part, 1600 - 1590, not just a sign.
    EXPECT_EQ(CompareVersions("7.0.0.1590", "7.0.0.1600"), 10);

    // Upper case and Windows line ends are accepted, and further lines are ignored.
    EXPECT_EQ(ParseUpdateFile("KL7CSE\r\n7.0.0.1600\r\nnotes", ConsoleEdition).version, QStringLiteral("7.0.0.1600"));
    EXPECT_TRUE(ParseUpdateFile("kl7cse", ConsoleEdition).forEdition);
    EXPECT_TRUE(ParseUpdateFile("kl7cse", ConsoleEdition).version.isEmpty()) << "no second line, no version";
    EXPECT_FALSE(ParseUpdateFile("kl7mon\n9.0", ConsoleEdition).forEdition);

    // Day 0 is 1899-12-30, so the next day is 1.
    EXPECT_EQ(DayNumber(QDate(1899, 12, 31)), 1);
    EXPECT_EQ(DayNumber(QDate(2026, 12, 16)), 46372);
    EXPECT_FALSE(CheckDue(false, 7, 0, 46372));
    EXPECT_TRUE(CheckDue(true, 7, 0, 46372)) << "never checked";
    // 46372 - 46365 is 7 and not yet due; one day earlier, 46364, gives 8 and is.
    EXPECT_FALSE(CheckDue(true, 7, 46365, 46372)) << "seven days are not more than seven";
    EXPECT_TRUE(CheckDue(true, 7, 46364, 46372));
}

TEST_F(UpdateCheck, AManualCheckTellsWhetherANewerVersionExists)
{
    struct Case {
        QByteArray file;
        QString top, center;
        bool updateEnabled;
    };
    // The last two files offer an older version and none at all. Both end in the same text, which
    // names the installed version and not the one in the file.
    const QList<Case> cases = {
        {"kl7cse\n7.0.0.1600\n", "Current available version is newer than installed.",
         "The newest version of Kalmora is now 7.0.0.1600.", true},
        {"KL7CSE\r\n7.0.1\r\n", "Current available version is newer than installed.",
         "The newest version of Kalmora is now 7.0.1.", true},
        {"kl7cse\n7.0\n", "You have the latest version (7.0.0.1590).", "", false},
        {"kl7cse\n", "You have the latest version (7.0.0.1590).", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Set before the form is made, as the fetch starts as soon as the window shows.
        site->files["/files/kl7cse.txt"] = c.file;
        std::unique_ptr<TCheckUpdateForm> form(NewForm());
        EXPECT_FALSE(form->UpdateButton()->isEnabled()) << "disabled until a newer version is found";
        RunManual(*form);
        EXPECT_EQ(form->TopLabel()->text(), c.top);
        EXPECT_EQ(form->CenterLabel()->text(), c.center);
        EXPECT_EQ(form->UpdateButton()->isEnabled(), c.updateEnabled);
    }

    // Another edition's file leaves the window as it was.
    site->files["/files/kl7cse.txt"] = "kl7mon\n9.0.0.1\n";
    std::unique_ptr<TCheckUpdateForm> form(NewForm());
    // The top label alone is compared: the center label has meanwhile taken the status texts of
    // the transfer.
    const QString before = form->TopLabel()->text();
    RunManual(*form);
    EXPECT_EQ(form->TopLabel()->text(), before);
    EXPECT_FALSE(form->UpdateButton()->isEnabled());

    // "Update" opens the download page of the settings and nothing else.
    site->files["/files/kl7cse.txt"] = "kl7cse\n7.0.0.1600\n";
    form.reset(NewForm());
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, form.get(), [&] {
        // Clicks from within the modal loop. UpdateClicked accepts the dialog, which ends exec and
        // lets the test go on.
        if (form->Finished() && form->UpdateButton()->isEnabled())
            form->UpdateButton()->click();
    });
    poll.start(20);
    StartUpdateCheck(form.get(), ConsoleEdition, false);
    // The earlier checks of this test did not click, so a single entry proves that one page was
    // opened, once.
    EXPECT_EQ(opened, QStringList{"https://127.0.0.1/download"});
}

TEST_F(UpdateCheck, FailedFetchesGiveTheErrorText)
{
    // Listening and closing again yields a port on which, most likely, nobody answers.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 refusedPort = closed.serverPort();
    closed.close();
    QByteArray big(10 * 1024 * 1024, 'x');
    // The body begins with a valid, newer version, so a fetch that cut the file at the cap instead
    // of failing would show up as news.
    big.prepend("kl7cse\n7.9.9.9999\n");

    struct Case {
        const char* what;
        QString folder;
        QString ca;
        QByteArray body;
    };
    // Each body offers a newer version, so a fetch that wrongly succeeded would enable the button.
    // The plain HTTP case ends at the scheme test in Execute, before a connection is made.
    const QList<Case> cases = {
        {"refused", QStringLiteral("https://127.0.0.1:%1/files").arg(refusedPort), "test-ca", "kl7cse\n9.0\n"},
        {"other CA", site->Folder(), "other-ca", "kl7cse\n9.0\n"},
        {"10 MiB", site->Folder(), "test-ca", big},
        {"plain HTTP", QStringLiteral("http://127.0.0.1:%1/files").arg(site->server.serverPort()), "test-ca",
         "kl7cse\n9.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        site->files["/files/kl7cse.txt"] = c.body;
        // Replaces the folder written by SetUp; the form reads it when the fetch starts.
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, Key + "\\Updates")
            .writeString(QStringLiteral("UpdateFolder"), c.folder);
        std::unique_ptr<TCheckUpdateForm> form(NewForm(QStringLiteral("7.0.0.1590"), c.ca));
        RunManual(*form);
        EXPECT_TRUE(form->TopLabel()->text().isEmpty());
        EXPECT_EQ(form->CenterLabel()->text(), QStringLiteral("Error due checking updates...\nPlease check again later."));
        // The label shows one general text for every failure, and the tooltip carries the thread's
        // own error.
        EXPECT_FALSE(form->CenterLabel()->toolTip().isEmpty()) << "the reason is kept";
        EXPECT_FALSE(form->UpdateButton()->isEnabled());
    }
}

TEST_F(UpdateCheck, AnAutomaticCheckShowsOnlyNewsAndFreesItself)
{
    // Nothing new: never shown, freed by its close timer.
    site->files["/files/kl7cse.txt"] = "kl7cse\n7.0.0.1590\n";
    // The QPointer turns null when the form is deleted, which is how the test sees it free itself.
    QPointer<TCheckUpdateForm> quiet(NewForm());
    bool shown = false;
    // The finished signal comes from closing a dialog, so it would betray a window that had been
    // shown and closed.
    QObject::connect(quiet.data(), &QDialog::finished, [&] { shown = true; });
    StartUpdateCheck(quiet, ConsoleEdition, true);
    // Processes events while waiting, which the fetch and the one-second close timer need; ten
    // seconds leave room for both.
    EXPECT_TRUE(testsupport::waitUntil([&] { return quiet.isNull(); }, 10000)) << "the quiet check stays";
    EXPECT_FALSE(shown);

    // News: shown once (closed here), then freed.
    site->files["/files/kl7cse.txt"] = "kl7cse\n7.0.0.1600\n";
    QPointer<TCheckUpdateForm> news(NewForm());
    int shows = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The window opens from the event loop some time after the fetch, so its appearance is
        // polled for. Rejecting it sets autoMode_ again, and the next close timer tick deletes the
        // form.
        if (news && news->isVisible()) {
            ++shows;
            news->reject();
        }
    });
    closer.start(20);
    StartUpdateCheck(news, ConsoleEdition, true);
    EXPECT_TRUE(testsupport::waitUntil([&] { return news.isNull(); }, 10000)) << "the window with news stays";
    // A second showing before the deletion would raise the count.
    EXPECT_EQ(shows, 1);
}

TEST_F(UpdateCheck, TheFirstActivationChecksWhenDueAndWritesLastChecked)
{
    // The same version as the one installed, so the check stays hidden and frees itself.
    site->files["/files/kl7cse.txt"] = "kl7cse\n7.0.0.1590\n";
    const int today = DayNumber(QDate::currentDate());
    EXPECT_EQ(RunFirstActivationCheck(Key, false, 7, nullptr), nullptr) << "switched off";
    // A check that is switched off must not store a day. The 0 also requires that the store holds
    // no earlier "Last Checked".
    EXPECT_EQ(LastChecked(Key), 0);

    // Without the test's CA the fetch would fail, and without a set version the program's own
    // would be compared.
    auto prepare = [this](TCheckUpdateForm& form) {
        form.SetInstalledVersion(QStringLiteral("7.0.0.1590"));
        form.SetCAFile(folder->filePath("test-ca.pem"));
    };
    QPointer<TCheckUpdateForm> form = RunFirstActivationCheck(Key, true, 7, nullptr, prepare);
    ASSERT_TRUE(form);
    // Already stored while the fetch may still be running.
    EXPECT_EQ(LastChecked(Key), today);
    EXPECT_TRUE(testsupport::waitUntil([&] { return form.isNull(); }, 10000));
    // Today minus today is 0, which is not more than 7, so no second form is made.
    EXPECT_EQ(RunFirstActivationCheck(Key, true, 7, nullptr, prepare), nullptr) << "checked today already";
}
