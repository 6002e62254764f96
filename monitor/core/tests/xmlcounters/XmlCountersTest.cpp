// The monitor's XML-file counters: the value rules, the collection with the
// monitoring pool running against the real simulator (files the test
// writes on FS1), the inventory schedule under a settable clock and
// inventory runs through the simulated portal.
#include "counters/HTMLPageImporter.h"
#include "counters/NWXMLCounterDefs.h"
#include "monitor/settings/ConfigStorage.h"
#include "monitor/jobs/MonitorThreadPool.h"
#include "monitor/health/NWXMLCounters.h"
#include "monitor/health/VolumeInventory.h"
#include "monitor/health/XMLFileData.h"
#include "netware/Connections.h"
#include "platform/DelphiDateTime.h"
#include "platform/Ticks.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/SimProcess.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString AdminPassword = QStringLiteral("Kalmora-Admin1");

// The simulator with its web portals, for the whole program.
class PortalSimEnvironment : public ::testing::Environment {
public:
    // googletest runs this once, ahead of the first test. The endpoint is passed on through the
    // process environment, because the server calls in the tests name only a path and no address;
    // it must be set before the first of them.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, KAL_NWSIM_SCENARIO, dir.filePath("data"), {"--reset", "--portal"}))
            << sim.errorText().toStdString();
        qputenv("KALMORA_NWSIM", sim.endpoint().toUtf8());
    }
    void TearDown() override { sim.stop(); }
    // Gives a usable address only while the simulator runs, since the port is asked from it on
    // each call.
    QString portalURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(sim.portalPort("FS1", false)); }

    QTemporaryDir dir;
    nwclient::SimProcess sim;
};
// Registered while the program's globals are initialised, so it is in place before the tests are
// run. googletest owns the object and deletes it; this pointer only lets the tests ask for
// portalURL().
auto* environment = static_cast<PortalSimEnvironment*>(::testing::AddGlobalTestEnvironment(new PortalSimEnvironment));

// Keeps the settings in memory. The map is public so that a test can plant a stored text or look
// at exactly what was written.
class MapStorage : public TConfigStorage {
public:
    QMap<QString, QString> values;

protected:
    void DoOpen() override {}
    void DoClose() override {}
    QVariant DoReadValue(const QString& name) override
    {
        // A name that was never stored gives an invalid QVariant, which a caller can tell from a
        // stored empty text.
        return values.contains(name) ? QVariant(values.value(name)) : QVariant();
    }
    // Whatever type comes in is held as text, so a later read gives back a string and not the
    // original type.
    void DoWriteValue(const QString& name, const QVariant& value) override { values[name] = value.toString(); }
    // The argument is ignored: the names come back whole and unfiltered.
    QStringList DoGetValueNames(const QString&) override { return values.keys(); }
};

// Polls until done() holds. The condition is tested before the time, so one that already holds
// returns without sleeping, and the last test comes after the limit rather than before it. The
// wait can exceed ms by a sleep of 50 ms and the time done() itself takes.
bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Writes a server file together with its folder, which is the path up to the last backslash:
// \\FS1\SYS\XMLMON for \\FS1\SYS\XMLMON\values.xml. The result of making the folder is not looked
// at, since it often exists already; a real failure shows in the write.
void put(const QString& uncPath, const QByteArray& text)
{
    nwclient::CreateServerDirectory(uncPath.left(uncPath.lastIndexOf('\\')));
    // Padded as servers write their files.
    ASSERT_EQ(nwclient::WriteServerFile(uncPath, text + QByteArray(2048, '\0')), 0) << uncPath.toStdString();
}

