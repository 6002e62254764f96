// Mailing exported data: the zip threshold, the hand-off to the desktop's
// mail program (a stand-in xdg-email on PATH), the unsent message file,
// and SMTP to a small server on loopback.
#include "ui/ExportListView.h"
#include "ui/SendExportData.h"
#include "foundation/ZipArchive.h"

#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

using exporttest::ReadBytes;
using exporttest::StandInPrograms;

// The send folders go below a private temporary folder of the test.
class MailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old value is kept so that TearDown can put it back for the tests that follow in the
        // same process.
        oldTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
        programs_.Add(QStringLiteral("xdg-email"));
        programs_.Add(QStringLiteral("xdg-open"));
        // With a handler set, a failing Send reports here and returns false; without one it
        // throws.
        sender_.OnSendError = [this](const QString& message) { errors_ << message; };
    }
    void TearDown() override { qputenv("TMPDIR", oldTmp_); }

    // Members are destroyed in reverse order, so the sender goes before the folder it writes into.
    QTemporaryDir tmp_;
    QByteArray oldTmp_;
    StandInPrograms programs_;
    TSendExportData sender_;
    QStringList errors_;
};

TEST_F(MailTest, HandOffToTheMailProgramWithZipThreshold)
{
    // The quotes, the semicolon and the line break in the body would be split or changed by a
    // shell. The comparison below wants each value back as one unchanged argument.
    sender_.MailOptions.Subject = QStringLiteral("Kalmora; \"servers\"");
    sender_.MailOptions.Body = QStringLiteral("Two lines\nof body");
    sender_.MailOptions.ToAddress = QStringLiteral("admin@example.test");
    struct Case {
        int length;  // characters of text; the file adds CR LF
        bool zipped;
    };
    // The limit itself still goes unzipped: 102398 characters plus CR LF make 102400 bytes,
    // exactly 100 * 1024. One more character gives 102401 bytes and a zip. The text is plain
    // ASCII, so characters and bytes are the same number.
    for (const Case c : {Case{100 * 1024 - 2, false}, Case{100 * 1024 - 1, true}}) {
        const QString text(c.length, QLatin1Char('x'));
        sender_.SetData(text);
        ASSERT_TRUE(sender_.Send()) << qPrintable(errors_.join(QLatin1Char('\n')));
        const QStringList arguments = programs_.Arguments(QStringLiteral("xdg-email"));
        const QString attached = sender_.AttachedFile();
        // The order counts too: the options come with their values first and the address stands
        // alone at the end.
        EXPECT_EQ(arguments, QStringList({QStringLiteral("--utf8"), QStringLiteral("--subject"), sender_.MailOptions.Subject,
                                          QStringLiteral("--body"), sender_.MailOptions.Body, QStringLiteral("--attach"),
                                          attached, QStringLiteral("admin@example.test")}));
        EXPECT_FALSE(sender_.ZipFailed());
        if (c.zipped) {
            EXPECT_EQ(QFileInfo(attached).fileName(), QStringLiteral("data.zip"));
            // The zip replaces the plain file in the send folder rather than lying beside it.
            EXPECT_FALSE(QFile::exists(QFileInfo(attached).dir().filePath(QStringLiteral("data.html"))));
            const QList<TZipEntry> entries = ListZipEntries(attached);
            ASSERT_EQ(entries.size(), 1);
            EXPECT_EQ(entries[0].Name, QStringLiteral("data.html"));
            EXPECT_EQ(ReadZipEntry(attached, QStringLiteral("data.html")), text.toUtf8() + "\r\n");
        } else {
            EXPECT_EQ(QFileInfo(attached).fileName(), QStringLiteral("data.html"));
            EXPECT_EQ(QFileInfo(attached).size(), 100 * 1024);
        }
        // The recorded arguments are removed so that the next Send cannot be checked against those
        // of this one.
        QFile::remove(programs_.Folder() + QStringLiteral("/xdg-email.args"));
    }
    // Without zipping a large file goes as it is; an empty subject leaves
    // the option out.
    sender_.ZipAtachment = false;
    sender_.MailOptions.Subject.clear();
    // The sender still holds the 102401 bytes of the last pass, so just the switched-off zipping
    // keeps the file plain.
    ASSERT_TRUE(sender_.Send());
    const QStringList arguments = programs_.Arguments(QStringLiteral("xdg-email"));
    EXPECT_FALSE(arguments.contains(QStringLiteral("--subject")));
    EXPECT_EQ(QFileInfo(sender_.AttachedFile()).fileName(), QStringLiteral("data.html"));
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(MailTest, HeaderValuesWithLineBreaksAreRefused)
{
    sender_.SetData(QStringLiteral("<p>x</p>"));
    // A line break would end the Subject line and let the rest stand as a header of its own, here
    // a Bcc. A bare LF is refused as well as CR LF.
    const QString bad[] = {QStringLiteral("Report\r\nBcc: x@example.test"), QStringLiteral("Report\nX")};
    for (const QString& subject : bad) {
        sender_.MailOptions.Subject = subject;
        EXPECT_FALSE(sender_.Send());
    }
    // The subject is made valid again so that the address is the one reason left for a refusal.
    sender_.MailOptions.Subject = QStringLiteral("fine");
    // The address is passed as a bare last argument, so one with leading dashes would be read as
    // an option.
    sender_.MailOptions.ToAddress = QStringLiteral("--help");
    EXPECT_FALSE(sender_.Send());
    // One message for each refused Send: two subjects and one address.
    EXPECT_EQ(errors_.size(), 3);
    EXPECT_FALSE(programs_.Ran(QStringLiteral("xdg-email")));
    // Without an error handler the failure is thrown.
    sender_.OnSendError = nullptr;
    // The address is still the refused one, so the same failure now leaves Send as an exception.
    EXPECT_THROW(sender_.Send(), EMailError);
}

TEST_F(MailTest, UnsentMessageFileWithTheExportAttached)
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Server"), QStringLiteral("Note")});
    model.appendRow({new QStandardItem(QStringLiteral("FS1")), new QStandardItem(QStringLiteral("a;b"))});
    QTreeView view;
    view.setModel(&model);
    TExportListView exporter;
    exporter.ListView = &view;
    exporter.ExportFormat = efCSV;

    // The data comes from the export module instead of SetData, and its CSV format gives the
    // attachment the name data.csv.
    sender_.ExportModule = &exporter;
    // Two flags choose the route. Left as they are, the mail program gets the data; with this one
    // off a message file is written and opened; with SendByOutlookExpress off as well, the message
    // goes by SMTP.
    sender_.SendUsingMAPI = false;
    sender_.MailOptions.Subject = QStringLiteral("Zoë's servers");
    sender_.MailOptions.ReplyToName = QStringLiteral("Ops");
    sender_.MailOptions.ReplyToAddress = QStringLiteral("ops@example.test");
    ASSERT_TRUE(sender_.Send()) << qPrintable(errors_.join(QLatin1Char('\n')));
    const QString eml = sender_.MessageFile();
    EXPECT_EQ(QFileInfo(eml).fileName(), QStringLiteral("export.eml"));
    EXPECT_EQ(programs_.Arguments(QStringLiteral("xdg-open")), QStringList{eml});
    EXPECT_FALSE(QFile::exists(sender_.AttachedFile())) << "the message carries the data";

    const QByteArray message = ReadBytes(eml);
    EXPECT_TRUE(message.contains("\r\nX-Unsent: 1\r\n"));
    EXPECT_TRUE(message.startsWith("Reply-To: Ops <ops@example.test>\r\n"));
    // The letter outside ASCII forces an encoded word: the 14 UTF-8 bytes of the subject become 20
    // base64 characters.
    EXPECT_TRUE(message.contains("\r\nSubject: =?UTF-8?B?" + QStringLiteral("Zoë's servers").toUtf8().toBase64() + "?=\r\n"));
    // The empty line after the file name ends the headers of the part, so its body starts right
    // behind this text.
    const qsizetype part = message.indexOf("filename=\"data.csv\"\r\n\r\n");
    ASSERT_GT(part, 0);
    const qsizetype start = part + qsizetype(qstrlen("filename=\"data.csv\"\r\n\r\n"));
    // Base64 has no dash, so the first "--" after the start belongs to the boundary line. The line
    // breaks taken along are skipped by fromBase64.
    const QByteArray encoded = message.mid(start, message.indexOf("--", start) - start);
    // The attachment begins with the UTF-8 byte order mark, and "a;b" is quoted because it holds
    // the separator.
    EXPECT_EQ(QByteArray::fromBase64(encoded), QByteArray("\xEF\xBB\xBFServer;Note\r\nFS1;\"a;b\"\r\n"));
}

