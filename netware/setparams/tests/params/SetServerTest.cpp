// The SET parameters of the simulated servers: reads on the library road
// (6.50, 4.11) and the agent road (4.00), hidden parameters, setting values
// of every type, refusals, command files, and SET lines in AUTOEXEC.NCF
// and STARTUP.NCF.
#include "foundation/Exception.h"
#include "netware/AgentRequests.h"
#include "netware/NlmMgr.h"
#include "netware/setparams/NcfSetLines.h"
#include "netware/setparams/SetCommandFile.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/ServerMgmtClient.h"
#include "testsupport/SimEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment);

QJsonArray supervisor()
{
    return QJsonArray{QJsonObject{{"name", "SUPERVISOR"}, {"type", 256}, {"id", 1}}};
}

QJsonObject server(const QString& name, const QString& version, const QString& address)
{
    return QJsonObject{{"name", name},
                       {"version", version},
                       {"address", address},
                       {"operators", QJsonArray{"SUPERVISOR"}},
                       {"managers", QJsonArray{"SUPERVISOR"}},
                       {"bindery", supervisor()},
                       {"volumes", QJsonArray{QJsonObject{{"name", "SYS"}, {"sizeMB", 512}, {"blockKB", 4},
                                                          {"usedMB", 100}, {"nameSpaces", QJsonArray{"DOS"}}}}}};
}

ConnRef addServer(const QJsonObject& s)
{
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // The function goes on after a failed step, so a caller that needs the connection compares ref
    // with 0 itself.
    EXPECT_EQ(nwclient::SimAddServer(QJsonDocument(s).toJson(QJsonDocument::Compact)), 0);
    ConnRef ref = 0;
    EXPECT_EQ(nwclient::AttachToServer(s.value("name").toString(), "SUPERVISOR", ref), 0);
    return ref;
}

// The demo's 4.00 server with the agent: every SET operation goes
// through it.
ConnRef old4()
{
    // The initialiser runs at the first call, so the login happens once per process and later
    // calls get the same reference, even one from a failed login. SetUp() therefore compares it
    // with 0.
    static ConnRef ref = [] {
        ConnRef r = 0;
        EXPECT_EQ(nwclient::AttachToServer("OLD4", "SUPERVISOR", r), 0);
        return r;
    }();
    return ref;
}

// A 6.50 server with a table of its own: hidden parameters (flags 2 and
// 3) and a category without parameters.
ConnRef custom()
{
    static ConnRef ref = [] {
        QJsonObject s = server("SETS", "6.50", "127.0.0.41");
        // The flags work as bits: 1 marks a startup parameter and 2 hides one, so Hidden Startup
        // Three has 3. The range is 0 to 100 throughout.
        auto p = [](const char* category, const char* name, int type, int flags, double value) {
            return QJsonObject{{"category", category}, {"name", name}, {"type", type}, {"flags", flags},
                               {"value", value}, {"minimum", 0}, {"maximum", 100}};
        };
        s.insert("setCategories", QJsonArray{"Plain", "Empty"});
        s.insert("setParameters", QJsonArray{p("Plain", "Shown One", 0, 0, 1), p("Plain", "Hidden Two", 0, 2, 2),
                                             p("Plain", "Hidden Startup Three", 0, 3, 3),
                                             p("Plain", "Startup Four", 0, 1, 4)});
        return addServer(s);
    }();
    return ref;
}

ConnRef refOf(const QString& name)
{
    return FindConnRefByServer(name, true);
}

QStringList names(const TCmdList& list)
{
    QStringList out;
    for (const auto& l : list.Lines())
        out << l.Cmd->Name;
    return out;
}

QString console(const QString& serverName)
{
    QList<nwclient::SimConsoleEntry> entries;
    std::uint32_t total = 0;
    nwclient::SimReadConsole(serverName, 0, entries, total);
    QString out;
    for (const auto& e : entries)
        out += e.command + u'\n';
    return out;
}

QString valueOf(ConnRef ref, const QString& name)
{
    std::optional<TSetCmd> cmd = FindSetParameter(ref, name, true);
    return cmd ? cmd->ValueText : QStringLiteral("<none>");
}

QByteArray serverFile(const QString& serverName, const QString& path)
{
    QByteArray data;
    QDateTime modified;
    if (nwclient::SimReadServerFile(serverName, path, data, modified) != 0)
        return "<none>";
    return data;
}

