// The parsers of the Linux process and open-file lists, on outputs of ps,
// top and lsof as the tools print them, and what the lists report to the
// provider in front of them.
#include "foundation/ListFieldDef.h"
#include "foundation/Packet.h"
#include "monitor/datalists/LinuxDataProviders.h"
#include "monitor/datalists/LinuxOutputScanner.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>

namespace {

// A server the lists never reach: no SSH login.
class NoLoginServer : public IMonitoredSshServer {
public:
    QString GetIPAddress() override { return QStringLiteral("127.0.0.1"); }
    QString GetSSHAddress() override { return GetIPAddress(); }
    void GetSSHData(QString& user, QString& password, qint32& port) override
    {
        // The empty login is what keeps the sources from running anything: Kill on such a server
        // is expected to answer "Couldn't connect to server."
        user.clear();
        password.clear();
        port = 22;
    }
};

// Records what a source reports, as the cached provider would hear it.
class RecordingSubscriber : public IDataListSourceSubscriber {
public:
    // Keys are kept in order of arrival and duplicates stay, so comparing the vector also shows a
    // row that was reported twice or out of order.
    void ItemChanged(qint32 key, const IPacket& row) override
    {
        changed.push_back(key);
        // A later report of the same key replaces the row, so the map holds the latest values for
        // each key.
        rows[key] = row;
    }
    void ItemDeleted(qint32 key) override { deleted.push_back(key); }
    void Reset() override { ++resets; }
    void Clear()
    {
        // Only the reports start over. The rows stay, because an unchanged row is not sent again
        // in the next pass.
        changed.clear();
        deleted.clear();
    }

