// Files on the server: writing awkward and binary content, paths with
// blanks and quotes, and installing versioned scripts.
#include "testsupport/SshTestServer.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

namespace {

// Logs a fresh client in with whatever settings the test server gives it. A failed login is
// recorded with EXPECT rather than ASSERT, because gtest's fatal assertions need a void function;
// the client is returned either way, so the caller's later steps then fail too.
std::shared_ptr<TAutoSshClient> connected()
{
    auto client = SshTestServer::Get().NewClient();
    EXPECT_TRUE(client->Connect()) << client->LastStatus().toStdString();
    return client;
}

// The exact bytes of a remote file, read back base64-encoded.
QByteArray remoteBytes(TAutoSshClient& client, const QString& path)
{
    // The path goes into the command text as it stands, so callers pass a word that is already
    // quoted for the shell, such as the result of quotedWorkPath. Base64 brings NUL bytes,
    // carriage returns and trailing line ends through the trimming of command output, and
    // fromBase64 skips the line breaks that the tool puts into its output.
    QString output;
    EXPECT_TRUE(client.ExecCommand(QStringLiteral("base64 < %1").arg(path), output, false));
    return QByteArray::fromBase64(output.toLatin1());
}

// Builds one shell word for a path below the work folder. A leading tilde has to stay outside the
// quotes or the shell would not expand it: "~/work" with "/lines" becomes ~/'work/lines', while a
// folder "/tmp/t" becomes '/tmp/t/lines'. The rest must not hold a single quote, as nothing here
// escapes it.
QString quotedWorkPath(const QString& rest)
{
    // WorkFolder is "~/work" or a plain temporary folder.
    const QString folder = SshTestServer::Get().WorkFolder();
    return folder.startsWith(QLatin1Char('~')) ? QStringLiteral("~/'%1'").arg(folder.mid(2) + rest)
                                               : QStringLiteral("'%1'").arg(folder + rest);
}

} // namespace

TEST(SshFiles, LinesArriveAsTheyWereGivenWhateverTheyHold)
{
    REQUIRE_SSHD();
    auto client = connected();
    // The same place is kept in two forms: folder is the raw path handed to the client's file
    // functions, and file is the quoted word for command texts written in this test.
    const QString folder = SshTestServer::Get().WorkFolder() + QStringLiteral("/lines");
    const QString file = quotedWorkPath(QStringLiteral("/lines/awkward.txt"));
    ASSERT_TRUE(client->RunCommand(QStringLiteral("mkdir -p %1").arg(quotedWorkPath(QStringLiteral("/lines")))));
    // Lines an editor, a shell or the prompt detection could take for
    // something else.
    const QStringList lines = {
        QStringLiteral("."),
        QStringLiteral("!"),
        QStringLiteral("!touch pwned"),
        QStringLiteral("?"),
        QStringLiteral("wq"),
        QStringLiteral("_ED_"),
        QStringLiteral("_Tovik_$"),
        QStringLiteral("it's \"quoted\" $HOME `id` $(id) \\ end ;"),
        QString(),
        QStringLiteral("  indented\tand tabbed  "),
        QStringLiteral("ünïcödé ✓"),
        QStringLiteral("'; touch pwned; echo '"),
    };
    ASSERT_TRUE(client->WriteRemoteFile(QStringLiteral("awkward.txt"), folder, lines))
        << client->LastStatus().toStdString();
    // Joining puts line ends between the entries, the first "\n" added here ends the last entry
    // and the second one is the extra empty line. A single entry "x" therefore gives "x\n\n", as
    // checked below.
    QByteArray expected = lines.join(QLatin1Char('\n')).toUtf8() + "\n\n"; // ends with one empty line
    EXPECT_EQ(remoteBytes(*client, file), expected);
    // Had the shell run one of the lines, "touch pwned" would have left its file in the current
    // folder. Both the home folder and the target folder are checked for it.
    EXPECT_FALSE(client->RemoteFileExists(QStringLiteral("~/pwned")));
    EXPECT_FALSE(client->RemoteFileExists(folder + QStringLiteral("/pwned")));

    // Replacing the file leaves no temporary file behind and gives it the
    // mode of a file the shell creates.
    ASSERT_TRUE(client->WriteRemoteFile(QStringLiteral("awkward.txt"), folder, QStringList{QStringLiteral("x")}));
    EXPECT_EQ(remoteBytes(*client, file), QByteArray("x\n\n"));
    // With -A the listing includes names that start with a dot, so a hidden temporary file would
    // show up here as well.
    ASSERT_TRUE(client->RunCommand(QStringLiteral("ls -A %1").arg(quotedWorkPath(QStringLiteral("/lines")))));
    EXPECT_EQ(client->Output(), QStringLiteral("awkward.txt"));
    const QString plain = quotedWorkPath(QStringLiteral("/lines/plain"));
    // The redirection creates a file with the shell's default mode, and stat then prints one mode
    // per line in the order of its arguments: modes[0] is the plain file, modes[1] the written
    // one. The size is asserted before the list is indexed.
    ASSERT_TRUE(client->RunCommand(QStringLiteral(": > %1; stat -c %a %1 %2; rm %1").arg(plain, file)));
    const QStringList modes = client->Output().split(QLatin1Char('\n'));
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes[1], modes[0]);
}