TEST(XmlCounterValues, TextsScalingAndTagPaths)
{
    struct Text {
        const char* text;
        qint64 value;
    } texts[] = {
        {"1,234 KB", 1234}, {"-5", -5}, {"12.5", 12}, {"", -1}, {"n/a", -1}, {"  42 ", 42},
        {"-", -1}, {"99999999999999999999", -1}, {"1.5e3", 1},
    };
    // Grouping commas are skipped and a fraction is cut off, so "1.5e3" gives 1 and not 1500. Text
    // without a number, or with one too large for 64 bits, gives -1. A genuine negative number
    // passes through, as "-5" does.
    for (const Text& t : texts)
        EXPECT_EQ(ParseCounterValueText(t.text), t.value) << t.text;

    struct Scale {
        qint64 value;
        int divider;
        qint64 scaled;
    } scales[] = {
        {1536, 1024, 2}, {2560, 1024, 2}, {3584, 1024, 4}, {-5, 1, -5}, {2147483647, 1, 2147483647},
        {2147483648LL, 1, -1}, {4294967296LL, 2, 2147483648LL > 2147483647 ? -1 : 0}, {7, 0, 7},
    };
    // Halves go to the even neighbour: 1536/1024 is 1.5 and gives 2, 2560/1024 is 2.5 and gives 2
    // as well, 3584/1024 is 3.5 and gives 4. The upper limit applies after dividing: 4294967296/2
    // is 2147483648, one above the largest value, so -1. A divider of 0 leaves the value alone.
    for (const Scale& s : scales)
        EXPECT_EQ(ScaleCounterValue(s.value, s.divider), s.scaled) << s.value << "/" << s.divider;

    // Backslashes part the steps, and a step may carry one attribute condition in brackets. A step
    // without one has an empty attribute name and value.
    const std::vector<TTagPathItem> items = ParseTagPathItems("stats\\queue[name=Disk]\\waiting");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1], (TTagPathItem{"queue", "name", "Disk"}));
    EXPECT_EQ(items[2], (TTagPathItem{"waiting", "", ""}));

    TNWXMLCounter definition;
    definition.filePath = "SYS\\XMLMON\\%Inst1%.xml";
    definition.tagPath = "root\\v[vol=%Inst2%]\\n%Inst1%";
    auto state = std::make_shared<TNWXMLCollectionState>();
    // The instance text is split at the comma: VOL1 takes the place of %Inst1% and SYS that of
    // %Inst2%. The replacement also works inside a longer name, as nVOL1 shows.
    TCounterData data(state, definition, "VOL1,SYS");
    EXPECT_EQ(data.InstanceNames(), QStringList({"VOL1", "SYS"}));
    EXPECT_EQ(data.FilePath(), "SYS\\XMLMON\\VOL1.xml");
    EXPECT_EQ(data.TagPath(), "root\\v[vol=SYS]\\nVOL1");
}

// Drives a single counter by hand under a test clock, with no file or pool involved. The rate
// comes from the last two stores and the ticks between them, and -1 stands for no answer.
TEST(XmlCounterValues, RatesNeedTwoStoresAtDifferentTicks)
{
    platform::ticks::TestClock clock(100000);
    TNWXMLCounter definition;
    // Both the value and the rate are divided by 2.
    definition.valueDivider = 2;
    definition.forbiddenValue = 99;
    TCounterData data(std::make_shared<TNWXMLCollectionState>(), definition, "");
    QDateTime time;
    EXPECT_EQ(data.Value(time), -1);
    data.StoreRaw(1000);
    EXPECT_EQ(data.Rate(time), -1); // one store
    data.StoreRaw(1600);
    EXPECT_EQ(data.Rate(time), -1); // the same tick
    // The store of 1600 is the one compared with next, although it fell in the same tick as 1000:
    // 5600 - 1600 is 4000, over 2 s that is 2000 a second, and halved 1000. Measured from 1000 it
    // would be 1150.
    clock.advance(2000);
    data.StoreRaw(5600);
    EXPECT_EQ(data.Rate(time), 1000); // 4000 in 2 s, halved
    EXPECT_EQ(data.Value(time), 2800);
    clock.advance(1000);
    data.StoreRaw(5000);
    // 5000 - 5600 is -600 in one second, halved -300. Only -1 means that there is no rate; other
    // negative results are genuine.
    EXPECT_EQ(data.Rate(time), -300); // a falling count gives a negative rate
    data.StoreRaw(99); // the forbidden value
    // The forbidden value is compared with the raw number: 99 halved would no longer match it.
    EXPECT_EQ(data.Value(time), -1);

    // Counts near the 64-bit limit: no overflow, just no rate.
    data.StoreRaw(0);
    clock.advance(1);
    // 9000000000000000000 within 1 ms would be a thousand times that per second, far beyond 64
    // bits.
    data.StoreRaw(9000000000000000000LL);
    EXPECT_EQ(data.Rate(time), -1);
    EXPECT_EQ(data.Value(time), -1); // above the largest value reported
}