    std::vector<qint32> changed;
    std::vector<qint32> deleted;
    std::map<qint32, IPacket> rows;
    int resets = 0;
};

// The values of a row in the order of the columns.
std::vector<TPacketVariant> valuesOf(const IPacket& row, const std::vector<TLinuxListColumn>& columns)
{
    std::vector<TPacketVariant> values;
    // Reading moves the position in the packet, so the row is taken back to its start before the
    // first field.
    row->Rewind();
    // The fields are read one after another without names, so the columns must be those of the
    // list the row came from, in the same order.
    for (const TLinuxListColumn& column : columns)
        values.push_back(GetFieldValueOrDefault(*row, column.TypeCode));
    return values;
}

// Every line gets its newline, the last one too, as the tool's own output would have.
QString ps(const QStringList& lines) { return lines.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

} // namespace

// Times come back in days and numbers as rounded integers. Text that cannot be read gives 0 rather
// than an error, so one bad field does not cost the whole line.
TEST(LinuxOutputScanner, PsTimesAndNumbers)
{
    struct TimeCase {
        const char* text;
        double days;
    };
    // The length of the text decides its form: eight characters are hh:mm:ss and eleven are
    // dd-hh:mm:ss. "02-03:00:00" gives 2 days and 3 hours, 2.125; "aa:01:02" has the right length
    // and gives 0 hours, 1 minute and 2 seconds, 62 seconds in all.
    const TimeCase times[] = {
        {"00:01:30", 90.0 / 86400},
        {"02-03:00:00", 2 + 3.0 / 24},
        {"1-02:03:04", 0},  // ten characters: no form ps prints
        {"00:01", 0},
        {"00-00:00", 0},
        {"aa:01:02", 62.0 / 86400}, // a part that is no number counts 0
        {"", 0},
    };
    for (const TimeCase& c : times)
        EXPECT_DOUBLE_EQ(linuxoutput::PsTime(QString::fromLatin1(c.text)), c.days) << c.text;

    struct NumberCase {
        const char* text;
        qint32 value;
    };
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2 and 0.5 gives 0. Values that do
    // not fit a qint32 or are not finite give 0.
    const NumberCase numbers[] = {
        {"0.5", 0}, {"1.5", 2}, {"2.5", 2}, {"1.2", 1}, {"99.9", 100},
        {"0,5", 0}, {"3,7", 4}, // a server printing a decimal comma
        {"x", 0}, {"", 0}, {"1e99", 0}, {"nan", 0}, {"inf", 0},
    };
    for (const NumberCase& c : numbers)
        EXPECT_EQ(linuxoutput::RoundedNumber(QString::fromLatin1(c.text)), c.value) << c.text;

    // This check finds where a process name ends, as names may hold spaces. "880" passes while
    // "42" does not, so a short number at the end of a name is not taken for the CPU column; a
    // letter, as in "v1.2", rules a word out as well.
    EXPECT_TRUE(linuxoutput::IsPsNumber(u"0.0"));
    EXPECT_TRUE(linuxoutput::IsPsNumber(u"880"));
    EXPECT_FALSE(linuxoutput::IsPsNumber(u"42"));
    EXPECT_FALSE(linuxoutput::IsPsNumber(u"v1.2"));
}

TEST(LinuxOutputScanner, StateNamesAndFileCodes)
{
    // An unlisted single letter is "Unknown", while text that is not exactly one letter, such as
    // "Ss" or the empty text, is "Invalid".
    const std::pair<const char*, const char*> states[] = {
        {"D", "Uninterruptible Sleep"}, {"R", "Running"}, {"S", "Sleeping"}, {"T", "Stopped"}, {"W", "Paging"},
        {"X", "Dead"}, {"Z", "Defunct"}, {"I", "Idle"}, {"Q", "Unknown"}, {"Ss", "Invalid"}, {"", "Invalid"},
    };
    for (const auto& [letter, name] : states)
        EXPECT_EQ(ProcessStateName(QString::fromLatin1(letter)), QString::fromLatin1(name)) << letter;

    // Numbers from lsof stand for themselves, and its words get negative codes so that they cannot
    // collide with a real descriptor. "-4" must give -1, the code for anything unrecognised: read
    // as a plain number it would pass for "rtd".
    const std::pair<const char*, qint32> descriptors[] = {
        {"0", 0}, {"17", 17}, {"NOFD", -2}, {"cwd", -3}, {"rtd", -4}, {"txt", -5}, {"mem", -6}, {"jld", -7},
        {"ltx", -8}, {"mmap", -9}, {"pd", -10}, {"tr", -11}, {"DEL", -1}, {"-4", -1},
    };
    for (const auto& [text, code] : descriptors)
        EXPECT_EQ(FileDescriptorCode(QString::fromLatin1(text)), code) << text;

    // Here 0 is a real value, CLOSED or TCP, so an unrecognised word gives -1 instead. The
    // comparison minds the case of the letters.
    EXPECT_EQ(ConnectionStateCode(QStringLiteral("CLOSED")), 0);
    EXPECT_EQ(ConnectionStateCode(QStringLiteral("ESTABLISHED")), 4);
    EXPECT_EQ(ConnectionStateCode(QStringLiteral("TIME_WAIT")), 10);
    EXPECT_EQ(ConnectionStateCode(QStringLiteral("established")), -1);
    EXPECT_EQ(ProtocolCode(QStringLiteral("TCP")), 0);
    EXPECT_EQ(ProtocolCode(QStringLiteral("UDP")), 1);
    EXPECT_EQ(ProtocolCode(QStringLiteral("RAW")), -1);

    // A note in parentheses with a colon is an error from lsof. "Permission denied" replaces the
    // name, because the /proc path in front of it is not the file itself; other errors are only
    // cut off, which leaves "[heap]".
    const std::pair<const char*, const char*> names[] = {
        {"/root", "/root"},
        {"/proc/7/cwd (readlink: Permission denied)", "<Permission denied>"},
        {"/proc/1/fd (opendir: Permission denied)", "<Permission denied>"},
        {"[heap]", "[heap]"},
        {"[heap] (stat: No such file or directory)", "[heap]"},
        {"/tmp/a (deleted)", "/tmp/a (deleted)"}, // a note without a colon stays
        {"127.0.0.1:22->127.0.0.1:40000", "127.0.0.1:22->127.0.0.1:40000"},
    };
    for (const auto& [name, shown] : names)
        EXPECT_EQ(OpenedFileName(QString::fromLatin1(name)), QString::fromLatin1(shown)) << name;
}

TEST(LinuxProcessList, PsLinesBecomeRecords)
{
    TOESProcessList list;
    // The second argument is top's output; with none, the figures of ps stand. The name runs from
    // the pid to the first word that passes as a ps number: in "42 job 42 0.0" the second 42 is
    // too short, so 0.0 ends the name and the CPU column starts there.
    list.Update(ps({"1234 my prog 0.5 1.2 880 4420 00:00:01 1 S root root ?",
                    "42 job 42 0.0 0.0 1000 2000 01-00:00:00 3 R alice staff pts/1",
                    "77 kworker/0:1 0.0 0.0 0 0 00:00:00 1 I root root ?",
                    "error: not a process line",
                    ""}),
        {});
    // The error line and the empty one are passed over without disturbing the records around them.
    ASSERT_EQ(list.Count(), 3);
    const TOESProcessData* p = list.Find(1234);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Executable(), QStringLiteral("my prog"));
    EXPECT_EQ(p->CPUUtilization(), 0); // 0.5 rounds to even
    EXPECT_EQ(p->MemUtilization(), 1);
    EXPECT_EQ(p->ResidentMemSize(), 880);
    EXPECT_EQ(p->VirtualMemSize(), 4420);
    // The time is kept in days, so one second is 1/86400.
    EXPECT_DOUBLE_EQ(p->CPUTime(), 1.0 / 86400);
    EXPECT_EQ(p->ThreadCount(), 1);
    EXPECT_EQ(p->State(), QStringLiteral("Sleeping"));
    EXPECT_EQ(p->User(), QStringLiteral("root"));
    EXPECT_EQ(p->Group(), QStringLiteral("root"));
    EXPECT_EQ(p->Terminal(), QStringLiteral("<none>"));

