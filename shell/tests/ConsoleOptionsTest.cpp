// The stored options: defaults, the registry forms the monitor reads,
// round trips, changes by another console, the one-time colour change.
#include "shell/ConsoleOptions.h"
#include "platform/Registry.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using platform::RegistryKey;
using platform::RegRoot;

namespace {

const QString kOptionsKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Options");
const QString kServerKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\DefServerProperties");

// Each test starts without stored options, because the whole Tovik tree is deleted first; what a
// test then finds in the registry it, or the options object it uses, has written.
class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegistryKey::create(RegRoot::CurrentUser, "Software").deleteSubKeyTree("Tovik");
    }
    static QString stored(const QString& name, const QString& key = kOptionsKey)
    {
        const auto k = RegistryKey::open(RegRoot::CurrentUser, key);
        return k && k->valueExists(name) ? k->readString(name) : QStringLiteral("<none>");
    }
    // Writes as text only, creating the key if needed; values of other registry types have to be
    // written by the test itself.
    static void store(const QString& name, const QString& value)
    {
        RegistryKey::create(RegRoot::CurrentUser, kOptionsKey).writeString(name, value);
    }
    // The key's time has millisecond steps: a write by another console
    // must come after the last load to be told from it.
    static void nextTimeStep() { QThread::msleep(3); }
};

} // namespace

TEST_F(Options, DefaultsOfAFirstStart)
{
    TConsoleOptions options;
    const TOptionValues& v = options.Values();
    EXPECT_EQ(v, TOptionValues{});
    EXPECT_TRUE(v.useShortNames);
    EXPECT_EQ(v.trendsPath, "");
    EXPECT_TRUE(v.autoDeleteTrends);
    EXPECT_EQ(v.removeTrendsOlderDays, 90);
    EXPECT_EQ(v.startupSearchPath, "C:;C:\\NWSERVER");
    EXPECT_EQ(v.checkEveryDays, 7);
    // 33023 is 0x0080FF, the same colour the one-time change puts in place of yellow, so a first
    // start has no chart colour to convert.
    EXPECT_EQ(v.chartColor, 33023);
    EXPECT_EQ(v.high2Color, 0x0000FF);
    // The top bit is set, so the signed value is negative: 0xFF00000F is -16777201. Colours are
    // compared as signed 32-bit numbers throughout.
    EXPECT_EQ(v.totalsColor, std::int32_t(0xFF00000F));
    EXPECT_EQ(v.externalEditorText, "Notepad.exe");
    EXPECT_TRUE(v.askForCloseFileOp);
    EXPECT_FALSE(v.allowMultipleNodes);
    EXPECT_EQ(options.ServerDefaults(), TDefServerProperties{});
    EXPECT_EQ(options.ServerDefaults().healthMonitoringSeconds, 60);
    EXPECT_EQ(options.ServerDefaults().statusCheckSeconds, 30);

    // No key yet: nothing changed outside, and nothing to read.
    EXPECT_FALSE(options.StoreKeyTime().isValid());
    EXPECT_FALSE(options.StoreChangedOutside());
    options.LoadSettings();
    EXPECT_EQ(options.LastError(), "");
    // The first load also did the one-time colour change, and stored it.
    TOptionValues expected;
    // With no yellow among the two colours concerned, the first load may differ from the defaults
    // in this flag alone.
    expected.chartColorsMigrated = true;
    EXPECT_EQ(options.Values(), expected);
    // The flag chartColorsMigrated is stored under this unlike name. Loading has therefore written
    // to the key, and the next check shows that this write is not taken for another console's.
    EXPECT_EQ(stored("chbNewChartsHidden.Checked"), "True");
    EXPECT_FALSE(options.StoreChangedOutside());
}