// Definitions over files the tests write on FS1.
const char* const TestDefs = R"(<nwxmlcounters><counterobjects>
  <counterobject name="Mon"><counters>
    <counter name="Count" persec="1"><filepath>SYS\XMLMON\values.xml</filepath><tagpath>root\count</tagpath></counter>
    <counter name="Comma"><filepath>SYS\XMLMON\values.xml</filepath><tagpath>root\texts\comma</tagpath></counter>
    <counter name="Minus"><filepath>SYS\XMLMON\values.xml</filepath><tagpath>root\texts\minus</tagpath></counter>
    <counter name="Fraction"><filepath>SYS\XMLMON\values.xml</filepath><tagpath>root\texts\fraction</tagpath></counter>
    <counter name="Empty"><filepath>SYS\XMLMON\values.xml</filepath><tagpath>root\texts\empty</tagpath></counter>
    <counter name="K1" valuedivider="1024"><filepath>SYS\XMLMON\values.xml</filepath><tagpath>root\k1</tagpath></counter>
    <counter name="K2" valuedivider="1024"><filepath>SYS\XMLMON\values.xml</filepath><tagpath>root\k2</tagpath></counter>
    <counter name="Picked"><filepath>SYS\XMLMON\values.xml</filepath><tagpath>root\whatever[id=two]\n</tagpath></counter>
    <counter name="Other"><filepath>SYS\XMLMON\other.xml</filepath><tagpath>root\n</tagpath></counter>
  </counters></counterobject>
  <counterobject name="Pair"><instances><instance type="static"/><instance type="static"/></instances><counters>
    <counter name="N"><filepath>SYS\XMLMON\%Inst1%.xml</filepath><tagpath>root\v[vol=%Inst2%]\n</tagpath></counter>
  </counters></counterobject>
</counterobjects></nwxmlcounters>)";

// Only the count varies between calls; the other elements stay fixed, so their expected values
// hold in any run. The two elements with an id serve "Picked", whose path asks for
// whatever[id=two]: the attribute decides and not the tag name, so the answer is 2 from the
// element called other.
QByteArray valuesFile(int count)
{
    return "<?xml version=\"1.0\"?>\r\n<root><count>" + QByteArray::number(count) +
           "</count><texts><comma>1,234 KB</comma><minus>-5</minus><fraction>12.5</fraction><empty/></texts>"
           "<k1>1536</k1><k2>2560</k2><item id=\"one\"><n>1</n></item><other id=\"two\"><n>2</n></other></root>";
}

// Just past what a server XML file may hold.
constexpr qsizetype MaxHugeContent = 16 * 1024 * 1024 + 4096;

// Runs collections against the simulator's files. The pool is shared by the tests of a suite,
// while the counters are built anew for each test and start out empty.
class XmlCollection : public ::testing::Test {
protected:
    // Also inherited by InventoryRuns, for which googletest calls it again, so that suite fills
    // the same static member with a pool of its own after this one's was released.
    static void SetUpTestSuite()
    {
        pool = MakeMonitorThreadPool(nullptr);
        ASSERT_TRUE(pool);
        pool->SetMonitoringStarted(true);
    }
    static void TearDownTestSuite() { pool.reset(); }
    void SetUp() override
    {
        // The three files are written before each test, which undoes what an earlier one did to
        // them, such as a count of 3000, oversized content or a deleted other.xml.
        put("\\\\FS1\\SYS\\XMLMON\\values.xml", valuesFile(1000));
        put("\\\\FS1\\SYS\\XMLMON\\other.xml", "<root><n>7</n></root>");
        put("\\\\FS1\\SYS\\XMLMON\\VOL1.xml", "<root><v vol=\"DATA\"><n>1</n></v><v vol=\"SYS\"><n>22</n></v></root>");
        counters.SetServerName("FS1");
        // In seconds: one is short enough for the waits below to see several runs.
        counters.SetInterval(1);
    }

    qint64 value(const QString& object, const QString& counter, const QString& instance = {})
    {
        // Starts at -2, which is not the -1 that stands for no value, so a call that leaves v
        // untouched fails the comparison instead of passing for an empty counter.
        qint64 v = -2;
        QDateTime time;
        counters.GetValue(object, counter, instance, v, time);
        return v;
    }
    qint64 rate(const QString& counter)
    {
        qint64 v = -2;
        QDateTime time;
        counters.GetRate("Mon", counter, {}, v, time);
        return v;
    }

    // The collections' file jobs run on the suite's pool.
    static inline std::shared_ptr<TMonitorThreadPool> pool;
    // Declared with the pool as an argument, so the static pool must exist before a fixture object
    // is built; SetUpTestSuite sees to that.
    TNWXMLCounters counters{TNWXMLCounterDefs::LoadFromText(QString::fromLatin1(TestDefs)), pool};
};

