// Server operations against the simulator: NLM lists on both paths, NLM
// loading, console commands through temporary NCF files, the processor
// load, SET parameters of old servers, and the servers and trees in view.
#include "AgentTestSupport.h"
#include "netware/NetWareServerFiles.h"
#include "netware/ServerOperations.h"
#include "netware/client/ServerFiles.h"

#include <QLocale>
#include <QRegularExpression>
#include <clocale>

using namespace agenttest;

namespace {

// Every test begins with an empty list of purged paths and with references to FS1 and LEGACY
// proven to be non-zero, so the tests use both without checking again.
class ServerOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = setUpServerFiles();
        files->purged.clear();
        fs1 = refOf("FS1");
        legacy = refOf("LEGACY");
        ASSERT_NE(fs1, 0u);
        ASSERT_NE(legacy, 0u);
    }
    // A fault that a test armed but never used up would otherwise strike the first matching call
    // of the next test.
    void TearDown() override { nwclient::SimClearFaults(); }

    // A failed attach is recorded but does not stop the test, which goes on with whatever
    // reference it got.
    ConnRef attach(const QString& server, const QString& user)
    {
        ConnRef ref = 0;
        EXPECT_EQ(nwclient::AttachToServer(server, user, ref), 0);
        return ref;
    }

    // Held here as well as by the code under test, so a test can install other server files, or
    // none, and put these back.
    std::shared_ptr<SimServerFiles> files;
    ConnRef fs1 = 0, legacy = 0;
};

// The total the library reports for the server's module list.
std::uint32_t loadedTotal(ConnRef ref)
{
    ConnHandle h = 0;
    EXPECT_EQ(nwclient::OpenConnByReference(ref, 1, 0, h), 0);
    std::uint8_t buffer[nwclient::NlmLoadedListSize] = {};
    EXPECT_EQ(nwclient::GetNLMLoadedList(h, 0, buffer), 0);
    nwclient::CloseConn(h);
    // The total is read from bytes 8 and 9, low byte first: 0x90 and 0x01 give 0x90 + 0x100 = 400.
    return std::uint32_t(buffer[8]) | (std::uint32_t(buffer[9]) << 8);
}

// Switches the C and Qt locales to one with a decimal comma while alive.
class CommaLocale {
public:
    // With a null name setlocale only reports the current setting. The text is copied into a
    // string because later setlocale calls may overwrite the library's buffer.
    CommaLocale() : saved_(std::setlocale(LC_ALL, nullptr))
    {
        // The first installed locale wins. With C.UTF-8, or none of them, the C library keeps its
        // decimal point and only Qt's default brings the comma.
        for (const char* name : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "C.UTF-8"})
            if (std::setlocale(LC_ALL, name))
                break;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, saved_.c_str());
        QLocale::setDefault(QLocale::c());
    }

private:
    std::string saved_;
};

// KL, six upper-case hex digits and the extension, as in KL0A1B2C.NCF: eight characters and three,
// which fits a DOS name.
const QRegularExpression ncfName(QStringLiteral("^KL[0-9A-F]{6}\\.NCF$"));

} // namespace

TEST_F(ServerOperations, NlmListsReadEveryModuleOnBothPaths)
{
    // A 6.5 server runs more than 128 modules: two library calls.
    QList<TServerNlm> names;
    GetServerNLMNames(fs1, names);
    std::uint32_t total = loadedTotal(fs1);
    // Guards the premise: with 128 modules or fewer the list would fit one call, and the step to
    // the second would go untested.
    ASSERT_GT(total, 128u);
    EXPECT_EQ(std::uint32_t(names.size()), total);
    QStringList seen;
    for (const TServerNlm& n : names)
        seen << n.Name;
    // A wrong start for the second call would repeat or skip modules. Equal totals together with
    // no duplicates show that each was read once.
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), names.size());
    EXPECT_TRUE(seen.contains("DS.NLM"));
    EXPECT_EQ(seen.last(), names.last().Name);

    // A 3.12 server through the agent: indexes as numbers.
    GetServerNLMNames(legacy, names);
    // The same list is passed in again, still full of FS1's modules, so the exact size also shows
    // that the function replaces the content and does not append.
    ASSERT_EQ(names.size(), 20);
    EXPECT_EQ(names[0].Name, "A3112.NLM");
    EXPECT_EQ(names[19].Number, 19u);

    // Version texts take a point under a comma locale.
    CommaLocale comma;
    ASSERT_EQ(QLocale().decimalPoint(), u',');
    // The last number is padded to two digits: 5, 70 and 4 give "5." + "70" + "04".
    EXPECT_EQ(NlmVersionString(5, 70, 4), "5.7004");
    QStringList lines;
    GetServerNLMList(fs1, lines);
    EXPECT_EQ(std::uint32_t(lines.size()), total);
    EXPECT_TRUE(lines.contains("NCPIP.NLM=5.7004,10/16/2006,NetWare NCP Services over IP"));
    GetServerNLMList(legacy, lines);
    EXPECT_TRUE(lines.contains("CLIB.NLM=5.9015,06/27/2006,(Legacy) NetWare C Library"));
    EXPECT_TRUE(lines.contains("KLAGENT.NLM=7.0004,03/15/2010,Kalmora Server Agent"));
}

