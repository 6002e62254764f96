// The owner of the monitor's services: its start in order with every
// service up (and going on past one that fails), the trends folder it
// follows while running, the busy port it replaces, list changes passed to
// the windows, its shutdown, and two owners in one process each with a
// database of its own.
#include "foundation/MessageLog.h"
#include "foundation/DataFolder.h"
#include "foundation/ServerPort.h"
#include "monitor/core/ChangeNotifier.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/KlServerMonitor.h"
#include "monitor/jobs/MonitorThreadPool.h"
#include "monitor/polling/KlMonitorList.h"
#include "monitor/settings/RegConfigStorage.h"
#include "monitor/core/SrvTrendDB.h"
#include "monitor/trenddb/TrendDBIntf.h"
#include "monitor/core/tests/monitoring/MonitoringSupport.h"
#include "netware/NlmMgr.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

using platform::RegRoot;
using platform::RegistryKey;

namespace {

// Runs complete monitor owners in the test process and checks what they start, switch and release.
// The trends folder is the shared input: SetTrendsPath writes it to the registry, and an owner
// picks it up at Start or at the next CheckTrendsPath, then hands the resulting database to its
// list. Effects are observed through the captured message log, a recording listener, and weak
// pointers that show whether the owner's parts were really destroyed.
const QString UserKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\KlMon\\");

// Captures the messages of the whole process while it lives and puts the previous sink back
// afterwards. The sink holds a pointer to this object, so tests declare it before the owner;
// messages logged during the owner's destruction then still find it alive.
struct Logged {
    std::mutex lock;
    QStringList lines;
    MessageSink previous;
    Logged()
    {
        previous = SetMessageSink([this](TMessageLevel level, const QString& source, const QString& text) {
            std::lock_guard hold(lock);
            lines << QStringLiteral("%1|%2|%3").arg(int(level)).arg(source, text);
        });
    }
    ~Logged() { SetMessageSink(previous); }
    // Matches any part of a "level|source|text" line, so a caller can check source and text
    // together and leave the level out.
    bool Has(const QString& part)
    {
        std::lock_guard hold(lock);
        for (const QString& line : lines)
            if (line.contains(part))
                return true;
        return false;
    }
};

class CountingListener : public IChangeListener {
public:
    void OnChange(const void* sender, quint8 kind, qint32 data) override
    {
        std::lock_guard hold(lock);
        calls.push_back({sender, kind, data});
    }
    struct Call {
        const void* sender;
        quint8 kind;
        qint32 data;
    };
    std::mutex lock;
    std::vector<Call> calls;
};

class ServerMonitorOwner : public ::testing::Test {
protected:
    // Registry values can survive from an earlier test, so the trends path is emptied, which
    // counts as not set. The data folder names must be in place before an owner starts, because
    // the default trends folder is derived from them.
    void SetUp() override
    {
        storage.SetRootKey(RegRoot::CurrentUser);
        storage.SetKey(UserKey);
        SetTrendsPath(QString());
        SetDataFolderNames(QStringLiteral("Kalmora"), QStringLiteral("6.x"));
    }
    // Where the console's Options window writes it.
    void SetTrendsPath(const QString& path)
    {
        RegistryKey::create(RegRoot::CurrentUser, TKlServerMonitor::TrendsPathKey)
            .writeString(QStringLiteral("TrendsPath.Text"), path);
    }
    // Gives an empty string when the owner has no database, so a comparison fails cleanly instead
    // of dereferencing null.
    static QString BaseOf(const TKlServerMonitor& owner)
    {
        const TrendDBPtr db = owner.TrendDatabase();
        return db ? QDir::fromNativeSeparators(db->GetBasePath()) : QString();
    }

    // Owners keep a pointer to this storage, so it must outlive them. It does, since they are
    // locals of the test bodies and the fixture is destroyed later.
    TRegConfigStorage storage;
    monitoringtest::Logins logins;
};

} // namespace