// Follows counters from registration through a first and a second content of the same file. It
// also pins which additions are refused, and that the jobs go by file and not by counter.
TEST_F(XmlCollection, ValuesAfterTheFirstRunRatesAfterTheSecond)
{
    EXPECT_TRUE(counters.IsDefined("mon", "COUNT"));
    EXPECT_FALSE(counters.IsDefined("Mon", "Nothing"));
    counters.SetPortalAccess("http://x", "u", "p");
    // Portal access is not held while no counter is registered; the same call at the end of the
    // test, with counters present, takes effect.
    EXPECT_FALSE(counters.HasPortalAccess()); // no counter yet

    counters.AddCounter("Mon", "Count", "");
    EXPECT_TRUE(counters.IsCollected("mon", "count", ""));
    EXPECT_EQ(value("Mon", "Count"), -1); // registered, not read yet
    EXPECT_EQ(rate("Count"), -1);
    for (const char* name : {"Comma", "Minus", "Fraction", "Empty", "K1", "K2", "Picked"})
        counters.AddCounter("Mon", name, "");
    counters.AddCounter("Pair", "N", "VOL1,SYS");
    counters.AddCounter("Mon", "Nothing", ""); // not defined: not registered
    counters.AddCounter("Pair", "N", "..,SYS"); // would leave the folder
    // The second instance goes only into the tag path here, yet a backslash in it is refused just
    // like one in a file name.
    counters.AddCounter("Pair", "N", "VOL1,a\\b");
    // Count, the seven of the loop and the one good Pair counter make nine. Eight of them read
    // values.xml, so there are only two files.
    EXPECT_EQ(counters.CounterCount(), 9);
    EXPECT_EQ(counters.FileNames(), QStringList({"\\\\FS1\\SYS\\XMLMON\\values.xml", "\\\\FS1\\SYS\\XMLMON\\VOL1.xml"}));

    ASSERT_TRUE(waitFor([&] { return value("Mon", "Count") == 1000; }));
    EXPECT_EQ(rate("Count"), -1) << "one read only";
    struct Expected {
        const char* counter;
        qint64 value;
    } expected[] = {
        {"Comma", 1234}, {"Minus", -5}, {"Fraction", 12}, {"Empty", -1}, {"K1", 2}, {"K2", 2}, {"Picked", 2},
    };
    for (const Expected& e : expected)
        EXPECT_EQ(value("Mon", e.counter), e.value) << e.counter;
    ASSERT_TRUE(waitFor([&] { return value("Pair", "N", "VOL1,SYS") == 22; }));

    put("\\\\FS1\\SYS\\XMLMON\\values.xml", valuesFile(3000));
    ASSERT_TRUE(waitFor([&] { return value("Mon", "Count") == 3000; }));
    // Taken straight after the wait: once the unchanged 3000 is stored a second time, the
    // difference between the last two stores is 0 and so is the rate.
    const qint64 r = rate("Count");
    EXPECT_GT(r, 0);
    // The bound is 2000 * 1000 / 500 = 4000 a second. The exact rate depends on when the two reads
    // happened, so only a range can be checked.
    EXPECT_LE(r, 2000 * 1000 / 500) << "2000 more within at least half a second";

    counters.SetPortalAccess("http://x", "u", "p");
    EXPECT_TRUE(counters.HasPortalAccess());
}

TEST_F(XmlCollection, UnreadCountersAreDroppedWithTheirFileJobs)
{
    // The jobs of earlier tests leave the pool once their last run ended.
    ASSERT_TRUE(waitFor([] { return pool->JobCount() == 0; }));
    // Two counters on two different files, so the pool gets two jobs. The exact count holds only
    // because the wait above let the jobs of other tests go first.
    counters.AddCounter("Mon", "Count", "");
    counters.AddCounter("Mon", "Other", "");
    EXPECT_EQ(pool->JobCount(), 2);
    ASSERT_TRUE(waitFor([&] { return value("Mon", "Other") == 7 && value("Mon", "Count") == 1000; }));

    const platform::ticks::Tick start = platform::ticks::now();
    {
        // The test clock stands in for the real ticks only within this block. Reading Count at 5 s
        // renews it, while Other was last read before start.
        platform::ticks::TestClock clock(start + 5000);
        value("Mon", "Count"); // read again five seconds on
        // At 10.5 s Count has been unread for 5.5 s and Other for at least 10.5 s. With an
        // interval of 1 s the limit of ten intervals lies between the two.
        clock.set(start + 10500);
        counters.Purge(false);
    }
    EXPECT_TRUE(counters.IsCollected("Mon", "Count", ""));
    EXPECT_FALSE(counters.IsCollected("Mon", "Other", "")); // ten intervals unread
    EXPECT_EQ(counters.FileNames(), QStringList{"\\\\FS1\\SYS\\XMLMON\\values.xml"});
    // Waited for and not just compared, since a job leaves the pool only when a run under way has
    // ended.
    EXPECT_TRUE(waitFor([] { return pool->JobCount() == 1; })); // its file job left the pool
    EXPECT_EQ(value("Mon", "Other"), -1);

    // With true the age does not matter: Count goes too, although it was read recently.
    counters.Purge(true);
    EXPECT_EQ(counters.CounterCount(), 0);
    EXPECT_TRUE(waitFor([] { return pool->JobCount() == 0; }));
}

