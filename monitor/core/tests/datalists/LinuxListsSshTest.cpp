// The Linux process and open-file lists against a real server: the private
// sshd on 127.0.0.1, logging in as the test user, on this machine's own
// processes.
#include "foundation/ListFieldDef.h"
#include "foundation/Packet.h"
#include "foundation/PacketVars.h"
#include "monitor/datalists/DataListServer.h"
#include "monitor/datalists/LinuxDataListSourceProvider.h"
#include "monitor/datalists/LinuxDataProviders.h"
#include "testsupport/SshTestServer.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <map>
#include <semaphore>
#include <thread>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves the declaration of this variable to the program; posix_spawn needs it to hand on
// the environment.
extern char** environ;

namespace {

class TestServer : public IMonitoredSshServer {
public:
    QString GetIPAddress() override { return SshTestServer::Get().Host(); }
    QString GetSSHAddress() override { return GetIPAddress(); }
    void GetSSHData(QString& user, QString& password, qint32& port) override
    {
        user = SshTestServer::Get().UserName();
        password.clear(); // the test's key logs in
        port = SshTestServer::Get().Port();
    }
};

class TestLookup : public IMonitoredServerLookup {
public:
    // Only the id 7 is known, so a list name ending in ".8" has to come back without a provider.
    MonitoredSshServerPtr GetServerById(qint32 id) override { return id == 7 ? server : nullptr; }
    MonitoredSshServerPtr server = std::make_shared<TestServer>();
};

using Row = std::vector<TPacketVariant>;

// Every row of a provider by key.
std::map<qint32, Row> rowsOf(ICommonDataProvider& provider, const std::vector<TLinuxListColumn>& columns)
{
    std::map<qint32, Row> rows;
    // Zero as the starting point makes every row count as changed, so the positions cover the
    // whole list.
    const std::vector<int> positions = provider.GetChangedRows(0);
    for (int position : positions) {
        IPacket row;
        qint32 key = 0;
        provider.GetItem(position, row, key);
        row->Rewind();
        Row values;
        for (const TLinuxListColumn& column : columns)
            values.push_back(GetFieldValueOrDefault(*row, column.TypeCode));
        rows[key] = values;
    }
    // The read ends only after the last GetItem, because the positions are meaningful within it.
    provider.EndRead();
    return rows;
}

// The reply of a list command, read from its start.
struct Reply {
    qint32 result = 0;
    TPacket packet;
};

void perform(ICommonDataProvider& provider, const QString& command, const PacketVarsPtr& vars, Reply& reply)
{
    // A Reply is used for several commands in a row; without clearing, the answer to the one
    // before would be read first.
    reply.packet.Clear();
    reply.result = provider.Perform(command, vars, reply.packet);
    reply.packet.Rewind();
}

// With the default empty root password, Kill runs as the logged-in user.
PacketVarsPtr idVars(const TPacketVariant& id, const QString& rootPassword = {})
{
    auto vars = CreatePacketVars(nullptr);
    vars->SetValue(QStringLiteral("ID"), id);
    vars->SetValue(QStringLiteral("RootPasswd"), rootPassword);
    return vars;
}

// A "sleep 300" of the test user, started over a session of its own that
// stays open (its shell reaps the process when it ends), holding a file of
// the user's open as descriptor 3.
class RemoteSleeper {
public:
    explicit RemoteSleeper(const QString& heldFile)
    {
        const SshTestServer& sshd = SshTestServer::Get();
        shell_ = sshd.NewClient();
        // A failed login leaves the pid at 0, which the tests check before they go on.
        if (!shell_->Connect())
            return;
        const QString work = sshd.WorkFolder();
        shell_->RunCommand(QStringLiteral("mkdir -p %1 && echo held > %1/%2").arg(work, heldFile));
        // The shell opens the file as descriptor 3 before it starts sleep, which inherits it. The
        // standard streams are redirected so that the background process does not hold on to those
        // of the session, and nohup lets it outlive a hang-up.
        shell_->RunCommand(
            QStringLiteral("nohup sleep 300 3< %1/%2 > /dev/null 2>&1 < /dev/null &").arg(work, heldFile));
        // "$!" is the last background process of this very shell, so it works only because the
        // commands share one session. The last line is taken because the shell may print a notice
        // of the job before it.
        if (shell_->RunCommand(QStringLiteral("echo $!")))
            pid_ = shell_->Output().split(QLatin1Char('\n')).last().trimmed().toInt();
    }
    ~RemoteSleeper()
    {
        // The server is this machine, so the pid can be signalled directly. This comes before the
        // disconnect, since nohup would let the sleep run on; if it has already ended, the call
        // merely fails.
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
        if (shell_)
            shell_->Disconnect();
    }
    qint32 Pid() const { return pid_; }
    TAutoSshClient& Shell() { return *shell_; }

private:
    std::shared_ptr<TAutoSshClient> shell_;
    qint32 pid_ = 0;
};

// Holds a session's lock on another thread for its lifetime.
class BusySession {
public:
    // The lock is taken on a second thread, so that the test's own thread finds the session held
    // by somebody else. That same thread unlocks it again.
    explicit BusySession(TAutoSshClient& client)
        : thread_([this, &client] {
            client.Lock();
            locked_.release();
            release_.acquire();
            client.Unlock();
        })
    {
        // The constructor returns only once the lock is held; otherwise the test could get to the
        // session first.
        locked_.acquire();
    }
    ~BusySession()
    {
        // The thread is waiting for this signal, so joining before it would never return.
        release_.release();
        thread_.join();
    }

private:
    std::binary_semaphore locked_{0};
    std::binary_semaphore release_{0};
    // Declared after the semaphores, because members are built in this order and the thread uses
    // both as soon as it starts.
    std::thread thread_;
};

// The process has ended (gone, or a zombie its parent has not reaped yet).
bool ended(qint32 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The name stands in parentheses and may itself hold spaces or a ")", so the last one is
    // looked for. In "1234 (sleep) Z 1" it is at 11, and the state letter follows at 13.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "Z";
}

// The modification time of /tmp/.toprc, or "none".
QString tmpToprc()
{
    // Milliseconds catch a file rewritten within the same second, and "none" lets two absences
    // compare equal.
    const QFileInfo info(QStringLiteral("/tmp/.toprc"));
    return info.exists() ? info.lastModified().toString(Qt::ISODateWithMs) : QStringLiteral("none");
}

} // namespace