class SetServer : public ::testing::Test {
protected:
    // Runs before each test, but the agent registration and the APPS login sit in static
    // initialisers and happen once per process. A failed ASSERT near the end keeps the test body
    // from running with a zero reference.
    void SetUp() override
    {
        // The program registers the agent at start; the agent requests
        // look it up there.
        static bool registered = [] {
            NlmMgr().SetNlmFolder(QStringLiteral(KAL_SOURCE_DIR "/share"));
            NlmMgr().AddNlm(QStringLiteral("KLAGENT"), QStringLiteral("KLAGENT.NLM"), QStringLiteral("TOVIK:STD5"), 4.11);
            return true;
        }();
        (void)registered;
        fs1 = refOf("FS1");
        static ConnRef attached = [] {
            ConnRef ref = 0;
            EXPECT_EQ(nwclient::AttachToServer("APPS", "admin.corp", ref), 0);
            return ref;
        }();
        apps = attached;
        ASSERT_NE(fs1, 0u);
        ASSERT_NE(apps, 0u);
        ASSERT_NE(old4(), 0u);
        // The names found in NCF files are cached. Without the reset, names read in one test could
        // answer for a file that another test has changed since.
        ResetNcfSetCache();
    }
    // Runs after a failed test too, so a fault armed with SimSetFault() and not used up can't hit
    // the writes of the next test.
    void TearDown() override { nwclient::SimClearFaults(); }
    ConnRef fs1 = 0, apps = 0;
};

} // namespace

TEST_F(SetServer, TheSameParametersOnEveryRoad)
{
    EXPECT_EQ(GetServerVersion(old4()), 400);
    QStringList onApps = GetSetCategories(apps, false);
    EXPECT_EQ(GetSetCategories(old4(), false), onApps);
    EXPECT_TRUE(onApps.contains("Locks"));
    EXPECT_EQ(GetSetCategories(fs1, true).first(), "Communications");
    // FS1 is compared with APPS and APPS with OLD4, so a difference between any two of the three
    // shows. The IsEmpty() check stops three empty lists from passing as equal.
    for (const QString& category : {QStringLiteral("Locks"), QStringLiteral("Time"), QStringLiteral("File Caching")}) {
        SCOPED_TRACE(category.toStdString());
        TCmdList a, b, c;
        GetSetParamValues(fs1, category, a, false);
        GetSetParamValues(apps, category, b, false);
        GetSetParamValues(old4(), category, c, false);
        EXPECT_FALSE(a.IsEmpty());
        EXPECT_EQ(a.Texts(), b.Texts());
        EXPECT_EQ(b.Texts(), c.Texts());
    }
    TCmdList time;
    GetSetParamValues(old4(), "time", time, false); // the agent road ignores case
    EXPECT_TRUE(time.Texts().contains("Daylight Savings Time Offset=0 Days 1 Hours 0 Min 0 Sec "));
    TCmdList caching;
    GetSetParameters(fs1, "File Caching", caching, false);
    EXPECT_TRUE(names(caching).contains("Read Ahead Block Size"));
    EXPECT_EQ(valueOf(fs1, "read ahead block size"), "4096");
    EXPECT_EQ(valueOf(old4(), "Read Ahead Block Size"), "4096");
    EXPECT_EQ(valueOf(fs1, "Dirty Disk Cache Delay Time"), "3 Sec ");

    // A category the server does not have gives nothing on both roads.
    for (ConnRef ref : {fs1, old4()}) {
        TCmdList none;
        GetSetParameters(ref, "No Such Category", none, true);
        EXPECT_TRUE(none.IsEmpty());
    }
    TCmdList all;
    GetAllSetParamValues(fs1, all, false);
    EXPECT_GT(all.Count(), 40);
    EXPECT_TRUE(all.Texts().contains("Time Zone=EST5EDT"));
}

