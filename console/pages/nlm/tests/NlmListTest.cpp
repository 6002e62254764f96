// The module list model: versions and classification, and the three ways
// of reading a server's modules against the real simulator.
#include "testsupport/SimEnvironment.h"
#include "console/pages/nlm/NlmList.h"
#include "netware/Connections.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/NWClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The initializer registers the simulator environment before main runs. Google Test owns the
// object afterwards, so it is not deleted here.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

// Reuses a connection when there is one and logs in only otherwise. A failed login is recorded as
// a test failure and the reference is returned all the same, so callers assert that it is not 0.
ConnRef attach(const QString& server)
{
    ConnRef ref = FindConnRefByServer(server, true);
    if (ref == 0)
        EXPECT_EQ(nwclient::AttachToServer(server, QStringLiteral("admin.corp"), ref), 0) << server.toStdString();
    return ref;
}

// A server of the demo tree running count numbered modules (and the agent
// when asked).
ConnRef serverWithModules(const QString& name, const QString& version, int count, bool agent)
{
    // The agent, when asked for, is put first and therefore comes on top of count: 250 modules
    // with the agent make 251. Being first also keeps it inside a list that is cut off at the end.
    QJsonArray nlms;
    if (agent)
        nlms << "KLAGENT.NLM";
    for (int i = 0; i < count; ++i)
        nlms << QJsonObject{{"file", QStringLiteral("MOD%1.NLM").arg(i)},
                            {"description", QStringLiteral("Module %1").arg(i)},
                            {"copyright", "(c) Tovik"},
                            {"version", "1.2.3"},
                            {"date", "2010-03-15"}};
    const QJsonObject server{{"name", name},       {"tree", "DEMO_TREE"}, {"version", version},
                             {"address", "127.0.0.88"}, {"operators", QJsonArray{"admin.corp"}},
                             {"managers", QJsonArray{"admin.corp"}}, {"nlms", nlms}};
    EXPECT_EQ(nwclient::SimAddServer(QJsonDocument(server).toJson(QJsonDocument::Compact)), 0) << name.toStdString();
    return attach(name);
}

TEST(NlmObject, VersionTextsAndSizes)
{
    // The number packs major * 10000 + minor * 100 + revision, and the revision is shown as a
    // letter. 50012 is major 5, minor 0, revision 12, hence "5.00 L"; 10203 gives "1.02 C".
    // Revision 0 leaves a blank in place of the letter, so the text keeps its width, and a
    // negative number reads like 0.
    const std::pair<qint64, const char*> versions[] = {
        {50012, "5.00 L"}, {51100, "5.11  "}, {10203, "1.02 C"}, {0, "0.00  "}, {-4, "0.00  "},
    };
    for (const auto& [value, text] : versions)
        EXPECT_EQ(FormatModuleVersion(value), QString::fromLatin1(text)) << value;

    TNlmObject o;
    o.SetVersion(50012);
    EXPECT_EQ(o.Major, 5u);
    EXPECT_EQ(o.Minor, 0u);
    EXPECT_EQ(o.Revision, 12u);
    EXPECT_EQ(o.VersionAsStr(), QStringLiteral("5.00 L"));
    o.Code = 10;
    o.Data = 20;
    o.AllocMem = 30;
    EXPECT_EQ(o.TotalMem(), 60);
    o.Name = QStringLiteral("E1000.LAN");
    EXPECT_EQ(o.Extension(), QStringLiteral(".LAN"));
}

TEST(NlmList, ClassificationAndNovellMarks)
{
    struct Case {
        const char* name;
        const char* description;
        const char* copyright;
        int type;
        bool novell;
    };
    const Case cases[] = {
        {"NWFIX.NLM", "Fixes", "(c) Someone", nkPatch, false},
        {"ANY.LAN", "Contains a patch", "", nkPatch, false}, // description upper-cased for the test
        {"CE1000.LAN", "Intel driver", "", nkLanDriver, false},
        {"IDEATA.HAM", "ATA host adapter", "", nkDiskDriver, false},
        {"NSS.NSS", "Storage services", "", nkDiskDriver, false},
        {"LONG.NAM", "Long names", "(C) Copyright 1993-2003 Novell, Inc.", nkNameSpace, true},
        {"TOOL.NLM", "Tool", "(c) novell", nkNlm, false},
        {"NETDB.NLM", "NetWare database", "", nkNlm, true},
        {"server.nlm", "Kernel", "", nkNlm, true},
        {"SNMP.NLM", "SNMP", "netware agent", nkNlm, false},
    };
    TNlmList list;
    for (const Case& c : cases) {
        // The reference is filled before the next module is added, so it does not matter whether
        // adding moves the stored objects.
        TNlmObject& o = list.FindOrAdd(QString::fromLatin1(c.name));
        o.Description = QString::fromLatin1(c.description);
        o.Copyright = QString::fromLatin1(c.copyright);
    }
    list.ClassifyTypes();
    list.MarkNovell();
    for (const Case& c : cases) {
        // Looking up the lower-case name shows that Find ignores case.
        const TNlmObject* o = list.Find(QString::fromLatin1(c.name).toLower());
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->NlmType, c.type) << c.name;
        EXPECT_EQ(o->IsNovell(), c.novell) << c.name;
    }
    EXPECT_TRUE(TNlmList::IsPatch(QStringLiteral("X.NLM"), QStringLiteral("SECURITY PATCH")));
    EXPECT_TRUE(TNlmList::IsPatch(QStringLiteral("NWFX2.NLM"), QString()));
    EXPECT_FALSE(TNlmList::IsPatch(QStringLiteral("FIXUP.NLM"), QString()));
}

