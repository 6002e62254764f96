// What travels through the remote shell: quoted words, the compressed
// command output and the checksum of written files -- checked against a
// real shell, gzip and cksum, and over the private sshd.
#include "testsupport/SshTestServer.h"

#include "foundation/ShellQuote.h"
#include "foundation/ShellTransfer.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>

namespace {

// Runs a program on this machine and returns its standard output. Closing the write channel after
// the input gives programs such as gzip and cksum their end of file; without it they would wait
// until the 30 seconds are over. A program that cannot be started yields an empty result, which
// callers see as a mismatch.
QByteArray runLocal(const QString& program, const QStringList& arguments, const QByteArray& input = {},
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

// What a POSIX shell makes of the word (HOME set to /home/me).
QString shellReads(const QString& word)
{
    // The word is pasted unescaped behind printf %s, so the shell applies its own quoting and
    // expansion to it, and printf adds no line end. A fixed HOME makes the expansion of a tilde
    // predictable.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/me"));
    return QString::fromUtf8(runLocal(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + word}, {}, environment));
}

} // namespace

TEST(SshTransfer, QuotedWordsReachTheShellLiterally)
{
    // The quoted text is judged by what a real shell reads from it, not by its form: it must come
    // back unchanged, including the line break and a word that looks like an option.
    for (const char* text : {"plain", "a b", "it's", "'", "''a''", "$HOME", "`id`", "$(id)", "a\\b", "line\nbreak", "*",
             "; rm -rf x", "\"", "ü ✓", "-n"})
        EXPECT_EQ(shellReads(ShellQuote(QString::fromUtf8(text))).toStdString(), text) << text;

    // A tilde prefix stays unquoted just where it is a plain one: "~/a b/it's" keeps ~/ and quotes
    // the rest, with '\'' closing the quotes, adding one quote and opening them again. In
    // "~$(id)/y" the part before the slash is no plain user name, so the whole path is quoted and
    // read literally.
    struct Case {
        const char* path;
        const char* quoted;
        const char* read;
    } paths[] = {
        {"~", "~", "/home/me"},
        {"~/", "~/", "/home/me/"},
        {"~/a b/it's", "~/'a b/it'\\''s'", "/home/me/a b/it's"},
        {"~root/x", "~root/'x'", nullptr}, // root's home: whatever it is
        {"/tmp/$x", "'/tmp/$x'", "/tmp/$x"},
        {"~'x/y", "'~'\\''x/y'", "~'x/y"},
        {"~$(id)/y", "'~$(id)/y'", "~$(id)/y"},
        {"a~b", "'a~b'", "a~b"},
    };
    for (const Case& c : paths) {
        const QString quoted = ShellQuotePath(QString::fromUtf8(c.path));
        EXPECT_EQ(quoted.toStdString(), c.quoted) << c.path;
        // A null read marks a path whose expansion depends on the machine; its quoted form has
        // been compared above.
        if (c.read) {
            EXPECT_EQ(shellReads(quoted).toStdString(), c.read) << c.path;
        }
    }
    // Joining puts one slash between folder and name: none is added after a folder that ends in
    // one, and an empty folder leaves the bare name, not "/s.sh".
    EXPECT_EQ(JoinRemotePath(QStringLiteral("~/.Kalmora/"), QStringLiteral("s.sh")), QStringLiteral("~/.Kalmora/s.sh"));
    EXPECT_EQ(JoinRemotePath(QStringLiteral("/opt"), QStringLiteral("s.sh")), QStringLiteral("/opt/s.sh"));
    EXPECT_EQ(JoinRemotePath(QString(), QStringLiteral("s.sh")), QStringLiteral("s.sh"));
}

TEST(SshTransfer, ChecksumMatchesCksum)
{
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    for (const QByteArray& data :
        {QByteArray(), QByteArray("a"), QByteArray("hello\n"), everyByte, QByteArray(70000, 'x')}) {
        // Reading from standard input, cksum prints the checksum and the byte count without a file
        // name. Both numbers are compared, and the empty input is covered too.
        const QByteArray printed = runLocal(QStringLiteral("cksum"), {}, data).trimmed();
        EXPECT_EQ(QStringLiteral("%1 %2").arg(PosixCksum(data)).arg(data.size()).toLatin1(), printed) << data.size();
    }
}