TEST_F(SetServer, HiddenParametersOnlyWhenAsked)
{
    TCmdList plain, withHidden;
    GetSetParameters(custom(), "Plain", plain, false);
    GetSetParameters(custom(), "Plain", withHidden, true);
    // Flags 0 and 1 are listed, while 2 and 3 need the option: the bit with value 2 decides, and
    // the startup bit has no say. The order is that of the server's table.
    EXPECT_EQ(names(plain), (QStringList{"Shown One", "Startup Four"}));
    EXPECT_EQ(names(withHidden), (QStringList{"Shown One", "Hidden Two", "Hidden Startup Three", "Startup Four"}));
    EXPECT_FALSE(FindSetParameter(custom(), "hidden two", false));
    EXPECT_FALSE(FindSetParameter(custom(), "Hidden Startup Three", false));
    EXPECT_TRUE(FindSetParameter(custom(), "hidden two", true));
    // The default follows the option.
    SetHiddenSetsShown(true);
    EXPECT_TRUE(FindSetParameter(custom(), "Hidden Two"));
    // The option stays set after the call and would reach later tests in the same process, so it
    // is switched off again, which also tests the way back.
    SetHiddenSetsShown(false);
    EXPECT_FALSE(FindSetParameter(custom(), "Hidden Two"));
    // The agent road keeps the same rule.
    EXPECT_FALSE(FindSetParameter(old4(), "Developer Option", false));
    EXPECT_TRUE(FindSetParameter(old4(), "Developer Option", true));
}

TEST_F(SetServer, SettingValuesOfEveryType)
{
    // The member typed is what a user enters, reread what a new lookup shows afterwards. They
    // differ where the text is normalised: off comes back as OFF, and 1 Min comes back with the
    // blank that ends time values.
    struct Case {
        const char* name;
        const char* typed;
        const char* reread;
    };
    // The rows cover plain numbers, a time offset with its sign, a time kept in ticks, an on/off
    // switch and free text. The offset keeps its minus although the days are 0, so the sign has to
    // be held for the offset as a whole and not in the number of days.
    const Case cases[] = {
        {"Maximum Service Processes", "800", "800"},
        {"Read Ahead Block Size", "8192", "8192"},
        {"Daylight Savings Time Offset", "-0 Days 1 Hours 30 Min 0 Sec", "-0 Days 1 Hours 30 Min 0 Sec "},
        {"Garbage Collection Interval", "1 Min", "1 Min "},
        {"Sound Bell For Alerts", "off", "OFF"},
        {"Time Zone", "CET", "CET"},
    };
    for (ConnRef ref : {apps, old4()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ref == apps ? " library" : " agent"));
            std::optional<TSetCmd> cmd = FindSetParameter(ref, c.name, false);
            ASSERT_TRUE(cmd);
            cmd->SetValueText(c.typed);
            EXPECT_TRUE(ApplySetParameter(*cmd, ref));
            EXPECT_EQ(valueOf(ref, c.name), c.reread);
        }
    }
    // A ticks value is normalised from what was sent: 1 Min is 1092 ticks.
    std::optional<TSetCmd> ticks = FindSetParameter(apps, "Garbage Collection Interval");
    // Typed with a small m: after a successful ApplySetParameter() the same TSetCmd holds the
    // normalised text and the raw number, without a new lookup. 60 seconds at 18.2 ticks a second
    // make 1092.
    ticks->SetValueText("1 min");
    ASSERT_TRUE(ApplySetParameter(*ticks, apps));
    EXPECT_EQ(ticks->RawValue, 1092u);
    EXPECT_EQ(ticks->ValueText, "1 Min ");
}

