// Both Linux pages against the real road: the simulator's OES servers
// (NCP face) whose SSH face is the private sshd, the real klmon reading
// them over SSH, and the pages on the console's side of the local link.
// On the server: a helper holding a file open, a mapped file and a
// listening socket, and a "sleep 300", all of the SSH user.
#include "RecordingLists.h"
#include "console/pages/linux/LinuxListLink.h"
#include "console/pages/linux/LinuxTextModel.h"
#include "console/pages/linux/OESOpenFilesPage.h"
#include "console/pages/linux/OESProcessesPage.h"
#include "console/widgets/RadioGroup.h"
#include "foundation/KlMonitor.h"
#include "foundation/MonitorConnection.h"
#include "foundation/ObjDataSet.h"
#include "foundation/RemoteKlClient.h"
#include "platform/Paths.h"
#include "netware/client/ConnectionServices.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/SshTestServer.h"
#include "testsupport/TestSupport.h"
#include "ui/GridView.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Registered while statics are set up, before the tests run; GoogleTest takes ownership, so
// nothing deletes it here.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

constexpr const char* Tree = "DEMO_TREE";

// A child started with an argument list; output to a file when given.
pid_t Spawn(const QStringList& arguments, const QString& output = {})
{
    // argv keeps pointers into these arrays, so they are filled completely first and must live
    // until posix_spawn returns. argv[0] is also the path that is run, with no search through
    // PATH.
    std::vector<QByteArray> bytes;
    for (const QString& a : arguments)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = QFile::encodeName(output);
    if (!output.isEmpty()) {
        // Appending keeps the text of an earlier start when the same file is named again.
        // Descriptor 1 has to be opened before 2 is made a copy of it.
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = -1;
    // posix_spawn reports failure by its return value; -1 then marks "no child", which Stop()
    // passes over.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Ends a child of ours (reaping it); true when it had already ended.
bool Reaped(pid_t pid, int waitMs)
{
    // Sends no signal, just looks every 50 ms. A pid can be reaped once: after a true result
    // waitpid no longer knows it, and a second call would wait its full time and give false.
    for (int waited = 0; waited <= waitMs; waited += 50) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        QThread::msleep(50);
    }
    return false;
}

void Stop(pid_t& pid, int signal = SIGKILL)
{
    // The guard matters: kill() with 0 or -1 would signal a whole set of processes. After the
    // signal the child has 15 seconds to end, then comes SIGKILL; the pid is set to -1, so a
    // second Stop() does nothing.
    if (pid <= 0)
        return;
    ::kill(pid, signal);
    if (!Reaped(pid, 15000)) {
        ::kill(pid, SIGKILL);
        Reaped(pid, 5000);
    }
    pid = -1;
}

// Polls the condition, running the event loop, every 200 ms.
bool Eventually(const std::function<bool()>& condition, int timeoutMs = 60000)
{
    // The sleep sits in the failing branch, so a condition that already holds returns without
    // delay. Conditions here often refresh a page, and the pause spaces out those requests.
    return testsupport::waitUntil(
        [&] {
            if (condition())
                return true;
            QThread::msleep(190);
            return false;
        },
        timeoutMs);
}

bool Holds(const QString& path, const QByteArray& secret)
{
    // A file that can't be opened counts as not holding the text, which also covers a process that
    // ended during the walk through /proc.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll().contains(secret);
}

void SavePicture(TBasePage& page, const QString& name)
{
    // Borrows the page and its navigation control for a frame on the stack. Both must be given
    // back before the function returns, because the frame deletes its children and the page
    // belongs to the caller. Changing the parent hides a widget, so both need show() in the frame,
    // and the page is hidden again afterwards.
    QWidget frame;
    auto* layout = new QHBoxLayout(&frame);
    QWidget* nav = page.GetPageControl(0);
    QWidget* previous = page.parentWidget();
    nav->setParent(&frame);
    nav->setFixedWidth(200);
    nav->show();
    layout->addWidget(nav);
    page.setParent(&frame);
    layout->addWidget(&page, 1);
    page.show();
    frame.resize(1280, 720);
    frame.show();
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(KAL_SCREENSHOT_DIR "/linux");
    QDir().mkpath(folder);
    EXPECT_TRUE(frame.grab().toImage().save(folder + QLatin1Char('/') + name));
    layout->removeWidget(&page);
    page.setParent(previous);
    nav->setParent(&page);
    nav->hide();
}

// The children and links are members so that TearDown() ends them even when an ASSERT leaves the
// test early.
class LinuxPagesEndToEnd : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (pid_t* pid : {&helper, &sleeper, &rootSleeper})
            Stop(*pid);
        // The links are closed while klmon still runs, services before client; klmon gets SIGTERM
        // so that it can end in its own way.
        services.reset();
        client.reset();
        Stop(klmon, SIGTERM);
    }

    pid_t klmon = -1, helper = -1, sleeper = -1, rootSleeper = -1;
    std::shared_ptr<IRemoteClientEx> client;
    std::shared_ptr<TRemoteKlClient> services;
};

