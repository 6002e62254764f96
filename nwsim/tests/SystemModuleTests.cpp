// What a simulated server runs: the module table and its services, the
// console and NCF files, SET parameters, the scenario keys of these
// facilities, the moving statistics, and their roles on the wire.
#include "RawLink.h"
#include "nwsim/ConsoleCommands.h"
#include "nwsim/NlmTable.h"
#include "nwsim/ServerStats.h"
#include "nwsim/SimState.h"
#include "netware/client/SimProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nwsim;
using nwwire::Role;
namespace wire = nwwire;

namespace {

// Builds a module from the parts the load rules look at; the remaining fields keep their defaults.
SimNlm module(const QString& file, QStringList deps = {}, QList<SimService> services = {})
{
    SimNlm m;
    m.fileName = file;
    m.dependencies = deps;
    m.services = services;
    return m;
}

// Reads the marker from the source tree, so the tests see the files that are shipped. If the file
// cannot be opened, the test is marked failed and an empty array comes back.
QByteArray shippedMarker(const char* name)
{
    QFile f(QStringLiteral(KAL_SOURCE_DIR "/share/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// JSON that does not parse becomes an empty object here, so a slip in a test's text shows up
// later, as a missing server for instance. A ScenarioError passes through to the caller.
SimState stateOf(const char* json)
{
    return SimState::fromScenario(QJsonDocument::fromJson(json).object());
}

} // namespace

TEST(NwsimModules, LoadingFollowsDependenciesAndRegistersServices)
{
    NlmTable t;
    // A needs B and B needs C, which makes a chain of three. D offers the same service name as C,
    // and P and Q need each other. Dependencies are written without the extension and must still
    // find their files.
    QList<SimNlm> files{module("A.NLM", {"B"}), module("B.NLM", {"C"}),
                        module("C.NLM", {}, {SimService{"X:ONE", 1, 2, 3}}), module("D.NLM", {}, {SimService{"X:ONE"}}),
                        module("P.NLM", {"Q"}), module("Q.NLM", {"P"})};
    for (int i = 1; i <= 11; ++i) // L1 needs L2 ... L10 needs L11: eleven levels
        files << module(QStringLiteral("L%1.NLM").arg(i), i < 11 ? QStringList{QStringLiteral("L%1").arg(i + 1)}
                                                                 : QStringList{});
    t.setModuleFiles(files);
    // The name comes in lower case and without an extension. No file lookup is given, so the
    // modules come from the list set above.
    EXPECT_EQ(t.load("a", {"SYS:SYSTEM"}, {}), 0);
    ASSERT_EQ(t.loaded().size(), 3);
    EXPECT_EQ(t.loaded()[0].fileName, "C.NLM"); // what a module needs loads first
    EXPECT_EQ(t.loaded()[2].fileName, "A.NLM");
    // Ids grow in load order, so C has a lower id than A, which was the one asked for.
    EXPECT_LT(t.loaded()[0].id, t.loaded()[2].id);
    ASSERT_NE(t.findExtension("X:ONE"), nullptr);
    EXPECT_EQ(t.findExtension("x:one"), nullptr); // letter case counts
    EXPECT_EQ(t.findExtension("X:ONE")->owner, "C.NLM");
    EXPECT_EQ(t.findExtension("X:ONE")->service.revision, 3);

    EXPECT_EQ(t.load("A.NLM", {}, {}), nlmcodes::InUse); // already loaded
    // D is refused for the service name X:ONE alone; it needs no other module.
    EXPECT_EQ(t.load("D", {}, {}), nlmcodes::InUse); // its service is taken
    EXPECT_EQ(t.unload("C"), nlmcodes::InUse); // B needs it
    EXPECT_EQ(t.load("P", {}, {}), nlmcodes::NotFound); // a cycle
    EXPECT_EQ(t.load("L1", {}, {}), nlmcodes::NotFound); // too deep
    EXPECT_EQ(t.load("NOSUCH", {}, {}), nlmcodes::NotFound);
    EXPECT_EQ(t.load("", {}, {}), nlmcodes::NotFound);
    // The chain comes down from the top, because a module that another one needs cannot go. The
    // three calls also name their module in three ways: full path, bare lower case and file name.
    EXPECT_EQ(t.unload("SYS:SYSTEM\\A.NLM"), 0);
    EXPECT_EQ(t.unload("b"), 0);
    EXPECT_EQ(t.unload("C.NLM"), 0);
    // The service goes with its module C, which is what lets D load below.
    EXPECT_EQ(t.findExtension("X:ONE"), nullptr);
    EXPECT_EQ(t.unload("C"), nlmcodes::NotLoaded);
    EXPECT_EQ(t.load("D", {}, {}), 0); // the service is free again

    // Module files on a volume: a marker loads, anything else does not.
    auto lookup = [](const QString& path) -> std::optional<QByteArray> {
        // The marker exists in SYS:SYSTEM and nowhere else, so a load has to try the search paths
        // until one has it.
        if (path == "SYS:SYSTEM\\KLAGENT.NLM")
            return shippedMarker("KLAGENT.NLM");
        // The length is given because the last byte is zero; read as a plain C string the text
        // would end one byte early.
        if (path == "SYS:SYSTEM\\JUNK.NLM")
            return QByteArray("MZ\x90\x00", 4);
        return std::nullopt;
    };
    // This replaces the whole list of module files. CLIB has to be in it because the KLAGENT
    // marker names it as a dependency.
    t.setModuleFiles({module("CLIB.NLM")});
    EXPECT_EQ(t.load("JUNK", {"SYS:SYSTEM"}, lookup), nlmcodes::NotFound);
    // The text after the first space is not part of the file name. SYS:PUBLIC has no such file, so
    // loading goes on to SYS:SYSTEM, and loadedFrom below must show the path that gave the marker.
    EXPECT_EQ(t.load("klagent parameters", {"SYS:PUBLIC", "SYS:SYSTEM"}, lookup), 0);
    const SimNlm* agent = t.findLoaded("KLAGENT");
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->loadedFrom, "SYS:SYSTEM\\KLAGENT.NLM");
    EXPECT_NE(t.findLoaded("CLIB"), nullptr); // what it needs came along
    EXPECT_NE(t.findExtension("TOVIK:STD5"), nullptr);
    EXPECT_NE(t.findExtension("TOVIK:CSE7"), nullptr);
}

TEST(NwsimModules, MarkerFilesAreReadStrictly)
{
    // The expected values are those of the shipped marker, so an edit to that file has to be
    // matched here.
    std::optional<SimNlm> agent = parseNlmMarker(shippedMarker("KLAGENT.NLM"));
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->fileName, "KLAGENT.NLM");
    EXPECT_EQ(agent->major, 7u);
    EXPECT_EQ(agent->revision, 4u);
    EXPECT_EQ(agent->date, QDate(2010, 3, 15));
    EXPECT_EQ(agent->dependencies, QStringList{"CLIB"});
    ASSERT_EQ(agent->services.size(), 3);
    EXPECT_EQ(agent->services[0].name, "TOVIK:STD5");
    std::optional<SimNlm> zelm = parseNlmMarker(shippedMarker("ZELM.NLM"));
    ASSERT_TRUE(zelm);
    EXPECT_EQ(zelm->services[0].name, "TOVIK:ZELM");
    EXPECT_TRUE(parseNlmMarker(shippedMarker("TAVOR.NLM")));

    // Each text has one defect and is otherwise well formed, so a reader that overlooks that
    // single rule would accept it.
    const char* bad[] = {
        "File=X.NLM\n",                                   // no header
        "NWSIM-NLM 2\nFile=X.NLM\n",                      // another format
        "NWSIM-NLM 1\nDescription=no file\n",              // no file name
        "NWSIM-NLM 1\nFile=X.NLM\nVersion=seven\n",        // bad version
        "NWSIM-NLM 1\nFile=X.NLM\nDate=2010-13-40\n",      // bad date
        "NWSIM-NLM 1\nFile=X.NLM\nServices=A:B 300.0.0\n", // version past a byte
        "NWSIM-NLM 1\nFile=X.NLM\njust text\n",            // not key=value
    };
    for (const char* text : bad)
        EXPECT_FALSE(parseNlmMarker(text)) << text;
    // The beginning is valid, but the filling takes the text beyond 65536 bytes, and a marker that
    // long is refused.
    EXPECT_FALSE(parseNlmMarker("NWSIM-NLM 1\nFile=X.NLM\n" + QByteArray(70000, ';')));
}

TEST(NwsimConsole, NcfFilesChangeTheServerAndAreRecorded)
{
    // CLIB is running from the start, while MONITOR and NWSNUT are just files that can be loaded.
    SimState state = stateOf(R"({"servers":[{"name":"FS9","version":"6.50",
        "searchPaths":["SYS:SYSTEM"], "moduleFiles":["MONITOR.NLM","NWSNUT.NLM"], "nlms":["CLIB.NLM"]}]})");
    Server& s = *state.findServer("FS9");
    MemoryServerFiles files;
    // The script mixes both kinds of line ending and leaves its last line without one. Several
    // lines are meant to be refused, and the commands after them must still run.
    ASSERT_TRUE(files.write(s, "SYS:SYSTEM\\SETUP.NCF",
                            "; a comment\r\n# another\r\nREM and one more\r\n\r\n"
                            "LOAD MONITOR\r\n"
                            "SET Maximum File Locks = 20000\r\n"
                            "SET Maximum File Locks = 5\r\n"
                            "SET NCP Packet Signature Option = 2\r\n"
                            "SET Immediate Purge Of Deleted Files = ON\r\n"
                            "SET No Such Parameter = 1\r\n"
                            "SEARCH ADD SYS:APPS\\BIN\r\n"
                            "SEARCH DEL 1\r\n"
                            "UNLOAD NWSNUT\r\n"
                            "BROADCAST Hello all\n"
                            "UNLOAD MONITOR"));
    // The result 0 says that the file was found and run, not that its commands succeeded; several
    // of them are refused below.
    ASSERT_EQ(console::runNcfFile(s, files, "setup.ncf"), 0); // found in the search paths
    QStringList answers;
    for (const ConsoleEntry& e : s.system.console)
        answers << e.response;
    // There are eleven commands and eleven answers: the three comment forms and the blank line
    // leave no entry. LOAD MONITOR reports one module but brings NWSNUT along, which is why UNLOAD
    // NWSNUT is refused. SEARCH DEL counts from 1, so it removes SYS:SYSTEM and leaves the path
    // added just before.
    EXPECT_EQ(answers, (QStringList{"Loading module MONITOR.NLM",
                                    "Maximum File Locks set to 20000",
                                    "Value for Maximum File Locks must be from 100 to 1000000",
                                    "NCP Packet Signature Option can only be set in the STARTUP.NCF file",
                                    "Immediate Purge Of Deleted Files set to ON",
                                    "Unknown set parameter: No Such Parameter",
                                    "Search path SYS:APPS\\BIN added",
                                    "Search path SYS:SYSTEM deleted",
                                    "Module NWSNUT.NLM is in use by another module",
                                    "",
                                    "Module MONITOR.NLM unloaded"}));
    // BROADCAST is the tenth command. It has no answer text and is recorded all the same.
    EXPECT_EQ(s.system.console[9].command, "BROADCAST Hello all");
    // Parameters are found whatever the letter case. The value is still 20000 because the later 5,
    // below the minimum of 100, was refused.
    EXPECT_EQ(s.system.set.find("maximum file locks")->value, 20000);
    EXPECT_EQ(s.system.searchPaths, QStringList{"SYS:APPS\\BIN"});
    // Unloading MONITOR does not take along the module that was loaded for it.
    EXPECT_NE(s.system.nlms.findLoaded("NWSNUT"), nullptr);
    // Full paths are used from here on, because the script has removed SYS:SYSTEM from the search
    // paths.
    EXPECT_EQ(console::runNcfFile(s, files, "SYS:SYSTEM\\NONE.NCF"), 0x89FF);
    EXPECT_EQ(console::runNcfFile(s, files, "SYS:SYSTEM\\..\\SETUP.NCF"), 0x89FF);

    // Paths: volume and DOS partition, and nothing outside them.
    EXPECT_EQ(normalizeServerPath("sys:/system//x.ncf"), "SYS:SYSTEM\\X.NCF");
    EXPECT_EQ(normalizeServerPath("SYS:..\\X"), "");
    EXPECT_EQ(normalizeServerPath("no volume"), "");
    // Both spellings of the DOS partition lead to one form with the drive letter; a path on a
    // volume gives an empty string.
    EXPECT_EQ(dosPartitionPath(s, "DOSFAT_C:NWSERVER\\X"), "C:\\NWSERVER\\X");
    EXPECT_EQ(dosPartitionPath(s, "C:NWSERVER\\X"), "C:\\NWSERVER\\X");
    EXPECT_EQ(dosPartitionPath(s, "SYS:X"), "");
    // The test has not written this file, so it must come with the server's defaults.
    ASSERT_TRUE(files.read(s, "DOSFAT_C:\\NWSERVER\\STARTUP.NCF"));
}