TEST_F(SetServer, RefusedValuesChangeNothing)
{
    for (ConnRef ref : {apps, old4()}) {
        std::optional<TSetCmd> range = FindSetParameter(ref, "Maximum Transactions");
        ASSERT_TRUE(range);
        const QString before = range->ValueText;
        range->SetValueText("5");
        EXPECT_FALSE(ApplySetParameter(*range, ref));
        EXPECT_EQ(valueOf(ref, "Maximum Transactions"), before);
        // 600 is refused for another reason than the 5 above: this is a startup parameter, which a
        // running server does not change. The codes further down keep the two apart, 0x89FB for
        // the range and 0x89FE for this one.
        std::optional<TSetCmd> startup = FindSetParameter(ref, "Minimum Packet Receive Buffers");
        startup->SetValueText("600");
        EXPECT_FALSE(ApplySetParameter(*startup, ref));
        EXPECT_EQ(valueOf(ref, "Minimum Packet Receive Buffers"), "500");
    }
    // The library's codes for them.
    ConnHandleScope h(apps);
    EXPECT_EQ(nwclient::SetSetParameterNumber(h.handle(), "Maximum Transactions", 5), 0x89FB);
    EXPECT_EQ(nwclient::SetSetParameterNumber(h.handle(), "Minimum Packet Receive Buffers", 600), 0x89FE);
    EXPECT_EQ(nwclient::SetSetParameterNumber(h.handle(), "No Such Thing", 1), 0x89FC);
    // A number sent to a text parameter gives the same code as a number out of range, so 0x89FB
    // alone doesn't tell a caller which of the two it was.
    EXPECT_EQ(nwclient::SetSetParameterNumber(h.handle(), "Time Zone", 1), 0x89FB);
    // No second console command rides in with a value.
    std::optional<TSetCmd> zone = FindSetParameter(old4(), "Time Zone");
    zone->SetValueText("CET\rUNLOAD KLAGENT");
    // The refusal is checked from three sides: the return value, the console log, and a lookup
    // through the agent, which would fail if the UNLOAD behind the carriage return had been
    // carried out.
    EXPECT_FALSE(ApplySetParameter(*zone, old4()));
    EXPECT_FALSE(console("OLD4").contains("UNLOAD"));
    EXPECT_TRUE(FindSetParameter(old4(), "Time Zone")); // the agent still answers
    // No connection: nothing is sent.
    EXPECT_FALSE(ApplySetParameter(*zone, 0));
}

TEST_F(SetServer, CommandFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fs1.ncf");
    SaveSetCommands(fs1, path, false);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n");
    EXPECT_EQ(lines[1], "# Server: FS1");
    // The header takes indexes 0 to 2, so the first category starts at 3: three comment lines with
    // its name in the middle, followed by its SET lines.
    EXPECT_EQ(lines.mid(3, 4), (QStringList{"#", "# Communications", "#", "SET Maximum Packet Receive Buffers = 5000"}));
    EXPECT_TRUE(lines.contains("SET Read Ahead Block Size = 4096"));
    EXPECT_FALSE(lines.contains("SET Developer Option = OFF"));
    // A category without parameters keeps its three lines.
    SaveSetCommands(custom(), path, false);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    lines = QString::fromLatin1(f.readAll()).split("\r\n");
    // Compares the whole rest of the file: the two hidden parameters are missing, the startup
    // parameter is written like a plain one, and Empty has just its heading. The last empty string
    // is what split() returns after the final line end.
    EXPECT_EQ(lines.mid(3), (QStringList{"#", "# Plain", "#", "SET Shown One = 1", "SET Startup Four = 4", "#",
                                         "# Empty", "#", ""}));
    // Without a connection only the header.
    SaveSetCommands(0, path, false);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(f.readAll()).split("\r\n").size(), 4);
    EXPECT_THROW(SaveSetCommands(fs1, dir.filePath("no/such/folder/x.ncf"), false), Exception);
}

