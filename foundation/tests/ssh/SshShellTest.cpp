// The shell session against a real sshd: output without the prompt and
// blank edges, exit statuses, time-outs, error texts, lost connections,
// Abort and the one-shot command functions.
#include "testsupport/SshTestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <chrono>
#include <thread>

namespace {

// Gives a logged-in client for the wanted shell mode. The mode is set before Connect, which starts
// the session. A failed login is recorded and the client still returned, so callers that cannot go
// on without a session check it themselves.
std::shared_ptr<TAutoSshClient> connected(int shellMode = 0)
{
    auto client = SshTestServer::Get().NewClient();
    client->SetShellMode(shellMode);
    EXPECT_TRUE(client->Connect()) << client->LastStatus().toStdString();
    return client;
}

} // namespace

// Carries the shell mode as the test parameter; the values come from the instantiation below.
class SshShellModes : public ::testing::TestWithParam<int> { };

TEST_P(SshShellModes, OutputHasNeitherPromptNorBlankEdges)
{
    REQUIRE_SSHD();
    auto client = connected(GetParam());
    ASSERT_TRUE(client->IsConnected());
    EXPECT_EQ(client->GetState(), ssReady);

    // Blanks and line ends are trimmed at the outer edges of the whole output but kept inside: in
    // the first case the indent of "hello" goes and the one of "world" stays. A carriage return
    // inside the output survives, and the prompt text in the middle of a line must not be taken
    // for the end of the command.
    struct Case {
        const char* command;
        const char* output;
    } cases[] = {
        {"printf '\\n\\n  hello\\n world  \\n\\n'", "hello\n world"},
        {"printf 'no line end'", "no line end"},
        {"true", ""},
        {"printf 'a\\r\\nb\\n'", "a\r\nb"},
        {"echo 'the prompt _Tovik_$ inside'; echo last", "the prompt _Tovik_$ inside\nlast"},
        {"echo \"$((6 * 7))\"", "42"},
    };
    for (const Case& c : cases) {
        QString output;
        EXPECT_TRUE(client->ExecCommand(QString::fromUtf8(c.command), output, false)) << c.command;
        EXPECT_EQ(output.toStdString(), c.output) << c.command;
    }
    // Commands leave no trace of each other: exit statuses, then a later
    // command after one that printed to the error stream.
    EXPECT_TRUE(client->RunCommand(QStringLiteral("sh -c 'exit 3'")));
    // The exit 3 happens in a child shell, so the session lives on. RunCommand returns true
    // because the command ran to its end; how it ended is told by LastExitCode.
    EXPECT_EQ(client->LastExitCode(), 3);
    EXPECT_TRUE(client->RunCommand(QStringLiteral("echo oops >&2")));
    // RunCommand's output includes what went to the error stream. The exit code must be back at 0,
    // not the 3 of the command before.
    EXPECT_EQ(client->Output(), QStringLiteral("oops"));
    EXPECT_EQ(client->LastExitCode(), 0);
    client->Disconnect();
    EXPECT_EQ(client->GetState(), ssIdle);
    EXPECT_FALSE(client->IsConnected());
}

// The lambda supplies readable suffixes, so the two runs are listed as .../Sh for mode 0 and
// .../Bash for mode 1.
INSTANTIATE_TEST_SUITE_P(
    Ssh, SshShellModes, ::testing::Values(0, 1), [](const auto& info) { return info.param == 0 ? "Sh" : "Bash"; });

TEST(SshShell, RunSshCommandReportsFailuresAndLostConnections)
{
    REQUIRE_SSHD();
    const SshTestServer& server = SshTestServer::Get();
    // On success the result is empty even if the command printed something, as with "echo fine".
    // On failure it holds the command's output, or the exit code when there was none: "echo out;
    // false" gives "out", a plain "false" gives "Command failed (exit 1)".
    struct Case {
        const char* command;
        bool ok;
        const char* result;
    } cases[] = {
        {"true", true, ""}, {"echo fine", true, ""}, {"echo out; false", false, "out"},
        {"false", false, "Command failed (exit 1)"}, {"sh -c 'exit 7'", false, "Command failed (exit 7)"},
        {"exit 3", false, "Not connected"},     // the shell itself ends
        {"kill -9 $$", false, "Not connected"}, // the shell is killed
    };
    for (const Case& c : cases) {
        // Starting from "stale" shows that the result is overwritten in the successful cases too,
        // where an empty text is expected.
        QString result = QStringLiteral("stale");
        EXPECT_EQ(RunSshCommand(
                      server.Host(), server.Port(), server.UserName(), result, QString::fromUtf8(c.command), QString()),
            c.ok)
            << c.command;
        EXPECT_EQ(result.toStdString(), c.result) << c.command;
    }

    QString result;
    // Port 1 stands for a port where nothing listens, so the failure comes from the connection
    // attempt itself and is reported in place of a command result.
    EXPECT_FALSE(RunSshCommand(server.Host(), 1, server.UserName(), result, QStringLiteral("true"), QString()));
    EXPECT_EQ(result, QStringLiteral("Connection refused."));
}

