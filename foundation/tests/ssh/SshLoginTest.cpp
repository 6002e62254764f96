// Logging in: host keys against known_hosts files, key and password
// logins, and su to root.
#include "testsupport/SshTestServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace {

// A file that cannot be opened reads as empty. The host key test relies on this: where nothing was
// saved there may be no file, and the search for the key then simply finds nothing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it; a failure to open ends this helper but not the
// calling test. Truncating lets a loop reuse one path, and the content is flushed when the QFile
// goes out of scope.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The fingerprint OpenSSH shows for the server's host key.
QString hostFingerprint()
{
    // Lets ssh-keygen compute the fingerprint from the server's known_hosts file, so the value
    // does not come from the client under test. The second blank-separated field is taken, and
    // value(1) gives an empty string if the tool printed nothing.
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
        {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"), QStringLiteral("-f"),
            SshTestServer::Get().KnownHosts()});
    keygen.waitForFinished();
    // "256 SHA256:... [127.0.0.1]:port (ED25519)"
    return QString::fromLatin1(keygen.readAllStandardOutput()).split(QLatin1Char(' ')).value(1);
}

} // namespace

TEST(SshHostKeys, UnknownHostIsPutToTheHandler)
{
    REQUIRE_SSHD();
    const SshTestServer& server = SshTestServer::Get();
    // The first three members set up a case, connects and saved are what it must lead to. Without
    // a handler the decision is not used.
    struct Case {
        const char* name;
        bool handler;
        THostKeyDecision decision;
        bool connects;
        bool saved;
    } cases[] = {
        {"accept once", true, THostKeyDecision::AcceptOnce, true, false},
        {"accept and save", true, THostKeyDecision::AcceptAndSave, true, true},
        {"refuse", true, THostKeyDecision::Refuse, false, false},
        {"no handler", false, THostKeyDecision::AcceptOnce, false, false},
    };
    // The index gives the cases separate folders, hosts1 to hosts4. With a shared file the key
    // saved by "accept and save" would make the host known, and the cases after it would not be
    // asked.
    int index = 0;
    for (const Case& c : cases) {
        // A folder that does not exist yet, as ~/.ssh on a new account.
        const QString knownHosts = server.LocalFolder() + QStringLiteral("/hosts%1/.ssh/known_hosts").arg(++index);
        auto client = server.NewClient();
        client->SetKnownHostsFile(knownHosts);
        QList<THostKeyInfo> asked;
        if (c.handler) {
            // The handler refers to asked and c of this round; both outlive the Connect call that
            // uses it.
            client->SetOnHostKey([&](const THostKeyInfo& key) {
                asked << key;
                return c.decision;
            });
        }
        EXPECT_EQ(client->Connect(), c.connects) << c.name << ": " << client->LastStatus().toStdString();
        if (c.handler) {
            // One connection must ask exactly once. The check is fatal because asked[0] is read
            // next.
            ASSERT_EQ(asked.size(), 1) << c.name;
            EXPECT_EQ(asked[0].Host, server.Host());
            EXPECT_EQ(asked[0].Port, server.Port());
            EXPECT_EQ(asked[0].KeyType, QStringLiteral("ssh-ed25519"));
            EXPECT_EQ(asked[0].Fingerprint, hostFingerprint());
        }
        // Refusing in the handler and having no handler must end alike, with the same state and
        // the same text.
        if (!c.connects) {
            EXPECT_EQ(client->GetState(), ssConnectionFailed) << c.name;
            EXPECT_EQ(client->LastStatus(),
                QStringLiteral("The host key of [127.0.0.1]:%1 is not known (ssh-ed25519 %2). "
                               "The connection is refused.")
                    .arg(server.Port())
                    .arg(hostFingerprint()))
                << c.name;
        }
        // Field 2, counted from zero, is the base64 key in a known_hosts line of host, type and
        // key. Looking for the key alone leaves open how the client writes the host name.
        EXPECT_EQ(
            readFile(knownHosts).contains(server.HostKeyLine().section(QLatin1Char(' '), 2, 2).toLatin1()), c.saved)
            << c.name;
        if (c.saved) {
            // Known now: no question the next time.
            auto again = server.NewClient();
            // This client has no handler, and the "no handler" case shows that an unknown host is
            // then refused. A successful login therefore proves that the saved entry was read back
            // and matched.
            again->SetKnownHostsFile(knownHosts);
            EXPECT_TRUE(again->Connect()) << again->LastStatus().toStdString();
        }
    }
}