TEST_F(SetServer, SetLinesInAutoexec)
{
    const QString file = AutoexecNcfPath(apps);
    EXPECT_EQ(file, "\\\\APPS\\SYS\\SYSTEM\\AUTOEXEC.NCF");
    // The lines after LOAD test the matching: extra blanks and no space around the equals sign, a
    // longer name that begins with the wanted one, a commented line, and a second line for the
    // same parameter in capitals.
    const QByteArray original = "LOAD KLAGENT\r\nset   auto restart after abend=3\r\n"
                                "SET Auto Restart After Abend Delay Time = 5\r\n#SET Sound Bell For Alerts = OFF\r\n"
                                "SET AUTO RESTART AFTER ABEND = 0\r\n";
    ASSERT_EQ(nwclient::WriteServerFile(file, original), 0);
    EXPECT_TRUE(IsSetInAutoexec(apps, "Auto Restart After Abend"));
    EXPECT_TRUE(IsSetInAutoexec(apps, "auto restart after abend delay time"));
    EXPECT_FALSE(IsSetInAutoexec(apps, "Sound Bell For Alerts")); // "#SET" is no SET line

    WriteSetLineToNcf(apps, file, "set Auto Restart After Abend", "1", false, false);
    // Both lines for the parameter are replaced where they stand, the second and the last. The new
    // text is the caller's prefix, an equals sign and the value, so the old spelling is gone. The
    // Delay Time line stays, although its name starts with the same words.
    EXPECT_EQ(serverFile("APPS", "SYS:SYSTEM\\AUTOEXEC.NCF"),
              "LOAD KLAGENT\r\nset Auto Restart After Abend = 1\r\nSET Auto Restart After Abend Delay Time = 5\r\n"
              "#SET Sound Bell For Alerts = OFF\r\nset Auto Restart After Abend = 1\r\n");
    EXPECT_EQ(serverFile("APPS", "SYS:SYSTEM\\AUTOEXEC.BAK"), original);
    // A line that is missing is appended; the cache reads the file again.
    EXPECT_FALSE(IsSetInAutoexec(apps, "Maximum Service Processes"));
    WriteSetLineToNcf(apps, file, "set Maximum Service Processes", "800", false, false);
    EXPECT_TRUE(serverFile("APPS", "SYS:SYSTEM\\AUTOEXEC.NCF").endsWith("set Maximum Service Processes = 800\r\n"));
    EXPECT_TRUE(IsSetInAutoexec(apps, "Maximum Service Processes"));
    // The caller passes SET while the file has set, so case is ignored here too, and both lines
    // written above go. The text "Abend = 1" occurs in those two lines and nowhere else, so its
    // absence proves the removal.
    RemoveSetLineFromNcf(apps, file, "SET Auto Restart After Abend", false);
    EXPECT_FALSE(serverFile("APPS", "SYS:SYSTEM\\AUTOEXEC.NCF").contains("Abend = 1"));
    EXPECT_TRUE(serverFile("APPS", "SYS:SYSTEM\\AUTOEXEC.NCF").contains("Delay Time = 5"));

    // Other lines: whole words only.
    ASSERT_EQ(nwclient::WriteServerFile(file, "SEARCH ADD SYS:PUBLIC\\UTIL\\\r\nsearch add sys:public\\\r\n"), 0);
    // The first line begins with the same text but goes on with UTIL, so it is no match. The
    // second matches in spite of its small letters and takes the spelling of the replacement.
    ReplaceFileLine(file, "SEARCH ADD SYS:PUBLIC\\", "SEARCH ADD SYS:PUBLIC\\");
    EXPECT_EQ(serverFile("APPS", "SYS:SYSTEM\\AUTOEXEC.NCF"), "SEARCH ADD SYS:PUBLIC\\UTIL\\\r\nSEARCH ADD SYS:PUBLIC\\\r\n");
    RemoveFileLine(file, "SEARCH ADD SYS:PUBLIC\\");
    EXPECT_EQ(serverFile("APPS", "SYS:SYSTEM\\AUTOEXEC.NCF"), "SEARCH ADD SYS:PUBLIC\\UTIL\\\r\n");
    EXPECT_THROW(RemoveFileLine("\\\\APPS\\SYS\\SYSTEM\\NOSUCH.NCF", "X"), Exception);
}

TEST_F(SetServer, AReadOnlyFileStaysReadOnlyWithItsBackup)
{
    const QString file = "\\\\APPS\\SYS\\SYSTEM\\RO.NCF";
    ASSERT_EQ(nwclient::WriteServerFile(file, "SET Time Zone = EST\r\n"), 0);
    ASSERT_EQ(nwclient::SetServerEntryAttributes(file, nwclient::attr::ReadOnly), 0);
    WriteSetLineToNcf(apps, file, "set Time Zone", "CET", false, false);
    EXPECT_EQ(serverFile("APPS", "SYS:SYSTEM\\RO.NCF"), "set Time Zone = CET\r\n");
    nwclient::ServerEntry entry, backup;
    ASSERT_EQ(nwclient::StatServerEntry(file, entry), 0);
    ASSERT_EQ(nwclient::StatServerEntry("\\\\APPS\\SYS\\SYSTEM\\RO.BAK", backup), 0);
    EXPECT_TRUE(entry.attributes & nwclient::attr::ReadOnly);
    EXPECT_TRUE(backup.attributes & nwclient::attr::ReadOnly);
    EXPECT_EQ(serverFile("APPS", "SYS:SYSTEM\\RO.BAK"), "SET Time Zone = EST\r\n");
    // Again: the old read-only backup is replaced.
    WriteSetLineToNcf(apps, file, "set Time Zone", "GMT", false, false);
    // The backup now holds what the file had just before the second write, the CET line, and no
    // longer the EST line of the first backup.
    EXPECT_EQ(serverFile("APPS", "SYS:SYSTEM\\RO.BAK"), "set Time Zone = CET\r\n");
}

