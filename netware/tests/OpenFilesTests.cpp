// Open files, their access and lock texts, the users of a file, the
// server-wide scan, and the locks and semaphores of connections.
#include "ConnTestSupport.h"
#include "netware/FileLocks.h"
#include "netware/OpenFiles.h"

#include <gtest/gtest.h>

using conntest::connection;

namespace {

// The default lock type and flag give the text ", Open Normal", with no word before the comma.
// Note that the type comes before the flag here, while LockStateText takes them the other way
// round.
QJsonObject file(const QString& path, int access, int lockType = 0, int lockFlag = 5)
{
    return QJsonObject{{"path", path}, {"access", access}, {"lockType", lockType}, {"lockFlag", lockFlag}};
}

// FILES: jsmith and mkeller with files in SYS and DATA (one with a long name
// only, one with both names), the server's own files, a connection without
// a user.
ConnRef filesServer()
{
    // The static initialiser adds the server on the first call only, so the tests that use it
    // share one server and can run in any order.
    static ConnRef ref = [] {
        QJsonObject jsmith = connection(1, "jsmith.sales.corp", "127.87.0.1");
        // The budget file has a long and a DOS path. The lists show BUDGET~1.XLS until long names
        // are switched on, so masks are matched against that name too.
        QJsonObject budget = file("DATA:SALES\\Budget 2025.xlsx", 0x03);
        budget.insert("dosPath", "DATA:SALES\\BUDGET~1.XLS");
        // The order counts: the tests address these files by their index in the list.
        jsmith.insert("openFiles", QJsonArray{file("SYS:PUBLIC\\NWADMIN.EXE", 0x01),
                                              file("DATA:SALES\\Quarterly Report 2024.xlsx", 0x0B, 0xFE, 1),
                                              file("DATA:SALES\\Q1\\ORDERS.DB", 0x03, 0xFF, 2), budget});
        QJsonObject mkeller = connection(2, "mkeller.it.corp", "127.87.0.2");
        mkeller.insert("openFiles",
                       QJsonArray{file("SYS:PUBLIC\\NWADMIN.EXE", 0x01, 0xFF, 2), file("SYS:SYSTEM\\AUTOEXEC.NCF", 0x01)});
        QJsonObject server = conntest::directoryServer(
            "FILES", "127.87.0.9", QJsonArray{jsmith, mkeller, connection(3, "", "127.87.0.3")});
        server.insert("agentProcesses", true);
        // These files are reported under connection 0. AUTOEXEC.NCF is also open on connection 2,
        // so a scan finds it once without the server's files and twice with them.
        server.insert("serverOpenFiles",
                      QJsonArray{file("SYS:SYSTEM\\SYS$LOG.ERR", 0x03), file("SYS:SYSTEM\\AUTOEXEC.NCF", 0x01)});
        return conntest::addServer(server);
    }();
    return ref;
}

} // namespace

TEST(OpenFileTexts, AccessRightsLockStatesAndLockFlags)
{
    // The low bits are read 0x01 and write 0x02, then deny read 0x04 and deny write 0x08. So 0x0D
    // is 0x01 + 0x04 + 0x08: reading for the owner, both denied to others. The bits 0x10, 0x20 and
    // 0x40 add the status words, and without any right the brackets stay empty.
    struct Access {
        std::uint8_t byte;
        const char* text;
    } access[] = {
        {0x00, "()"},
        {0x01, "(Read)"},
        {0x02, "(Write)"},
        {0x03, "(Read/Write)"},
        {0x0B, "(Read/Write)  Deny:(Write)"},
        {0x0D, "(Read)  Deny:(Read/Write)"},
        {0x41, "(Read) Status: TTS Hold Open"},
        {0x71, "(Read) Status: Detached TTS Hold Det. TTS Hold Open"},
        {0x24, "()  Deny:(Read) Status: TTS Hold Det."},
    };
    // The byte is cast to int for the message, because a std::uint8_t would be printed as a
    // character.
    for (const Access& a : access)
        EXPECT_EQ(AccessRightsText(a.byte), a.text) << int(a.byte);

    // The type gives the word before the comma: 0xFF is Share, 0xFE is Lock, others give nothing.
    // The flag is compared as a whole value, not by bits: 5 is Open Normal although 4 is Logged
    // and 1 is Open Locked. A flag without a text, such as 3, drops the comma too.
    struct Lock {
        std::uint8_t flag, type;
        const char* text;
    } locks[] = {
        {2, 0xFF, "Share, Open Shareable"}, {5, 0x00, ", Open Normal"},     {1, 0xFE, "Lock, Open Locked"},
        {4, 0x00, ", Logged"},              {65, 0x00, ", TTS Holding"},    {128, 0xFE, "Lock, Transaction Flag Set"},
        {3, 0xFF, "Share"},                 {0, 0x07, ""},
    };
    for (const Lock& l : locks)
        EXPECT_EQ(LockStateText(l.flag, l.type), l.text) << int(l.flag) << " " << int(l.type);

    // 0x67 sets the bits 0x01, 0x02, 0x04, 0x20 and 0x40. Logical locks have a word for each,
    // physical locks have none for 0x20, and each word brings its own leading space.
    EXPECT_EQ(LogicalLockFlagWords(0x67), " Exclusive Shareable Logged TTS Holding TTS Transaction");
    EXPECT_EQ(PhysicalLockFlagWords(0x67), " Exclusive Shareable Logged TTS");
    EXPECT_EQ(PhysicalLockFlagWords(0x20), "");
    // The result is upper-cased and cut at the last backslash; a file in the volume's root keeps
    // the volume with its colon.
    EXPECT_EQ(OpenFileDirectory("sys:system\\autoexec.ncf"), "SYS:SYSTEM");
    EXPECT_EQ(OpenFileDirectory("SYS:A.TXT"), "SYS:");
}