TEST(NwsimConsole, ServersAlikeShareTablesButChangeOnlyTheirOwn)
{
    QString alike = R"("version":"6.50", "searchPaths":["SYS:SYSTEM"],
        "moduleFiles":["MONITOR.NLM","NWSNUT.NLM"], "nlms":["CLIB.NLM"])";
    // The text goes in at both %1 places, so the two servers differ in nothing but their names.
    SimState state =
        stateOf(QStringLiteral(R"({"servers":[{"name":"FS1",%1}, {"name":"FS2",%1}]})").arg(alike).toUtf8().constData());
    Server& a = *state.findServer("FS1");
    Server& b = *state.findServer("FS2");
    MemoryServerFiles files;
    // One copy of each table for both (the same data, not only equal).
    EXPECT_EQ(a.system.set.parameters().constData(), b.system.set.parameters().constData());
    EXPECT_EQ(a.system.nlms.loaded().constData(), b.system.nlms.loaded().constData());
    EXPECT_EQ(a.system.nlms.moduleFiles().constData(), b.system.nlms.moduleFiles().constData());
    // Taken before FS1 loads anything, to show later that the count on FS2 has not moved.
    qsizetype modules = b.system.nlms.loaded().size();

    // A shown value, a refused one and an unchanged one change nothing.
    console::runCommand(a, files, "SET Maximum File Locks");
    console::runCommand(a, files, "SET Maximum File Locks = 5");
    // Equal values would not be enough here. A command that asks for write access before it knows
    // whether there is something to change would already have split the tables, and the addresses
    // would differ.
    EXPECT_EQ(a.system.set.parameters().constData(), b.system.set.parameters().constData());

    EXPECT_EQ(console::runCommand(a, files, "SET Maximum File Locks = 20000"), "Maximum File Locks set to 20000");
    console::runCommand(a, files, "LOAD MONITOR");
    console::runCommand(a, files, "SEARCH ADD SYS:APPS");
    EXPECT_EQ(a.system.set.find("Maximum File Locks")->value, 20000);
    // FS2 still has its default, which shows that the write went to a copy belonging to FS1.
    EXPECT_NE(b.system.set.find("Maximum File Locks")->value, 20000);
    EXPECT_NE(a.system.nlms.findLoaded("MONITOR"), nullptr);
    EXPECT_EQ(b.system.nlms.findLoaded("MONITOR"), nullptr);
    EXPECT_EQ(b.system.nlms.loaded().size(), modules);
    EXPECT_EQ(a.system.searchPaths.size(), b.system.searchPaths.size() + 1);
}