TEST(SshTransfer, DamagedCompressedOutputIsRejected)
{
    // The numbers 1 to 3000 with their line ends make 13893 bytes, enough for a compressed stream
    // with room to damage in its middle.
    QByteArray text;
    for (int i = 1; i <= 3000; ++i)
        text += QByteArray::number(i) + '\n';
    const QByteArray gzip = runLocal(QStringLiteral("gzip"), {QStringLiteral("-c")}, text);
    // The cases below index and cut relative to the end of the stream, so an empty result from
    // gzip has to stop the test here.
    ASSERT_GT(gzip.size(), 100);
    // Framed as uuencode -m writes it, with lines of error output around.
    const auto framed = [](const QByteArray& bytes) {
        QByteArray base64 = bytes.toBase64();
        QString block = QStringLiteral("ps: warning\nbegin-base64 644 out\n");
        // Splits the base64 text into lines of 60 characters. For empty input the loop adds
        // nothing and the block has a header and an end mark but no data.
        for (qsizetype at = 0; at < base64.size(); at += 60)
            block += QString::fromLatin1(base64.mid(at, 60)) + QLatin1Char('\n');
        return block + QStringLiteral("====\nmore noise\n");
    };

    QByteArray data;
    QString error;
    // The undamaged frame must decode first; otherwise the rejections below could come from the
    // framing and prove nothing.
    ASSERT_TRUE(DecodeCompressedOutput(framed(gzip), data, error)) << error.toStdString();
    EXPECT_EQ(data, text);

    // Works on a copy, so the cases start from the intact stream and differ in one damage each.
    const auto changed = [&](const std::function<void(QByteArray&)>& change) {
        QByteArray copy = gzip;
        change(copy);
        return framed(copy);
    };
    // A gzip stream ends with four bytes of CRC and four of length, low byte first. So size - 8
    // hits the CRC and size - 4 the length, while cutting 12 bytes removes both and the last 4
    // bytes of data. The "A" inserted in the last case shifts the whole base64 text by 6 bits.
    struct Case {
        const char* name;
        QString output;
    } cases[] = {
        {"data byte flipped", changed([](QByteArray& b) { b[b.size() / 2] = char(b[b.size() / 2] ^ 0x10); })},
        {"CRC flipped", changed([](QByteArray& b) { b[b.size() - 8] = char(b[b.size() - 8] ^ 1); })},
        {"length changed", changed([](QByteArray& b) { b[b.size() - 4] = char(b[b.size() - 4] + 1); })},
        {"truncated", changed([](QByteArray& b) { b.chop(12); })},
        {"trailing bytes", changed([](QByteArray& b) { b.append("xyz"); })},
        {"not gzip", framed(text)},
        {"empty block", framed(QByteArray())},
        {"no block", QString::fromLatin1(text)},
        {"block not ended", framed(gzip).section(QStringLiteral("===="), 0, 0)},
        {"base64 cut",
            framed(gzip).replace(QStringLiteral("begin-base64 644 out\n"), QStringLiteral("begin-base64 644 out\nA"))},
    };
    for (const Case& c : cases) {
        // Data starts filled and the error starts empty, so a rejection must clear the one and set
        // the other; no text can be left over from the case before.
        data = "stale";
        error.clear();
        EXPECT_FALSE(DecodeCompressedOutput(c.output, data, error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_TRUE(data.isEmpty()) << c.name;
    }
}

TEST(SshTransfer, CompressedOutputOverSsh)
{
    REQUIRE_SSHD();
    auto client = SshTestServer::Get().NewClient();
    ASSERT_TRUE(client->Connect()) << client->LastStatus().toStdString();
    // Tools is a set of bits. Packing needs gzip and at least one of the two encoders; without
    // them the output would come raw and the comparison below would not test the packed way.
    ASSERT_TRUE(client->Tools() & stGzip);
    ASSERT_TRUE(client->Tools() & (stBase64 | stUuencode));

    const QString command = QStringLiteral("seq 1 20000; echo 'ü end'");
    QString raw;
    QString packed;
    // The same command is fetched raw and packed, and the two texts must be equal. The last line
    // has a character outside ASCII, so a wrong decoding would show as well.
    ASSERT_TRUE(client->ExecCommand(command, raw, false));
    ASSERT_TRUE(client->ExecCommand(command, packed, true)) << client->LastStatus().toStdString();
    EXPECT_EQ(packed, raw);
    EXPECT_TRUE(packed.endsWith(QStringLiteral("19999\n20000\nü end")));
    // The command's exit status survives the packing; its error output
    // stays out of the packed block.
    ASSERT_TRUE(client->ExecCommand(QStringLiteral("echo out; echo err >&2; false"), packed, true));
    // ExecCommand returned true although the command ended with false: a nonzero exit status is no
    // failure of the call and is read from LastExitCode.
    EXPECT_EQ(packed, QStringLiteral("out"));
    EXPECT_EQ(client->LastExitCode(), 1);

    // A stream cut short on the server is refused, not returned half.
    ASSERT_TRUE(client->RunCommand(QStringLiteral("gzip() { command gzip \"$@\" | head -c 100; }")));
    // The shell function defined above takes the place of gzip in this session and passes on the
    // first 100 bytes; "command gzip" inside it reaches the real program instead of calling the
    // function again.
    EXPECT_FALSE(client->ExecCommand(command, packed, true));
    EXPECT_EQ(packed, QString());
    EXPECT_EQ(client->GetState(), ssCommandFailed);
    EXPECT_TRUE(client->LastStatus().startsWith(QStringLiteral("Error executing command:\r\n") + command
        + QStringLiteral(" - the compressed output is damaged (")))
        << client->LastStatus().toStdString();
    // The function would last as long as the session's shell. Once it is removed, the same command
    // must work again, which also shows that the damaged output did not put the session out of
    // step.
    ASSERT_TRUE(client->RunCommand(QStringLiteral("unset -f gzip")));
    ASSERT_TRUE(client->ExecCommand(command, packed, true));
    EXPECT_EQ(packed, raw);
}

TEST(SshTransfer, WithoutTheToolsCompressedOutputComesRaw)
{
    REQUIRE_SSHD();
    auto client = SshTestServer::Get().NewClient();
    // Switched off before Connect, so that the session starts with no tools known and Tools stays
    // 0.
    client->SetDetectTools(false);
    ASSERT_TRUE(client->Connect()) << client->LastStatus().toStdString();
    EXPECT_EQ(client->Tools(), 0);
    QString output;
    // Compression is asked for, yet the call must succeed with the plain output, trimmed at its
    // end as usual, so callers need not check for the tools themselves.
    ASSERT_TRUE(client->ExecCommand(QStringLiteral("printf 'a\\nb\\n'"), output, true));
    EXPECT_EQ(output, QStringLiteral("a\nb"));
}