    const TOESProcessData* job = list.Find(42);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Executable(), QStringLiteral("job 42")); // a two-digit word stays in the name
    EXPECT_DOUBLE_EQ(job->CPUTime(), 1.0);
    EXPECT_EQ(job->State(), QStringLiteral("Running"));
    EXPECT_EQ(job->Terminal(), QStringLiteral("pts/1"));
    EXPECT_EQ(list.Find(77)->State(), QStringLiteral("Idle"));
}

TEST(LinuxProcessList, TopColumnsAreFoundByTheirTitles)
{
    // Both processes get CPU 1 and memory 2 from ps, which makes it visible whether a later figure
    // came from top or was left alone.
    const QString psOutput = ps({"10 a 1.0 2.0 1 1 00:00:00 1 S u g ?", "20 b 1.0 2.0 1 1 00:00:00 1 S u g ?"});
    struct TopCase {
        const char* name;
        QString output;
        qint32 cpu, mem, faults;
    };
    // The header line tells which word of a row is which, so the order and number of columns may
    // differ. In the first case 12.5 rounds to 12 and 3.5 to 4, both to even. The second has no
    // nFLT column, so the page faults stay 0. Without a header the values of ps remain.
    const TopCase cases[] = {
        {"the configured layout",
            QStringLiteral("top - 10:00:00 up 1 day\nTasks: 2 total\n\n  PID %CPU %MEM nFLT\n   10 12.5 3.5  77\n"
                           "   99 50.0 50.0 5\n"),
            12, 4, 77},
        {"the default layout of current top",
            QStringLiteral("top - 10:00:00 up 1 day\n\n    PID USER      PR  NI    VIRT    RES    SHR S  %CPU  %MEM     "
                           "TIME+ COMMAND\n     10 root      20   0  179108  41800  36508 R  53.3   0.2   0:00.46 a b c\n"),
            53, 0, 0},
        {"no header: top failed", QStringLiteral("top: window entry #2 corrupt\n"), 1, 2, 0},
    };
    for (const TopCase& c : cases) {
        // A new list for each case keeps the figures of one layout from showing up in the next.
        TOESProcessList list;
        list.Update(psOutput, c.output);
        const TOESProcessData* p = list.Find(10);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->CPUUtilization(), c.cpu) << c.name;
        EXPECT_EQ(p->MemUtilization(), c.mem) << c.name;
        EXPECT_EQ(p->PageFaultCount(), c.faults) << c.name;
        // Process 20 is in none of the top outputs and must keep the 1 it got from ps.
        EXPECT_EQ(list.Find(20)->CPUUtilization(), 1) << c.name;
        EXPECT_EQ(list.Find(99), nullptr) << c.name; // a pid ps did not list is skipped whole
        EXPECT_EQ(list.Count(), 2) << c.name;
    }
}