TEST(NwsimConsole, RecordKeepsTheNewestEntriesWithinItsBounds)
{
    SimState state = stateOf(R"({"servers":[{"name":"FS9","version":"6.50"}]})");
    Server& s = *state.findServer("FS9");
    MemoryServerFiles files;
    // A reference to the live list, so the checks below see each later command without fetching it
    // again.
    const QList<ConsoleEntry>& log = s.system.console;
    // Adds up the text afresh from the entries. The server keeps a running total in consoleChars,
    // and the two must agree after entries have been dropped as well as after they are added.
    auto textOf = [&] {
        qsizetype chars = 0;
        for (const ConsoleEntry& e : log)
            chars += e.command.size() + e.response.size();
        return chars;
    };
    // Many short commands: at most 1000 entries, the newest last.
    for (int i = 0; i < 1200; ++i)
        console::runCommand(s, files, QStringLiteral("SET Maximum File Locks = %1").arg(1000 + i));
    // The values run from 1000 to 2199 and the first 200 entries are dropped, so the oldest one
    // left is 1200. A command has 29 characters and its answer 30, so 1000 entries hold 59000
    // characters. That is below the text bound of 65536, so it is the entry count that decides
    // here.
    ASSERT_EQ(log.size(), 1000);
    EXPECT_EQ(log.first().command, "SET Maximum File Locks = 1200");
    EXPECT_EQ(log.last().command, "SET Maximum File Locks = 2199");
    EXPECT_EQ(log.last().response, "Maximum File Locks set to 2199");
    EXPECT_EQ(s.system.consoleChars, textOf());
    // Long commands: the text is bounded too, and one longer than the
    // bound alone is still kept as the newest.
    for (int i = 0; i < 40; ++i)
        console::runCommand(s, files, QStringLiteral("REM %1 ").arg(i) + QString(4000, u'x'));
    // The last commands have 4007 characters each. Sixteen of them make 64112, which fits in
    // 65536, while a seventeenth would not.
    EXPECT_LE(textOf(), 64 * 1024);
    // The lower limit shows that no more is dropped than needed: fifteen commands would hold just
    // 60105 characters, less than the 61440 asked for.
    EXPECT_GT(textOf(), 60 * 1024);
    EXPECT_TRUE(log.last().command.startsWith("REM 39 "));
    EXPECT_EQ(s.system.consoleChars, textOf());
    console::runCommand(s, files, QString(100000, u'y'));
    // This command alone is over the bound, so all older entries go and it stays as the single
    // one. Trimming has to stop at the newest entry even though the text is still too long.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(s.system.consoleChars, textOf());
}