TEST_F(Options, RoundTripInTheFormsTheMonitorReads)
{
    TConsoleOptions options;
    // A reference into the options object: the assignments below change what SaveSettings writes,
    // without a separate step to hand them back.
    TOptionValues& v = options.Values();
    v.trendsPath = "/srv/trends";
    v.autoDeleteTrends = false;
    v.removeTrendsOlderDays = 30;
    v.showNss = true;
    v.showLongFileNames = false;
    v.startupSearchPath = "C:\\NW";
    v.chartColor = 0x123456;
    v.totalsColor = std::int32_t(0xFF000005);
    v.externalViewerFile = "/usr/bin/less";
    v.scanActive = false;
    v.closeFileForConns = true;
    v.askForCloseFileOp = false;
    v.checkEveryDays = 365;
    // Set beforehand because a load turns the flag on when it finds it off; with false here the
    // values read back would differ from the saved ones.
    v.chartColorsMigrated = true;
    // Not stored: every start begins with these.
    v.highlightUtilization = false;
    v.high1Percent = 10;
    v.high2Percent = 20;
    options.SaveSettings();
    EXPECT_EQ(options.LastError(), "");

    // Flags are stored as the words True and False and numbers as decimal text, colours too:
    // 0x123456 must read "1193046".
    EXPECT_EQ(stored("TrendsPath.Text"), "/srv/trends");
    EXPECT_EQ(stored("cb_AutoDeleteTrends.Checked"), "False");
    EXPECT_EQ(stored("edRemoveTrendsOlder.Value"), "30");
    EXPECT_EQ(stored("cb_ShowNSS.Checked"), "True");
    EXPECT_EQ(stored("clChart.SelectedColor"), QString::number(0x123456));
    EXPECT_EQ(stored("HighlightUtilization.Checked"), "<none>");
    EXPECT_EQ(stored("speHigh1.Value"), "<none>");
    // Counts the whole key, so an option that starts or stops being stored changes the number and
    // has to be matched here.
    EXPECT_EQ(RegistryKey::open(RegRoot::CurrentUser, kOptionsKey)->valueNames().size(), 53);

    TConsoleOptions other;
    other.LoadSettings();
    // Starts from what was saved and puts back the defaults of the three options that are not
    // stored: 10 and 20 percent were set, yet a new object must show 50 and 75.
    TOptionValues expected = v;
    expected.highlightUtilization = true;
    expected.high1Percent = 50;
    expected.high2Percent = 75;
    EXPECT_EQ(other.Values(), expected);
}

TEST_F(Options, UnreadableValuesKeepTheirDefaults)
{
    // The first four values each fail in their own way: no flag word, a digit string with a letter
    // behind it, a number too large for 32 bits, and empty text. None of them may raise an error.
    store("CanonicBox.Checked", "Maybe");
    store("edRemoveTrendsOlder.Value", "12x");
    store("CheckEveryDays.Value", "99999999999");
    store("cb_UseSLP.Checked", "");
    store("cb_ShowNSS.Checked", "true"); // case ignored
    // Above the largest signed 32-bit number, but its 32 bits are taken as they are and give
    // -16777201, unlike 99999999999, which does not fit.
    store("clOther.SelectedColor", "4278190095"); // $FF00000F written unsigned
    RegistryKey::create(RegRoot::CurrentUser, kOptionsKey)
        .writeMultiString("TrendsPath.Text", {"a", "b"});
    RegistryKey::create(RegRoot::CurrentUser, kOptionsKey).writeInteger("RP_LocalDisk.Checked", 0);
    TConsoleOptions options;
    options.LoadSettings();
    EXPECT_TRUE(options.Values().useShortNames);
    EXPECT_EQ(options.Values().removeTrendsOlderDays, 90);
    EXPECT_EQ(options.Values().checkEveryDays, 7);
    EXPECT_TRUE(options.Values().showNss);
    EXPECT_EQ(options.Values().otherColor, std::int32_t(0xFF00000F));
    EXPECT_EQ(options.Values().trendsPath, "");
    EXPECT_FALSE(options.Values().localDisk);
    EXPECT_FALSE(options.Values().useSlp);
    EXPECT_EQ(options.LastError(), "");

    // Day counts beyond their edits' range are taken as the edits show them.
    store("edRemoveTrendsOlder.Value", "1000");
    store("CheckEveryDays.Value", "-4");
    // A readable number out of range is moved to the nearest limit, not dropped: 1000 becomes 365
    // and -4 becomes 1, where unreadable text left 90 and 7.
    options.LoadSettings();
    EXPECT_EQ(options.Values().removeTrendsOlderDays, 365);
    EXPECT_EQ(options.Values().checkEveryDays, 1);
}

TEST_F(Options, DamagedRegistryLeavesTheOptionsAndSaysWhy)
{
    TConsoleOptions options;
    options.Values().showNss = true;
    const QString registryFile = platform::Registry::filePath(RegRoot::CurrentUser);
    platform::Registry::reopen();
    // SQLite keeps these two files beside a database. They are removed so that the overwritten
    // main file is all there is to read.
    QFile::remove(registryFile + "-wal");
    QFile::remove(registryFile + "-shm");
    {
        QFile file(registryFile);
        // Opening for writing alone empties the file, so the 8192 equal bytes below become its
        // whole content.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, '\x5a'));
    }
    options.LoadSettings();
    // Set in memory before the load and not a default, so it shows that a failed load leaves the
    // values alone instead of resetting them.
    EXPECT_TRUE(options.Values().showNss);
    EXPECT_NE(options.LastError(), "");
    EXPECT_FALSE(options.StoreChangedOutside());
    options.SaveSettings();
    EXPECT_NE(options.LastError(), "");
    options.LoadServerDefaults();
    EXPECT_EQ(options.ServerDefaults(), TDefServerProperties{});
    // Lets go of the damaged registry and deletes its file, so the next test's SetUp does not meet
    // it.
    platform::Registry::reopen();
    QFile::remove(registryFile);
}

