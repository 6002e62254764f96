// The server XML file readers and the two NetWare counter sources against
// the real simulator with the demo scenario, whose NetWare servers publish
// their statistics files on SYS.
#include "testsupport/SimEnvironment.h"
#include "counters/CounterSourceHooks.h"
#include "counters/NWCounterSrc.h"
#include "counters/NWInstanceStats.h"
#include "counters/NWXMLCntSrc.h"
#include "counters/NWXMLCounterDefs.h"
#include "counters/ServerXMLText.h"
#include "netware/Connections.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/SimProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// gtest takes ownership of the environment and sets it up before the first test; the variable only
// exists so that the registration runs during static initialization.
[[maybe_unused]] auto* environment = ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment({"--xml-files"}));

// The folder's result is ignored, so a real failure there shows up in the write. A failing ASSERT
// only returns from this helper; the calling test goes on after the failure is recorded.
void put(const QString& uncPath, const QByteArray& data)
{
    nwclient::CreateServerDirectory(uncPath.left(uncPath.lastIndexOf('\\'))); // may exist
    ASSERT_EQ(nwclient::WriteServerFile(uncPath, data), 0) << uncPath.toStdString();
}

// The estimate halves the file size while the byte probed there is zero, and gives one more than
// the last length that passed: 1000, then 500 (zero), then 250 (text) makes 501. So it may still
// cover part of the zero tail, and -1 stands for a file that cannot be used.
TEST(ServerXMLFiles, EstimateSkipsTheZeroTail)
{
    QByteArray padded(1000, '\0');
    // Replaces 300 bytes by 300, so the file keeps its 1000 bytes: 300 of text and 700 zeros.
    padded.replace(0, 300, QByteArray(300, 'x'));
    QByteArray big(MaxServerXMLBytes + 4096, 'y');
    put("\\\\FS1\\SYS\\XMLTEST\\padded.xml", padded);
    put("\\\\FS1\\SYS\\XMLTEST\\small.xml", QByteArray(200, '\0'));
    put("\\\\FS1\\SYS\\XMLTEST\\full.xml", QByteArray(5000, 'z'));
    put("\\\\FS1\\SYS\\XMLTEST\\huge.xml", big);
    struct Case {
        const char* file;
        int estimate;
    } cases[] = {
        {"padded.xml", 501}, // probes at 500 (zero), then 250
        {"small.xml", 200},  // up to 256 bytes: the size, no probe
        {"full.xml", 5001},  // the first probe (2500) is not zero
        {"huge.xml", -1},    // beyond the cap: refused
        {"missing.xml", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EstimateUsedLength(QStringLiteral("\\\\FS1\\SYS\\XMLTEST\\") + c.file), c.estimate) << c.file;
    // The text is cut at the estimate, not at the first zero: 501 characters less 300 of text
    // leave 201 zeros at its end.
    EXPECT_EQ(ReadServerXMLText("\\\\FS1\\SYS\\XMLTEST\\padded.xml"), QString(300, 'x') + QString(201, QChar(0)));
    QString text;
    qint64 read = 0;
    // A length of -1 is no refusal in itself, since full.xml is read whole with it below. It is
    // the size that fails here, and ReadServerXMLText shows that failure as an empty text.
    EXPECT_FALSE(ReadServerXMLBytes("\\\\FS1\\SYS\\XMLTEST\\huge.xml", -1, text, read));
    EXPECT_TRUE(ReadServerXMLText("\\\\FS1\\SYS\\XMLTEST\\huge.xml").isEmpty());
    EXPECT_TRUE(ReadServerXMLBytes("\\\\FS1\\SYS\\XMLTEST\\full.xml", -1, text, read));
    EXPECT_EQ(read, 5000);
    nwclient::DeleteServerFile("\\\\FS1\\SYS\\XMLTEST\\huge.xml");
}

// Definitions over the demo's published files and files of the tests.
const char* const TestDefs = R"(<nwxmlcounters><counterobjects>
  <counterobject name="Stats">
    <accesscondition><fileexists>SYS\SYSTEM\KLSTATS\server_stats.xml</fileexists></accesscondition>
    <counters>
      <counter name="Requests" persec="1"><description>Requests per second.</description>
        <filepath>SYS\SYSTEM\KLSTATS\server_stats.xml</filepath><tagpath>stats\server\requests</tagpath></counter>
      <counter name="Open Files"><filepath>SYS\SYSTEM\KLSTATS\server_stats.xml</filepath>
        <tagpath>stats\SERVER\openfiles</tagpath></counter>
      <counter name="Missing"><filepath>SYS\SYSTEM\KLSTATS\server_stats.xml</filepath>
        <tagpath>stats\server\nothing</tagpath></counter>
      <counter name="Bracketed"><filepath>SYS\SYSTEM\KLSTATS\server_stats.xml</filepath>
        <tagpath>stats\queues\queue[name=Disk]\waiting</tagpath></counter>
      <counter name="Elsewhere"><filepath>SYS\NOFILE.xml</filepath><tagpath>a\b</tagpath></counter>
    </counters>
  </counterobject>
  <counterobject name="Absent">
    <accesscondition><fileexists>SYS\NOFILE.xml</fileexists></accesscondition>
    <counters><counter name="X"><filepath>SYS\NOFILE.xml</filepath><tagpath>a</tagpath></counter></counters>
  </counterobject>
  <counterobject name="Empty Folder">
    <accesscondition><directoryexists>SYS\XMLEMPTY</directoryexists></accesscondition>
    <instances><instance type="static"><staticnames><name>A</name></staticnames></instance></instances>
    <counters><counter name="X"/></counters>
  </counterobject>
  <counterobject name="Levels">
    <accesscondition><directoryexists>SYS\SYSTEM\KLSTATS</directoryexists></accesscondition>
    <instances>
      <instance type="XML" sort="True"><filepath>SYS\SYSTEM\KLSTATS\volumes.xml</filepath>
        <tagpath>volumes\volume[name]</tagpath></instance>
      <instance type="XML"><filepath>SYS\XMLTEST\names.xml</filepath><tagpath>root\list\anything[name]</tagpath></instance>
      <instance type="static"><staticnames><name>Disk</name><name>Print</name></staticnames></instance>
      <instance type="static"/>
      <instance type="default" handlername="Volume"/>
      <instance type="XML"><filepath>SYS\NOFILE.xml</filepath><tagpath>a\b[name]</tagpath></instance>
      <instance type="other"/>
    </instances>
    <counters><counter name="Used" persec="True"/><counter name="Free"/></counters>
  </counterobject>
  <counterobject name="Server">
    <accesscondition><fileexists>SYS\SYSTEM\KLSTATS\server_stats.xml</fileexists></accesscondition>
    <counters><counter name="XML Utilization"><description>From the file.</description>
      <filepath>SYS\SYSTEM\KLSTATS\server_stats.xml</filepath><tagpath>stats\server\utilization</tagpath></counter>
    </counters>
  </counterobject>
</counterobjects></nwxmlcounters>)";