TEST(NwsimScenario, SystemKeysAreCheckedAndSurviveSaving)
{
    // Pairs a scenario that must be refused with a piece of the message expected for it.
    struct Case {
        const char* json;
        const char* reason;
    } cases[] = {
        {R"({"servers":[{"name":"S","version":"6.50","nlms":"DS.NLM"}]})", "\"nlms\" must be a list"},
        {R"({"servers":[{"name":"S","version":"6.50","nlms":[{"file":"X.NLM","version":"a.b"}]}]})",
         "version must read like"},
        {R"({"servers":[{"name":"S","version":"6.50","nlms":[{"description":"no file"}]}]})", "\"file\" name"},
        {R"({"servers":[{"name":"S","version":"6.50","searchPaths":["nowhere"]}]})", "is not a server path"},
        {R"({"servers":[{"name":"S","version":"6.50","dosFiles":{"STARTUP.NCF":"x"}}]})", "must read like C:"},
        {R"({"servers":[{"name":"S","version":"6.50","setCategories":["A"],
              "setParameters":[{"category":"B","name":"P"}]}]})", "listed category"},
        {R"({"servers":[{"name":"S","version":"6.50","connectionActivity":[{"idleMinutes":3}]}]})",
         "connection number"},
    };
    for (const Case& c : cases) {
        try {
            stateOf(c.json);
            // Reached when nothing was thrown, which means a faulty scenario was accepted. The
            // loop then goes on with the other cases.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const ScenarioError& e) {
            // A part of the message is enough, so its other wording may change, but a refusal for
            // a different reason still fails.
            EXPECT_NE(std::strstr(e.what(), c.reason), nullptr) << e.what();
        }
    }

    // Defaults by version, and what is saved reads back the same.
    SimState state = stateOf(R"({"trees":[{"name":"T"}],"servers":[
        {"name":"NEW","version":"6.50","tree":"T","addNlms":["KLAGENT.NLM"]},
        {"name":"OLD","version":"3.12"}]})");
    Server& fresh = *state.findServer("NEW");
    // NEW has no "nlms" key and so gets the default modules for its version, with addNlms put on
    // top of them. More than 128 also means that its list does not fit in one batch on the wire.
    EXPECT_GT(fresh.system.nlms.loaded().size(), 128);
    EXPECT_NE(fresh.system.nlms.findLoaded("DS"), nullptr);
    EXPECT_NE(fresh.system.nlms.findExtension("TOVIK:STD5"), nullptr);
    EXPECT_EQ(state.findServer("OLD")->system.nlms.findLoaded("DS"), nullptr); // no tree, no directory
    EXPECT_EQ(state.findServer("OLD")->system.searchPaths.size(), 3);
    // KLAGENT came from addNlms. Saving must write the modules as they now are; repeating the
    // scenario's own keys would bring it back.
    fresh.system.nlms.unload("KLAGENT");
    bool ok = false;
    fresh.system.set.apply("Maximum File Locks = 12345", false, ok);
    // Whether the value was accepted is reported through the last argument; without this check a
    // refused one would show up just as a wrong value after reading back.
    ASSERT_TRUE(ok);
    SimState again = SimState::fromScenario(state.toJson());
    Server& back = *again.findServer("NEW");
    EXPECT_EQ(back.system.nlms.loaded().size(), fresh.system.nlms.loaded().size());
    EXPECT_EQ(back.system.nlms.findLoaded("KLAGENT"), nullptr);
    // The last module must come back with the id it had before saving.
    EXPECT_EQ(back.system.nlms.loaded().last().id, fresh.system.nlms.loaded().last().id);
    EXPECT_EQ(back.system.set.find("Maximum File Locks")->value, 12345);
    EXPECT_EQ(back.system.dosFiles.keys(), fresh.system.dosFiles.keys());
}