TEST(OpenFiles, FilesOfAConnectionInTheirThreeForms)
{
    conntest::Switches switches;
    conntest::Handle handle(filesServer());

    TaggedStringList plain, detailed, delimited, masked;
    // An empty mask means no filter, unlike a mask of separators only, which matches nothing in
    // the cases below.
    ListConnOpenFiles(handle, plain, 1, "");
    EXPECT_EQ(plain.texts(), (QStringList{"SYS:PUBLIC\\NWADMIN.EXE", "DATA:SALES\\Quarterly Report 2024.xlsx",
                                          "DATA:SALES\\Q1\\ORDERS.DB", "DATA:SALES\\BUDGET~1.XLS"}));
    ListConnOpenFilesDetailed(handle, detailed, 1, "");
    // Access 0x0B gives the rights and the denial, type 0xFE the word Lock and flag 1 the rest.
    EXPECT_EQ(detailed.text(1), "DATA:SALES\\Quarterly Report 2024.xlsx - (Read/Write)  Deny:(Write) Lock, Open Locked");
    ListConnOpenFilesDelimited(handle, delimited, 1, "", "|");
    EXPECT_EQ(delimited.text(2), "DATA:SALES\\Q1\\ORDERS.DB|(Read/Write)|Share, Open Shareable");

    // Masks are matched against the whole path without regard to case, so "DATA:*" also finds
    // ORDERS.DB in the subdirectory. "*.xlsx" finds just the quarterly report, as the budget file
    // still goes by its DOS name.
    struct Mask {
        const char* masks;
        int count;
    } cases[] = {{"*.EXE", 1}, {"DATA:*", 3}, {"*.xlsx; *.db", 2}, {"*.NCF", 0}, {" , ;", 0}};
    for (const Mask& m : cases) {
        // Clearing first keeps each count to the files of its own mask.
        masked.clear();
        ListConnOpenFiles(handle, masked, 1, m.masks);
        EXPECT_EQ(masked.size(), m.count) << m.masks;
    }

    // With long names the DOS path of a file becomes its long one.
    nwswitches::longNames = true;
    TaggedStringList longNames;
    ListConnOpenFiles(handle, longNames, 1, "");
    EXPECT_EQ(longNames.text(3), "DATA:SALES\\Budget 2025.xlsx");
}

TEST(OpenFiles, UsersOfOneFile)
{
    conntest::Switches switches;
    conntest::Handle handle(filesServer());
    TaggedStringList users;
    ListFileUsers(handle, users, "SYS:PUBLIC\\NWADMIN.EXE");
    // The connection number is padded to three places, and a lock type of 0 leaves a lone comma
    // after the rights.
    EXPECT_EQ(users.texts(), (QStringList{"  1: jsmith.sales.corp (Read) , Open Normal - 127.87.0.1",
                                          "  2: mkeller.it.corp (Read) Share, Open Shareable - 127.87.0.2"}));

    // The server's own connection, and connections that cannot be read.
    TaggedStringList log;
    ListFileUsers(handle, log, "SYS:SYSTEM\\SYS$LOG.ERR");
    EXPECT_EQ(log.texts(), QStringList{"  0: FILES (Read/Write) , Open Normal - 127.87.0.9"});
    // The fault has to come after the check above, which needs the server's real name. With it,
    // connection 0 falls back to SERVER and a user to question marks, while the addresses are
    // still shown.
    ASSERT_EQ(nwclient::SimSetFault(nwclient::Role::ConnectionInformation, 0x89FD, 0, false, 2), 0);
    TaggedStringList unreadable;
    ListFileUsers(handle, unreadable, "sys:system\\autoexec.ncf");
    EXPECT_EQ(unreadable.texts(), (QStringList{"  0: SERVER (Read) , Open Normal - 127.87.0.9",
                                               "  2: ?????? (Read) , Open Normal - 127.87.0.2"}));
}