TEST_F(ServerMonitorOwner, StartsEveryServiceFollowsTheTrendsFolderAndStopsThemAll)
{
    // The stored port is busy: the server takes another and stores it.
    const int busy = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is still zero, so the system picks a free one; getsockname then
    // reads back which port is now occupied.
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(busy, 1), 0);
    ::getsockname(busy, reinterpret_cast<sockaddr*>(&address), &length);
    const int busyPort = ntohs(address.sin_port);
    WriteServerPort(KlMonServerPortKey, busyPort);

    Logged log;
    int started = 0, stopping = 0;
    // The server is held strongly so it can be questioned after shutdown. The pool, list and
    // database are held weakly, because a strong reference would keep them alive and hide a leak.
    std::shared_ptr<TKlMonServer> server;
    std::weak_ptr<TMonitorThreadPool> pool;
    std::weak_ptr<TKlMonitorList> list;
    std::weak_ptr<ITrendDB> database;
    {
        TKlServerMonitor owner(logins.manager);
        owner.OnStarted = [&] { ++started; };
        owner.OnStopping = [&] { ++stopping; };
        owner.Start(&storage);
        EXPECT_EQ(started, 1);
        pool = owner.ThreadPool();
        ASSERT_TRUE(pool.lock());
        list = owner.MonitorList();
        ASSERT_TRUE(list.lock());
        server = owner.LocalServer();
        ASSERT_TRUE(server);
        EXPECT_TRUE(server->Listening());
        const int port = ReadServerPort(KlMonServerPortKey, 0);
        EXPECT_NE(port, busyPort);
        EXPECT_EQ(server->GetPort().toInt(), port) << "the free port was written back";
        EXPECT_TRUE(GetPasswordDatabase());
        EXPECT_TRUE(NlmMgr().FindNlm(QStringLiteral("KLAGENT"), 0));
        EXPECT_EQ(owner.UserStorage(), &storage);

        // No "TrendsPath.Text": the shared data folder, made at start.
        const QString shared = GetDataFolder();
        EXPECT_EQ(BaseOf(owner).compare(shared, Qt::CaseSensitive), 0) << BaseOf(owner).toStdString();
        EXPECT_EQ(server->TrendsFolder(), shared);
        EXPECT_TRUE(QDir(shared).exists());

        // A new folder switches the database at the next check; the same
        // folder in other letters does not.
        QTemporaryDir other;
        // Writing the setting changes nothing by itself; the owner switches at the next
        // CheckTrendsPath. The base path then gains a trailing slash.
        SetTrendsPath(other.path());
        owner.CheckTrendsPath(&storage);
        EXPECT_EQ(BaseOf(owner), other.path() + QLatin1Char('/'));
        EXPECT_EQ(server->TrendsFolder(), other.path() + QLatin1Char('/')) << "the local server follows";
        const TrendDBPtr before = owner.TrendDatabase();
        EXPECT_EQ(owner.MonitorList()->TrendDatabase(), before) << "the list's servers record into the new one";
        SetTrendsPath(other.path().toUpper());
        owner.CheckTrendsPath(&storage);
        // Comparing pointers shows that the database was not closed and reopened for the same
        // folder in upper case.
        EXPECT_EQ(owner.TrendDatabase(), before);
        SetTrendsPath(QString());
        owner.CheckTrendsPath(&storage);
        EXPECT_EQ(BaseOf(owner), shared);
        EXPECT_EQ(owner.MonitorList()->TrendDatabase(), owner.TrendDatabase());
        // Taken after the last switch, so it refers to the database that is open when the owner
        // shuts down.
        database = owner.TrendDatabase();

        // The list's changes reach the notifier's listeners with code 1.
        auto listener = std::make_shared<CountingListener>();
        owner.Notifier().AddListener(listener);
        // No server with id 31 was added here, yet the change is still announced with that id as
        // its data. The sender is the owner, not the list. The calls are read right after this
        // line, so the test relies on delivery before RemoveServer returns.
        owner.MonitorList()->RemoveServer(31);
        ASSERT_EQ(listener->calls.size(), 1u);
        EXPECT_EQ(listener->calls[0].sender, &owner);
        EXPECT_EQ(listener->calls[0].kind, 1);
        EXPECT_EQ(listener->calls[0].data, 31);

        owner.SetActive(true);
        EXPECT_TRUE(owner.ThreadPool()->MonitoringStarted());
        owner.SetActive(false);
        EXPECT_FALSE(owner.ThreadPool()->MonitoringStarted());
    }
    // The destructor shut everything down.
    EXPECT_EQ(stopping, 1);
    EXPECT_TRUE(pool.expired()) << "the owner's pool went with it";
    EXPECT_TRUE(list.expired()) << "and its list";
    // The test still holds a reference, so the server object exists; that it no longer listens
    // shows the owner stopped it explicitly.
    EXPECT_FALSE(server->Listening());
    EXPECT_EQ(server->ConnectionCount(), 0);
    EXPECT_TRUE(database.expired()) << "its database was released and closed";
    EXPECT_FALSE(GetPasswordDatabase());
    ::close(busy);
}