// A small SMTP server on 127.0.0.1 for one session: it offers no STARTTLS,
// accepts everything and records the commands and the message.
class SmtpServer {
public:
    // The port stays 0 in the zeroed address, so the system picks a free one, and getsockname
    // reads it back. The thread starts last; since the socket already listens, a client may
    // connect before accept is reached.
    SmtpServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // Shutting the listener down wakes an accept that no client ever answered; otherwise join
    // would wait for good. The join cannot be dropped, as destroying a running std::thread ends
    // the program.
    ~SmtpServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    int Port() const { return port_; }
    // Valid once the session has ended.
    QStringList Commands() const { return commands_; }
    QByteArray Message() const { return message_; }
    // The commands and the message have no lock. The server thread sets this flag after its last
    // write to them, so they may be read from another thread once it is true.
    bool Done() const { return done_; }

private:
    void Serve()
    {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            done_ = true;
            return;
        }
        // A client that falls silent for ten seconds makes recv fail, which ends the session
        // instead of hanging the join.
        timeval timeout{10, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // MSG_NOSIGNAL keeps a reply to a client that has hung up from killing the test process
        // with SIGPIPE.
        auto reply = [client](const char* text) { (void)::send(client, text, std::strlen(text), MSG_NOSIGNAL); };
        reply("220 test ESMTP\r\n");
        QByteArray buffer;
        bool data = false;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            // TCP does not keep line borders, so the bytes are gathered until a whole line or the
            // end of the message is there.
            buffer.append(chunk, n);
            if (data) {
                const qsizetype end = buffer.indexOf("\r\n.\r\n");
                if (end < 0)
                    continue;
                // The message ends with a line holding a single dot. For "hello\r\n.\r\n" the
                // match is at 5: seven bytes are kept, with the line's own CR LF, and all ten
                // leave the buffer.
                message_ = buffer.left(end + 2);
                buffer.remove(0, end + 5);
                data = false;
                reply("250 queued\r\n");
            }
            qsizetype line;
            // After DATA the loop stops at once, so that lines of the message are not taken for
            // commands. Whatever follows the final dot is handled here again.
            while (!data && (line = buffer.indexOf("\r\n")) >= 0) {
                const QString command = QString::fromUtf8(buffer.left(line));
                buffer.remove(0, line + 2);
                commands_ << command;
                const QString verb = command.section(QLatin1Char(' '), 0, 0).toUpper();
                if (verb == QLatin1String("EHLO"))
                    reply("250-test\r\n250 8BITMIME\r\n");
                else if (verb == QLatin1String("DATA")) {
                    reply("354 go ahead\r\n");
                    data = true;
                } else if (verb == QLatin1String("QUIT")) {
                    reply("221 bye\r\n");
                    ::close(client);
                    done_ = true;
                    return;
                } else
                    reply("250 ok\r\n");
            }
        }
        ::close(client);
        // A client that leaves without QUIT ends the session as well, so a waiting test is
        // released.
        done_ = true;
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    QStringList commands_;
    QByteArray message_;
    std::atomic<bool> done_{false};
};