TEST(SshShell, RunSshCommandListGoesOnAfterAFailingCommandAndStopsWhenTheConnectionIsLost)
{
    REQUIRE_SSHD();
    const SshTestServer& server = SshTestServer::Get();
    const QString file = server.WorkFolder() + QStringLiteral("/list-marker");
    // The marker is read over a connection of its own, which stays usable after the last list has
    // ended its shell.
    auto check = server.NewClient();
    ASSERT_TRUE(check->Connect()) << check->LastStatus().toStdString();
    ASSERT_TRUE(check->RunCommand(QStringLiteral("mkdir -p %1").arg(server.WorkFolder())));
    // Reads the marker and removes it, so that the next list starts without one. A missing file
    // gives an empty text because the error of cat is discarded.
    const auto markerText = [&] {
        check->RunCommand(QStringLiteral("cat %1 2>/dev/null; rm -f %1").arg(file));
        return check->Output();
    };

    QString result;
    EXPECT_TRUE(RunSshCommandList(server.Host(), server.Port(), server.UserName(), result,
        {QStringLiteral("true"), QStringLiteral("echo one > %1").arg(file)}, QString()));
    EXPECT_EQ(result, QString());
    EXPECT_EQ(markerText(), QStringLiteral("one"));

    // The list as a whole fails with the error of its first command, although the second one
    // succeeds; the marker "two" proves that it was still run.
    EXPECT_FALSE(RunSshCommandList(server.Host(), server.Port(), server.UserName(), result,
        {QStringLiteral("false"), QStringLiteral("echo two > %1").arg(file)}, QString()));
    EXPECT_EQ(result, QStringLiteral("Command failed (exit 1)"));
    EXPECT_EQ(markerText(), QStringLiteral("two"));

    // Here the first command ends the shell itself. The second has no session to run in, so the
    // marker must be missing.
    EXPECT_FALSE(RunSshCommandList(server.Host(), server.Port(), server.UserName(), result,
        {QStringLiteral("exit 4"), QStringLiteral("echo three > %1").arg(file)}, QString()));
    EXPECT_EQ(result, QStringLiteral("Not connected"));
    EXPECT_EQ(markerText(), QString());
}

TEST(SshShell, TimedOutCommandIsInterruptedAndTheSessionStaysInStep)
{
    REQUIRE_SSHD();
    auto client = connected();
    client->SetCommandTimeoutMs(1000);
    // The commands wait in different ways: sleep ignores its input, cat and read consume it.
    // Without an interrupt the latter two would swallow the "echo after" that follows, and its
    // output would be missing or wrong.
    for (const char* command : {"sleep 30", "cat", "read answer"}) {
        EXPECT_FALSE(client->RunCommand(QString::fromUtf8(command))) << command;
        EXPECT_EQ(client->GetState(), ssCommandFailed) << command;
        EXPECT_EQ(client->LastStatus(), QStringLiteral("Command timed out")) << command;
        ASSERT_TRUE(client->RunCommand(QStringLiteral("echo after"))) << client->LastStatus().toStdString();
        EXPECT_EQ(client->Output(), QStringLiteral("after")) << command;
        EXPECT_TRUE(client->IsConnected());
    }
}

TEST(SshShell, ErrorTextEndsTheWaitAtOnce)
{
    // The interrupt after the error text often reaches the shell between
    // "echo" and "sleep", which then sleeps on: the session must still come
    // back in step for the next command.
    REQUIRE_SSHD();
    auto client = connected();
    // The time-out is longer than the sleep of 100 seconds, so it cannot be what ends the wait;
    // the state and status checked below have to come from the error text.
    client->SetCommandTimeoutMs(120000);
    QStringList statuses;
    client->SetOnStatus([&](TAutoSshClient&, const QString& text) { statuses << text; });
    // The text is searched for without regard to case: "boom" is given, BOOM is printed, and the
    // status quotes what the shell printed.
    EXPECT_FALSE(
        client->RunLine(QStringLiteral("echo BOOM; sleep 100"), client->PromptMarker(), QStringLiteral("boom")));
    EXPECT_EQ(client->GetState(), ssCommandFailed);
    EXPECT_EQ(client->LastStatus(), QStringLiteral("Error executing command:\r\necho BOOM; sleep 100 - BOOM"));
    EXPECT_EQ(statuses, QStringList{client->LastStatus()});
    ASSERT_TRUE(client->RunCommand(QStringLiteral("echo next"))) << client->LastStatus().toStdString();
    EXPECT_EQ(client->Output(), QStringLiteral("next"));
}