TEST_F(ServerOperations, IsNlmLoadedTakesEveryNameForm)
{
    // Case, a missing extension and a leading path with either kind of slash make no difference,
    // but the rest must match whole: DS.NL does not find DS.NLM. An empty name and reference 0
    // answer false, not an error.
    struct Case {
        ConnRef ref;
        const char* name;
        bool loaded;
    } cases[] = {
        {fs1, "ds", true},           {fs1, "DS.NLM", true},         {fs1, "sys:system\\ds.nlm", true},
        {fs1, "SYS:/SYSTEM/DS.NLM", true}, {fs1, "DS.NL", false},    {fs1, "NOSUCH", false},
        {fs1, "", false},            {legacy, "clib", true},        {legacy, "C:\\SERVER.312\\CLIB.NLM", true},
        {legacy, "ds", false},       {0, "ds", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNLMLoaded(c.ref, c.name), c.loaded) << c.name;
}

TEST_F(ServerOperations, LoadUnloadAndNcfFilesByVersion)
{
    for (ConnRef ref : {fs1, legacy}) {
        // Unloading comes first, so that the load has real work to do; by the end of each round
        // MONITOR is loaded again, as it was before.
        EXPECT_EQ(UnloadNLM(ref, "MONITOR"), 0);
        EXPECT_FALSE(IsNLMLoaded(ref, "MONITOR"));
        EXPECT_EQ(LoadNLM(ref, "MONITOR"), 0);
        EXPECT_TRUE(IsNLMLoaded(ref, "MONITOR"));
        EXPECT_NE(LoadNLM(ref, "NOSUCH"), 0);
        EXPECT_NE(UnloadNLM(ref, "CLIB"), 0); // other modules need it
    }
    ASSERT_EQ(nwclient::SimWriteServerFile("FS1", "SYS:SYSTEM\\RUN.NCF", "; comment\r\nECHO six five\r\n"), 0);
    // The size serves as a mark: console(server, before) then yields just the entries added since,
    // whatever earlier tests left there.
    std::uint32_t before = consoleSize("FS1");
    EXPECT_EQ(ExecuteNCFFile(fs1, "SYS:SYSTEM\\RUN.NCF"), 0);
    EXPECT_EQ(commands(console("FS1", before)), QStringList{"ECHO six five"});
    EXPECT_NE(ExecuteNCFFile(fs1, "SYS:SYSTEM\\NONE.NCF"), 0);

    // The library refuses a user without server-management rights.
    ConnRef smith = attach("FS1", "jsmith.sales.corp");
    EXPECT_EQ(LoadNLM(smith, "MONITOR"), nwclient::codes::NO_CONSOLE_PRIVILEGES);
    // RUN.NCF exists and has just run for fs1, so this refusal comes from the user's rights and
    // not from a missing file.
    EXPECT_EQ(ExecuteNCFFile(smith, "SYS:SYSTEM\\RUN.NCF"), nwclient::codes::NO_CONSOLE_PRIVILEGES);
    EXPECT_EQ(LoadNLM(0, "MONITOR"), -1);
}

TEST_F(ServerOperations, ConsoleCommandsReachTheConsoleAndTheFileGoes)
{
    const QStringList lines{"SET Maximum File Locks = 20000", "ECHO hello", "SEARCH ADD SYS:APPS"};
    for (const char* server : {"LEGACY", "FS1"}) {
        ConnRef ref = refOf(server);
        std::uint32_t before = consoleSize(server);
        ASSERT_EQ(ExecuteConsoleCommands(ref, lines), 0) << server;
        QList<nwclient::SimConsoleEntry> ran = console(server, before);
        EXPECT_EQ(commands(ran), lines) << server;
        EXPECT_EQ(ran[0].response, "Maximum File Locks set to 20000");
        ASSERT_FALSE(files->purged.isEmpty());
        // The file's name is made up inside the call. The test learns it from the path handed to
        // SetPurgeAttribute, which the server files record.
        QString unc = files->purged.last();
        EXPECT_TRUE(unc.startsWith(QStringLiteral("\\\\%1\\SYS\\SYSTEM\\").arg(server))) << unc.toStdString();
        EXPECT_TRUE(ncfName.match(unc.section(u'\\', -1)).hasMatch()) << unc.toStdString();
        // FileDate gives an invalid date when the file cannot be read, which here means it was
        // deleted after the run.
        EXPECT_FALSE(files->FileDate(unc).isValid()) << "left behind: " << unc.toStdString();
    }
    // 3.12 ran it through the agent's opcode 121 with the file's path.
    auto [request, capacity] = lastRequest("LEGACY");
    QByteArray bytes = QByteArray::fromHex(request);
    // One byte of opcode and 257 bytes for the path; the request has this size however short the
    // path is.
    EXPECT_EQ(bytes.size(), 258);
    EXPECT_EQ(bytes[0], '\x79');
    // Going through constData makes the conversion stop at the first zero byte, so the unused rest
    // of the path field does not end up in the string.
    QString path = QString::fromLatin1(bytes.mid(1).constData());
    EXPECT_TRUE(path.startsWith("SYS:SYSTEM\\")) << path.toStdString();
    // "SYS:SYSTEM\\" is 11 characters long (4 + 6 + 1), so mid(11) leaves the bare file name.
    EXPECT_TRUE(ncfName.match(path.mid(11)).hasMatch()) << path.toStdString();
    // Every call has a name of its own.
    EXPECT_EQ(ExecuteConsoleCommands(fs1, {"ECHO again"}), 0);
    // The two newest paths are both on FS1, the last server of the loop above, so they can differ
    // only in the file name.
    EXPECT_NE(files->purged[files->purged.size() - 1], files->purged[files->purged.size() - 2]);

    // Without server files, or when the file cannot be written, nothing runs.
    std::uint32_t before = consoleSize("FS1");
    // One mark covers both failures: the console must be as long after them as it was before. The
    // server files are put back before the next step, which has to write a file again.
    files->refuseWrites = true;
    EXPECT_EQ(ExecuteConsoleCommands(fs1, lines), -1);
    SetServerFiles(nullptr);
    EXPECT_EQ(ExecuteConsoleCommands(fs1, lines), -1);
    SetServerFiles(files);
    files->refuseWrites = false;
    EXPECT_EQ(consoleSize("FS1"), before);
    // A user who may not manage the server: refused, and the file still goes.
    ConnRef smith = attach("FS1", "jsmith.sales.corp");
    EXPECT_EQ(ExecuteConsoleCommands(smith, lines), nwclient::codes::NO_CONSOLE_PRIVILEGES);
    EXPECT_FALSE(files->FileDate(files->purged.last()).isValid());
    EXPECT_EQ(consoleSize("FS1"), before);
    EXPECT_EQ(ExecuteConsoleCommands(0, lines), -1);
}

TEST_F(ServerOperations, ConsoleCommandsTellTheConsolesAnswers)
{
    // FS1 runs the file through the library and tells what its console
    // answered, in order, one line each; the 3.12 agent tells nothing.
    const QStringList lines{"SET Maximum File Locks = 20000", "ECHO quiet", "LOAD NOSUCHMOD", "SEARCH"};
    const struct {
        const char* server;
        bool answers;
    } cases[] = {{"FS1", true}, {"LEGACY", false}};
    for (const auto& c : cases) {
        ConnRef ref = refOf(c.server);
        std::uint32_t before = consoleSize(c.server);
        // The old entry shows what happens to the caller's list: FS1's answers replace it, while
        // LEGACY succeeds and leaves it as it was.
        QStringList answers{"stale"};
        ASSERT_EQ(ExecuteConsoleCommands(ref, lines, &answers), 0) << c.server;
        QStringList expected;
        for (const nwclient::SimConsoleEntry& entry : console(c.server, before))
            expected << entry.response.split(u'\n', Qt::SkipEmptyParts);
        if (!c.answers) {
            EXPECT_EQ(answers, QStringList{"stale"}) << c.server;
            continue;
        }
        EXPECT_EQ(answers, expected) << c.server;
        // Stops the test before the indexes below could run past a list that is too short.
        ASSERT_GE(answers.size(), 3) << answers.join('|').toStdString();
        EXPECT_EQ(answers[0], "Maximum File Locks set to 20000");
        EXPECT_TRUE(answers[1].startsWith("Unable to find load file NOSUCHMOD")) << answers[1].toStdString();
        EXPECT_TRUE(answers[2].startsWith("Search 1: ")) << answers[2].toStdString();
    }
    // Refused: no answers, the code as before.
    ConnRef smith = attach("FS1", "jsmith.sales.corp");
    QStringList answers;
    EXPECT_EQ(ExecuteConsoleCommands(smith, lines, &answers), nwclient::codes::NO_CONSOLE_PRIVILEGES);
    EXPECT_EQ(answers, QStringList());
}

TEST_F(ServerOperations, LoadPercentAndTheLinuxTest)
{
    ConnRef apps = attach("APPS", "admin.corp"); // an idle NetWare server
    int percent = -2;
    EXPECT_EQ(GetServerLoadPercent(apps, percent), 0);
    EXPECT_EQ(percent, 0);
    EXPECT_EQ(GetServerLoadPercent(fs1, percent), 0);
    EXPECT_GE(percent, 5); // 15 % +- 10 %
    EXPECT_LE(percent, 25);
    EXPECT_EQ(GetServerLoadPercent(attach("FS1", "jsmith.sales.corp"), percent), nwclient::codes::NO_CONSOLE_PRIVILEGES);
    // A refused call sets -1, so the percentage of the call before cannot be taken for a new one.
    EXPECT_EQ(percent, -1);

    // Linux/OES is what the server says of itself: neither an idle server
    // nor a refused statistics call makes one.
    struct Case {
        const char* server;
        const char* user;
        bool linux;
    } cases[] = {
        {"APPS", "admin.corp", false},  {"FS1", "admin.corp", false},     {"LEGACY", "SUPERVISOR", false},
        {"OES1", "admin.corp", true},   {"FS1", "jsmith.sales.corp", false}, {"OES1", "jsmith.sales.corp", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsServerIdle(attach(c.server, c.user)), c.linux) << c.server << " " << c.user;
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::ServerStatistics, 0x89C6, 0, false, 1), 0);
    EXPECT_FALSE(IsServerIdle(apps));
    // OES1 gave true in the table above, so only the failed description can turn its answer to
    // false.
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::FileServerDescription, 0x89FF, 0, false, 1), 0);
    EXPECT_FALSE(IsServerIdle(refOf("OES1"))) << "an unreadable description is no Linux server";
    EXPECT_FALSE(IsServerIdle(0));
}