// Two files of a little over 16 MB differ in what fills them. Blanks count as content and go past
// the cap; zero bytes after the closing tag are padding and do not, so that file still gives its
// value.
TEST_F(XmlCollection, AHugeFileIsRefusedNotReadWhole)
{
    // Content past the cap is refused; a short text with a long zero tail is not.
    QByteArray huge = "<root><n>5</n>" + QByteArray(MaxHugeContent, ' ') + "</root>";
    // Written directly and not through put, so its size is exactly that of the text, without the
    // 2048 zero bytes.
    ASSERT_EQ(nwclient::WriteServerFile("\\\\FS1\\SYS\\XMLMON\\other.xml", huge), 0);
    QByteArray padded = "<root><v vol=\"SYS\"><n>9</n></v></root>" + QByteArray(MaxHugeContent, '\0');
    put("\\\\FS1\\SYS\\XMLMON\\VOL1.xml", padded);
    counters.AddCounter("Mon", "Other", "");
    counters.AddCounter("Pair", "N", "VOL1,SYS");
    counters.AddCounter("Mon", "Count", "");
    ASSERT_TRUE(waitFor([&] { return value("Mon", "Count") == 1000; }));
    EXPECT_TRUE(waitFor([&] { return value("Pair", "N", "VOL1,SYS") == 9; }));
    EXPECT_EQ(value("Mon", "Other"), -1);
    // Refusing the file's content does not drop the counter; it stays registered and simply has no
    // value.
    EXPECT_TRUE(counters.IsCollected("Mon", "Other", ""));
    nwclient::DeleteServerFile("\\\\FS1\\SYS\\XMLMON\\other.xml");
}

TEST_F(XmlCollection, DisabledKeepsCountersAndValues)
{
    counters.AddCounter("Mon", "Count", "");
    ASSERT_TRUE(waitFor([&] { return value("Mon", "Count") == 1000; }));
    counters.SetEnabled(false);
    // A run that had already begun could otherwise read the new file and bring 2000 in spite of
    // the switch.
    QThread::msleep(300); // a run under way ends
    put("\\\\FS1\\SYS\\XMLMON\\values.xml", valuesFile(2000));
    // Longer than two intervals, so a collection that was still active would have picked up the
    // change by now.
    QThread::msleep(2500);
    EXPECT_EQ(value("Mon", "Count"), 1000);
    EXPECT_TRUE(counters.IsCollected("Mon", "Count", ""));
    // The counter was not added again: switching on resumes the collection for what was registered
    // before.
    counters.SetEnabled(true);
    EXPECT_TRUE(waitFor([&] { return value("Mon", "Count") == 2000; }));
}

// The schedule.
QDomDocument settings(const char* text)
{
    QDomDocument doc;
    EXPECT_TRUE(bool(doc.setContent(QByteArray(text))));
    return doc;
}