TEST(SshShell, LeavingTheShellLosesTheConnection)
{
    REQUIRE_SSHD();
    auto client = connected();
    // The command ends the session's own shell, so no prompt can follow; this must be seen as a
    // lost connection and not as a command that ran.
    EXPECT_FALSE(client->RunCommand(QStringLiteral("exit")));
    EXPECT_EQ(client->GetState(), ssConnectionFailed);
    EXPECT_EQ(client->LastStatus(), QStringLiteral("Not connected"));
    EXPECT_FALSE(client->IsConnected());
    EXPECT_FALSE(client->RunCommand(QStringLiteral("true")));
    // A new Connect starts over.
    ASSERT_TRUE(client->Connect()) << client->LastStatus().toStdString();
    EXPECT_TRUE(client->RunCommand(QStringLiteral("true")));
}

namespace {

// Counts the entries of /proc/self/fd, which Linux provides. QDir::System is needed because
// sockets and pipes are not regular files and would be left out. Reading the folder takes a
// descriptor itself, so the number is meant for comparing two calls.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

} // namespace

TEST(SshShell, AbortEndsARunningCommandAndLeavesNotConnected)
{
    REQUIRE_SSHD();
    // Taken before the client connects, so that the session's socket counts as an extra descriptor
    // until it is closed.
    const int descriptorsBefore = openDescriptors();
    auto client = connected();
    // Ten minutes is more than the five the command sleeps, so the time-out cannot be what ends
    // it.
    client->SetCommandTimeoutMs(600000);
    // Starts as true so that the check below passes only if the worker stored a false. It is read
    // after join, which makes the worker's write visible to this thread.
    bool ran = true;
    std::thread worker([&] { ran = client->RunCommand(QStringLiteral("sleep 300")); });
    // Whether Abort comes before or during the command, the command fails:
    // a broken Abort would keep the worker for five minutes and let it succeed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    client->Abort();
    // The state is checked before the worker is joined: Abort sets it on return, without waiting
    // for the command to fail first.
    EXPECT_EQ(client->GetState(), ssAborted);
    worker.join();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(client->IsConnected());

    EXPECT_FALSE(client->RunCommand(QStringLiteral("true")));
    EXPECT_EQ(client->LastStatus(), QStringLiteral("Not connected"));
    // Trying a command on the aborted client changes its state from ssAborted to
    // ssConnectionFailed. Disconnect afterwards still brings it to ssIdle.
    EXPECT_EQ(client->GetState(), ssConnectionFailed);
    QString output;
    EXPECT_FALSE(client->ExecCommand(QStringLiteral("true"), output, true));
    EXPECT_EQ(client->LastStatus(), QStringLiteral("Not connected"));
    client->Disconnect();
    EXPECT_EQ(client->GetState(), ssIdle);
    // The session's socket went with it.
    EXPECT_EQ(openDescriptors(), descriptorsBefore);

    // Abort on an idle session, then Connect again.
    ASSERT_TRUE(client->Connect()) << client->LastStatus().toStdString();
    // No command is waiting this time, so Abort itself has to end the session; the client must
    // then be able to connect anew.
    client->Abort();
    EXPECT_FALSE(client->IsConnected());
    EXPECT_FALSE(client->RunCommand(QStringLiteral("true")));
    EXPECT_EQ(client->LastStatus(), QStringLiteral("Not connected"));
    ASSERT_TRUE(client->Connect()) << client->LastStatus().toStdString();
    EXPECT_TRUE(client->RunCommand(QStringLiteral("true")));
}

TEST(SshShell, RootLoginHasTheRootPrompt)
{
    REQUIRE_SSHD();
    if (!SshTestServer::Get().RootLogin())
        GTEST_SKIP() << "root cannot log in: the tests do not run as root";
    auto client = SshTestServer::Get().NewClient();
    client->SetUserName(QStringLiteral("root"));
    ASSERT_TRUE(client->Connect()) << client->LastStatus().toStdString();
    // The prompt follows the account that logged in, while InRoot tells whether su was used. A
    // direct root login therefore has the root prompt with InRoot false, and SuRoot succeeds
    // without doing anything.
    EXPECT_EQ(client->PromptMarker(), TAutoSshClient::RootPrompt);
    EXPECT_FALSE(client->InRoot());
    ASSERT_TRUE(client->RunCommand(QStringLiteral("id -u")));
    EXPECT_EQ(client->Output(), QStringLiteral("0"));
    EXPECT_TRUE(client->SuRoot()); // nothing to do
}