TEST(SshHostKeys, ChangedHostKeyIsRefusedWithoutAsking)
{
    REQUIRE_SSHD();
    const SshTestServer& server = SshTestServer::Get();
    // The host listed with another key, of the same type and of another.
    for (const QString& key :
        {server.PublicKey(QStringLiteral("other_ed25519")), server.PublicKey(QStringLiteral("other_ecdsa"))}) {
        // Both rounds use the same path; writeFile truncates it, so the host is listed with one
        // foreign key at a time.
        const QString knownHosts = server.LocalFolder() + QStringLiteral("/changed_known_hosts");
        // A port other than 22 is written as [host]:port in known_hosts. Without the port in this
        // form the entry would not apply to the test server, and the host would count as unknown
        // instead of changed.
        writeFile(knownHosts, QStringLiteral("[127.0.0.1]:%1 %2\n").arg(server.Port()).arg(key).toLatin1());
        auto client = server.NewClient();
        client->SetKnownHostsFile(knownHosts);
        bool asked = false;
        // The handler would accept and save. If it were consulted, the connection would go
        // through, so the test also fails should a changed key be handled like an unknown one.
        client->SetOnHostKey([&](const THostKeyInfo&) {
            asked = true;
            return THostKeyDecision::AcceptAndSave;
        });
        EXPECT_FALSE(client->Connect());
        EXPECT_FALSE(asked);
        EXPECT_EQ(client->GetState(), ssConnectionFailed);
        // The beginning and the end are compared separately and the fingerprint between them is
        // left out. The type named is that of the key the server shows, ssh-ed25519, also in the
        // round that lists an ECDSA key.
        EXPECT_TRUE(client->LastStatus().startsWith(
            QStringLiteral("The host key of [127.0.0.1]:%1 has changed (ssh-ed25519 SHA256:").arg(server.Port())))
            << client->LastStatus().toStdString();
        EXPECT_TRUE(client->LastStatus().endsWith(QStringLiteral("). The connection is refused.")));
    }
}

TEST(SshLogin, KeyAndPasswordLogins)
{
    REQUIRE_PASSWORD_LOGIN();
    const SshTestServer& server = SshTestServer::Get();
    struct Case {
        const char* name;
        const char* key; // "client", "other" (not authorized) or none
        bool rightPassword;
        bool connects;
    } cases[] = {
        {"key", "client", false, true},
        {"password", nullptr, true, true},
        {"wrong password", nullptr, false, false},
        {"unauthorized key, no password", "other", false, false},
    };
    for (const Case& c : cases) {
        auto client = server.NewClient();
        // The case's key name is completed to "client_ed25519" or "other_ed25519"; cases without a
        // key pass an empty path.
        client->SetPrivateKeyFile(
            c.key ? server.KeyFile(QLatin1String(c.key) + QStringLiteral("_ed25519")) : QString());
        // The wrong password is built from the case name, here "wrong-wrong password". It is
        // handed over just where there is no key, so the key cases must succeed or fail by the key
        // alone.
        const QString password = c.rightPassword ? server.Password() : QStringLiteral("wrong-%1").arg(c.name);
        if (c.key == nullptr)
            client->SetPassword(password);
        QStringList statuses;
        client->SetOnStatus([&](TAutoSshClient&, const QString& text) { statuses << text; });
        EXPECT_EQ(client->Connect(), c.connects) << c.name << ": " << client->LastStatus().toStdString();
        if (c.connects) {
            // Asking the server who is logged in proves a working shell under the right account,
            // not merely a Connect that returned true.
            ASSERT_TRUE(client->RunCommand(QStringLiteral("id -un"))) << c.name;
            EXPECT_EQ(client->Output(), server.UserName()) << c.name;
        } else {
            EXPECT_EQ(client->GetState(), ssAuthFailed) << c.name;
            EXPECT_EQ(client->LastStatus(), QStringLiteral("Authentication failed. Check user and password")) << c.name;
            // The whole list is compared: a failed login reports one status, the same text that
            // LastStatus keeps, and no progress messages before it.
            EXPECT_EQ(statuses, QStringList{client->LastStatus()}) << c.name;
        }
    }
}