// Gives each test a fresh XML source over TestDefs and the server files those definitions name.
// NWSource builds on it and uses the same source as the global one.
class XmlSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        xml = std::make_shared<TNWXMLCntSrc>(TNWXMLCounterDefs::LoadFromText(QString::fromLatin1(TestDefs)));
        xml->SetRetryPauseMs(10);
        nwclient::CreateServerDirectory("\\\\FS1\\SYS\\XMLEMPTY");
        // The 700 zeros must be dropped before the text can be parsed. Of the elements, c sits one
        // level below the children of list, and d has no name, which InstanceLevels relies on.
        put("\\\\FS1\\SYS\\XMLTEST\\names.xml",
            "<?xml version=\"1.0\"?><root><list><a name=\"x\"/><b name=\"y\"><c name=\"deep\"/></b><d/></list></root>" +
                QByteArray(700, '\0'));
    }
    void TearDown() override
    {
        // Both settings are global and outlive the fixture, so they are cleared here for the next
        // test, also those that NWSource sets.
        SetInstanceLookupHook({});
        SetGlobalXmlCounterSource({});
    }

    std::shared_ptr<TNWXMLCntSrc> xml;
};

// Follows the order a caller must keep: choose a server, scan it with GetObjects, then ask for
// counters. The stale entry in the list shows that a call clears what the caller passes in.
TEST_F(XmlSources, ObjectsAndCountersOfAServer)
{
    QStringList list{"stale"};
    xml->SetServerName("FS1");
    ASSERT_NE(xml->ConnectionReference(), 0u);
    xml->GetCounters("Stats", list, false);
    EXPECT_TRUE(list.isEmpty()); // nothing scanned yet
    xml->GetObjects(list, true);
    // Sorted; the missing file and the empty folder keep their objects out.
    EXPECT_EQ(list, QStringList({"Levels", "Server", "Stats"}));
    xml->GetCounters("stats", list, false);
    // Of the five counters in Stats, the missing tag, the bracketed path and the missing file drop
    // out. The paths with server and SERVER both match, so the case of a tag does not count.
    EXPECT_EQ(list, QStringList({"Requests/sec", "Open Files"})); // a rate only as such; brackets never match
    xml->GetCounters("Levels", list, false);
    EXPECT_EQ(list, QStringList({"Used/sec", "Free"})); // counters of instance objects are not checked
    QString help;
    xml->GetCounterHelp("Stats", "Requests/sec", help);
    EXPECT_EQ(help, "Requests per second.");
    // Counts the instance elements of the definition, also those that can yield nothing: seven in
    // Levels. Zero means a known object without instances, -1 an unknown object.
    EXPECT_EQ(xml->GetObjectInstanceCount("Levels"), 7);
    EXPECT_EQ(xml->GetObjectInstanceCount("Stats"), 0);
    EXPECT_EQ(xml->GetObjectInstanceCount("Unknown"), -1);
    EXPECT_TRUE(xml->HasInstances("levels", ""));
    EXPECT_FALSE(xml->HasInstances("Stats", "Requests"));

    // A server without a connection offers nothing; SaveChanges forgets the scans.
    xml->SetServerName("NOSUCH");
    xml->GetObjects(list, false);
    EXPECT_TRUE(list.isEmpty());
    // Back on a connected server first, so that the empty list below cannot come from a missing
    // connection.
    xml->SetServerName("FS1");
    xml->SaveChanges();
    xml->GetCounters("Stats", list, false);
    EXPECT_TRUE(list.isEmpty());
}