// The search goes from the volume's entry to the server's and then to the root, and takes the
// first that holds a usable setting. With none at all the interval is 1440 minutes.
TEST(InventorySchedule, FirstNodeThatApplies)
{
    const QDomDocument doc = settings(R"(<VolumeInventorySettings DoInventoryEveryMinutes="45"><Servers>
        <Server Name="fs1" DoInventoryEveryHours="2"><Volumes>
          <Volume Name="data" DoInventoryEveryMinutes="30"/>
          <Volume Name="SYS" DoInventoryEveryMinutes="zero"/>
          <Volume Name="NIGHT" DoInventoryAtTime="02:30"/>
        </Volumes></Server>
        <Server Name="APPS" DoInventoryEveryHours="0"/>
        <Server Name="LEGACY" DoInventoryAtTime="25:99"/>
      </Servers></VolumeInventorySettings>)");
    struct Case {
        const char* server;
        const char* volume;
        int minutes;
        QTime time;
    } cases[] = {
        {"FS1", "DATA", 30, {}},
        {"FS1", "SYS", 120, {}}, // its volume entry does not apply: the server's
        {"FS1", "OTHER", 120, {}},
        {"FS1", "NIGHT", 1440, QTime(2, 30)},
        {"APPS", "SYS", 45, {}}, // every 0 hours does not apply: the root's
        {"LEGACY", "SYS", 45, {}},
        {"OES1", "SYS", 45, {}},
    };
    // Names match without regard to case: FS1 and DATA find the entries fs1 and data. NIGHT gets
    // its time of day and keeps the 1440 minutes beside it. LEGACY's 25:99 is no time of day, so
    // the root's 45 minutes apply.
    for (const Case& c : cases) {
        const TInventorySchedule s = ChooseInventorySchedule(doc, c.server, c.volume);
        EXPECT_EQ(s.intervalMinutes, c.minutes) << c.server << " " << c.volume;
        EXPECT_EQ(s.timeOfDay, c.time) << c.server << " " << c.volume;
    }
    const QDomDocument none = settings("<VolumeInventorySettings><Servers/></VolumeInventorySettings>");
    EXPECT_EQ(ChooseInventorySchedule(none, "FS1", "SYS").intervalMinutes, 1440);
    EXPECT_EQ(ChooseInventorySchedule(QDomDocument(), "FS1", "SYS").intervalMinutes, 1440);

    EXPECT_EQ(ParseInventoryTime("02:30"), QTime(2, 30));
    EXPECT_EQ(ParseInventoryTime("2:30:15"), QTime(2, 30, 15));
    // The machine's own short time format must be read as well, so the text is produced with the
    // current locale instead of being written out here.
    EXPECT_EQ(ParseInventoryTime(QLocale().toString(QTime(14, 5), QLocale::ShortFormat)), QTime(14, 5));
    EXPECT_FALSE(ParseInventoryTime("later").isValid());

    // The shipped sample reads.
    SetVolumeInventorySettingsFileName(QStringLiteral(KAL_SOURCE_DIR "/share/VolumeInventorySettings.xml"));
    const QDomDocument shipped = LoadVolumeInventorySettings();
    EXPECT_EQ(ChooseInventorySchedule(shipped, "FS1", "DATA").intervalMinutes, 60);
    // The file name is held outside the test; left set, later tests would read the sample's
    // schedule instead of their own.
    SetVolumeInventorySettingsFileName({});
}

TEST(InventorySchedule, WhenARunIsDue)
{
    const QDate day(2026, 12, 16);
    // Twenty seconds past the half hour: a time of day is met by the whole minute and not only by
    // its first second.
    const QDateTime at0230(day, QTime(2, 30, 20));
    TInventorySchedule daily;
    daily.timeOfDay = QTime(2, 30);
    TInventorySchedule every;
    every.intervalMinutes = 30;
    const TInventorySchedule fallback;
    struct Case {
        const TInventorySchedule* schedule;
        QDateTime last, now;
        bool startedByJob, rootHeld, fileExists;
        // The expected answer. A time of day needs more than 10 minutes since the last start, so
        // 15 is enough and 10 is not. Away from 02:30 the 1440 minutes decide: 25 hours are
        // enough, while 23.5 hours, 1410 minutes, are not.
        bool due;
    } cases[] = {
        {&daily, at0230.addSecs(-15 * 60), at0230, true, true, true, true},
        {&daily, at0230.addSecs(-10 * 60), at0230, true, true, true, false}, // not more than 10 minutes
        {&daily, at0230.addDays(-1), at0230.addSecs(3600), true, true, true, true}, // 1440 minutes passed
        {&daily, at0230.addSecs(-23 * 3600), at0230.addSecs(1800), true, true, true, false},
        {&every, at0230.addSecs(-30 * 60), at0230, true, true, true, true},
        {&every, at0230.addSecs(-29 * 60), at0230, true, true, true, false},
        {&fallback, at0230.addSecs(-1440 * 60), at0230, true, true, true, true},
        {&fallback, at0230.addSecs(-1439 * 60), at0230, true, true, true, false},
        // No file, nothing parsed, nothing started: at once, whatever the last start.
        {&fallback, at0230.addSecs(-60), at0230, false, false, false, true},
        {&fallback, at0230.addSecs(-60), at0230, true, false, false, false},
        {&fallback, InventoryStartFromText(""), at0230, true, true, true, true}, // year 1: long passed
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The three flags matter together. With all of them false a run is due only a minute after
        // the last start; with startedByJob true the schedule decides again.
        EXPECT_EQ(InventoryDue(*c.schedule, c.last, c.now, c.startedByJob, c.rootHeld, c.fileExists), c.due) << i;
    }
}