TEST(LinuxListsOverSsh, ListDescribeAndKillAProcessOfTheServer)
{
    REQUIRE_SSHD();
    const SshTestServer& sshd = SshTestServer::Get();
    // Taken before the first refresh, which is what runs top.
    const QString toprcBefore = tmpToprc();
    RemoteSleeper sleeper(QStringLiteral("kl-held-list.txt"));
    ASSERT_GT(sleeper.Pid(), 0) << sleeper.Shell().LastStatus().toStdString();
    const qint32 pid = sleeper.Pid();

    auto server = std::make_shared<TDataListServer>();
    // A list name is the kind of list, a dot and the server's id. An unknown id, a suffix that is
    // no number and an unknown kind each give no provider.
    RegisterLinuxDataListProvider(std::make_shared<TestLookup>(), server);
    EXPECT_EQ(server->GetProvider(QStringLiteral("Process.8")), nullptr); // no such server
    EXPECT_EQ(server->GetProvider(QStringLiteral("Process.x")), nullptr);
    EXPECT_EQ(server->GetProvider(QStringLiteral("Users.7")), nullptr);
    const DataProviderPtr processes = server->GetProvider(QStringLiteral("Process.7"));
    const DataProviderPtr files = server->GetProvider(QStringLiteral("OpenedFiles.7"));
    ASSERT_TRUE(processes && files);
    EXPECT_FALSE(processes->IsSnapshotList());
    EXPECT_EQ(processes->GetKeyFieldName(), QStringLiteral("ProcessID"));
    EXPECT_EQ(files->GetKeyFieldName(), QStringLiteral("FileID"));
    EXPECT_EQ(processes->GetManager(), nullptr);

    Reply reply;
    perform(*processes, QStringLiteral("Refresh"), nullptr, reply);
    EXPECT_EQ(reply.result, 0);
    // The cells are in the order of ProcessColumns: 1 is the name, 9 the state and 10 the user.
    std::map<qint32, Row> rows = rowsOf(*processes, ProcessColumns());
    ASSERT_TRUE(rows.count(pid)) << "the sleep is not listed among " << rows.size() << " processes";
    EXPECT_EQ(rows[pid].at(1).ToString(), QStringLiteral("sleep"));
    EXPECT_EQ(rows[pid].at(9).ToString(), QStringLiteral("Sleeping"));
    QString user = rows[pid].at(10).ToString();
    if (user.endsWith(QLatin1Char('+'))) // ps shortens long names
        user.chop(1);
    EXPECT_TRUE(!user.isEmpty() && sshd.UserName().startsWith(user)) << user.toStdString();
    // Process 1 belongs to another user, so its presence shows that the list is not limited to the
    // user's own processes.
    ASSERT_TRUE(rows.count(1));

    perform(*processes, QStringLiteral("GetUserName"), nullptr, reply);
    EXPECT_EQ(reply.packet.ReadString(), sshd.UserName());

    perform(*processes, QStringLiteral("GetProcessInfo"), idVars(pid), reply);
    EXPECT_EQ(reply.result, 0);
    // After the byte 1 come the executable, the current folder, the root folder and the command
    // line. They carry no names, so they must be read in this order.
    ASSERT_EQ(reply.packet.ReadByte(), 1);
    const QString executable = reply.packet.ReadString();
    const QString currentDir = reply.packet.ReadString();
    const QString rootDir = reply.packet.ReadString();
    // Only the end is compared, because the folder of sleep differs between systems.
    EXPECT_TRUE(executable.endsWith(QLatin1String("/sleep"))) << executable.toStdString();
    EXPECT_FALSE(currentDir.isEmpty());
    EXPECT_EQ(rootDir, QStringLiteral("/"));
    EXPECT_EQ(reply.packet.ReadString(), QStringLiteral("sleep 300"));

    perform(*files, QStringLiteral("Refresh"), nullptr, reply);
    EXPECT_EQ(reply.result, 0);
    bool held = false;
    for (const auto& [key, row] : rowsOf(*files, OpenedFileColumns())) {
        // Process and file name must both match, and then the descriptor must be the 3 that the
        // sleeper's shell opened. The path is compared by its end, as the folder may be reached
        // through a link.
        if (row.at(1).ToInt() == pid && row.at(5).ToString().endsWith(QLatin1String("/kl-held-list.txt")))
            held = row.at(4).ToInt() == 3;
    }
    EXPECT_TRUE(held) << "the file the sleep holds open is not listed";
    perform(*files, QStringLiteral("Kill"), idVars(pid), reply);
    EXPECT_EQ(reply.result, -1); // the open-file list kills nothing

    // Only a positive number reaches the kill command.
    for (const TPacketVariant& id : {TPacketVariant(QStringLiteral("%1; touch /tmp/kl-injected").arg(pid)),
             TPacketVariant(qint32(-1)), TPacketVariant(QStringLiteral("abc"))}) {
        perform(*processes, QStringLiteral("Kill"), idVars(id), reply);
        EXPECT_EQ(reply.result, 0);
        EXPECT_EQ(reply.packet.ReadString(), QStringLiteral("Invalid process ID."));
        perform(*processes, QStringLiteral("GetProcessInfo"), idVars(id), reply);
        EXPECT_EQ(reply.packet.ReadByte(), 0);
    }
    // Neither half of the first value may have had an effect: the file was not made, and below,
    // the sleep still runs.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/kl-injected")));
    EXPECT_FALSE(ended(pid));

    perform(*processes, QStringLiteral("Kill"), idVars(pid), reply);
    EXPECT_EQ(reply.result, 0);
    EXPECT_EQ(reply.packet.ReadString(), QString());
    // A signal takes effect a little after the command returns, so the end is waited for.
    EXPECT_TRUE(testsupport::waitUntil([&] { return ended(pid); }));
    perform(*processes, QStringLiteral("GetProcessInfo"), idVars(pid), reply);
    // A zombie still has its folder in /proc; the answer for a missing process is expected only
    // once the shell has reaped it.
    if (!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))) {
        EXPECT_EQ(reply.packet.ReadByte(), 1);
        EXPECT_EQ(reply.packet.ReadString(), QStringLiteral("<Process does not exist>"));
    }

    // top's configuration lives in a private folder of the user, not in /tmp.
    EXPECT_EQ(tmpToprc(), toprcBefore);
    // Both checks run as the logged-in user, whose home "~" is. The folder must be open to its
    // owner alone, mode 700, and "rc" is printed only if the file is there.
    ASSERT_TRUE(sleeper.Shell().RunCommand(QStringLiteral("stat -c %a ~/.Kalmora/top; test -f ~/.Kalmora/top/.toprc && echo rc")));
    // (The shell may add the notice of its ended job.)
    EXPECT_TRUE(sleeper.Shell().Output().startsWith(QLatin1String("700\nrc"))) << sleeper.Shell().Output().toStdString();

    // The lists go with their last client.
    UnregisterLinuxDataListProvider();
}