TEST_F(ServerMonitorOwner, AFailingStepIsLoggedAndTheOthersStillStart)
{
    Logged log;
    WriteServerPort(KlMonServerPortKey, 0);
    TKlServerMonitor owner;
    bool later = false;
    // Registrations must be added before Start, which runs them in order. The first throws and the
    // second sets a flag, so the flag proves that the exception was caught per registration.
    owner.AddClassRegistration([] { throw Exception(QStringLiteral("class 512 is not there")); });
    owner.AddClassRegistration([&later] { later = true; });
    owner.Start(&storage);
    EXPECT_TRUE(later) << "the registrations after a failing one still run";
    EXPECT_TRUE(log.Has(QStringLiteral("Kalmora Shell Server|class 512 is not there")))
        << log.lines.join('\n').toStdString();
    // A failed class registration must not cost the list, the local server or the database.
    EXPECT_TRUE(owner.MonitorList());
    ASSERT_TRUE(owner.LocalServer());
    EXPECT_TRUE(owner.LocalServer()->Listening());
    EXPECT_TRUE(owner.TrendDatabase());
}

TEST_F(ServerMonitorOwner, TwoOwnersInOneProcessKeepTheirOwnDatabase)
{
    WriteServerPort(KlMonServerPortKey, 0);
    // Declared before the owners, so the folders are deleted only after the owners have closed
    // their databases in them.
    QTemporaryDir firstFolder, secondFolder, movedFolder;
    const auto base = [](const QTemporaryDir& folder) { return folder.path() + QLatin1Char('/'); };

    SetTrendsPath(firstFolder.path());
    TKlServerMonitor first;
    first.Start(&storage);
    // Both owners read the same registry value, so it is rewritten between the two starts. The
    // first keeps its folder because nothing asks it to check again.
    SetTrendsPath(secondFolder.path());
    TKlServerMonitor second;
    second.Start(&storage);
    ASSERT_TRUE(first.MonitorList());
    ASSERT_TRUE(second.MonitorList());
    EXPECT_EQ(BaseOf(first), base(firstFolder));
    EXPECT_EQ(BaseOf(second), base(secondFolder));
    // Each hands its own to its list, whose servers and compressor use it.
    EXPECT_EQ(first.MonitorList()->TrendDatabase(), first.TrendDatabase());
    EXPECT_EQ(second.MonitorList()->TrendDatabase(), second.TrendDatabase());

    // One follows a new folder; the other keeps its database.
    SetTrendsPath(movedFolder.path());
    second.CheckTrendsPath(&storage);
    EXPECT_EQ(BaseOf(second), base(movedFolder));
    EXPECT_EQ(second.MonitorList()->TrendDatabase(), second.TrendDatabase());
    EXPECT_EQ(BaseOf(first), base(firstFolder));
    EXPECT_EQ(first.MonitorList()->TrendDatabase(), first.TrendDatabase());

    // One shuts down; the other still records into its own.
    const TrendDBPtr kept = first.TrendDatabase();
    // Only the second owner is shut down. Its database pointer becomes null, while the first owner
    // and its list still share the one in kept.
    second.Shutdown();
    EXPECT_FALSE(second.TrendDatabase());
    EXPECT_EQ(first.TrendDatabase(), kept);
    EXPECT_EQ(first.MonitorList()->TrendDatabase(), kept);
    kept->AddSample(QStringLiteral("FS1"), QStringLiteral("Server|% Utilization"), 10, 1, 1);
    // Flush writes the sample out, so the server's folder can be looked for on disk at once.
    kept->Flush();
    EXPECT_TRUE(QDir(firstFolder.filePath(QStringLiteral("trends/FS1"))).exists());
}

TEST_F(ServerMonitorOwner, TheTrendsFolderOfOlderSettingsIsTakenOverOnce)
{
    const QString value = QStringLiteral("TrendsPath.Text");
    // SetUp wrote an empty value; it is deleted here because the takeover is tested with the value
    // absent.
    RegistryKey::create(RegRoot::CurrentUser, TKlServerMonitor::TrendsPathKey).deleteValue(value);
    RegistryKey::create(RegRoot::CurrentUser, UserKey + QStringLiteral("Options"))
        .writeString(value, QStringLiteral("/srv/old"));
    // Reading the path also copies it to the shared key. The stored copy stays "/srv/old", while
    // the returned path ends in a slash.
    EXPECT_EQ(TKlServerMonitor::GetTrendsPath(&storage), QStringLiteral("/srv/old/"));
    EXPECT_EQ(RegistryKey::open(RegRoot::CurrentUser, TKlServerMonitor::TrendsPathKey)->readString(value),
              QStringLiteral("/srv/old"));

    // From then on the shared key alone counts.
    SetTrendsPath(QStringLiteral("/srv/new"));
    EXPECT_EQ(TKlServerMonitor::GetTrendsPath(&storage), QStringLiteral("/srv/new/"));
    RegistryKey::create(RegRoot::CurrentUser, UserKey + QStringLiteral("Options"))
        .writeString(value, QStringLiteral("/srv/older"));
    // The older key now says "/srv/older", but the shared value exists, so the older one is no
    // longer consulted.
    EXPECT_EQ(TKlServerMonitor::GetTrendsPath(&storage), QStringLiteral("/srv/new/"));
}