// Levels count from 1 in the order of the instance elements in TestDefs. A level that is empty,
// unknown or out of range gives an empty list, while a file that cannot be read throws.
TEST_F(XmlSources, InstanceLevels)
{
    xml->SetServerName("FS1");
    QStringList list;
    xml->GetInstances("Levels", list, 1);
    // Only this level has the sort attribute; level 2 below keeps the order of its file.
    EXPECT_EQ(list, QStringList({"_ADMIN", "DATA", "NSS_ADMIN", "SYS"})); // the file lists them in another order
    xml->GetInstances("Levels", list, 2);
    // The empty entry is d, which has no name attribute; "deep" is missing because only direct
    // children of list are taken.
    EXPECT_EQ(list, QStringList({"x", "y", ""})); // every child's attribute, whatever its tag
    xml->GetInstances("Levels", list, 3);
    EXPECT_EQ(list, QStringList({"Disk", "Print"}));
    xml->GetInstances("Levels", list, 4);
    EXPECT_TRUE(list.isEmpty()); // a static level without names: no error
    xml->GetInstances("Levels", list, 5);
    EXPECT_TRUE(list.isEmpty()); // no lookup set (the monitor's way)
    EXPECT_THROW(xml->GetInstances("Levels", list, 6), std::runtime_error);
    // 0 and 8 lie outside the seven levels, and 7 has a type the source does not handle.
    for (int level : {0, 7, 8}) {
        xml->GetInstances("Levels", list, level);
        EXPECT_TRUE(list.isEmpty()) << level;
    }

    SetInstanceLookupHook(GetStatsInstances);
    xml->GetInstances("Levels", list, 5);
    EXPECT_TRUE(list.contains("DATA"));
    // This lookup claims the request but fills in nothing. The XML source treats that as a failed
    // read, unlike the case above where no lookup is set at all.
    SetInstanceLookupHook([](const QString&, nwclient::ConnRef, QStringList&) { return true; });
    try {
        xml->GetInstances("Levels", list, 5);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), TNWXMLCntSrc::CantReadInstancesText());
    }
}