TEST(LinuxProcessList, ReportsOnlyWhatChanged)
{
    TOESProcessDataProvider source(std::make_shared<NoLoginServer>());
    auto subscriber = std::make_shared<RecordingSubscriber>();
    // The subscription comes before the first update, so the additions of that pass are heard too.
    source.Subscribe(subscriber);
    const QString first = ps({"1 init 0.0 0.1 10 20 00:00:05 1 S root root ?", "2 sh 0.0 0.1 10 20 00:00:00 1 S u g pts/0"});

    // The outputs go straight into the list, past the session, so the comparison of two passes is
    // tested without a login.
    source.List().Update(first, {});
    EXPECT_EQ(subscriber->changed, (std::vector<qint32>{1, 2})); // each added once, with its values
    // The positions follow ProcessColumns: 0 is the process ID, 1 the name and 12 the terminal.
    const std::vector<TPacketVariant> row = valuesOf(subscriber->rows.at(2), ProcessColumns());
    EXPECT_EQ(row.at(0).ToInt(), 2);
    EXPECT_EQ(row.at(1).ToString(), QStringLiteral("sh"));
    EXPECT_EQ(row.at(12).ToString(), QStringLiteral("pts/0"));

    subscriber->Clear();
    // The same output again must be silent, or clients would be sent every row at every refresh.
    source.List().Update(first, {});
    EXPECT_TRUE(subscriber->changed.empty());
    EXPECT_TRUE(subscriber->deleted.empty());

    // Process 2 ends, process 1 uses the processor.
    source.List().Update(ps({"1 init 7.0 0.1 10 20 00:00:06 1 R root root ?"}), {});
    // CPU use, CPU time and state all differ in this pass, yet the row is reported once.
    EXPECT_EQ(subscriber->changed, (std::vector<qint32>{1}));
    EXPECT_EQ(subscriber->deleted, (std::vector<qint32>{2}));
    EXPECT_EQ(source.Count(), 1);

    // Without a login nothing runs, and the commands say so.
    auto vars = CreatePacketVars(nullptr);
    // The ID is a valid one, so the replies below come from the missing login and not from the
    // check of the number.
    vars->SetValue(QStringLiteral("ID"), qint32(1));
    TPacket reply;
    // The result 0 only says that the command is known; whether it worked is in the reply. An
    // unknown command gives -1 and writes nothing.
    EXPECT_EQ(source.Perform(QStringLiteral("Kill"), vars, reply), 0);
    // Perform leaves the position behind what it wrote, so the reply is read from the start.
    reply.Rewind();
    EXPECT_EQ(reply.ReadString(), QStringLiteral("Couldn't connect to server."));
    TPacket info;
    EXPECT_EQ(source.Perform(QStringLiteral("GetProcessInfo"), vars, info), 0);
    info.Rewind();
    // The leading byte tells whether details follow: 0 for none, and then a text, here empty.
    EXPECT_EQ(info.ReadByte(), 0);
    EXPECT_EQ(info.ReadString(), QString());
    TPacket other;
    EXPECT_EQ(source.Perform(QStringLiteral("Unknown"), vars, other), -1);
    EXPECT_EQ(other.GetSize(), 0);
    EXPECT_EQ(source.GetManager(), nullptr); // read-only
}