TEST_F(LinuxPagesEndToEnd, ProcessesAndOpenFilesOfTheServerThroughKlmon)
{
    REQUIRE_SSHD();
    SshTestServer& ssh = SshTestServer::Get();
    const QString user = ssh.UserName();
    const bool root = ::geteuid() == 0;

    // Two OES servers of the tree whose SSH face is the private sshd.
    for (const char* name : {"OESL1", "OESL2"}) {
        // Both names lead to the same address, so the second server later shows the same processes
        // and files under its own id.
        const QJsonObject oes{{"name", name},
                              {"tree", QLatin1String(Tree)},
                              {"version", "6.50"},
                              {"oes", true},
                              {"address", ssh.Host()},
                              {"directoryName", QLatin1String(name) + QStringLiteral(".corp")},
                              {"operators", QJsonArray{"admin.corp"}},
                              // no NetWare load: the monitor tells a Linux server by it
                              {"processorLoad", QJsonObject{{"base", 0}, {"swing", 0}}}};
        ASSERT_EQ(nwclient::SimAddServer(QJsonDocument(oes).toJson(QJsonDocument::Compact)), 0) << name;
    }
    // The monitor's SSH folder of the private home: the sshd's host key
    // and the client key.
    ASSERT_TRUE(ssh.InstallClientFiles(platform::paths::ensureFolder(platform::paths::sshFolder(), true)));

    // Our own klmon, in the private home (its lock and ready event are ours).
    const QString klmonLog = QDir(qEnvironmentVariable("KALMORA_HOME")).filePath(QStringLiteral("klmon.out"));
    klmon = Spawn({QStringLiteral(KAL_KLMON_PATH), QStringLiteral("-Embedding")}, klmonLog);
    ASSERT_GT(klmon, 0);
    // Connecting has to wait for the ready event, since klmon is a separate process that has just
    // been started.
    ASSERT_TRUE(WaitMonitorSyncEvent(60000)) << "klmon did not get ready";
    ASSERT_TRUE(ConnectMonitorClient(client, services, {}, QFileInfo(QStringLiteral(KAL_KLMON_PATH)).absolutePath()));
    ASSERT_TRUE(services->StoreTreeLogin(QLatin1String(Tree), QStringLiteral("admin"), QStringLiteral("corp"),
                                         QStringLiteral("Kalmora-Admin1")));
    IKlMonitorPtr first, second;
    ASSERT_TRUE(services->FindOrAddServer(QLatin1String(Tree), QStringLiteral("OESL1"), first, true));
    ASSERT_TRUE(services->FindOrAddServer(QLatin1String(Tree), QStringLiteral("OESL2"), second, true));
    ASSERT_TRUE(first->GetIsLinux());
    ASSERT_NE(first->GetId(), second->GetId());
    for (const IKlMonitorPtr& server : {first, second})
        server->SetSSHData(user, ssh.Password(), ssh.Port());

    // The SSH user's processes and files.
    QTemporaryDir files(QStringLiteral("/tmp/kalmora-linuxpages-XXXXXX"));
    ASSERT_TRUE(files.isValid());
    const passwd* account = ::getpwnam(user.toLocal8Bit().constData());
    ASSERT_TRUE(account);
    // Root made the folder, but the helper runs as the SSH user and writes the port file there.
    if (root)
        ASSERT_EQ(::chown(QFile::encodeName(files.path()).constData(), account->pw_uid, account->pw_gid), 0);
    const QString held = files.filePath(QStringLiteral("held.txt"));
    const QString mapped = files.filePath(QStringLiteral("mapped.bin"));
    const QString portFile = files.filePath(QStringLiteral("port"));
    // When run as root the helper is told to change to the SSH user; otherwise the children run
    // under the test's own account.
    const QStringList as = root ? QStringList{QStringLiteral("--user"), user} : QStringList();
    const QString helperProgram = testsupport::helperPath(QStringLiteral("linux_files_helper"));
    helper = Spawn(QStringList{helperProgram} + as + QStringList{QStringLiteral("hold"), held, mapped, portFile});
    sleeper = Spawn(QStringList{helperProgram} + as +
                    QStringList{QStringLiteral("exec"), QStringLiteral("/bin/sleep"), QStringLiteral("300")});
    ASSERT_GT(helper, 0);
    ASSERT_GT(sleeper, 0);
    // The port isn't known beforehand, so the test waits for the file in which the helper leaves
    // it.
    ASSERT_TRUE(Eventually([&] { return QFileInfo::exists(portFile); }, 10000));
    QFile portText(portFile);
    ASSERT_TRUE(portText.open(QIODevice::ReadOnly));
    const QString port = QString::fromLatin1(portText.readAll()).trimmed();
    // A process of root's, for the password that does not fit.
    pid_t rootPid = 1;
    // As root the test uses a sleep of its own, so a kill that did go through would hit that and
    // not process 1.
    if (root) {
        rootSleeper = Spawn({QStringLiteral("/bin/sleep"), QStringLiteral("301")});
        rootPid = rootSleeper;
    }

    // ---- Processes
    TOESProcessesPage processes(nullptr, nullptr, nullptr);
    processes.MonitorLink = [&] { return std::shared_ptr<IRemoteClient>(client); };
    // The hooks hold this variable by reference; assigning second to it later moves both pages to
    // the other server.
    IKlMonitorPtr current = first;
    processes.CurrentMonitor = [&] { return current; };
    QStringList infos, errors;
    QString typed;
    processes.Confirm = [](const QString&) { return true; };
    processes.ShowInfo = [&](const QString& m) { infos << m; };
    processes.ShowError = [&](const QString& m) { errors << m; };
    processes.AskPassword = [&](QString& password) {
        password = typed;
        return true;
    };
    processes.resize(1000, 640);
    processes.show();
    EXPECT_EQ(processes.BoundId(), first->GetId());
    EXPECT_EQ(processes.OwnedByMe()->text(), QStringLiteral("Owned by ") + user);
    processes.OwnedByMe()->setChecked(true);
    // klmon fetches the list over SSH in its own time, so each round refreshes and then looks for
    // the row.
    ASSERT_TRUE(Eventually([&] {
        processes.Refresh(true);
        return processes.FocusProcess(qint32(sleeper));
    })) << "the sleep is not listed";
    if (root)
        EXPECT_FALSE(processes.FocusProcess(qint32(rootPid))) << "root's process is not the user's";
    ASSERT_TRUE(processes.FocusProcess(qint32(sleeper)));
    // Returns the last text even after the 30 seconds are up, so that the failure message shows
    // what was there. Row 3 is the command line.
    const QString commandLine = [&] {
        QString text;
        Eventually([&] {
            processes.UpdateProcessInfo();
            text = processes.InfoGrid()->item(3, 0)->text();
            return text.contains(QStringLiteral("sleep")) && text.contains(QStringLiteral("300"));
        }, 30000);
        return text;
    }();
    EXPECT_TRUE(commandLine.contains(QStringLiteral("300"))) << commandLine.toStdString();
    SavePicture(processes, QStringLiteral("processes.png"));

    ASSERT_TRUE(processes.FocusProcess(qint32(sleeper)));
    processes.KillProcess();
    EXPECT_EQ(infos, QStringList{QStringLiteral("Process terminated.")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The killed sleep is a child of this test and stays as a zombie until it is waited for, so
    // Reaped() both proves the end and clears it away. The pid is then dropped, or TearDown()
    // would signal a number that the system may have given to another process.
    EXPECT_TRUE(Reaped(sleeper, 10000)) << "the sleep still runs";
    sleeper = -1;

    // Root's process with a password that does not fit.
    processes.OwnedByMe()->setChecked(false);
    ASSERT_TRUE(Eventually([&] {
        processes.Refresh(true);
        return processes.FocusProcess(qint32(rootPid));
    }));
    // A fresh 64-bit number in hexadecimal makes the text unique, so finding it later in a file
    // can't be chance or left from an earlier run.
    typed = QStringLiteral("Wrong-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    infos.clear();
    errors.clear();
    processes.KillProcess();
    EXPECT_TRUE(infos.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Couldn't kill process"))) << errors[0].toStdString();
    EXPECT_FALSE(errors[0].contains(QStringLiteral("did not carry out"))) << "the monitor did not answer";
    EXPECT_EQ(::kill(rootPid, 0), 0) << "root's process ended";
    // Copied before typed is cleared; the search below compares bytes.
    const QByteArray secret = typed.toUtf8();
    typed.clear();
    QStringList found;
    // Looks through the private home, where klmon's output also goes, and the folder of the known
    // hosts file, hidden files included.
    for (const QString& base : {qEnvironmentVariable("KALMORA_HOME"), QFileInfo(ssh.KnownHosts()).absolutePath()})
        for (QDirIterator it(base, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            if (const QString path = it.next(); Holds(path, secret))
                found << path;
    // Entries of /proc with a number are processes. A password handed over as a program argument
    // would be seen in cmdline while that program runs.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
        if (pid.toInt() > 0 && Holds(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"), secret))
            found << QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline");
    EXPECT_TRUE(found.isEmpty()) << found.join(u' ').toStdString();

    // ---- Opened Files
    TOESOpenFilesPage openFiles(nullptr, nullptr, nullptr);
    openFiles.MonitorLink = processes.MonitorLink;
    openFiles.CurrentMonitor = processes.CurrentMonitor;
    openFiles.resize(1000, 640);
    openFiles.show();
    openFiles.OwnedByMe()->setChecked(true);
    using C = TOESOpenFilesPage;
    const QAbstractItemModel* text = openFiles.TextModel();
    // Looks at both pid and name, so another process with the same file or port doesn't count. The
    // pid is read in the edit role, as a number; -1 means no row.
    const auto find = [&](const QString& wanted) {
        for (int row = 0; row < text->rowCount(); ++row)
            if (text->index(row, C::cPid).data(Qt::EditRole).toInt() == helper &&
                text->index(row, C::cFileName).data().toString().contains(wanted))
                return row;
        return -1;
    };
    // shows() leaves the row it found here for the checks that follow; a later refresh may move
    // the rows, so read it before the next shows().
    int row = -1;
    const auto shows = [&](const QString& wanted) {
        return Eventually([&] {
            openFiles.Refresh(true);
            row = find(wanted);
            return row >= 0;
        });
    };
    // Called when the ASSERT fails, to put at most 12 rows, the state of the link and the filter
    // into its message.
    const auto listing = [&] {
        QStringList rows;
        for (int r = 0; r < text->rowCount() && rows.size() < 12; ++r)
            rows << QStringLiteral("%1 %2 %3").arg(text->index(r, C::cPid).data().toString(),
                                                   text->index(r, C::cUser).data().toString(),
                                                   text->index(r, C::cFileName).data().toString());
        return QStringLiteral("%1 rows (link %2), filter %3: %4")
            .arg(text->rowCount())
            .arg(client->Connected() ? QStringLiteral("up") : QStringLiteral("down"))
            .arg(openFiles.List().Filter(), rows.join(QStringLiteral("; ")))
            .toStdString();
    };
    ASSERT_TRUE(shows(held)) << "the held file is not listed; " << listing();
    EXPECT_EQ(text->index(row, C::cUser).data().toString(), user);
    EXPECT_EQ(text->index(row, C::cType).data().toString(), QStringLiteral("REG"));
    openFiles.ShowBox()->SetItemIndex(int(TOpenFilesShow::MemoryMapped));
    ASSERT_TRUE(shows(mapped)) << "the mapped file is not listed";
    EXPECT_EQ(text->index(row, C::cDescriptor).data().toString(), QStringLiteral("Memory Mapped File"));
    // Under the filter for mapped files the held one must be gone.
    EXPECT_EQ(find(held), -1);
    openFiles.ShowBox()->SetItemIndex(int(TOpenFilesShow::IpSockets));
    ASSERT_TRUE(shows(QLatin1Char(':') + port)) << "the listening socket is not listed";
    EXPECT_EQ(text->index(row, C::cProtocol).data().toString(), QStringLiteral("TCP"));
    EXPECT_EQ(text->index(row, C::cConnState).data().toString(), QStringLiteral("LISTENING"));
    SavePicture(openFiles, QStringLiteral("open-files.png"));

    // ---- the second server: both pages follow its id.
    current = second;
    processes.Refresh(true);
    openFiles.Refresh(true);
    EXPECT_EQ(processes.BoundId(), second->GetId());
    EXPECT_EQ(processes.ProcessList().ListName(), QStringLiteral("Process.%1").arg(second->GetId()));
    EXPECT_EQ(openFiles.List().ListName(), QStringLiteral("OpenedFiles.%1").arg(second->GetId()));
    EXPECT_TRUE(Eventually([&] {
        processes.Refresh(true);
        return processes.FocusProcess(qint32(helper));
    }));
    // The box still stands at sockets, so the port can be looked for without another choice.
    EXPECT_TRUE(shows(QLatin1Char(':') + port));
}

// An OES server whose own address answers no SSH: the address the user sets
// for its SSH is where klmon reaches it, kept across a restart of klmon,
// and emptied it is the server's own again.
TEST_F(LinuxPagesEndToEnd, TheSshAddressSetForAServerIsWhereKlmonReachesIt)
{
    REQUIRE_SSHD();
    SshTestServer& ssh = SshTestServer::Get();
    const QJsonObject oes{{"name", "OESFAR"},
                          {"tree", QLatin1String(Tree)},
                          {"version", "6.50"},
                          {"oes", true},
                          {"address", "127.0.0.99"}, // nothing listens there
                          {"directoryName", "OESFAR.corp"},
                          {"operators", QJsonArray{"admin.corp"}}};
    ASSERT_EQ(nwclient::SimAddServer(QJsonDocument(oes).toJson(QJsonDocument::Compact)), 0);
    ASSERT_TRUE(ssh.InstallClientFiles(platform::paths::ensureFolder(platform::paths::sshFolder(), true)));
    const QString klmonLog = QDir(qEnvironmentVariable("KALMORA_HOME")).filePath(QStringLiteral("klmon-address.out"));
    // Used for the first start and the restart. It fills the fixture's klmon, client and services,
    // so TearDown() ends whichever klmon runs, and gives server an object of the new link.
    const auto startMonitor = [&](IKlMonitorPtr& server) {
        klmon = Spawn({QStringLiteral(KAL_KLMON_PATH), QStringLiteral("-Embedding")}, klmonLog);
        ASSERT_GT(klmon, 0);
        ASSERT_TRUE(WaitMonitorSyncEvent(60000)) << "klmon did not get ready";
        ASSERT_TRUE(
            ConnectMonitorClient(client, services, {}, QFileInfo(QStringLiteral(KAL_KLMON_PATH)).absolutePath()));
        ASSERT_TRUE(services->StoreTreeLogin(QLatin1String(Tree), QStringLiteral("admin"), QStringLiteral("corp"),
                                             QStringLiteral("Kalmora-Admin1")));
        ASSERT_TRUE(services->FindOrAddServer(QLatin1String(Tree), QStringLiteral("OESFAR"), server, true));
    };
    IKlMonitorPtr server;
    startMonitor(server);
    ASSERT_TRUE(server->GetIsLinux());
    server->SetSSHData(ssh.UserName(), ssh.Password(), ssh.Port());
    EXPECT_EQ(server->GetSSHAddress(), QStringLiteral("127.0.0.99")) << "none set: the server's own";
    server->SetSSHAddress(ssh.Host());
    EXPECT_EQ(server->GetSSHAddress(), ssh.Host());

    // This sleep runs on the test's machine, and the page is left without the "Owned by" filter.
    // Its pid can be listed only if klmon went to the address just set, as nothing listens at the
    // server's own.
    sleeper = Spawn({QStringLiteral("/bin/sleep"), QStringLiteral("302")});
    ASSERT_GT(sleeper, 0);
    TOESProcessesPage processes(nullptr, nullptr, nullptr);
    processes.MonitorLink = [&] { return std::shared_ptr<IRemoteClient>(client); };
    processes.CurrentMonitor = [&] { return server; };
    processes.Confirm = [](const QString&) { return true; };
    processes.ShowInfo = [](const QString&) {};
    processes.ShowError = [](const QString&) {};
    processes.show();
    EXPECT_TRUE(Eventually([&] {
        processes.Refresh(true);
        return processes.FocusProcess(qint32(sleeper));
    })) << "the processes of the SSH address are not listed";
    // A hidden page stops its info timer, so the timer sends no requests while the link is taken
    // down.
    processes.hide();

    // Kept by klmon with the server's settings, and read again at its start.
    services.reset();
    // The links go first, then Stop() waits for the old klmon to end before the new one starts,
    // since both use the same private home.
    client.reset();
    Stop(klmon, SIGTERM);
    startMonitor(server);
    // The test hasn't set the address again, so it can come only from what klmon stored.
    EXPECT_EQ(server->GetSSHAddress(), ssh.Host());
    server->SetSSHAddress(QString());
    EXPECT_EQ(server->GetSSHAddress(), QStringLiteral("127.0.0.99"));
}

} // namespace
