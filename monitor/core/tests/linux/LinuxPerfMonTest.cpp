// The Linux collector against the private sshd on this machine, a real
// Linux host: the script kept on the server and sent again only when its
// version changes, and counters read from two collections.
#include "monitor/linux/LinuxPerfMon.h"
#include "testsupport/SshTestServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// KAL_SOURCE_DIR is a string literal set by the build, so the tests read the script from the
// source tree whatever folder they are started in.
const QString ScriptPath = QStringLiteral(KAL_SOURCE_DIR "/share/linuxcollect.sh");

// A folder of the server as this machine sees it ("~" is the SSH user's home).
QString localPath(const QString& remote)
{
    // Only a leading tilde is replaced. An absolute folder, such as the one the fixture builds,
    // comes back unchanged.
    if (!remote.startsWith(QLatin1Char('~')))
        return remote;
    // The home is that of the SSH login, which need not be the user who runs the tests. For a home
    // of /home/u, "~/.x/" becomes /home/u/.x/ because mid(1) keeps the slash. An unknown user
    // leaves the path as it was.
    const passwd* user = ::getpwnam(SshTestServer::Get().UserName().toLocal8Bit().constData());
    return user ? QString::fromLocal8Bit(user->pw_dir) + remote.mid(1) : remote;
}

// Gives 0 when the file cannot be read by stat, so a caller has to rule out 0 before it compares
// two results.
ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Sends bytes to itself over 127.0.0.1 until it is destroyed.
class LoopbackTraffic {
public:
    // Listens on a port the kernel picks, connects to it and accepts that connection, all on one
    // thread. This works because the kernel completes the connection from the listen backlog
    // before accept is called. A failed step returns early with no threads started, which
    // Running() then shows.
    LoopbackTraffic()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port stays 0 for bind, so getsockname has to read the chosen one back into the same
        // address before connect uses it.
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 1) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        sender_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(sender_, reinterpret_cast<sockaddr*>(&address), length) != 0)
            return;
        receiver_ = ::accept(listener_, nullptr, nullptr);
        // Drains the connection, as an unread one would fill its buffers and block the sender. It
        // ends when recv returns 0 after the sender's shutdown, or on an error.
        reading_ = std::thread([this] {
            char buffer[65536];
            while (::recv(receiver_, buffer, sizeof buffer, 0) > 0) {
            }
        });
        writing_ = std::thread([this] {
            const std::string block(65536, 'x');
            // MSG_NOSIGNAL turns a broken connection into an error return, where SIGPIPE would end
            // the whole test program.
            while (!stop_.load() && ::send(sender_, block.data(), block.size(), MSG_NOSIGNAL) > 0)
                QThread::msleep(5);
            ::shutdown(sender_, SHUT_WR);
        });
    }
    ~LoopbackTraffic()
    {
        // The order matters: the flag ends the writer, the writer's shutdown gives the reader its
        // end of stream, and the sockets are closed only when neither thread uses them.
        stop_.store(true);
        if (writing_.joinable())
            writing_.join();
        if (reading_.joinable())
            reading_.join();
        // A constructor that returned early leaves some of these at -1.
        for (int fd : {sender_, receiver_, listener_})
            if (fd >= 0)
                ::close(fd);
    }
    bool Running() const { return writing_.joinable(); }

private:
    int listener_ = -1, sender_ = -1, receiver_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reading_, writing_;
};

// Connects a collector to the private sshd before each test, with a script folder of its own on
// the server, and removes that folder afterwards.
class LinuxCollector : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SSHD();
        SshTestServer& server = SshTestServer::Get();
        // The process id keeps test programs running at the same time out of each other's folder.
        // The slash at the end is needed because remoteScript() appends the file name directly.
        folder = QDir(server.WorkFolder()).filePath(QStringLiteral("collector-%1/").arg(::getpid()));
        collector.Session().SetPrivateKeyFile(server.ClientKey());
        collector.Session().SetKnownHostsFile(server.KnownHosts());
        collector.LoadScript(ScriptPath);
        // Keeping is off by default, and the inode comparisons need the script to stay on the
        // server between collections.
        collector.SetKeepScript(true);
        collector.SetServerFolder(folder);
        // No login password is given, since the session uses the client key. The last argument is
        // the root password, empty here for a plain login.
        ASSERT_TRUE(collector.SetCredentials(server.UserName(), QString(), server.Port(), QString()));
        ASSERT_TRUE(collector.Connect(server.Host())) << collector.ErrorText().toStdString();
    }
    void TearDown() override
    {
        collector.Disconnect();
        // SetUp can end before the folder is set, and TearDown still runs. An empty path means the
        // current directory to QDir, which would then be deleted.
        if (!folder.isEmpty())
            QDir(localPath(folder)).removeRecursively();
    }
    QString remoteScript() const { return localPath(folder) + collector.ScriptNameOnServer(); }

    TLinuxPerfMon collector;
    QString folder;
};

} // namespace

// Needs no server, so it uses a plain TEST without the fixture and never connects.
TEST(LinuxCollectorScript, MissingScriptsAndTheVersion)
{
    TLinuxPerfMon collector;
    try {
        collector.LoadScript("/nonexistent/linuxcollect.sh");
        FAIL() << "no error";
    } catch (const ELinuxPerfMonError& e) {
        EXPECT_EQ(e.message(), "Collect script \"/nonexistent/linuxcollect.sh\" does not exist.");
    }
    // The failed load above left no script behind, so collecting fails on that before the missing
    // connection matters.
    try {
        collector.Collect(false);
        FAIL() << "no error";
    } catch (const ELinuxPerfMonError& e) {
        EXPECT_EQ(e.message(), "Collect script is not loaded.");
    }
    collector.LoadScript(ScriptPath);
    EXPECT_EQ(collector.ScriptVersion(), "1.0");
    EXPECT_TRUE(collector.ScriptNameOnServer().startsWith("linuxcollect.sh."));
    EXPECT_EQ(collector.ServerFolder(), "~/.Tovik/");
    EXPECT_FALSE(collector.KeepScript());
    EXPECT_FALSE(collector.IsConnected());
}