// Start times are stored as a decimal day number, so a locale that writes a decimal comma must not
// change the text. Both directions are checked with German as the default locale.
TEST(InventorySchedule, StoredStartSurvivesALocaleWithCommas)
{
    MapStorage storage;
    SetNWXMLConfigStorage(&storage);
    // A default-constructed QLocale copies the current default, so it has to be made before
    // setDefault changes it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 08:15:30 is a broken fraction of a day, so the stored number is sure to need a decimal
    // separator.
    const QDateTime start(QDate(2026, 12, 16), QTime(8, 15, 30));
    StoreLastInventoryStart("FS1", "DATA", start);
    const QString text = storage.values.value("LastInventoryTimes.FS1:DATA");
    EXPECT_TRUE(text.contains('.')) << text.toStdString();
    EXPECT_FALSE(text.contains(','));
    EXPECT_EQ(LoadLastInventoryStart("FS1", "DATA"), start);
    storage.values["LastInventoryTimes.FS1:SYS"] = "46372,5"; // a store written with the locale's separator
    // Day 46372 is 16 December 2026 in Delphi's count and the half day is noon; the comma must be
    // taken as a decimal point.
    EXPECT_EQ(LoadLastInventoryStart("FS1", "SYS"), platform::fromDelphiDateTime(46372.5));
    // An unknown start becomes a time many centuries back, which makes any interval count as
    // passed.
    EXPECT_EQ(LoadLastInventoryStart("FS1", "NONE"), platform::fromDelphiDateTime(-657434.0));
    QLocale::setDefault(previous);
    // The storage is a local of this test and only its address was handed over, so it must be
    // withdrawn before the test ends.
    SetNWXMLConfigStorage(nullptr);
    EXPECT_EQ(LoadLastInventoryStart("FS1", "DATA"), platform::fromDelphiDateTime(-657434.0)); // no storage
}

// The reload is decided by the file's modification time and not by its content, so the test sets
// that time itself instead of relying on the moment of writing.
TEST(InventorySchedule, ANewSettingsStampReloads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("VolumeInventorySettings.xml");
    SetVolumeInventorySettingsFileName(path);
    auto writeSettings = [&](const QByteArray& text, const QDateTime& stamp) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Flushed before the time is set, since buffered text written out afterwards would move
        // the modification time again.
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    };
    TXMLFileData job("\\\\FS1\\DATA\\Volume_Inventory.xml", std::make_shared<TNWXMLCollectionState>());
    EXPECT_TRUE(job.IsInventoryFile());
    EXPECT_EQ(job.VolumeName(), "DATA");
    EXPECT_EQ(job.IntervalSeconds(), 15);
    job.ReloadInventorySettings(); // no file: the defaults
    EXPECT_EQ(job.Schedule().intervalMinutes, 1440);

    const QDateTime stamp(QDate(2026, 1, 1), QTime(10, 0));
    writeSettings(R"(<VolumeInventorySettings DoInventoryEveryMinutes="20"/>)", stamp);
    job.ReloadInventorySettings();
    EXPECT_EQ(job.Schedule().intervalMinutes, 20);
    writeSettings(R"(<VolumeInventorySettings DoInventoryEveryMinutes="50"/>)", stamp); // same stamp
    job.ReloadInventorySettings();
    // The text already says 50, but the stamp is the one seen before, so the 20 read earlier stays
    // in force.
    EXPECT_EQ(job.Schedule().intervalMinutes, 20);
    writeSettings(R"(<VolumeInventorySettings DoInventoryEveryMinutes="50"/>)", stamp.addSecs(60));
    job.ReloadInventorySettings();
    EXPECT_EQ(job.Schedule().intervalMinutes, 50);
    writeSettings("<VolumeInventorySettings", stamp.addSecs(120)); // broken: logged, defaults
    job.ReloadInventorySettings();
    // A file that cannot be parsed does not leave the earlier 50 in force; the schedule goes back
    // to 1440.
    EXPECT_EQ(job.Schedule().intervalMinutes, 1440);
    SetVolumeInventorySettingsFileName({});
}

// Runs through the simulated portal.
bool setPortalFault(const char* fault)
{
    THTMLPageImporter importer(environment->portalURL());
    return importer.GetPage(QStringLiteral("/testcontrol/portal?fault=") + fault);
}

// Adds what an inventory run needs to the collection fixture: a store for start times, a settings
// file name and a clock. These are reached through global setters, so each test has to leave them
// cleared.
class InventoryRuns : public XmlCollection {
protected:
    void SetUp() override
    {
        XmlCollection::SetUp();
        SetNWXMLConfigStorage(&storage);
        SetVolumeInventorySettingsFileName(dir.filePath("none.xml")); // no settings: 1440 minutes
    }
    // Runs before the members are destroyed, so the global pointer to storage is gone by the time
    // the map is.
    void TearDown() override
    {
        SetNWXMLConfigStorage(nullptr);
        SetVolumeInventorySettingsFileName({});
        SetInventoryClock({});
        setPortalFault("none");
    }

    MapStorage storage;
    QTemporaryDir dir;
};