TEST(SshLogin, SuWithAWrongPasswordFailsCleanly)
{
    REQUIRE_SSHD();
    const SshTestServer& server = SshTestServer::Get();
    // Root may use su without giving a password, so a wrong one could not make it fail; the test
    // needs an ordinary user.
    if (server.UserName() == QLatin1String("root"))
        GTEST_SKIP() << "no user other than root to log in with: " << server.PasswordWhy().toStdString();
    auto client = server.NewClient();
    const QString wrong = QStringLiteral("Wrong-Root-Password-42");
    // The wrong password is a distinctive text, so that finding it in a status below cannot be a
    // coincidence.
    client->SetRootPassword(wrong);
    QStringList statuses;
    client->SetOnStatus([&](TAutoSshClient&, const QString& text) { statuses << text; });
    ASSERT_TRUE(client->Connect()) << client->LastStatus().toStdString();

    EXPECT_FALSE(client->SuRoot());
    EXPECT_FALSE(client->InRoot());
    EXPECT_EQ(client->GetState(), ssAuthFailed);
    EXPECT_EQ(client->LastStatus(), QStringLiteral("\"su\" command failed. Check root password."));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(statuses.isEmpty());
    for (const QString& status : statuses)
        EXPECT_FALSE(status.contains(wrong)) << status.toStdString();
    // The user's shell goes on.
    EXPECT_EQ(client->PromptMarker(), TAutoSshClient::UserPrompt);
    // A password prompt still waiting for input would swallow this command. The login name as its
    // answer shows that the failed su has ended and the user's shell is reading again.
    ASSERT_TRUE(client->RunCommand(QStringLiteral("id -un"))) << client->LastStatus().toStdString();
    EXPECT_EQ(client->Output(), server.UserName());
    EXPECT_TRUE(client->IsConnected());
}

TEST(SshLogin, SuRootAndBack)
{
    REQUIRE_SSHD();
    const SshTestServer& server = SshTestServer::Get();
    if (server.UserName() == QLatin1String("root"))
        GTEST_SKIP() << "no user other than root to log in with: " << server.PasswordWhy().toStdString();
    SshTestServer::RootPassword rootPassword;
    // An empty value means there is no root password to test with, and Why gives the reason for
    // the skip message.
    if (rootPassword.Value().isEmpty())
        GTEST_SKIP() << "su cannot be tested: " << rootPassword.Why().toStdString();
    // The whole round trip is done with a new client for both shell modes, since the shell started
    // by su needs its prompt recognised in either of them.
    for (const int shellMode : {0, 1}) {
        auto client = server.NewClient();
        client->SetShellMode(shellMode);
        client->SetRootPassword(rootPassword.Value());
        ASSERT_TRUE(client->Connect()) << client->LastStatus().toStdString();
        ASSERT_TRUE(client->SuRoot()) << shellMode << ": " << client->LastStatus().toStdString();
        EXPECT_TRUE(client->InRoot());
        EXPECT_EQ(client->PromptMarker(), TAutoSshClient::RootPrompt);
        // InRoot and the prompt marker are the client's own view; the user id 0 is the server's
        // confirmation.
        ASSERT_TRUE(client->RunCommand(QStringLiteral("id -u")));
        EXPECT_EQ(client->Output(), QStringLiteral("0"));
        QString output;
        // The third argument asks for compressed output, so this also covers packing and unpacking
        // in the root shell.
        ASSERT_TRUE(client->ExecCommand(QStringLiteral("seq 1 3"), output, true)) << client->LastStatus().toStdString();
        EXPECT_EQ(output, QStringLiteral("1\n2\n3"));

        // Leaving root has to bring back the login shell underneath it, in step, which the next
        // command shows by printing the login name.
        client->ExitRoot();
        EXPECT_FALSE(client->InRoot());
        ASSERT_TRUE(client->RunCommand(QStringLiteral("id -un")));
        EXPECT_EQ(client->Output(), server.UserName());
        // Leaving root on the way out.
        ASSERT_TRUE(client->SuRoot()) << client->LastStatus().toStdString();
        // Disconnect is called without ExitRoot before it. It must clear the root state along with
        // the connection, or a later Connect would start with a wrong InRoot.
        client->Disconnect();
        EXPECT_EQ(client->GetState(), ssIdle);
        EXPECT_FALSE(client->InRoot());
    }
}