TEST_F(LinuxCollector, TwoCollectionsGiveValuesAndRates)
{
    ASSERT_TRUE(collector.IsConnected());
    EXPECT_EQ(collector.State(), ssReady);
    ASSERT_TRUE(collector.Collect(false)) << collector.ErrorText().toStdString();
    EXPECT_TRUE(collector.LastCollectTime().isValid());
    const qint64 used = collector.GetValue("Memory|% Used");
    EXPECT_GE(used, 0);
    EXPECT_LE(used, 100);
    EXPECT_GE(collector.GetValue("Processor|% Utilization|_Total"), 0);
    EXPECT_GT(collector.GetValue("Processes|Total"), 0);
    QStringList volumes;
    collector.GetInstances("Volume", volumes);
    EXPECT_TRUE(volumes.contains("_Total"));

    // Started after the first collection, so the loopback counter is sure to grow between the two
    // readings that the rate is made from.
    LoopbackTraffic traffic;
    ASSERT_TRUE(traffic.Running());
    QThread::msleep(1500); // at least a second of the server's clock
    ASSERT_TRUE(collector.Collect(false)) << collector.ErrorText().toStdString();
    EXPECT_GT(collector.GetRate("Network Interface|Bytes Received|lo/sec"), 0);
    // A rate that cannot be given is -1, which keeps it apart from a real rate of 0.
    EXPECT_EQ(collector.GetRate("Unknown|Bytes Received|lo/sec"), -1);
    EXPECT_TRUE(collector.IsConnected());
}

// Tells a new upload from a kept file by the inode: equal numbers mean the file was left alone, a
// different one that another file was put there.
TEST_F(LinuxCollector, TheScriptIsSentAgainOnlyWhenItsVersionChanges)
{
    ASSERT_TRUE(collector.Collect(false)) << collector.ErrorText().toStdString();
    const ino_t first = inodeOf(remoteScript());
    // Without this check a wrong path would give 0 both times and the comparison below would pass
    // for nothing.
    ASSERT_NE(first, 0u) << remoteScript().toStdString();
    ASSERT_TRUE(collector.Collect(false));
    EXPECT_EQ(inodeOf(remoteScript()), first);

    // The same script with another version line.
    QTemporaryDir local;
    QFile original(ScriptPath);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray text = original.readAll();
    // Replaces the text before the first newline and keeps the newline, so the rest of the script
    // still starts on its own line.
    text.replace(0, text.indexOf('\n'), "#VER 1.0-changed");
    QFile changed(local.filePath("linuxcollect.sh"));
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write(text);
    // Closing writes out the buffered text before LoadScript opens the file by its name.
    changed.close();
    collector.LoadScript(changed.fileName());
    EXPECT_EQ(collector.ScriptVersion(), "1.0-changed");
    ASSERT_TRUE(collector.Collect(false)) << collector.ErrorText().toStdString();
    // remoteScript() asks the collector for the name again, so this looks at the file that belongs
    // to the newly loaded version.
    EXPECT_NE(inodeOf(remoteScript()), first);
    QFile remote(remoteScript());
    ASSERT_TRUE(remote.open(QIODevice::ReadOnly));
    EXPECT_EQ(remote.readLine().trimmed(), "#VER 1.0-changed");
    EXPECT_GE(collector.GetValue("Memory|% Used"), 0);

    // Disconnecting after a collection.
    ASSERT_TRUE(collector.Collect(true));
    EXPECT_FALSE(collector.IsConnected());
}

TEST_F(LinuxCollector, ARootPasswordCollectsAsRoot)
{
    SshTestServer& server = SshTestServer::Get();
    // su asks root for no password, so a login as root could not show that the password is used.
    if (server.UserName() == "root")
        GTEST_SKIP() << "the test logs in as root already";
    SshTestServer::RootPassword root;
    if (root.Value().isEmpty())
        GTEST_SKIP() << "no root password: " << root.Why().toStdString();
    // A changed login reconnects the connected session at once.
    ASSERT_TRUE(collector.SetCredentials(server.UserName(), QString(), server.Port(), root.Value()))
        << collector.ErrorText().toStdString();
    EXPECT_TRUE(collector.Session().InRoot());
    // The same four values count as no change, including the root password just given.
    EXPECT_FALSE(collector.CredentialsChanged(server.UserName(), QString(), server.Port(), root.Value()));
    ASSERT_TRUE(collector.Collect(false)) << collector.ErrorText().toStdString();
    EXPECT_GE(collector.GetValue("Memory|% Used"), 0);
    collector.Disconnect();
    EXPECT_FALSE(collector.IsConnected());
    EXPECT_FALSE(collector.Session().InRoot());

    // A wrong root password fails the connection with su's text.
    ASSERT_TRUE(collector.SetCredentials(server.UserName(), QString(), server.Port(), "wrong-root"));
    EXPECT_FALSE(collector.Connect(server.Host()));
    EXPECT_EQ(collector.State(), ssAuthFailed);
    EXPECT_TRUE(collector.ErrorText().contains("su")) << collector.ErrorText().toStdString();
}
