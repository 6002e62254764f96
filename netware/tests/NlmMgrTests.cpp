// The NLM manager against the simulator: choosing the build for a server,
// loading the agent directly or through a generated NCF, the user's
// confirmation, dependencies, copies and the system folder's write test.
#include "AgentTestSupport.h"
#include "foundation/Exception.h"
#include "netware/NlmMgr.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace agenttest;

namespace {

class NlmManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = setUpServerFiles();
        fs1 = refOf("FS1");
        ASSERT_NE(fs1, 0u);
        NlmMgr().SetConfirmCallback(nullptr);
        if (hasService("FS1", "TOVIK:STD5"))
            runConsole("FS1", "UNLOAD KLAGENT");
        nwclient::SimDeleteServerFile("FS1", "SYS:SYSTEM\\KLAGENT.NLM");
    }
    void TearDown() override { NlmMgr().SetConfirmCallback(nullptr); }

    QByteArray serverFile(const QString& path)
    {
        QByteArray data;
        QDateTime modified;
        return nwclient::SimReadServerFile("FS1", path, data, modified) == 0 ? data : QByteArray();
    }

    std::shared_ptr<SimServerFiles> files;
    ConnRef fs1 = 0;
};

QString message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(NlmCatalogue, FindNlmForVersionChoosesTheBuildForTheServer)
{
    TNlmMgr m;
    m.SetNlmFolder(shareFolder());
    m.AddNlm("ZELM", "ZELM.NLM", "TOVIK:ZELM", 3.12);
    m.AddNlm("zelm", "ZELM4.NLM", "TOVIK:ZELM", 4.11);
    m.AddNlm("OLD", "OLD.NLM", "", 0);
    m.AddNlm("DUP", "A.NLM", "", 5.0);
    m.AddNlm("DUP", "B.NLM", "", 5.0);
    struct Case {
        const char* name;
        int version;
        const char* file; // nullptr: none
    } cases[] = {
        {"ZELM", 410, "ZELM.NLM"}, {"ZELM", 311, nullptr},  {"Zelm", 650, "ZELM4.NLM"}, {"ZELM", 411, "ZELM4.NLM"},
        {"OLD", 650, nullptr},     {"DUP", 650, "A.NLM"},   {"NONE", 650, nullptr},
    };
    for (const Case& c : cases) {
        TNlmDescPtr d = m.FindNlmForVersion(c.name, c.version);
        EXPECT_EQ(d ? d->FileName : QString(), c.file ? QString(c.file) : QString()) << c.name << " " << c.version;
    }
    // Without a version: the entry registered under the upper-cased name.
    EXPECT_EQ(m.FindNlm("zelm", 0)->FileName, "ZELM.NLM");
    EXPECT_EQ(m.FindNlm("zelm", 650)->FileName, "ZELM4.NLM");
    EXPECT_EQ(m.FindNlm("ZELM", 650)->MinServerVersion, 411);
    EXPECT_TRUE(m.FindNlm("ZELM", 0)->LocalFileDate.isValid()); // shipped
    EXPECT_FALSE(m.FindNlm("OLD", 0)->LocalFileDate.isValid());
    EXPECT_EQ(TNlmMgr::NcfFileName("LD").size(), 12);
    EXPECT_TRUE(TNlmMgr::NcfFileName("UL").startsWith("UL"));
}

TEST_F(NlmManager, TheAgentIsNotForServersBefore411)
{
    ConnRef legacy = refOf("LEGACY");
    ASSERT_TRUE(hasService("LEGACY", "TOVIK:STD5")); // it runs there ...
    EXPECT_FALSE(NlmMgr().IsNlmLoaded(legacy, "KLAGENT", true)); // ... but no entry applies
    std::uint32_t before = consoleSize("LEGACY");
    EXPECT_EQ(NlmMgr().LoadNlm(legacy, "KLAGENT"), 0);
    EXPECT_EQ(consoleSize("LEGACY"), before);
    EXPECT_EQ(NlmMgr().LoadNlm(0, "KLAGENT"), 0);
}