TEST(NwsimStats, LoadFollowsItsWaveWithinItsRange)
{
    // The load swings around the base once per period. A quarter of the way, at 25 of 100 seconds,
    // it is at the top with 50 + 20 = 70, and at 75 it is at the bottom with 50 - 20 = 30.
    LoadProfile p;
    p.base = 50;
    p.swing = 20;
    p.periodSeconds = 100;
    EXPECT_EQ(serverstats::loadPercentAt(p, 0), 50);
    EXPECT_EQ(serverstats::loadPercentAt(p, 25), 70);
    EXPECT_EQ(serverstats::loadPercentAt(p, 75), 30);
    p.base = 95;
    // The wave alone would give 95 + 20 = 115.
    EXPECT_EQ(serverstats::loadPercentAt(p, 25), 100); // clamped
    p.base = 0;
    p.swing = 0;
    // With no base and no swing the load is really 0; no minimum is put in its place.
    EXPECT_EQ(serverstats::loadPercentAt(p, 25), 0);

    // A swing of 0 makes the load 40 percent at any moment, so the record can be checked without
    // knowing the time.
    SimState state = stateOf(R"({"servers":[{"name":"S","version":"6.50","processorLoad":{"base":40,"swing":0}}]})");
    const Server& s = *state.findServer("S");
    QByteArray r = serverstats::statisticsRecord(s, s.system.load);
    ASSERT_EQ(r.size(), serverstats::RecordSize);
    auto u32 = [&](int offset) { return wire::Reader(r.mid(offset, 4)).u32(); };
    EXPECT_EQ(u32(serverstats::IntervalTicksOffset), 1000u);
    // Busy ticks are the load's share of the interval: 40 percent of 1000 is 400.
    EXPECT_EQ(u32(serverstats::BusyTicksOffset), 400u);
    // The scenario names no uptime, so the default has to give at least 12 days, which is 1036800
    // seconds.
    EXPECT_GE(u32(0), 12u * 86400u); // up for the scenario's days at least
}