TEST_F(Options, AChangeByAnotherConsoleIsSeenOnce)
{
    TConsoleOptions mine;
    mine.LoadSettings();
    EXPECT_FALSE(mine.StoreChangedOutside());
    // My own save is no change from outside.
    nextTimeStep();
    mine.Values().showNss = true;
    mine.SaveSettings();
    EXPECT_FALSE(mine.StoreChangedOutside());

    nextTimeStep();
    TConsoleOptions theirs;
    // Loading first matters: a save writes all stored options, so without it this object would put
    // the default showNss over the value saved above.
    theirs.LoadSettings();
    theirs.Values().removeTrendsOlderDays = 14;
    theirs.SaveSettings();
    EXPECT_TRUE(mine.StoreChangedOutside());
    EXPECT_TRUE(mine.StoreChangedOutside()); // asking does not reset it
    mine.LoadSettings();
    EXPECT_EQ(mine.Values().removeTrendsOlderDays, 14);
    EXPECT_TRUE(mine.Values().showNss);
    EXPECT_FALSE(mine.StoreChangedOutside());
    // A load notes the key's time, and a change from outside shows as a difference from it; hence
    // the check just above is false again.
    EXPECT_EQ(mine.LastLoaded(), mine.StoreKeyTime());
}

TEST_F(Options, ChartColorsChangeFromYellowOnlyOnce)
{
    // All three start as 65535, yellow. The load must turn the chart and first high colours into
    // 33023 and leave the third, to show that the change is limited to those two.
    store("clChart.SelectedColor", QString::number(0x00FFFF));
    store("clHigh1.SelectedColor", QString::number(0x00FFFF));
    store("clOther.SelectedColor", QString::number(0x00FFFF));
    TConsoleOptions first;
    first.LoadSettings();
    EXPECT_EQ(first.Values().chartColor, 0x0080FF);
    EXPECT_EQ(first.Values().high1Color, 0x0080FF);
    EXPECT_EQ(first.Values().otherColor, 0x00FFFF); // not one of the two
    EXPECT_EQ(stored("clChart.SelectedColor"), QString::number(0x0080FF));
    EXPECT_EQ(stored("chbNewChartsHidden.Checked"), "True");

    // Yellow chosen afterwards stays yellow.
    first.Values().chartColor = 0x00FFFF;
    // The flag is already stored as True, so the later load skips the change and the user's own
    // yellow survives.
    first.SaveSettings();
    TConsoleOptions later;
    later.LoadSettings();
    EXPECT_EQ(later.Values().chartColor, 0x00FFFF);
}

TEST_F(Options, DefaultServerPropertiesOfTheirOwnKey)
{
    TConsoleOptions options;
    options.ServerDefaults().monitoring = false;
    options.ServerDefaults().xmlMonitoring = true;
    options.ServerDefaults().healthMonitoringSeconds = 120;
    options.SaveServerDefaults();
    EXPECT_EQ(stored("cbMonitoring.Checked", kServerKey), "False");
    EXPECT_EQ(stored("cbXMLMonitoring.Checked", kServerKey), "True");
    EXPECT_EQ(stored("edHealthMonitoringTime.Tag", kServerKey), "120");
    // Not set by the test, so its default of 30 shows that a save writes unchanged intervals too.
    // The name differs from the field: this is statusCheckSeconds.
    EXPECT_EQ(stored("edNLMMonitoringTime.Tag", kServerKey), "30");

    TConsoleOptions other;
    other.LoadServerDefaults();
    EXPECT_EQ(other.ServerDefaults(), options.ServerDefaults());

    // A stored 0 reads as the frame's own interval.
    RegistryKey::create(RegRoot::CurrentUser, kServerKey).writeString("edHealthMonitoringTime.Tag", "0");
    RegistryKey::create(RegRoot::CurrentUser, kServerKey).writeString("edNLMMonitoringTime.Tag", "0");
    // This object held 120 from its earlier load, so reading 60 shows that 0 brings the default
    // back and does not keep the previous interval.
    other.LoadServerDefaults();
    EXPECT_EQ(other.ServerDefaults().healthMonitoringSeconds, 60);
    EXPECT_EQ(other.ServerDefaults().statusCheckSeconds, 30);
}