TEST_F(ServerOperations, SetParametersOfOldServers)
{
    QStringList categories;
    ASSERT_EQ(AgentGetSetCategories(legacy, categories), 0);
    ASSERT_EQ(categories.size(), 9);
    EXPECT_EQ(categories[0], "Communications");
    EXPECT_EQ(categories.last(), "Miscellaneous");

    // Walking a category: each reply tells where the next call goes on.
    QStringList names;
    NW_312_SET_INFO info;
    // The same record must go into every call, since it carries the position on from one reply to
    // the next. The limit of 50 ends the loop should the replies never run out.
    while (AgentGetSetParamInfo(legacy, 0, info) == 0 && names.size() < 50)
        names << info.Name;
    EXPECT_EQ(names.size(), 5);
    EXPECT_EQ(names[2], "Maximum Physical Receive Packet Size");
    // A fresh record starts the other category at its beginning; info already stands at the end of
    // category 0.
    NW_312_SET_INFO hidden;
    // A category's number is its position in the list: with nine entries and Miscellaneous last,
    // this is 8.
    int misc = int(categories.indexOf("Miscellaneous"));
    while (AgentGetSetParamInfo(legacy, std::uint16_t(misc), hidden) == 0 && hidden.Name != "Developer Option")
        ;
    EXPECT_EQ(hidden.Name, "Developer Option");
    EXPECT_EQ(hidden.Flags & 0x02, 0x02u);
    EXPECT_EQ(hidden.Type, 1u); // on/off
    EXPECT_NE(AgentGetSetParamInfo(legacy, 99, info), 0);
    runConsole("FS1", "UNLOAD KLAGENT");
    // The list still holds LEGACY's nine categories here, so a failed call must empty it as well
    // as return -1.
    EXPECT_EQ(AgentGetSetCategories(fs1, categories), -1); // no agent
    EXPECT_TRUE(categories.isEmpty());

    EXPECT_EQ(NlmTypeName(0), "NLM");
    EXPECT_EQ(NlmTypeName(8), "HOST ADAPTER MODULE");
    EXPECT_EQ(NlmTypeName(11), "NLM REAL MODE");
    // Numbers past the last known type give an empty text.
    EXPECT_EQ(NlmTypeName(12), "");
}