// How many batches the library road asks for: a full batch of 128 asks
// again from 128, 127 modules are one batch.
TEST(NlmList, LibraryRoadAsksAgainAfterAFullBatch)
{
    struct Case {
        const char* server;
        int modules;
        std::uint32_t batches;
    };
    for (const Case c : {Case{"NLM128", 128, 2}, Case{"NLM127", 127, 1}}) {
        ConnRef ref = serverWithModules(QString::fromLatin1(c.server), QStringLiteral("4.11"), c.modules, false);
        ASSERT_NE(ref, 0u);
        // Sets the mark from which SimRoleCount below counts, so only the requests made by this
        // Load are compared with the expected batches.
        ASSERT_EQ(nwclient::SimMarkRole(nwclient::Role::LoadedNlmList), 0);
        TNlmList list;
        list.SetServer(ref);
        list.Load();
        std::uint32_t asked = 0;
        ASSERT_EQ(nwclient::SimRoleCount(nwclient::Role::LoadedNlmList, asked), 0);
        EXPECT_EQ(asked, c.batches) << c.server;
        EXPECT_EQ(list.SourceKind(), TNlmList::FromClient);
        EXPECT_EQ(list.Count(), c.modules) << c.server;
        const TNlmObject* m = list.Find(QStringLiteral("MOD5.NLM"));
        ASSERT_NE(m, nullptr);
        // The module was declared as "1.2.3": minor 2 is padded to two digits and revision 3
        // becomes the third letter.
        EXPECT_EQ(m->VersionAsStr(), QStringLiteral("1.02 C"));
        EXPECT_EQ(m->Date, QDate(2010, 3, 15));
        EXPECT_GE(m->NlmNum, 0);
        // The library's list has no sizes.
        EXPECT_EQ(list.TotalMemory(), 0);
    }
}

TEST(NlmList, OldServersAreReadByIndexUpTo201Modules)
{
    // 251 modules run here, which is more than this road reads, so the count stops at 201. The
    // agent is running too, yet the list still comes from the client, because the server is
    // version 4.00.
    ConnRef ref = serverWithModules(QStringLiteral("OLD400"), QStringLiteral("4.00"), 250, true);
    ASSERT_NE(ref, 0u);
    TNlmList list;
    list.SetServer(ref);
    list.Load();
    EXPECT_EQ(list.SourceKind(), TNlmList::FromClient);
    EXPECT_EQ(list.Count(), 201);
    ASSERT_NE(list.Find(QStringLiteral("KLAGENT.NLM")), nullptr);
    // Modules read by index carry no module number, which shows as -1; the other two roads give 0
    // or more.
    EXPECT_EQ(list.Find(QStringLiteral("KLAGENT.NLM"))->NlmNum, -1);
}

TEST(NlmList, AgentRoadOnNewServersKeepsSizesAndModuleNumbers)
{
    ConnRef ref = attach(QStringLiteral("FS1"));
    ASSERT_NE(ref, 0u);
    TNlmList list;
    list.SetServer(ref);
    list.Load();
    EXPECT_EQ(list.SourceKind(), TNlmList::FromAgent);
    ASSERT_GT(list.Count(), 5);
    const TNlmObject* server = list.Find(QStringLiteral("MONITOR.NLM"));
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->IsNovell());
    EXPECT_GE(server->NlmNum, 0);
    // The totals are added up again from the single modules, so the list's own sums are checked
    // without fixed figures that would depend on the simulator's data.
    qint64 total = 0, largest = 0;
    for (const TNlmObject& o : list.Objects()) {
        total += o.TotalMem();
        largest = std::max(largest, o.TotalMem());
    }
    EXPECT_GT(total, 0);
    EXPECT_EQ(list.TotalMemory(), total);
    EXPECT_EQ(list.LargestMemory(), largest);
    // Without a profiler nothing is profiled.
    EXPECT_FALSE(list.UpdateUtilization());
}

} // namespace
