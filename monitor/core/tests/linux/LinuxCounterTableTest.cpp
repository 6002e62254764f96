// The collector's reading of the script's output: fixed outputs through
// the counter table, and the real script run on this machine with stand-ins
// for df and ps that print awkward names.
#include "monitor/linux/LinuxCounterTable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Parse accepts only output inside a stats element, as
// OutputWithoutStatsChangesNothingAndResetForgets shows.
QString stats(const QString& body) { return "<stats>" + body + "</stats>"; }

QStringList instances(const TLinuxCounterTable& table, const QString& object)
{
    // The old entry shows up in the result if GetInstances appends to the list or leaves it alone
    // for an unknown object.
    QStringList list{"stale"};
    table.GetInstances(object, list);
    return list;
}

} // namespace

TEST(LinuxCounterTable, ProcessorInstancesAndShares)
{
    TLinuxCounterTable table;
    // The values of the cpus element add up to 100 and can be read as percentages: with il at 75
    // the utilization is 100 - 75 = 25. Those of cpu0 add up to 3 and have to be scaled first.
    ASSERT_TRUE(table.Parse(stats(R"(<sys ut="5000"/>
        <cpus us="10" sy="10" ni="0" il="75" hw="0" sw="0" io="5">
          <cpu id="cpu0" us="1" sy="1" ni="0" il="1" hw="0" sw="0" io="0"/>
          <cpu id="cpu1" us="0" sy="0" ni="0" il="0" hw="0" sw="0" io="0"/>
        </cpus>)")));
    EXPECT_EQ(instances(table, "Processor"), QStringList({"_Total", "cpu0", "cpu1"}));
    // Object names are matched without regard to case.
    EXPECT_EQ(instances(table, "processor"), QStringList({"_Total", "cpu0", "cpu1"}));
    EXPECT_TRUE(instances(table, "Nothing").isEmpty());

    const std::pair<const char*, qint64> values[] = {
        {"Processor|% User Time|_Total", 10},
        {"Processor|% Idle Time|_Total", 75},
        {"Processor|% IO Wait Time|_Total", 5},
        {"Processor|% Utilization|_Total", 25},
        // 1/3 each: 33.3 -> 33; utilization 100 - 33.
        {"Processor|% User Time|cpu0", 33},
        {"Processor|% Utilization|cpu0", 67},
        // Times summing to 0 set nothing.
        {"Processor|% User Time|cpu1", -1},
        {"Processor|% Utilization|cpu1", -1},
        // Unknown objects, instances and counters; paths of the wrong shape.
        {"Processor|% Utilization", -1},
        {"Processor|Nothing|_Total", -1},
        {"Disk|Reads", -1},
        {"Processor", -1},
        {"", -1},
    };
    for (const auto& [path, expected] : values)
        EXPECT_EQ(table.GetValue(path), expected) << path;
}

TEST(LinuxCounterTable, MemorySwapVolumesUsersAndTheirPercentages)
{
    TLinuxCounterTable table;
    // Buffers and cache count as available to processes: 700 - (100 + 150) = 450 used and 300 +
    // 250 = 550 available. Volume sizes are in units of 1024 bytes, and cu is in tenths of a
    // percent. Volumes are found inside a nested element too, while a volume or user without a
    // name is left out of the totals.
    ASSERT_TRUE(table.Parse(stats(R"(<sys ut="1000" us="3" di="Debian &amp; co" kv="6.1" nm="oes1"/>
        <tasks ru="2" sl="30" st="1" un="1"/>
        <mem fr="300" us="700" bu="100" ca="150"/>
        <swap fr="1" us="2"/>
        <vols><group><vol mn="/" fr="3" us="1"/><vol mn="/mnt/my disk" fr="1" us="1"/></group><vol fr="9" us="9"/></vols>
        <users><usr nm="root" pc="10" cu="125"/><usr nm="ann" pc="2" cu="135"/><usr pc="7" cu="7"/></users>
        <other x="1"/>)")));
    const std::pair<const char*, qint64> values[] = {
        {"System|Uptime", 1000},
        {"System|Users|-", 3},
        {"Processes|Total", 34},
        {"Processes|Undead", 1},
        {"Memory|Total Bytes", 1000},
        {"Memory|% Used", 70},
        {"Memory|% Available", 30},
        {"Memory|Used Bytes by Processes", 450},
        {"Memory|Available Bytes for Processes", 550},
        {"Memory|% Used by Processes", 45},
        {"Memory|% Available for Processes", 55},
        {"Swap|Total Bytes", 3},
        {"Swap|% Available", 33},
        {"Swap|% Used", 67},
        {"Volume|Free Bytes|/", 3072},
        {"Volume|Total Bytes|/", 4096},
        {"Volume|% Used Space|/", 25},
        {"Volume|% Free Space|/", 75},
        {"Volume|% Used Space|/mnt/my disk", 50},
        {"Volume|Used Bytes|_Total", 2048},
        {"Volume|% Free Space|_Total", 67}, // 4 of 6
        // 12.5 -> 12 and 13.5 -> 14: half to even.
        {"User|% CPU Utilization|root", 12},
        {"User|% CPU Utilization|ann", 14},
        {"User|Process Count|_Total", 12},
        {"User|% CPU Utilization|_Total", 26},
    };
    for (const auto& [path, expected] : values)
        EXPECT_EQ(table.GetValue(path), expected) << path;
    // Instances come in character order, not in the order of the output: "/" sorts before "_", and
    // "_" before small letters.
    EXPECT_EQ(instances(table, "Volume"), QStringList({"/", "/mnt/my disk", "_Total"}));
    EXPECT_EQ(instances(table, "User"), QStringList({"_Total", "ann", "root"}));
    EXPECT_EQ(table.Distribution(), "Debian & co");
    EXPECT_EQ(table.HostName(), "oes1");

    // Empty totals leave the percentages unset.
    TLinuxCounterTable empty;
    // Missing attributes count as 0, so the totals are 0. A share of 0 cannot be computed and
    // stays at -1.
    empty.Parse(stats(R"(<mem fr="0" us="0"/><swap/><vols/>)"));
    EXPECT_EQ(empty.GetValue("Memory|Total Bytes"), 0);
    EXPECT_EQ(empty.GetValue("Memory|% Used"), -1);
    EXPECT_EQ(empty.GetValue("Swap|% Used"), -1);
    EXPECT_EQ(empty.GetValue("Volume|Total Bytes|_Total"), 0);
    EXPECT_EQ(empty.GetValue("Volume|% Used Space|_Total"), -1);
}

TEST(LinuxCounterTable, NetworkInterfacesTotalsAndRates)
{
    TLinuxCounterTable table;
    // One run of the script at the given uptime in milliseconds. The lo figure is used for
    // received and sent bytes alike, the eth0 figure for received bytes only, and eth0 sits in a
    // nested element to show that depth does not matter.
    auto pass = [&](qint64 uptime, qint64 lo, qint64 eth) {
        return table.Parse(stats(QString(R"(<sys ut="%1"/><net>
            <int nm="lo" rb="%2" tb="%2" rp="1" tp="1" to="4"/>
            <x><int nm="eth0" rb="%3" tb="0" rp="2" tp="3" tca="1"/></x>
            <int rb="1000000" tb="1000000"/>
            <tcp sl="4" se="3" sw="2" ts="10"/></net>)")
                                      .arg(uptime)
                                      .arg(lo)
                                      .arg(eth)));
    };
    ASSERT_TRUE(pass(10000, 100, 50));
    // The nameless interface counts nowhere, not even in the total.
    EXPECT_EQ(instances(table, "Network Interface"), QStringList({"_Total", "eth0", "lo"}));
    EXPECT_EQ(table.GetValue("Network Interface|Bytes Received|_Total"), 150);
    // lo counts twice, 100 received and 100 sent, and eth0 adds 50, which makes 250.
    EXPECT_EQ(table.GetValue("Network Interface|Bytes Total|_Total"), 250);
    EXPECT_EQ(table.GetValue("Network Interface|Packets Total|eth0"), 5);
    EXPECT_EQ(table.GetValue("Network Interface|Packets TX Buffer Errors|lo"), 4);
    EXPECT_EQ(table.GetValue("Network Interface|Carrier Losses|_Total"), 1);
    EXPECT_EQ(table.GetValue("TCP|Sockets Total"), 10);
    // A known counter without an earlier pass has the rate 0; an unknown one has -1, as shown
    // below.
    EXPECT_EQ(table.GetRate("Network Interface|Bytes Received|lo/sec"), 0); // no earlier pass

    ASSERT_TRUE(pass(14000, 500, 50)); // 4 s of server time later
    // 400 bytes more in 4000 ms of uptime is 100 per second. The time comes from the output and
    // not from the local clock.
    EXPECT_EQ(table.GetRate("Network Interface|Bytes Received|lo/sec"), 100);
    EXPECT_EQ(table.GetRate("Network Interface|Bytes Received|eth0/sec"), 0);
    EXPECT_EQ(table.GetRate("Network Interface|Bytes Received|_Total/sec"), 100);
    EXPECT_EQ(table.GetRate("Network Interface|Nothing|lo/sec"), -1);

    // Uptime 0 keeps the sample time: every rate of the pass is 0.
    ASSERT_TRUE(pass(0, 900, 90));
    // The counters move on to the new values although the time stays, and with no time between the
    // passes the rate is 0 and not a division by zero.
    EXPECT_EQ(table.SampleTime(), 14000u);
    EXPECT_EQ(table.GetValue("Network Interface|Bytes Received|lo"), 900);
    EXPECT_EQ(table.GetRate("Network Interface|Bytes Received|lo/sec"), 0);
    EXPECT_EQ(table.GetRate("Network Interface|Bytes Received|_Total/sec"), 0);

    // Uptimes past 32 bits wrap modulo 4294967295.
    ASSERT_TRUE(pass(4294967295LL + 16000, 1300, 90));
    EXPECT_EQ(table.SampleTime(), 16000u);
    // 4294967295 + 16000 wraps to 16000, which is 2 s after the kept 14000. The bytes rose from
    // 900 to 1300, so the rate is 400 / 2 = 200.
    EXPECT_EQ(table.GetRate("Network Interface|Bytes Received|lo/sec"), 200);
}

TEST(LinuxCounterTable, OutputWithoutStatsChangesNothingAndResetForgets)
{
    TLinuxCounterTable table;
    ASSERT_TRUE(table.Parse(stats(R"(<sys ut="1000" di="D" kv="K"/><tasks ru="1"/>)")));
    // Nothing at all, text that is no XML, and the wrong root element. Each is refused, and the
    // value 1 from the first output stays.
    for (const QString& output : {QString(), QString("garbage <b>"), QString("<stat><tasks ru=\"9\"/></stat>")})
        EXPECT_FALSE(table.Parse(output)) << output.toStdString();
    EXPECT_EQ(table.GetValue("Processes|Running"), 1);
    // Unreadable numbers count as 0.
    ASSERT_TRUE(table.Parse(stats(R"(<tasks ru="x" sl="-" st="3"/>)")));
    EXPECT_EQ(table.GetValue("Processes|Running"), 0);
    // The two unreadable numbers add 0, leaving 0 + 0 + 3.
    EXPECT_EQ(table.GetValue("Processes|Total"), 3);
    table.Reset();
    // After Reset the counter is unset, which reads as -1, and not 0 as after an unreadable
    // number.
    EXPECT_EQ(table.GetValue("Processes|Running"), -1);
    EXPECT_TRUE(instances(table, "Processes").isEmpty());
    EXPECT_TRUE(table.Distribution().isEmpty());
}

// Runs the real script with bash and passes its output through the same table the collector uses,
// so a name has to survive both the escaping in the script and the parsing.
TEST(LinuxCollectScript, RunsHereAndEscapesEveryName)
{
    const QString script = QStringLiteral(KAL_SOURCE_DIR "/share/linuxcollect.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readLine().startsWith("#VER "));

    // df and ps stand-ins with a mount point holding blanks and markup,
    // and a user name with markup.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    // Writes a small shell script under the name of a system command into the private folder.
    auto tool = [&](const QString& name, const QByteArray& body) {
        QFile f(bin.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        // Without the execute permission the search through PATH would pass over the file and run
        // the system's own command.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // The row for /proc has no blocks at all and must not appear as a volume.
    tool("df", "echo 'Filesystem 1024-blocks Used Available Capacity Mounted on'\n"
               "echo '/dev/sda1 100 40 60 40% /'\n"
               "echo '/dev/sdb1 10 5 5 50% /mnt/my \"odd\" <disk> & more'\n"
               "echo 'none 0 0 0 - /proc'\n");
    // Two processes of one user, to be counted together, and a second user whose name holds
    // markup.
    tool("ps", "echo 'root 1.5'\necho 'root 0.0'\necho 'a<b>&c 2.0'\n");

    QProcess bash;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The private folder comes first so that its df and ps are found before the real ones; the
    // rest of PATH stays for the other commands the script needs.
    environment.insert("PATH", bin.path() + ":" + environment.value("PATH"));
    bash.setProcessEnvironment(environment);
    bash.start("bash", {script});
    // Also fails if the script cannot be started or takes longer than 30 s.
    ASSERT_TRUE(bash.waitForFinished(30000));
    ASSERT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    const QString output = QString::fromUtf8(bash.readAllStandardOutput());

    TLinuxCounterTable table;
    ASSERT_TRUE(table.Parse(output)) << output.toStdString();
    const QString odd = "/mnt/my \"odd\" <disk> & more";
    EXPECT_EQ(instances(table, "Volume"), QStringList({"/", odd, "_Total"}));
    // df reports blocks of 1024 bytes, so 5 available blocks are 5120 bytes.
    EXPECT_EQ(table.GetValue("Volume|Free Bytes|" + odd), 5 * 1024);
    EXPECT_EQ(table.GetValue("Volume|% Used Space|/"), 40);
    EXPECT_EQ(instances(table, "User"), QStringList({"_Total", "a<b>&c", "root"}));
    EXPECT_EQ(table.GetValue("User|Process Count|root"), 2);
    EXPECT_EQ(table.GetValue("User|% CPU Utilization|a<b>&c"), 2);

    // The rest comes from this machine.
    EXPECT_GT(table.GetValue("System|Uptime"), 0);
    EXPECT_GE(table.GetValue("Processes|Total"), 1);
    // The load of the machine is not known, so from here on only ranges can be checked.
    const qint64 used = table.GetValue("Memory|% Used");
    EXPECT_GE(used, 0);
    EXPECT_LE(used, 100);
    const qint64 busy = table.GetValue("Processor|% Utilization|_Total");
    EXPECT_GE(busy, 0);
    EXPECT_LE(busy, 100);
    EXPECT_TRUE(instances(table, "Network Interface").contains("lo"));
    EXPECT_GE(table.GetValue("TCP|Sockets Total"), 0);
    EXPECT_FALSE(table.Kernel().isEmpty());
}