TEST_F(ServerOperations, KnownServersAndTrees)
{
    QStringList servers;
    ListKnownServers(0, servers);
    for (const char* name : {"FS1", "LEGACY", "OES1", "APPS", "BR1", "FAR1"})
        EXPECT_TRUE(servers.contains(name)) << name;
    // removeDuplicates returns how many entries it took out, so 0 means that no server was listed
    // twice.
    EXPECT_EQ(servers.removeDuplicates(), 0);

    QStringList trees;
    ListKnownTrees(legacy, trees); // a bindery server still sees the advertisements
    EXPECT_EQ(trees, QStringList({"DEMO_TREE", "BRANCH_TREE", "FAR_TREE"}));

    // The spelling that comes first is kept: "fs1" yields to the FS1 already in dest, and "apps"
    // to the APPS before it in source. Order is kept and new names go to the end.
    struct Case {
        QStringList dest, source, merged;
    } cases[] = {
        {{"FS1"}, {"fs1", "APPS", "apps", "Oes1"}, {"FS1", "APPS", "Oes1"}},
        {{}, {"a", "A"}, {"a"}},
        {{"x"}, {}, {"x"}},
    };
    // Taken by value because the merge changes dest in place.
    for (Case c : cases) {
        MergeStringsNoCase(c.dest, c.source);
        EXPECT_EQ(c.dest, c.merged);
    }
}