TEST(LinuxListsOverSsh, RefreshesAtMostEveryIntervalAndNeverWaits)
{
    REQUIRE_SSHD();
    auto server = std::make_shared<TestServer>();
    TOESProcessDataProvider processes(server);
    TOESOpenedFilesDataProvider files(server);
    qint64 now = 100000;
    // Both sources read the same variable, so the test moves time by hand and needs no sleeping.
    processes.SetClock([&] { return now; });
    files.SetClock([&] { return now; });
    struct Case {
        TLinuxListSource& source;
        qint64 intervalMs;
        std::function<bool(qint32 pid)> lists;
    };
    const Case cases[] = {
        {processes, 2000, [&](qint32 pid) { TStorageReadLock l(processes.List()); return processes.List().Find(pid) != nullptr; }},
        {files, 5000, [&](qint32 pid) {
             // The list is read under its lock. Its keys are file keys, so a process has to be
             // searched for row by row.
             TStorageReadLock l(files.List());
             for (int i = 0; i < files.List().Count(); ++i) {
                 if (files.List().ItemAs<TOESOpenedFileData>(i)->ProcessID() == pid)
                     return true;
             }
             return false;
         }},
    };
    for (const Case& c : cases) {
        TPacket reply;
        // This command logs in and makes the first pass, from which the interval counts. The
        // sleeper starts afterwards, so only a further pass can list it.
        c.source.Perform(QStringLiteral("Refresh"), nullptr, reply);
        ASSERT_TRUE(c.source.Session().IsConnected()) << c.source.Session().LastStatus().toStdString();
        RemoteSleeper sleeper(QStringLiteral("kl-held-interval.txt"));
        ASSERT_GT(sleeper.Pid(), 0);
        // For the processes the first pass is at 100000, so this is 101999, one millisecond too
        // early for the next.
        now += c.intervalMs - 1;
        c.source.RefreshList();
        EXPECT_FALSE(c.lists(sleeper.Pid())) << c.intervalMs;
        // A busy session is not waited for.
        now += 1;
        {
            // At 102000 a pass is due, but the session is taken. RefreshList has to return without
            // one: the lock is let go only at the end of this block, so waiting for it would hang
            // the test.
            BusySession busy(c.source.Session());
            c.source.RefreshList();
        }
        EXPECT_FALSE(c.lists(sleeper.Pid())) << c.intervalMs;
        // A full interval is added, so that a pass is due even if the skipped attempt counted as
        // one. For the processes this is 104000, where the round for the files begins.
        now += c.intervalMs;
        c.source.RefreshList();
        EXPECT_TRUE(c.lists(sleeper.Pid())) << c.intervalMs;
    }
}