TEST_F(NlmManager, LoadsTheAgentDirectlyOrThroughAConfirmedNcf)
{
    const QString ncf = "SYS:SYSTEM\\" + TNlmMgr::NcfFileName("LD");
    ASSERT_FALSE(hasService("FS1", "TOVIK:STD5"));
    EXPECT_TRUE(NlmMgr().HasNlmFiles(fs1, "KLAGENT")); // not on the server yet

    // No callback: copied, then loaded through the library.
    std::uint32_t before = consoleSize("FS1");
    EXPECT_EQ(NlmMgr().LoadNlm(fs1, "KLAGENT"), 0);
    EXPECT_TRUE(hasService("FS1", "TOVIK:STD5"));
    EXPECT_EQ(serverFile("SYS:SYSTEM\\KLAGENT.NLM"), agentMarker());
    EXPECT_FALSE(NlmMgr().HasNlmFiles(fs1, "KLAGENT"));
    EXPECT_EQ(consoleSize("FS1"), before); // no NCF ran
    EXPECT_EQ(serverFile(ncf), "; Test of disk access\r\n");
    double version = 0;
    EXPECT_TRUE(NlmMgr().IsNlmLoaded(fs1, "klagent", true, &version));
    EXPECT_DOUBLE_EQ(version, 7.0);

    NlmMgr().UnloadNlm(fs1, "KLAGENT");
    EXPECT_FALSE(hasService("FS1", "TOVIK:STD5"));
    EXPECT_FALSE(NlmMgr().IsNlmLoaded(fs1, "KLAGENT", true, &version));
    EXPECT_EQ(version, 0.0);

    // A callback that agrees: the generated NCF runs at the console.
    QStringList asked;
    NlmMgr().SetConfirmCallback([&](TNlmMgr&, const QString& nlmFiles, bool& proceed) {
        asked << nlmFiles;
        proceed = true;
    });
    before = consoleSize("FS1");
    EXPECT_EQ(NlmMgr().LoadNlm(fs1, "KLAGENT"), 1);
    EXPECT_EQ(asked, QStringList{"KLAGENT.NLM"});
    EXPECT_EQ(commands(console("FS1", before)), QStringList{"Load KLAGENT.NLM"});
    EXPECT_TRUE(hasService("FS1", "TOVIK:STD5"));
    NlmMgr().UnloadNlm(fs1, "KLAGENT");
    ASSERT_FALSE(hasService("FS1", "TOVIK:STD5"));

    // A callback that refuses: the NCF is written and left unexecuted.
    NlmMgr().SetConfirmCallback([](TNlmMgr&, const QString&, bool& proceed) { proceed = false; });
    before = consoleSize("FS1");
    EXPECT_EQ(NlmMgr().LoadNlm(fs1, "KLAGENT"), 0);
    EXPECT_EQ(consoleSize("FS1"), before);
    EXPECT_FALSE(hasService("FS1", "TOVIK:STD5"));
    EXPECT_EQ(serverFile(ncf), "Load KLAGENT.NLM\r\n");

    // Not asked when confirmation is switched off.
    NlmMgr().SetConfirmDependencies(false);
    EXPECT_EQ(NlmMgr().LoadNlm(fs1, "KLAGENT"), 0);
    NlmMgr().SetConfirmDependencies(true);
    EXPECT_TRUE(hasService("FS1", "TOVIK:STD5"));
}