TEST_F(ServerOperations, ConsoleCommandsThroughTheWorkstationsServerFiles)
{
    // The workstation's own server-file access writes the NCF on the
    // server's SYS volume, where the console reads it; nothing is left.
    SetServerFiles(std::make_shared<TNetWareServerFiles>());
    const QStringList lines{"ECHO through the volume", "SEARCH ADD SYS:APPS"};
    std::uint32_t before = consoleSize("FS1");
    EXPECT_EQ(ExecuteConsoleCommands(fs1, lines), 0);
    EXPECT_EQ(commands(console("FS1", before)), lines);
    QList<nwclient::ServerEntry> left;
    // These server files keep no list of purged paths as the fixture's do, so the test searches
    // the folder itself for leftovers.
    ASSERT_EQ(nwclient::ListServerDirectory("\\\\FS1\\SYS\\SYSTEM", "KL*.NCF", left), 0);
    // The text after << is evaluated only when the check fails, so first() is never called on an
    // empty list.
    EXPECT_TRUE(left.isEmpty()) << left.first().name.toStdString();
    SetServerFiles(files);
}

TEST_F(ServerOperations, ServerDistinguishedNames)
{
    EXPECT_EQ(GetServerDN(fs1), "FS1.corp");
    // A server without a directory name and a reference without a server look the same to the
    // caller: an empty string.
    EXPECT_EQ(GetServerDN(legacy), ""); // no tree
    EXPECT_EQ(GetServerDN(0), "");
}