TEST_F(InventoryRuns, AMissingInventoryIsRunAtOnceAndRead)
{
    // Uses the shipped definitions in a collection of its own, on the suite's pool, instead of the
    // fixture's test definitions.
    TNWXMLCounters inventory(TNWXMLCounterDefs::LoadFromFile(QStringLiteral(KAL_SOURCE_DIR "/share/NWXMLCntDefs.xml")), pool);
    inventory.SetServerName("FS1");
    inventory.SetInterval(1);
    nwclient::DeleteServerFile("\\\\FS1\\DATA\\Volume_Inventory.xml");
    inventory.AddCounter("Volume Inventory", "Files", "DATA");
    // Comes after AddCounter because access given to a collection without counters is not held.
    // The portal address is plain http, so the login over it has to be allowed explicitly.
    inventory.SetPortalAccess(environment->portalURL(), "admin.corp", AdminPassword);
    inventory.SetPortalAllowPlainLogin(true);
    qint64 files = -1;
    QDateTime time;
    // Waits twice as long as usual: the run has to go through the portal and the new file must
    // then be read before a count above 0 can appear.
    ASSERT_TRUE(waitFor(
        [&] {
            inventory.GetValue("Volume Inventory", "Files", "DATA", files, time);
            return files > 0;
        },
        30000));
    nwclient::ServerEntry entry;
    EXPECT_EQ(nwclient::StatServerEntry("\\\\FS1\\DATA\\Volume_Inventory.xml", entry), 0);
    EXPECT_NE(nwclient::StatServerEntry("\\\\FS1\\DATA\\Volume_Inventory.old", entry), 0); // deleted after the run
    const QString stored = storage.values.value("LastInventoryTimes.FS1:DATA");
    EXPECT_FALSE(stored.isEmpty());
    // No test clock is set here, so the stored start must lie within a minute of the real time.
    EXPECT_LT(std::abs(InventoryStartFromText(stored).secsTo(QDateTime::currentDateTime())), 60);
}

// Drives a single file job by hand, without the pool, so that each Execute has ended when the
// checks begin. The first run meets a portal error and the second a working portal.
TEST_F(InventoryRuns, AFailedRunRestoresTheOldFile)
{
    const QByteArray old = "<?xml version=\"1.0\"?><inventory><totals><files>77</files></totals></inventory>";
    put("\\\\FS1\\DATA\\Volume_Inventory.xml", old);
    ASSERT_TRUE(setPortalFault("500"));
    auto state = std::make_shared<TNWXMLCollectionState>();
    state->portalURL = environment->portalURL();
    state->portalUser = "admin.corp";
    state->portalPassword = AdminPassword;
    state->portalAllowPlainLogin = true;
    TXMLFileData job("\\\\FS1\\DATA\\Volume_Inventory.xml", state);
    TNWXMLCounter files;
    files.tagPath = "inventory\\totals\\files";
    // The job takes ownership of the counter, while the collection state is shared with it.
    job.AddCounter(std::make_unique<TCounterData>(state, files, "DATA"));
    // Two days ahead also tells the set clock from the real one: the stored start can equal it
    // only if the run asked the inventory clock.
    const QDateTime later = QDateTime::currentDateTime().addDays(2); // the schedule has long passed
    SetInventoryClock([later] { return later; });

    job.Execute();
    EXPECT_EQ(job.LastInventoryStart(), later);
    EXPECT_EQ(storage.values.value("LastInventoryTimes.FS1:DATA"), InventoryStartText(later));
    QByteArray content;
    ASSERT_EQ(nwclient::ReadServerFile("\\\\FS1\\DATA\\Volume_Inventory.xml", content), 0);
    // Compared by its beginning, as put added 2048 zero bytes after the text.
    EXPECT_TRUE(content.startsWith(old)); // put back
    nwclient::ServerEntry entry;
    EXPECT_NE(nwclient::StatServerEntry("\\\\FS1\\DATA\\Volume_Inventory.old", entry), 0);
    // The clock still stands at the moment of the attempt, so no minutes have passed. A failed run
    // thus waits for the next interval instead of being repeated at once.
    EXPECT_FALSE(job.InventoryDue()); // the attempt counts as the last start

    // With the portal well again the next due run brings the new file.
    ASSERT_TRUE(setPortalFault("none"));
    // Another two days are 2880 minutes, more than the 1440 of the default schedule, so the next
    // Execute starts a run again.
    const QDateTime much = later.addDays(2);
    SetInventoryClock([much] { return much; });
    job.Execute();
    ASSERT_EQ(nwclient::ReadServerFile("\\\\FS1\\DATA\\Volume_Inventory.xml", content), 0);
    EXPECT_FALSE(content.startsWith(old));
    EXPECT_TRUE(content.contains("<inventory server=\"FS1\" volume=\"DATA\""));
}

} // namespace