TEST_F(SetServer, AWriteFailingHalfWayLeavesTheFileAsItWas)
{
    const QString file = "\\\\APPS\\SYS\\SYSTEM\\BIG.NCF";
    // At least 100000 bytes, so that the new contents go out in more than one piece and a write
    // can fail after another has succeeded. The SET line at the end is the one to be changed.
    QByteArray original;
    for (int i = 0; original.size() < 100000; ++i)
        original += "REM line " + QByteArray::number(i) + " of a long start-up file\r\n";
    original += "SET Time Zone = EST\r\n";
    // This write has to come before the fault is armed, or the fault would strike here and not in
    // the update.
    ASSERT_EQ(nwclient::WriteServerFile(file, original), 0);
    // The first piece of the new contents is written, the second fails.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::WriteFile, 0x8901, 0, false, 1, {}, 1), 0);
    try {
        WriteSetLineToNcf(apps, file, "set Time Zone", "CET", false, false);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith("Unable to update BIG.NCF (")) << e.message().toStdString();
    }
    EXPECT_EQ(serverFile("APPS", "SYS:SYSTEM\\BIG.NCF"), original);
    EXPECT_EQ(serverFile("APPS", "SYS:SYSTEM\\BIG.$$$"), "<none>");
}

TEST_F(SetServer, StartupNcfThroughTheAgentsCopy)
{
    for (const char* name : {"FS1", "APPS"}) {
        SCOPED_TRACE(name);
        ConnRef ref = refOf(name);
        // The last argument is true for STARTUP.NCF and false for files on a server volume. The
        // file has no line for this parameter yet, so one is appended.
        WriteSetLineToNcf(ref, StartupNcfPath, "set Maximum Packet Receive Buffers", "6000", false, true);
        QByteArray startup = serverFile(name, "C:\\NWSERVER\\STARTUP.NCF");
        EXPECT_TRUE(startup.endsWith("set Maximum Packet Receive Buffers = 6000\r\n")) << startup.toStdString();
        EXPECT_TRUE(startup.contains("SET Minimum Packet Receive Buffers = 500"));
        // The agent's copy and its backup are gone.
        EXPECT_EQ(serverFile(name, "SYS:SYSTEM\\KLDOS\\STARTUP.NCF"), "<none>");
        EXPECT_EQ(serverFile(name, "SYS:SYSTEM\\KLDOS\\STARTUP.BAK"), "<none>");
        EXPECT_TRUE(IsSetInStartup(ref, "Maximum Packet Receive Buffers"));
        EXPECT_TRUE(IsSetInStartup(ref, "minimum packet receive buffers"));
        EXPECT_EQ(serverFile(name, "SYS:SYSTEM\\KLDOS\\STARTUP.NCF"), "<none>"); // the read's copy too
        RemoveSetLineFromNcf(ref, StartupNcfPath, "SET Maximum Packet Receive Buffers", true);
        EXPECT_FALSE(serverFile(name, "C:\\NWSERVER\\STARTUP.NCF").contains("6000"));
    }
}

TEST_F(SetServer, WithoutTheAgentStartupNcfIsOutOfReach)
{
    // A 4.11 server without the agent (and so without a DOSFAT_ entry
    // the agent could report).
    ConnRef bare = addServer(server("BARE", "4.11", "127.0.0.42"));
    ASSERT_NE(bare, 0u);
    // Reading raises no error: a file that can't be reached looks like one without SET lines, and
    // this result doesn't tell a caller which it was.
    EXPECT_FALSE(IsSetInStartup(bare, "Minimum Packet Receive Buffers"));
    EXPECT_TRUE(QStringList(ReadNcfSetNames(bare, StartupNcfPath, true)).isEmpty());
    try {
        // Unlike reading, writing raises an Exception, so the caller learns that the change was
        // not made. ADD_FAILURE() covers a call that returns normally.
        WriteSetLineToNcf(bare, StartupNcfPath, "set Time Zone", "CET", true, true);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Can't modify server local file");
    }
    // The same name gives true on a server that has the agent, so the false for BARE comes from
    // the missing agent and not from the name.
    EXPECT_TRUE(IsSetInStartup(apps, "Minimum Packet Receive Buffers")); // with the agent
}