TEST(SshFiles, BinaryContentArrivesByteForByte)
{
    REQUIRE_SSHD();
    auto client = connected();
    const QString folder = SshTestServer::Get().WorkFolder();
    ASSERT_TRUE(client->RunCommand(QStringLiteral("mkdir -p %1").arg(quotedWorkPath(QString()))));
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    // The buffer starts with undefined content, which is fine because the loop sets all 50000
    // bytes; bounded(256) yields 0 to 255.
    QByteArray large(50000, Qt::Uninitialized); // several pieces on the way
    for (char& c : large)
        c = char(QRandomGenerator::global()->bounded(256));
    // The NUL content needs its explicit length of 1, since a QByteArray built from the bare
    // literal would be empty. All contents go to the same name, so a shorter one must fully
    // replace what the round before left there.
    for (const QByteArray& content : {QByteArray(), QByteArray("\0", 1), everyByte, large}) {
        // Given a QByteArray, the function writes the bytes as they are; the closing empty line of
        // the QStringList form is not added, so even empty content reads back empty.
        ASSERT_TRUE(client->WriteRemoteFile(QStringLiteral("binary.dat"), folder, content))
            << content.size() << ": " << client->LastStatus().toStdString();
        EXPECT_EQ(remoteBytes(*client, quotedWorkPath(QStringLiteral("/binary.dat"))), content) << content.size();
    }
}

TEST(SshFiles, WritingIntoAMissingFolderFailsWithTheReason)
{
    REQUIRE_SSHD();
    auto client = connected();
    EXPECT_FALSE(client->WriteRemoteFile(QStringLiteral("x"), QStringLiteral("/no/such/folder"), QByteArray("x")));
    EXPECT_EQ(client->GetState(), ssCommandFailed);
    // The status is put together from a fixed first line, the word "write" with folder and name
    // joined by a slash, and the reason after the dash.
    EXPECT_TRUE(
        client->LastStatus().startsWith(QStringLiteral("Error executing command:\r\nwrite /no/such/folder/x - ")))
        << client->LastStatus().toStdString();
    // The reason has to mention mktemp, so the report comes from the step that makes the temporary
    // file, before any content has a place to go.
    EXPECT_TRUE(client->LastStatus().contains(QStringLiteral("mktemp"))) << client->LastStatus().toStdString();
    // Names the line protocol cannot carry are refused before anything is sent.
    EXPECT_FALSE(client->WriteRemoteFile(QStringLiteral("a\nb"), QStringLiteral("~/"), QByteArray("x")));
    EXPECT_FALSE(client->WriteRemoteFile(QString(), QStringLiteral("~/"), QByteArray("x")));
    // After a failed write and two refused names the session must still be in step and take an
    // ordinary command.
    EXPECT_TRUE(client->RunCommand(QStringLiteral("true")));
}