TEST(LinuxListsOverSsh, KillAsRootUsesThePasswordOnce)
{
    REQUIRE_SSHD();
    SshTestServer::RootPassword root;
    if (root.Value().isEmpty())
        GTEST_SKIP() << root.Why().toStdString();
    // A process of root's, which the test user may not end.
    pid_t pid = 0;
    char sleepPath[] = "/bin/sleep";
    char seconds[] = "300";
    char* argv[] = {sleepPath, seconds, nullptr};
    // The process is a child of the test itself, not of a shell on the server, so the test can
    // collect its exit status below.
    ASSERT_EQ(::posix_spawn(&pid, sleepPath, nullptr, nullptr, argv, environ), 0);

    TOESProcessDataProvider processes(std::make_shared<TestServer>());
    TPacket reply;
    // Each attempt also checks that the password is gone afterwards, from the variables and from
    // the session, whether the kill worked or not.
    auto kill = [&](const QString& password) {
        reply.Clear();
        PacketVarsPtr vars = idVars(qint32(pid), password);
        EXPECT_EQ(processes.Perform(QStringLiteral("Kill"), vars, reply), 0);
        EXPECT_EQ(vars->GetValue(QStringLiteral("RootPasswd")).ToString(), QString()); // not kept
        EXPECT_EQ(processes.Session().GetRootPassword(), QString());
        reply.Rewind();
        return reply.ReadString();
    };
    // The attempts run from refused to successful on the same process, so the last can only
    // succeed if the first two left it alive.
    EXPECT_TRUE(kill({}).startsWith(QLatin1String("Failed to kill process. "))) << "as the test user";
    EXPECT_EQ(kill(QStringLiteral("not-the-password")), QStringLiteral("Couldn't authenticate as root."));
    EXPECT_FALSE(processes.Session().LastStatus().contains(QLatin1String("not-the-password")));
    // An empty text is the answer for success.
    EXPECT_EQ(kill(root.Value()), QString());
    int status = 0;
    // This waits for the child to end and reaps it. The status then tells an end by SIGKILL from a
    // sleep that merely ran out.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The root shell was opened for one command only; staying in it would run the next refresh as
    // root.
    EXPECT_FALSE(processes.Session().InRoot()); // back in the user's shell
}
