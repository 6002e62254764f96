// Class 1024 over loopback: the monitor's real local server and the
// suite's monitor client.
#include "TrendTestSupport.h"

#include "foundation/CustomClient.h"
#include "foundation/KlMonClient.h"
#include "foundation/Packet.h"
#include "foundation/RemoteObject.h"
#include "foundation/RemoteRequest.h"
#include "foundation/ServerPort.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvTrendDB.h"

using namespace trendtest;

namespace {

// Tests open remote trend objects on the fixture's server and compare what the numbered methods
// answer with fixed lists, folders and error messages. Samples go in through method 1, so what the
// listing methods are checked against was stored over the same connection. An object takes its
// trends folder from the server when it is created, which is why the folder is set before objects
// are opened. One test leaves the connection out and calls the server-side object directly.
class SrvTrendDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        folderA = home.path() + QStringLiteral("/a/");
        folderB = home.path() + QStringLiteral("/b/");
        server->SetTrendsFolder(folderA);
        WriteServerPort(KlMonServerPortKey, 0);
        ASSERT_TRUE(server->Start());
        client = CreateMonitorClient();
    }
    void TearDown() override
    {
        // The remote objects were built on the client, so they go before it. The server stops
        // after its client has gone, and the databases it worked on are closed last.
        objects.clear();
        client.reset();
        server->Stop();
        CloseAllTrendDBs();
    }
    // The creation packet holds one empty string and no folder, so the server's current folder
    // applies. The fixture keeps a pointer too, so an object lives until TearDown even if the test
    // drops its own.
    std::shared_ptr<TCustomRemoteObj> NewObject()
    {
        auto object = std::make_shared<TCustomRemoteObj>(client, TrendDBClassId);
        TPacket creation;
        creation.WriteString(QString());
        object->Open(&creation);
        objects.push_back(object);
        return object;
    }
    // Calls a method that answers a string list.
    QStringList Strings(TCustomRemoteObj& object, qint32 method, const QStringList& args, qint32* result = nullptr)
    {
        auto call = object.NewMethodCall(method, 4096);
        for (const QString& arg : args)
            call->GetArgs().WriteString(arg);
        call->Execute();
        // The list also stays empty when the call fails, so a test that expects an empty list asks
        // for the result to tell the two apart.
        if (result)
            *result = call->GetResult();
        QStringList list;
        if (call->GetResult() == 0 && call->GetReply())
            call->GetReply()->ReadStrings(&list);
        return list;
    }
    // The -1 in place of a reply size makes the call one-way. A refused sample would therefore
    // show only in what later methods answer.
    void AddSample(TCustomRemoteObj& object, const QString& set, const QString& counter, qint32 value)
    {
        auto call = object.NewMethodCall(1, -1);
        call->GetArgs().WriteString(set);
        call->GetArgs().WriteString(counter);
        // The sample starts at minute 600, which is 10:00, and lasts one minute. That is two hours
        // before the time the fixture's clock is set to.
        for (const qint32 n : {600, 1, value})
            call->GetArgs().WriteInteger(n);
        call->Execute();
    }

    QTemporaryDir home;
    // The test's own local server, serving its trends folder.
    std::shared_ptr<TKlMonServer> server = std::make_shared<TKlMonServer>();
    QString folderA, folderB;
    std::shared_ptr<IRemoteClientEx> client;
    std::vector<std::shared_ptr<TCustomRemoteObj>> objects;
    FixedClock clock{At(2009, 6, 5, 12, 0)};
};

TEST_F(SrvTrendDBTest, MethodsAnswerAsTabled)
{
    auto trends = NewObject();
    AddSample(*trends, QStringLiteral("FS1"), QStringLiteral("gamma"), 1);
    AddSample(*trends, QStringLiteral("FS1"), QStringLiteral("Alpha"), 2);
    AddSample(*trends, QStringLiteral("FS2"), QStringLiteral("beta"), 3);
    AddSample(*trends, QStringLiteral("FS2"), QStringLiteral("LAN|Tx|0"), 4);

    EXPECT_EQ(Strings(*trends, 6, {}), QStringList({"Alpha", "beta", "gamma", "LAN|Tx|0"})) << "sorted ignoring case";
    EXPECT_EQ(Strings(*trends, 3, {"fs1"}), QStringList({"Alpha", "gamma"}));
    // The bars split LAN|Tx|0 into parts: asked for tx, method 4 answers the part after it, 0,
    // whatever the letter case.
    EXPECT_EQ(Strings(*trends, 4, {"FS2", "tx"}), QStringList({"0"}));
    EXPECT_EQ(Strings(*trends, 8, {"BETA"}), QStringList({"FS2"}));
    // Starts at a value the call should not give, so the 0 below proves that it was really set. An
    // unknown set is an empty answer, not an error.
    qint32 result = -5;
    EXPECT_TRUE(Strings(*trends, 3, {"unknown"}, &result).isEmpty());
    EXPECT_EQ(result, 0);

    // 0 and 9 lie just outside the methods 1 to 8.
    for (const qint32 method : {0, 9}) {
        auto call = trends->NewMethodCall(method, 256);
        call->Execute();
        EXPECT_EQ(call->GetResult(), 0) << method;
    }
    // Both archive calls are one-way, so the test sees that they were sent, not what they did.
    auto archive = trends->NewMethodCall(2, -1);
    archive->GetArgs().WriteString(QStringLiteral("FS1"));
    archive->GetArgs().WriteInteger(0);
    EXPECT_TRUE(archive->Execute());
    auto all = trends->NewMethodCall(5, -1);
    all->GetArgs().WriteInteger(0);
    EXPECT_TRUE(all->Execute());
}