TEST(SshFiles, ScriptInAFolderWithBlanksAndQuotesIsWrittenOnlyForANewVersion)
{
    REQUIRE_SSHD();
    auto client = connected();
    // The test does not create this folder itself, so installing the script has to. The closing
    // slash lets folder + name serve as the full path further down.
    const QString folder = SshTestServer::Get().WorkFolder() + QStringLiteral("/kal dir/it's \"q\" $x;/");
    const QString name = QStringLiteral("collect it's.sh");
    // Builds a two-line script: script("1.0", "first") gives "#VER1.0" and "echo 'first'". The
    // text differs from call to call, so the output tells which copy on the server was run.
    const auto script = [](const char* version, const char* text) {
        return QStringList{
            QStringLiteral("#VER") + QLatin1String(version), QStringLiteral("echo '%1'").arg(QLatin1String(text))};
    };
    QString output;
    ASSERT_TRUE(client->InstallScript(name, script("1.0", "first"), output, folder, true, QStringLiteral("1.0")))
        << client->LastStatus().toStdString();
    EXPECT_EQ(output, QStringLiteral("first"));
    EXPECT_TRUE(client->RemoteFileExists(folder + name));

    // The same version: the script on the server stays and runs.
    ASSERT_TRUE(client->InstallScript(name, script("1.0", "second"), output, folder, true, QStringLiteral("1.0")));
    EXPECT_EQ(output, QStringLiteral("first"));
    // A new version replaces it.
    ASSERT_TRUE(client->InstallScript(name, script("2.0", "third"), output, folder, true, QStringLiteral("2.0")));
    EXPECT_EQ(output, QStringLiteral("third"));
    // The version as the first line gives it, blank included.
    ASSERT_TRUE(client->InstallScript(name, script(" 3", "fourth"), output, folder, true, QStringLiteral(" 3")));
    // The second call with " 3" is the real check. If the blank were dropped on one side of the
    // comparison, the versions would differ, the script would be rewritten and "fifth" would come
    // back.
    ASSERT_TRUE(client->InstallScript(name, script(" 3", "fifth"), output, folder, true, QStringLiteral(" 3")));
    EXPECT_EQ(output, QStringLiteral("fourth"));
    // Without a version it is written every time.
    ASSERT_TRUE(client->InstallScript(name, script("", "sixth"), output, folder, true, QString()));
    // The script written here starts with a bare "#VER"; its text shows that it replaced the " 3"
    // copy left by the calls before.
    EXPECT_EQ(output, QStringLiteral("sixth"));
}

TEST(SshFiles, ScriptWithoutFolderRunsFromHomeAndIsRemoved)
{
    REQUIRE_SSHD();
    auto client = connected();
    // The dollar sign is part of the file name. If a shell expanded it on the way, $0 would hold
    // the home path instead and the check of the ending would fail.
    const QString name = QStringLiteral("once $HOME.sh");
    QString output;
    // With false for the fifth argument the folder is not used and the script is run once. It
    // prints $0, the path it was started by, which shows where it lay although it is gone
    // afterwards.
    ASSERT_TRUE(client->InstallScript(name, {QStringLiteral("#VER1"), QStringLiteral("echo \"$0\"")}, output,
        QStringLiteral("/ignored/"), false, QStringLiteral("1")))
        << client->LastStatus().toStdString();
    EXPECT_TRUE(output.endsWith(QStringLiteral("/once $HOME.sh"))) << output.toStdString();
    EXPECT_FALSE(client->RemoteFileExists(QStringLiteral("~/") + name));
}