TEST(NwsimWire, ModuleListsServicesAndAgentRequests)
{
    // An explicit "nlms" list takes the place of the default modules, so the count is known
    // exactly. The names are padded to M001 up to M128.
    QJsonArray many;
    for (int i = 1; i <= 128; ++i)
        many << QJsonObject{{"file", QStringLiteral("M%1.NLM").arg(i, 3, 10, QLatin1Char('0'))}};
    QJsonObject scenario{
        {"trees", QJsonArray{QJsonObject{{"name", "WIRE_TREE"}}}},
        {"servers", QJsonArray{QJsonObject{{"name", "BIG"}, {"version", "6.50"}, {"tree", "WIRE_TREE"},
                                           {"managers", QJsonArray{"ADMIN"}}, {"operators", QJsonArray{"ADMIN"}},
                                           {"bindery", QJsonArray{QJsonObject{{"name", "ADMIN"}, {"type", 256}}}},
                                           {"nlms", many}},
                               QJsonObject{{"name", "OLD"}, {"version", "3.12"},
                                           {"managers", QJsonArray{"ADMIN"}},
                                           {"bindery", QJsonArray{QJsonObject{{"name", "ADMIN"}, {"type", 256}}}}}}},
        {"workstation", QJsonObject{{"connections", QJsonArray{QJsonObject{{"server", "BIG"}, {"user", "ADMIN"}},
                                                               QJsonObject{{"server", "OLD"}, {"user", "ADMIN"}}}}}}};
    QTemporaryDir dir;
    QString scenarioPath = dir.filePath("wire.json");
    QFile f(scenarioPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(scenario).toJson());
    f.close();
    nwclient::SimProcess sim;
    // The first start uses --reset to begin from the scenario. The data folder is kept for the
    // second start at the end of the test.
    ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, scenarioPath, dir.filePath("data"), {"--reset"}))
        << sim.errorText().toStdString();

    RawLink link;
    ASSERT_TRUE(link.open(sim.port()));
    // The scan reply holds a number to skip and then the reference that is opened. The iterator
    // follows the order of the workstation's connections: 0 is BIG and 1 is OLD.
    auto handleOf = [&](std::uint32_t iterator) {
        auto [c1, scan] = link.call(Role::ScanConnRefs, wire::Writer().u32(iterator));
        EXPECT_EQ(c1, 0);
        scan.u32();
        auto [c2, open] = link.call(Role::OpenConnByRef, wire::Writer().u32(scan.u32()).u32(1));
        EXPECT_EQ(c2, 0);
        return open.u32();
    };
    std::uint32_t big = handleOf(0), old = handleOf(1);

    // Exactly 128 modules: a full batch, then an empty one.
    auto listCount = [&](std::uint32_t start) {
        auto [code, r] = link.call(Role::LoadedNlmList, wire::Writer().u32(big).u32(start));
        EXPECT_EQ(code, 0);
        QByteArray buffer = r.bytes();
        // The buffer has the same size however many modules it holds, so the number of valid
        // entries must be taken from the count at offset 16.
        EXPECT_EQ(buffer.size(), 1556);
        return wire::Reader(buffer.mid(16, 4)).u32();
    };
    EXPECT_EQ(listCount(0), 128u);
    EXPECT_EQ(listCount(128), 0u);

    // A service appears when its module loads and goes with it.
    auto lookup = [&] { return link.call(Role::NcpExtensionLookup, wire::Writer().u32(big).name("TOVIK:STD5")); };
    // KLAGENT is not among the 128 listed modules, so its service is unknown at first.
    EXPECT_EQ(lookup().first, 0x89FF);
    // The marker has to be on the volume before the load below can find it there.
    ASSERT_EQ(link.call(Role::SimWriteServerFile, wire::Writer()
                                                      .name("BIG")
                                                      .name("SYS:SYSTEM\\KLAGENT.NLM")
                                                      .bytes(shippedMarker("KLAGENT.NLM"))
                                                      .u8(0))
                  .first,
              0);
    EXPECT_EQ(link.call(Role::LoadNlm, wire::Writer().u32(big).name("SYS:SYSTEM\\KLAGENT.NLM")).first, 0);
    auto [found, ext] = lookup();
    ASSERT_EQ(found, 0);
    // The extension id is read before the version byte, as they stand in the reply, and is needed
    // for the requests that follow.
    std::uint32_t id = ext.u32();
    EXPECT_EQ(ext.u8(), 7);
    auto request = [&](std::uint32_t extension, QByteArray bytes, std::uint16_t capacity) {
        return link.call(Role::NcpExtensionRequest,
                         wire::Writer().u32(big).u32(extension).bytes(bytes).u16(capacity));
    };
    auto [alive, reply] = request(id, QByteArray(1, '\x01'), 1);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(reply.bytes(), QByteArray(1, '\x01'));
    auto [cut, none] = request(id, QByteArray(1, '\x01'), 0);
    // A buffer with no room is not an error: the code is still 0 and the reply is cut to nothing.
    EXPECT_EQ(cut, 0);
    EXPECT_TRUE(none.bytes().isEmpty()); // never more than the buffer holds
    // An id that belongs to no loaded service gives the same code as a failed lookup.
    EXPECT_EQ(request(id + 1000, QByteArray(1, '\x01'), 1).first, 0x89FF);
    EXPECT_EQ(link.call(Role::UnloadNlm, wire::Writer().u32(big).name("KLAGENT")).first, 0);
    EXPECT_EQ(lookup().first, 0x89FF);

    // Server management exists from 4.10; the tree is advertised.
    EXPECT_EQ(link.call(Role::LoadNlm, wire::Writer().u32(old).name("MONITOR")).first, 0x89FB);
    EXPECT_EQ(link.call(Role::LoadedNlmList, wire::Writer().u32(old).u32(0)).first, 0x89FB);
    // OLD has no tree of its own, so the name it finds is that of BIG's tree. The scan starts from
    // 0xFFFFFFFF, as no object has been seen yet.
    auto [scanned, tree] =
        link.call(Role::ScanBinderyObject, wire::Writer().u32(old).u32(0xFFFFFFFF).u16(0x7802).name("*"));
    ASSERT_EQ(scanned, 0);
    // A number comes before the name in the reply and has to be read first. The tree name is
    // filled up with underscores to 32 characters, and more text may follow it.
    tree.u32();
    EXPECT_TRUE(tree.name().startsWith(QStringLiteral("WIRE_TREE").leftJustified(32, u'_')));

    // Loaded modules are saved with the rest of the state.
    EXPECT_EQ(link.call(Role::LoadNlm, wire::Writer().u32(big).name("SYS:SYSTEM\\KLAGENT.NLM")).first, 0);
    // This start has the same data folder but no --reset, so the server comes up from its saved
    // state and not from the scenario.
    ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, scenarioPath, dir.filePath("data"))) << sim.errorText().toStdString();
    // A new link is needed, and BIG is scanned and opened again on it, since the earlier handles
    // were given out in the first run.
    RawLink again;
    ASSERT_TRUE(again.open(sim.port()));
    auto [c1, scan] = again.call(Role::ScanConnRefs, wire::Writer().u32(0));
    scan.u32();
    auto [c2, opened] = again.call(Role::OpenConnByRef, wire::Writer().u32(scan.u32()).u32(1));
    // No load is sent in this run, so the service can be there only because the module was saved
    // as loaded.
    EXPECT_EQ(again.call(Role::NcpExtensionLookup, wire::Writer().u32(opened.u32()).name("TOVIK:STD5")).first, 0);
}