// Adds a counter file whose Server object also occurs in TestDefs. Its instance names
// FROMFILE.NLM, FILEVOL and c1 occur nowhere else in these definitions, so a list shows whether it
// came from the file or from the server.
class NWSource : public XmlSources {
protected:
    void SetUp() override
    {
        // The base comes first, because it creates the XML source that is made global below.
        XmlSources::SetUp();
        QFile f(dir.filePath("nwpp.cnt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<counters default="Server">
          <object name="Server"><counter name="Connections"><help>In use.</help></counter></object>
          <object name="Module"><counter name="Memory"/><instances><item name="FROMFILE.NLM"/></instances></object>
          <object name="Volume"><counter name="% Used"/><instances><item name="FILEVOL"/></instances></object>
          <object name="User"><counter name="Requests"/></object>
          <object name="Processor"><counter name="% Utilization"/></object>
          <object name="Cache"><counter name="Hits"/><instances><item name="c1"/></instances></object>
        </counters>)");
        // Closing flushes the buffered text; without it the load below could find an incomplete
        // file.
        f.close();
        src.LoadFromFile(dir.filePath("nwpp.cnt"));
        SetGlobalXmlCounterSource(xml);
        SetInstanceLookupHook(GetStatsInstances);
    }

    QTemporaryDir dir;
    TNWCounterSrc src{false};
};

TEST_F(NWSource, MergesTheXmlSourceAndTheServersLists)
{
    EXPECT_EQ(src.GetSourceName(), "nwsrc");
    EXPECT_FALSE(src.CanSelectServer());
    QStringList list;
    src.GetServerList(list);
    EXPECT_TRUE(list.contains("FS1"));

    src.SetServerName("FS1");
    EXPECT_EQ(xml->GetServerName(), "FS1"); // passed on
    src.GetObjects(list, false);
    EXPECT_EQ(list.count("Server"), 2); // in both files: listed twice
    EXPECT_TRUE(list.contains("Stats"));
    src.GetCounters("Server", list, false);
    EXPECT_EQ(list, QStringList{"Connections"}); // the file's counters win
    src.GetCounters("Stats", list, false);
    EXPECT_EQ(list, QStringList({"Requests/sec", "Open Files"}));
    QString help;
    // The help falls back to the XML source for a counter the file lacks, although the counter
    // list above shows only the file's own.
    src.GetCounterHelp("Server", "XML Utilization", help);
    EXPECT_EQ(help, "From the file.");
    src.GetCounterHelp("Server", "Connections", help);
    EXPECT_EQ(help, "In use.");
    EXPECT_EQ(src.GetObjectInstanceCount("Levels"), 7);
    EXPECT_EQ(src.GetObjectInstanceCount("Cache"), 1);
    EXPECT_TRUE(src.HasInstances("Cache", "Hits"));
    EXPECT_FALSE(src.HasInstances("User", "Requests"));

    src.GetInstances("Levels", list, 3);
    EXPECT_EQ(list, QStringList({"Disk", "Print"})); // the XML source answers first
    src.GetInstances("Volume", list, 1);
    // The lookup's volumes replace the file's FILEVOL; the two lists are not merged.
    EXPECT_TRUE(list.contains("DATA"));
    EXPECT_FALSE(list.contains("FILEVOL"));
    src.GetInstances("Cache", list, 1);
    EXPECT_EQ(list, QStringList{"c1"}); // no lookup for it: the file's
}

TEST_F(NWSource, ModulesComeFromTheServer)
{
    src.SetServerName("LEGACY");
    QStringList list;
    src.GetInstances("module", list, 1);
    EXPECT_TRUE(list.contains("KLAGENT")) << list.join(',').toStdString();
    EXPECT_FALSE(list.contains("FROMFILE.NLM")); // even though the file lists one

    // Without a connection the agent gives nothing: the event is asked.
    src.SetServerName("NOSUCH");
    // The list must hold just this one line, so the event's answer stands alone and FROMFILE.NLM
    // is not added to it.
    src.SetOnGetInstances([](TNWCounterSrc&, const QString& server, const QString& object, QStringList& l) {
        l << server + ":" + object;
    });
    src.GetInstances("Module", list, 1);
    EXPECT_EQ(list, QStringList{"NOSUCH:Module"});
}

// Volume has an instance in the file, yet the list stays empty without a connection. Module
// differs, as the test above shows: there the event is still asked.
TEST_F(NWSource, NoConnectionLeavesTheHookedListsEmpty)
{
    src.SetServerName("NOSUCH");
    EXPECT_EQ(src.ConnectionReference(), 0u);
    QStringList list{"stale"};
    for (const char* object : {"Volume", "User", "Processor"}) {
        src.GetInstances(object, list, 1);
        EXPECT_TRUE(list.isEmpty()) << object; // the hook's answer is final, even empty
    }
    src.GetObjects(list, false);
    EXPECT_EQ(list.count("Server"), 1); // the XML source has nothing for the server
}

TEST_F(NWSource, DottedNameOpensAConnection)
{
    src.SetServerName("127.0.0.5");
    ASSERT_NE(src.ConnectionReference(), 0u);
    EXPECT_EQ(GetConnServerName(src.ConnectionReference()).toUpper(), "FS1");
    src.SetServerName("APPS"); // a plain name only looks up: the workstation has no connection to it
    // Compares with the lookup itself rather than with 0, so the test holds whatever that lookup
    // returns.
    EXPECT_EQ(src.ConnectionReference(), FindConnRefByServer("APPS", false));
}

} // namespace