TEST(OpenFiles, ScanOfTheServerThroughTheAgentAndTheWalkWithADirectory)
{
    conntest::Switches switches;
    conntest::Handle handle(filesServer());
    // A file appears once for each connection that has it open, the server's own files come first,
    // and a directory does not include its subdirectories. An empty directory leaves the choice to
    // the filter.
    struct Case {
        const char* directory;
        const char* filter;
        bool serverFiles;
        QStringList lines;
    } cases[] = {
        {"SYS:PUBLIC", "", false, {"SYS:PUBLIC\\NWADMIN.EXE", "SYS:PUBLIC\\NWADMIN.EXE"}},
        {"SYS:SYSTEM", "", false, {"SYS:SYSTEM\\AUTOEXEC.NCF"}},
        {"SYS:SYSTEM", "", true, {"SYS:SYSTEM\\SYS$LOG.ERR", "SYS:SYSTEM\\AUTOEXEC.NCF", "SYS:SYSTEM\\AUTOEXEC.NCF"}},
        {"DATA:SALES", "", false,
         {"DATA:SALES\\Quarterly Report 2024.xlsx", "DATA:SALES\\BUDGET~1.XLS"}}, // not DATA:SALES\Q1
        {"", "*.NCF", true, {"SYS:SYSTEM\\AUTOEXEC.NCF", "SYS:SYSTEM\\AUTOEXEC.NCF"}},
        {"", "*.NCF", false, {"SYS:SYSTEM\\AUTOEXEC.NCF"}},
    };
    for (const Case& c : cases) {
        // Both ways of scanning must give the same lines in the same order, so callers need not
        // know which one ran.
        for (bool agent : {true, false}) {
            nwswitches::scanOpenFilesThroughAgent = agent;
            TaggedStringList lines;
            ScanOpenFiles(handle, lines, c.directory, c.filter, c.serverFiles);
            EXPECT_EQ(lines.texts(), c.lines) << c.directory << c.filter << c.serverFiles << " agent " << agent;
        }
    }

    nwswitches::scanOpenFilesThroughAgent = true;
    TaggedStringList details;
    int total = 0;
    ASSERT_TRUE(ScanOpenFilesEx(filesServer(), "*.EXE", details, total, false));
    EXPECT_EQ(total, 2);
    // The fields are path, connection, user, access, lock type and lock flag, as plain decimal
    // numbers: 255 is the type 0xFF. The user is the first part of the directory name in capitals.
    EXPECT_EQ(details.texts(), (QStringList{"SYS:PUBLIC\\NWADMIN.EXE|1|JSMITH|1|0|5",
                                            "SYS:PUBLIC\\NWADMIN.EXE|2|MKELLER|1|255|2"}));
    nwswitches::scanOpenFilesThroughAgent = false;
    EXPECT_FALSE(ScanOpenFilesEx(filesServer(), "*.EXE", details, total, false)); // no fallback
}

TEST(OpenFiles, OwnOpenFileModeWithOrWithoutBackslashAfterTheVolume)
{
    ConnRef ref = filesServer();
    conntest::Handle handle(ref);
    // The path lies outside the directories and masks that the other tests scan on the shared
    // server, so opening it does not alter their lists.
    ASSERT_EQ(nwclient::SimOpenFile(handle, "SYS:ETC\\HOSTS", 0x03, 0, 5), 0);
    EXPECT_EQ(GetOwnOpenFileMode(ref, "SYS:ETC\\HOSTS"), "(Read/Write)");
    EXPECT_EQ(GetOwnOpenFileMode(ref, "sys:\\etc\\hosts"), "(Read/Write)");
    // A file that is not open and a connection reference of 0 both give an empty string, not "()".
    EXPECT_EQ(GetOwnOpenFileMode(ref, "SYS:ETC\\SERVICES"), "");
    EXPECT_EQ(GetOwnOpenFileMode(0, "SYS:ETC\\HOSTS"), "");
}