TEST_F(NlmManager, DependenciesAndDependentsTenLevelsDeep)
{
    QTemporaryDir empty;
    TNlmMgr m;
    m.SetNlmFolder(empty.path());
    for (int i = 1; i <= 12; ++i) {
        QStringList deps;
        if (i < 12)
            deps << QStringLiteral("D%1").arg(i + 1);
        m.AddNlm(QStringLiteral("D%1").arg(i), QStringLiteral("D%1.NLM").arg(i), "", 5.0, deps);
        ASSERT_EQ(nwclient::SimWriteServerFile("FS1", QStringLiteral("SYS:SYSTEM\\D%1.NLM").arg(i), "x"), 0);
    }
    m.SetConfirmCallback([](TNlmMgr&, const QString&, bool& proceed) { proceed = true; });
    EXPECT_EQ(m.LoadNlm(fs1, "D1", true, true), 0);
    QStringList expected;
    for (int i = 11; i >= 1; --i) // D12 is eleven levels down
        expected << QStringLiteral("Load D%1.NLM").arg(i);
    EXPECT_EQ(m.NcfLines(), expected);

    EXPECT_FALSE(m.HasNlmFiles(fs1, "D1"));
    nwclient::SimDeleteServerFile("FS1", "SYS:SYSTEM\\D7.NLM");
    EXPECT_TRUE(m.HasNlmFiles(fs1, "D1"));
    EXPECT_FALSE(m.HasNlmFiles(fs1, "D8"));

    // Unloading the agent takes what needs it along, the dependent first.
    TNlmMgr withScheduler;
    withScheduler.SetNlmFolder(shareFolder());
    withScheduler.AddNlm("KLAGENT", "KLAGENT.NLM", "TOVIK:STD5", 4.11);
    withScheduler.AddNlm("ZELM", "ZELM.NLM", "TOVIK:ZELM", 3.12, {"KLAGENT"});
    EXPECT_EQ(withScheduler.LoadNlm(fs1, "ZELM"), 0);
    EXPECT_TRUE(hasService("FS1", "TOVIK:STD5"));
    EXPECT_TRUE(hasService("FS1", "TOVIK:ZELM"));
    withScheduler.UnloadNlm(fs1, "KLAGENT");
    EXPECT_FALSE(hasService("FS1", "TOVIK:ZELM"));
    EXPECT_FALSE(hasService("FS1", "TOVIK:STD5"));
}

TEST_F(NlmManager, FileFailuresRaiseBeforeAnythingLoads)
{
    // The system folder's write test comes first.
    files->refuseWrites = true;
    EXPECT_TRUE(message([&] { NlmMgr().LoadNlm(fs1, "KLAGENT"); }).startsWith("Can not create file \\\\FS1\\SYS\\SYSTEM\\LD"));
    SetServerFiles(nullptr);
    EXPECT_TRUE(message([&] { NlmMgr().LoadNlm(fs1, "KLAGENT"); }).contains("no access to server files"));
    SetServerFiles(files);
    files->refuseWrites = false;
    EXPECT_TRUE(serverFile("SYS:SYSTEM\\KLAGENT.NLM").isEmpty());
    EXPECT_FALSE(hasService("FS1", "TOVIK:STD5"));

    // A program-folder copy that is missing: copied only when the server
    // lacks the file, and then the copy fails.
    QTemporaryDir empty;
    TNlmMgr m;
    m.SetNlmFolder(empty.path());
    m.AddNlm("ZELM", "ZELM.NLM", "TOVIK:ZELM", 3.12);
    nwclient::SimDeleteServerFile("FS1", "SYS:SYSTEM\\ZELM.NLM");
    EXPECT_TRUE(message([&] { m.LoadNlm(fs1, "ZELM"); }).startsWith("Cannot copy"));
    EXPECT_FALSE(hasService("FS1", "TOVIK:ZELM"));
    QFile marker(shareFolder() + "/ZELM.NLM");
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    ASSERT_EQ(nwclient::SimWriteServerFile("FS1", "SYS:SYSTEM\\ZELM.NLM", marker.readAll()), 0);
    EXPECT_EQ(m.LoadNlm(fs1, "ZELM"), 0);
    EXPECT_TRUE(hasService("FS1", "TOVIK:ZELM"));
    m.UnloadNlm(fs1, "ZELM");
    EXPECT_FALSE(hasService("FS1", "TOVIK:ZELM"));
}

TEST(NlmManagerFolder, ShipsTheAgentBesideThePrograms)
{
    // Without a folder of its own the manager copies modules from the
    // programs' data folder, where the build puts the agent.
    TNlmMgr m;
    EXPECT_TRUE(QFileInfo::exists(QDir(m.NlmFolder()).filePath(QStringLiteral("KLAGENT.NLM")))) << m.NlmFolder().toStdString();
}