TEST(LinuxProcessList, ProcessIdMustBeAPositiveInteger)
{
    struct Case {
        TPacketVariant value;
        qint32 id;
    };
    // Zero means that there is no usable ID. Text must be digits throughout, so "1 2" does not
    // pass as 1, and "99999999999" exceeds the qint32 limit of 2147483647. A fraction is refused
    // rather than rounded.
    const Case cases[] = {
        {qint32(42), 42}, {qint64(7), 7}, {QStringLiteral("123"), 123}, {qint32(0), 0}, {qint32(-5), 0},
        {QStringLiteral("12; touch /tmp/x"), 0}, {QStringLiteral("-1"), 0}, {QStringLiteral("1 2"), 0},
        {QStringLiteral(""), 0}, {QStringLiteral("99999999999"), 0}, {1.5, 0}, {TPacketVariant(), 0},
    };
    for (const Case& c : cases) {
        auto vars = CreatePacketVars(nullptr);
        vars->SetValue(QStringLiteral("ID"), c.value);
        EXPECT_EQ(ProcessIdVariable(vars), c.id) << c.value.ToString().toStdString();
    }
    EXPECT_EQ(ProcessIdVariable(nullptr), 0);
}

TEST(LinuxOpenedFileList, LsofFieldsBecomeFiles)
{
    TOESOpenedFilesDataProvider source(std::make_shared<NoLoginServer>());
    auto subscriber = std::make_shared<RecordingSubscriber>();
    source.Subscribe(subscriber);
    // The first letter of each line names its field: "p" opens a process and "f" a file, and the
    // lines after them belong to it. As the "TST=" line comes after the "n" line, a file is
    // complete only at the next "f" or "p" or at the end of the output.
    source.List().Update(QStringLiteral("p42\ncbash\nLroot\nfcwd\ntDIR\nn/root\n"
                                        "f3\ntREG\ns1024\nn/var/log/syslog\n"
                                        "f4\ntIPv4\nPTCP\nn*:22\nTST=LISTEN\nTQR=0\n"
                                        "f5\ntIPv4\nPUDP\nn*:68\n" // lsof writes the state after the name
                                        "p7\ncsshd\nLroot\nfcwd\ntunknown\nn/proc/7/cwd (readlink: Permission denied)\n"
                                        "p42\ncbash\nLroot\nfcwd\ntDIR\nn/elsewhere\n")); // a thread of 42
    // Four files of process 42 and one of process 7; the second block for 42 adds none.
    ASSERT_EQ(source.Count(), 5);
    // The key is the process number times 65536 plus the position of the file in its block, from
    // 0: 42 x 65536 = 2752512. Descriptor 3 is the second file and so gets 2752513.
    const TOESOpenedFileData* cwd = source.List().Find(2752512);
    ASSERT_NE(cwd, nullptr);
    EXPECT_EQ(cwd->ProcessID(), 42);
    EXPECT_EQ(cwd->ProcessName(), QStringLiteral("bash"));
    EXPECT_EQ(cwd->User(), QStringLiteral("root"));
    EXPECT_EQ(cwd->FileDescriptor(), -3);
    // Without an "s" line the size is -1, which keeps it apart from an empty file.
    EXPECT_EQ(cwd->FileSize(), -1);
    EXPECT_EQ(cwd->FileType(), QStringLiteral("DIR"));
    EXPECT_EQ(cwd->FileName(), QStringLiteral("/root")); // the thread's block counts for nothing

    const TOESOpenedFileData* log = source.List().Find(2752513);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->FileDescriptor(), 3);
    EXPECT_EQ(log->FileSize(), 1024);
    const TOESOpenedFileData* socket = source.List().Find(2752514);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->Protocol(), 0);
    // LISTEN has the code 1. The "TQR=" line that follows also starts with "T" but must not
    // overwrite the state.
    EXPECT_EQ(socket->ConnectionState(), 1);
    const TOESOpenedFileData* udp = source.List().Find(2752515);
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(udp->Protocol(), 1);
    EXPECT_EQ(udp->ConnectionState(), 0) << "the state of the socket before is not carried over";
    const TOESOpenedFileData* denied = source.List().Find(7u * 65536);
    ASSERT_NE(denied, nullptr);
    EXPECT_EQ(denied->FileName(), QStringLiteral("<Permission denied>"));
    EXPECT_EQ(denied->Protocol(), 0); // a file without a "P" line

    const std::vector<TPacketVariant> row = valuesOf(subscriber->rows.at(2752512), OpenedFileColumns());
    EXPECT_EQ(row.at(0).ToInt(), 2752512);
    EXPECT_EQ(row.at(5).ToString(), QStringLiteral("/root"));
}