TEST_F(SrvTrendDBTest, TheBaseFolderIsTheOneOfTheObjectsCreation)
{
    auto first = NewObject();
    // Method 7 answers the object's base folder. The first object is asked again after the
    // server's folder has moved, to show that it keeps its own.
    EXPECT_EQ(first->NewMethodCall(7)->AsString().toStdString(), folderA.toStdString());
    server->SetTrendsFolder(folderB);
    auto second = NewObject();
    EXPECT_EQ(first->NewMethodCall(7)->AsString().toStdString(), folderA.toStdString());
    EXPECT_EQ(second->NewMethodCall(7)->AsString().toStdString(), folderB.toStdString());
}

TEST_F(SrvTrendDBTest, TwoServersInOneProcessServeTheirOwnTrendsFolders)
{
    // The fixture's server serves folder A; a second one, on the port it
    // found free, folder B.
    const auto second = std::make_shared<TKlMonServer>();
    second->SetTrendsFolder(folderB);
    ASSERT_TRUE(second->Start());
    // With equal ports the second client could reach the first server, and the checks below would
    // mean nothing.
    ASSERT_NE(second->GetPort(), server->GetPort());
    auto secondClient = CreateMonitorClient(QStringLiteral("127.0.0.1"), second->GetPort());
    auto OpenOnSecond = [&] {
        auto object = std::make_shared<TCustomRemoteObj>(secondClient, TrendDBClassId);
        TPacket creation;
        creation.WriteString(QString());
        object->Open(&creation);
        return object;
    };
    auto theirs = OpenOnSecond();
    auto mine = NewObject();

    EXPECT_EQ(mine->NewMethodCall(7)->AsString().toStdString(), folderA.toStdString());
    EXPECT_EQ(theirs->NewMethodCall(7)->AsString().toStdString(), folderB.toStdString());
    // Each side gets a set and counter of its own. Method 6 lists the counters of the whole
    // database, so a shared one would show both names.
    AddSample(*theirs, QStringLiteral("FS9"), QStringLiteral("Only B"), 5);
    AddSample(*mine, QStringLiteral("FS1"), QStringLiteral("Only A"), 6);
    EXPECT_EQ(Strings(*theirs, 6, {}), QStringList{QStringLiteral("Only B")});
    EXPECT_EQ(Strings(*mine, 6, {}), QStringList{QStringLiteral("Only A")});

    // Moving one server's folder leaves the other's objects and its next
    // ones where they were.
    server->SetTrendsFolder(home.path() + QStringLiteral("/c/"));
    auto theirsLater = OpenOnSecond();
    EXPECT_EQ(theirsLater->NewMethodCall(7)->AsString().toStdString(), folderB.toStdString());
    EXPECT_EQ(NewObject()->NewMethodCall(7)->AsString().toStdString(),
              (home.path() + QStringLiteral("/c/")).toStdString());

    // These objects are not in the fixture's list, so the test lets them go itself, before their
    // client and server.
    theirs.reset();
    theirsLater.reset();
    secondClient.reset();
    second->Stop();
}

// A one-way call's result never travels, so the rule for calls without
// room is checked on the object itself, as the connection calls it.
TEST_F(SrvTrendDBTest, ListMethodsNeedRoomAndUnknownMethodsAnswerNothing)
{
    TSrvTrendDB object(nullptr, 1, folderA);
    TPacket creation;
    object.Init(creation);
    for (const qint32 method : {3, 4, 6, 8}) {
        TPacket request;
        request.WriteString(QStringLiteral("FS1"));
        request.WriteString(QStringLiteral("x"));
        request.Rewind();
        // Without a reply packet the answer is -1, since a 0 would look like a list that is truly
        // empty.
        EXPECT_EQ(object.Call(method, request, nullptr), -1) << method;
    }
    for (const qint32 method : {0, 9, -3}) {
        TPacket request;
        TPacket reply;
        EXPECT_EQ(object.Call(method, request, &reply), 0) << method;
        EXPECT_EQ(reply.GetSize(), 0) << method;
    }
}

TEST_F(SrvTrendDBTest, BadSetNamesAndAMissingDatabaseAreRefused)
{
    auto trends = NewObject();
    // Writes the five arguments of method 1 whatever the method. The call has reply room even for
    // methods used one-way elsewhere, because the refusal must travel back to be thrown here as an
    // exception.
    const auto expectRefused = [&](TCustomRemoteObj& object, qint32 method, const QString& set, const QString& message) {
        try {
            auto call = object.NewMethodCall(method, 256);
            call->GetArgs().WriteString(set);
            call->GetArgs().WriteString(QStringLiteral("c"));
            call->GetArgs().WriteInteger(1);
            call->GetArgs().WriteInteger(1);
            call->GetArgs().WriteInteger(1);
            call->Execute();
            ADD_FAILURE() << "method " << method << " accepted";
        } catch (const EServerException& e) {
            EXPECT_EQ(e.message(), message) << method;
        }
    };
    for (const qint32 method : {1, 2, 3, 4})
        expectRefused(*trends, method, QStringLiteral("..\\x"), QStringLiteral("Invalid trend set name"));
    // Seen from folder a, the refused name leads to x in the home folder, where nothing may have
    // been made.
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/x")));

    // An empty folder leaves objects created from now on without a database. Methods 1 to 8 then
    // refuse even a good set name, while an unknown number still answers 0.
    server->SetTrendsFolder({});
    auto closed = NewObject();
    for (const qint32 method : {1, 2, 3, 4, 5, 6, 7, 8})
        expectRefused(*closed, method, QStringLiteral("FS1"), QStringLiteral("Trend database is not open"));
    auto unknown = closed->NewMethodCall(9, 256);
    unknown->Execute();
    EXPECT_EQ(unknown->GetResult(), 0);
}

} // namespace