TEST(FileLocks, LocksAndSemaphoresOfConnectionsAndFiles)
{
    QJsonObject jsmith = connection(1, "jsmith.sales.corp", "127.88.0.1");
    jsmith.insert("logicalLocks", QJsonArray{QJsonObject{{"name", "ORDERS.DB#1042"}, {"task", 3}, {"flags", 0x01}},
                                             QJsonObject{{"name", "INVOICE#7"}, {"task", 1}, {"flags", 0x42}}});
    jsmith.insert("semaphores",
                  QJsonArray{QJsonObject{{"name", "ORDERS.SEM"}, {"openCount", 2}, {"value", 1}, {"task", 3}}});
    QJsonObject lock{{"path", "DATA:ORDERS.DB"}, {"task", 3}, {"flags", 0x01}, {"lockType", 0xFE}, {"start", 0},
                     {"length", 4096}};
    QJsonObject share{{"path", "DATA:ORDERS.DB"}, {"task", 3}, {"flags", 0x02}, {"lockType", 0xFF}, {"start", 8192},
                      {"length", 512}};
    jsmith.insert("physicalLocks", QJsonArray{lock, share});
    QJsonObject mkeller = connection(2, "mkeller.it.corp", "127.88.0.2");
    // The array above holds its own copy of the object, so jsmith's lock keeps task 3 and only
    // mkeller's gets task 1.
    share.insert("task", 1);
    mkeller.insert("physicalLocks", QJsonArray{share});
    QJsonObject server = conntest::directoryServer("LOCKS", "127.88.0.9", QJsonArray{jsmith, mkeller});
    // Listing the locks of one file needs 4.11 or later, so the version is set openly here.
    server.insert("version", "4.11");
    ConnRef ref = conntest::addServer(server);

    TaggedStringList list;
    EXPECT_TRUE(ListLogicalLocks(ref, 1, list));
    EXPECT_EQ(list.texts(), (QStringList{"ORDERS.DB#1042|3|0x01 Exclusive", "INVOICE#7|1|0x42 Shareable TTS Holding"}));
    // A connection without logical locks gives false and also empties the list, which still held
    // two lines from the call before.
    EXPECT_FALSE(ListLogicalLocks(ref, 2, list));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(ListConnSemaphores(ref, 1, list));
    // The order is name, task, value and open count, which differs from the order in the setup.
    EXPECT_EQ(list.texts(), QStringList{"ORDERS.SEM|3|1|2|"});
    EXPECT_TRUE(ListConnPhysicalLocks(ref, 1, "DATA:ORDERS.DB", list));
    // Start and end are shown, not start and length: 8192 + 512 gives 8704.
    EXPECT_EQ(list.texts(), (QStringList{"DATA:ORDERS.DB|0x01 Exclusive|3|0|4096|",
                                         "DATA:ORDERS.DB|0x02 Shareable|3|8192|8704|"}));

    list.clear();
    list.add("kept"); // the file's locks are added to what the list holds
    EXPECT_TRUE(ListFilePhysicalLocks(ref, "DATA:ORDERS.DB", list));
    EXPECT_EQ(list.texts(), (QStringList{"kept", "Lock|1|3|0|0|4096|1|", "Share|1|3|1|8192|8704|1|",
                                         "Share|2|1|1|8192|8704|1|"}));
    TaggedStringList untouched;
    untouched.add("kept");
    // A file without locks and an empty path both give false, and unlike the lists per connection
    // they leave earlier lines in place.
    EXPECT_FALSE(ListFilePhysicalLocks(ref, "SYS:_NETWARE\\HF_DATA.DAT", untouched));
    EXPECT_FALSE(ListFilePhysicalLocks(ref, "", untouched));
    EXPECT_EQ(untouched.texts(), QStringList{"kept"});

    // Before 4.11 there is no such call; a file with very many locks stops
    // after a little over 1,000 lines.
    QJsonArray many;
    // The number must stay above the upper limit checked at the end, or the list would finish by
    // itself and prove nothing about the stop. Each range starts where the one before it ends, so
    // none overlap.
    for (int i = 0; i < 1100; ++i)
        many << QJsonObject{{"path", "DATA:BIG.DB"}, {"start", i * 16}, {"length", 16}};
    QJsonObject busy = connection(1, "backup.it.corp", "127.89.0.1");
    busy.insert("physicalLocks", many);
    // Both servers get the same busy connection, so the refusal by the old one can't come from a
    // lack of locks.
    QJsonObject old = conntest::directoryServer("OLDLOCKS", "127.89.0.9", QJsonArray{busy});
    old.insert("version", "3.12");
    QJsonObject big = conntest::directoryServer("BIGLOCKS", "127.89.0.8", QJsonArray{busy});
    TaggedStringList none, bounded;
    EXPECT_FALSE(ListFilePhysicalLocks(conntest::addServer(old), "DATA:BIG.DB", none));
    EXPECT_TRUE(ListFilePhysicalLocks(conntest::addServer(big), "DATA:BIG.DB", bounded));
    EXPECT_GT(bounded.size(), MaxFileLockLines);
    // The list may run past its limit by up to 31 lines, so callers must not take MaxFileLockLines
    // as an exact maximum.
    EXPECT_LE(bounded.size(), MaxFileLockLines + 31);
}