TEST(LinuxOpenedFileList, LargeProcessNumbersGetDistinctStableKeys)
{
    TOESOpenedFileList list;
    // 65536 x 65536 and 131072 x 65536 are both 0 modulo 2^32; 65537's
    // first file would be 65536, the second file of process 1.
    const QString output = QStringLiteral("p65536\ncone\nfcwd\nn/a\n"
                                          "p131072\nctwo\nfcwd\nn/b\n"
                                          "p1\ncinit\nfcwd\nn/\nf0\nn/dev/null\n"
                                          "p65537\ncthree\nfcwd\nn/c\n"
                                          "p4194304\ncfour\nfcwd\nn/d\n");
    list.Update(output);
    // One file for each of the five processes and a second one for process 1; none may be lost to
    // a key already in use.
    ASSERT_EQ(list.Count(), 6);
    std::map<quint32, QString> names;
    for (int i = 0; i < list.Count(); ++i) {
        const auto* file = list.ItemAs<TOESOpenedFileData>(i);
        // emplace does not replace an entry, so its second value is false when a key turns up
        // twice.
        EXPECT_TRUE(names.emplace(file->FileID(), file->FileName()).second) << "key " << file->FileID() << " twice";
    }
    EXPECT_EQ(names.at(0), QStringLiteral("/a")); // the first to ask gets the value it asked for
    // Process 1 asks for 1 x 65536 before process 65537, whose product wraps round to the same
    // value and which must take another.
    EXPECT_EQ(names.at(65536), QStringLiteral("/"));

    // The same files keep their keys in the next pass.
    std::map<quint32, QString> before = names;
    list.Update(output);
    names.clear();
    for (int i = 0; i < list.Count(); ++i) {
        const auto* file = list.ItemAs<TOESOpenedFileData>(i);
        names.emplace(file->FileID(), file->FileName());
    }
    // The clients know a file by its key, so a key that moved would look to them like one file
    // deleted and another added.
    EXPECT_EQ(names, before);

    // When process 65536 ends its key is free again.
    list.Update(QStringLiteral("p131072\nctwo\nfcwd\nn/b\n"));
    ASSERT_EQ(list.Count(), 1);
    // The order is reversed on purpose. Keys given out afresh in each pass would now hand 0 to
    // "/b", which comes first; as it is, "/b" holds on to 1 and the returning "/a" finds 0 free.
    list.Update(QStringLiteral("p131072\nctwo\nfcwd\nn/b\np65536\ncone\nfcwd\nn/a\n"));
    EXPECT_EQ(list.Find(1)->FileName(), QStringLiteral("/b")); // kept its key
    EXPECT_EQ(list.Find(0)->FileName(), QStringLiteral("/a"));
    EXPECT_EQ(list.Count(), 2);
}