TEST_F(MailTest, SmtpSendsTheMessageToTheServer)
{
    SmtpServer server;
    sender_.SendUsingMAPI = false;
    sender_.SendByOutlookExpress = false;
    sender_.SMTPOptions.Host = QStringLiteral("127.0.0.1");
    sender_.SMTPOptions.Port = server.Port();
    // The values go by position: name and address of the recipient, name and address of the
    // sender, two empty ones, then subject and body.
    sender_.MailOptions = {QStringLiteral("Admin"), QStringLiteral("admin@example.test"), QStringLiteral("Console"),
                           QStringLiteral("console@example.test"), QString(), QString(), QStringLiteral("Servers"),
                           QStringLiteral("See the list.")};
    sender_.SetData(QStringLiteral("<p>FS1</p>"));
    ASSERT_TRUE(sender_.Send()) << qPrintable(errors_.join(QLatin1Char('\n')));
    // Send may return before the server thread has finished, and the records must not be read
    // until it has.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.Done(); }));
    const QStringList commands = server.Commands();
    EXPECT_TRUE(commands.contains(QStringLiteral("MAIL FROM:<console@example.test>")));
    EXPECT_TRUE(commands.contains(QStringLiteral("RCPT TO:<admin@example.test>")));
    const QByteArray message = server.Message();
    EXPECT_TRUE(message.startsWith("From: Console <console@example.test>\r\nTo: Admin <admin@example.test>\r\n"));
    EXPECT_TRUE(message.contains("\r\nSubject: Servers\r\n"));
    EXPECT_FALSE(message.contains("X-Unsent"));
    // The twelve bytes make sixteen base64 characters without padding, too short to be wrapped, so
    // they can be searched for in one piece.
    EXPECT_TRUE(message.contains(QByteArray("<p>FS1</p>\r\n").toBase64()));
    EXPECT_FALSE(QFile::exists(sender_.AttachedFile())) << "nothing stays behind after SMTP";
}

TEST_F(MailTest, SmtpFailureIsReported)
{
    // A port nobody listens on: bind, read the port, close.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);

    sender_.SendUsingMAPI = false;
    sender_.SendByOutlookExpress = false;
    sender_.SMTPOptions.Host = QStringLiteral("127.0.0.1");
    // The system gave this port out a moment ago and the socket is closed again, so a connection
    // is refused.
    sender_.SMTPOptions.Port = ntohs(address.sin_port);
    sender_.MailOptions.ToAddress = QStringLiteral("admin@example.test");
    sender_.SetData(QStringLiteral("x"));
    EXPECT_FALSE(sender_.Send());
    // One failure gives one message, and the message names the host.
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("127.0.0.1"))) << qPrintable(errors_[0]);
}

} // namespace
