// Open file handles against what happens to their files meanwhile: another
// connection's rename and delete, changes made on disk beside the server
// (rewritten, renamed, replaced, swapped for a link), and the descriptors
// the simulator holds for them, given back when the handles close.
#include "RawLink.h"
#include "platform/nwwire/RecordIO.h"
#include "netware/client/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

using nwwire::Role;
namespace wire = nwwire;

namespace {

// What a rename or a delete from another connection gets while the file is open.
constexpr std::int32_t InUse = 0x898E;
constexpr std::int32_t IoError = 0x89A1; // directory I/O error

// Each test gets a simulator of its own on a temporary folder, with two raw links that act as
// separate programs. The helpers open, read and write through the first link, while the tests
// change the same files on disk through the volume path. That lets a test compare what the server
// answers with what is really there.
class OpenFileHandles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One server with one volume and two small files. Several tests rely on their contents,
        // for instance on "alpha" being 5 bytes long.
        const QJsonObject server{
            {"name", "S"},
            {"version", "6.50"},
            {"managers", QJsonArray{"ADMIN"}},
            {"bindery", QJsonArray{QJsonObject{{"name", "ADMIN"}, {"type", 256}, {"id", 1}}}},
            {"volumes", QJsonArray{QJsonObject{{"name", "SYS"},
                                               {"sizeMB", 64},
                                               {"files", QJsonObject{{"DOCS/a.txt", "alpha"}, {"DOCS/b.txt", "bravo"}}}}}}};
        const QJsonObject scenario{
            {"servers", QJsonArray{server}},
            {"workstation", QJsonObject{{"connections", QJsonArray{QJsonObject{{"server", "S"}, {"user", "ADMIN"}}}}}}};
        const QString path = dir.filePath("handles.json");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(scenario).toJson());
        // The simulator is another process, so the scenario must be written out completely before
        // it starts.
        f.close();
        ASSERT_TRUE(sim.start(KAL_NWSIM_PATH, path, dir.filePath("data"), {"--reset"})) << sim.errorText().toStdString();
        // The folder on disk that holds volume SYS. The check below makes sure that the files are
        // there before a test changes them.
        volume = dir.filePath("data/volumes/S/SYS");
        ASSERT_TRUE(QFile::exists(volume + "/DOCS/a.txt"));

        // Two programs: the first on the scenario's connection, the second
        // on a connection of its own.
        ASSERT_TRUE(first.open(sim.port(), RawLink::account(), 4242));
        ASSERT_TRUE(second.open(sim.port(), RawLink::account(), 4343));
        auto [scanCode, scan] = first.call(Role::ScanConnRefs, wire::Writer().u32(0));
        ASSERT_EQ(scanCode, 0);
        // The first word of the reply is skipped; the second is the connection reference that is
        // opened next.
        scan.u32();
        firstHandle = openConnection(first, scan.u32());
        // The second program does not take over the scenario's connection but attaches for itself,
        // and the reply begins with its new reference.
        auto [attachCode, attached] = second.call(Role::AttachToServer, wire::Writer().name("S").name("ADMIN"));
        ASSERT_EQ(attachCode, 0);
        secondHandle = openConnection(second, attached.u32());
        ASSERT_NE(firstHandle, 0u);
        ASSERT_NE(secondHandle, 0u);
    }

    // Gives 0 when the opening is refused, which SetUp checks for both links.
    static std::uint32_t openConnection(RawLink& link, std::uint32_t reference)
    {
        auto [code, r] = link.call(Role::OpenConnByRef, wire::Writer().u32(reference).u32(1));
        return code == 0 ? r.u32() : 0;
    }

    // Opens on the first connection and gives the code with the file handle, or 0 as the handle on
    // failure. The tests use flags 0x01 to read, 0x03 to read and write, and 0x06 to make a file
    // and write it.
    std::pair<std::int32_t, std::uint32_t> open(const QString& path, std::uint8_t flags)
    {
        auto [code, r] = first.call(Role::OpenFile, wire::Writer().u32(firstHandle).u8(0).name(path).u8(4).u8(flags));
        return {code, code == 0 ? r.u32() : 0};
    }

    // Reads from offset 0 every time, so the same handle can be read again and again to see the
    // file as it is now. The limit of 1000 bytes is well above any content used here.
    std::pair<std::int32_t, QByteArray> read(std::uint32_t file)
    {
        auto [code, r] = first.call(Role::ReadFile, wire::Writer().u32(file).u32(0).u32(1000));
        return {code, code == 0 ? r.bytes() : QByteArray()};
    }

    // Writes at offset 0 over what is there.
    std::int32_t write(std::uint32_t file, const QByteArray& data)
    {
        return first.call(Role::WriteFile, wire::Writer().u32(file).u32(0).bytes(data)).first;
    }

    std::int32_t close(std::uint32_t file) { return first.call(Role::CloseFile, wire::Writer().u32(file)).first; }

    // The attributes of an entry; 0xFFFFFFFF when there is none.
    std::uint32_t attributesOf(const QString& path)
    {
        auto [code, r] = first.call(
            Role::EntryInfo, wire::Writer().u32(firstHandle).u8(0).name(path).u8(4).u8(4).u16(0x26).u32(0xFFFFFFFF));
        return code == 0 ? wire::readRecord<wire::EntryInfoRecord>(r).attributes : 0xFFFFFFFFu;
    }

    // The record is zeroed and only its attributes are filled in. The mask names just that field,
    // so the zeros in the others are not meant as changes.
    std::int32_t setAttributes(const QString& path, std::uint32_t attributes)
    {
        wire::DosInfoRecord info{};
        info.attributes = attributes;
        wire::Writer args;
        args.u32(firstHandle).u8(0).name(path).u8(4).u16(0x26).u32(wire::modify::Attributes);
        wire::writeRecord(args, info);
        return first.call(Role::ModifyDosInfo, args).first;
    }

    // Reads the file on disk, past the server. "(none)" stands for a file that cannot be opened,
    // which keeps it apart from an empty one. Links are followed.
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }

    // Writes on disk beside the server, making the file or emptying it first, so a shorter text
    // leaves no tail of the old one. The data is on disk when it returns, because the QFile closes
    // at the end. A failed ASSERT leaves only this function, not the test that called it.
    static void put(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    // The descriptors the simulator has open now.
    int simulatorDescriptors() const
    {
        // On Linux this folder has one entry for each descriptor the process holds.
        return int(QDir(QStringLiteral("/proc/%1/fd").arg(sim.processId())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    }

    // Declared first and so destroyed last: the links and the simulator go before the folder they
    // work on.
    QTemporaryDir dir;
    nwclient::SimProcess sim;
    QString volume;
    RawLink first;
    RawLink second;
    std::uint32_t firstHandle = 0;
    std::uint32_t secondHandle = 0;
};

} // namespace

TEST_F(OpenFileHandles, AnotherConnectionMayNeitherRenameNorDeleteAnOpenFile)
{
    // The first connection holds the file open for reading and writing during both attempts of the
    // second.
    auto [code, file] = open("SYS:DOCS\\a.txt", 0x03);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(read(file), std::make_pair(0, QByteArray("alpha")));
    EXPECT_EQ(second.call(Role::RenameFile, wire::Writer()
                                                .u32(secondHandle)
                                                .u8(0)
                                                .name("SYS:DOCS\\a.txt")
                                                .u16(6)
                                                .u8(0)
                                                .name("c.txt")
                                                .u8(4))
                  .first,
              InUse);
    EXPECT_EQ(second.call(Role::DeleteFile, wire::Writer().u32(secondHandle).u8(0).name("SYS:DOCS\\a.txt").u8(4).u16(6)).first,
              InUse);
    // The refusals must leave the holder's handle working and the file unchanged.
    EXPECT_EQ(read(file), std::make_pair(0, QByteArray("alpha")));

    // Once closed, the other connection renames it; the old handle is gone.
    ASSERT_EQ(close(file), 0);
    // The same request as the one refused above; only the close lies between them.
    EXPECT_EQ(second.call(Role::RenameFile, wire::Writer()
                                                .u32(secondHandle)
                                                .u8(0)
                                                .name("SYS:DOCS\\a.txt")
                                                .u16(6)
                                                .u8(0)
                                                .name("c.txt")
                                                .u8(4))
                  .first,
              0);
    EXPECT_EQ(read(file).first, 0x8988); // invalid file handle
    EXPECT_EQ(contents(volume + "/DOCS/c.txt"), "alpha");
}

TEST_F(OpenFileHandles, ChangesOnDiskAreSeenByTheNextRequest)
{
    const QString a = volume + "/DOCS/a.txt";
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    // Stands outside the volume under the same file name, so that a link followed by mistake would
    // show up as "secret" in a read or as a changed file after a write.
    put(outside + "/a.txt", "secret");

    // Each case changes the disk under a handle open for reading and
    // writing, then reads and writes through it; after the case the file
    // is put back as it was.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::int32_t readCode;
        QByteArray readBack; // what a read gives when it succeeds
        std::int32_t writeCode;
    } cases[] = {
        {"rewritten in place", [&] { put(a, "ALPHA"); }, 0, "ALPHA", 0},
        {"renamed", [&] { ASSERT_TRUE(QFile::rename(a, volume + "/DOCS/moved.txt")); }, IoError, {}, IoError},
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(a)); }, IoError, {}, IoError},
        {"replaced by another file",
         [&] {
             // Removing first makes this a different file under the old name, where the first case
             // rewrites the same one. The handle must go by the name and read "replacement".
             ASSERT_TRUE(QFile::remove(a));
             put(a, "replacement");
         },
         0, "replacement", 0},
        {"replaced by a link out of the volume",
         [&] {
             // Here the last part of the path becomes a link; in the next case it is the folder
             // above it.
             ASSERT_TRUE(QFile::remove(a));
             ASSERT_TRUE(QFile::link(outside + "/a.txt", a));
         },
         IoError, {}, IoError},
        {"its folder replaced by a link out of the volume",
         [&] {
             ASSERT_TRUE(QFile::rename(volume + "/DOCS", volume + "/DOCS.old"));
             ASSERT_TRUE(QFile::link(outside, volume + "/DOCS"));
         },
         IoError, {}, IoError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto [code, file] = open("SYS:DOCS\\a.txt", 0x03);
        ASSERT_EQ(code, 0);
        // Shows that the handle worked before the change and that the case before this one was
        // cleaned up.
        ASSERT_EQ(read(file), std::make_pair(0, QByteArray("alpha")));
        c.change();
        // The read comes before the write, which would put "w" over the first byte.
        auto [readCode, data] = read(file);
        EXPECT_EQ(readCode, c.readCode);
        if (c.readCode == 0) {
            EXPECT_EQ(data, c.readBack);
        }
        EXPECT_EQ(write(file, "w"), c.writeCode);
        // A handle closes normally even when its file is no longer there.
        EXPECT_EQ(close(file), 0);
        // Nothing outside the volume was written, and nothing was made
        // where the file had been.
        EXPECT_EQ(contents(outside + "/a.txt"), "secret");
        // Applies to the cases "renamed" and "deleted", where the failed write must not have made
        // the file again. In the two link cases the path would be followed to the outside file and
        // would rightly exist.
        if (c.writeCode != 0 && !QFileInfo(a).isSymLink() && !QFileInfo(volume + "/DOCS").isSymLink()) {
            EXPECT_FALSE(QFile::exists(a));
        }

        // While DOCS is a link, this path leads to the file outside and removes that one. The case
        // that swaps the folder therefore has to stay last, as the cases before it compare the
        // outside file with "secret".
        QFile::remove(a);
        QFile::remove(volume + "/DOCS/moved.txt");
        if (QFileInfo(volume + "/DOCS").isSymLink()) {
            // Removes the link itself, not the folder it points to. The real folder must be back
            // before the file is written again.
            ASSERT_TRUE(QFile::remove(volume + "/DOCS"));
            ASSERT_TRUE(QFile::rename(volume + "/DOCS.old", volume + "/DOCS"));
        }
        put(a, "alpha");
    }
}

TEST_F(OpenFileHandles, AFolderSwappedForALinkLeadsNowhere)
{
    // Looked up once, then swapped on disk for a link: to a folder outside
    // the volume, and to another folder inside it. Neither is followed,
    // neither for an open nor for a file made there.
    const QString outside = dir.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    put(outside + "/a.txt", "secret");
    ASSERT_TRUE(QDir().mkpath(volume + "/OTHER"));
    put(volume + "/OTHER/a.txt", "other");
    // The second target lies within the volume, so a check that only looks for paths leaving the
    // volume would not be enough.
    for (const QString& target : {outside, volume + "/OTHER"}) {
        SCOPED_TRACE(target.toStdString());
        // This open makes the server look the path up before the swap, so anything it remembers of
        // the folder is out of date afterwards.
        auto [code, file] = open("SYS:DOCS\\a.txt", 0x01);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(close(file), 0);
        ASSERT_TRUE(QFile::rename(volume + "/DOCS", volume + "/DOCS.old"));
        ASSERT_TRUE(QFile::link(target, volume + "/DOCS"));
        // An existing file, a file to be made, and the folder in another letter case must all be
        // refused with the same code.
        EXPECT_EQ(open("SYS:DOCS\\a.txt", 0x01).first, 0x899C);
        EXPECT_EQ(open("SYS:DOCS\\made.txt", 0x06).first, 0x899C);
        EXPECT_EQ(open("SYS:docs\\a.txt", 0x01).first, 0x899C);
        EXPECT_FALSE(QFile::exists(target + "/made.txt"));
        // Neither target may have been written to, whatever the codes said.
        EXPECT_EQ(contents(target + "/a.txt"), target == outside ? "secret" : "other");
        ASSERT_TRUE(QFile::remove(volume + "/DOCS"));
        ASSERT_TRUE(QFile::rename(volume + "/DOCS.old", volume + "/DOCS"));
    }
}

TEST_F(OpenFileHandles, AFilePutWhereAnotherWasGetsPropertiesOfItsOwn)
{
    // An entry renamed away, deleted, or moved with its folder through the
    // server; then a file is put under the old name beside the server. It
    // has none of the old entry's attributes; the moved one keeps them.
    constexpr std::uint32_t marked = 0x80 | 0x20; // shareable, archive
    // Each case takes b.txt away through the server and gives the code of that request. movedTo is
    // where the entry is found afterwards, or null when it was deleted and there is nothing left
    // to compare.
    struct Case {
        const char* what;
        std::function<std::int32_t()> away;
        const char* movedTo;
    } cases[] = {
        {"renamed",
         [&] {
             return first.call(Role::RenameFile, wire::Writer()
                                                     .u32(firstHandle)
                                                     .u8(0)
                                                     .name("SYS:DOCS\\b.txt")
                                                     .u16(6)
                                                     .u8(0)
                                                     .name("renamed.txt")
                                                     .u8(4))
                 .first;
         },
         "SYS:DOCS\\renamed.txt"},
        {"deleted",
         [&] { return first.call(Role::DeleteFile, wire::Writer().u32(firstHandle).u8(0).name("SYS:DOCS\\b.txt").u8(4).u16(6)).first; },
         nullptr},
        {"its folder renamed",
         [&] {
             return first.call(Role::RenameDirectory,
                               wire::Writer().u32(firstHandle).u8(0).name("SYS:DOCS").name("MOVED").u8(4))
                 .first;
         },
         "SYS:MOVED\\b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(volume + "/DOCS/b.txt", "bravo");
        // The file is put on disk, but its attributes are set through the server, since it is the
        // server's record of them that must not pass to the next file.
        ASSERT_EQ(setAttributes("SYS:DOCS\\b.txt", marked), 0);
        ASSERT_EQ(attributesOf("SYS:DOCS\\b.txt"), marked);
        ASSERT_EQ(c.away(), 0);
        if (c.movedTo) {
            EXPECT_EQ(attributesOf(c.movedTo), marked);
        }
        // The old name must be free before a new file takes it.
        EXPECT_EQ(attributesOf("SYS:DOCS\\b.txt"), 0xFFFFFFFFu);
        // Needed after the folder was renamed, when DOCS is gone; in the other cases it exists and
        // this changes nothing.
        ASSERT_TRUE(QDir().mkpath(volume + "/DOCS"));
        put(volume + "/DOCS/b.txt", "new");
        // Archive alone is what a fresh file has. The old entry had 0x80 and 0x20, together 0xA0,
        // so a shareable bit here would have been inherited.
        EXPECT_EQ(attributesOf("SYS:DOCS\\b.txt"), 0x20u);
        if (QFileInfo::exists(volume + "/MOVED")) {
            ASSERT_TRUE(QDir(volume + "/MOVED").removeRecursively());
        }
    }
}

TEST_F(OpenFileHandles, TheServersCopyReadsTheSourceAsItIsNow)
{
    auto [sourceCode, source] = open("SYS:DOCS\\a.txt", 0x01);
    // The copy goes between two handles of the same connection: the source open for reading, the
    // target newly made for writing.
    auto [targetCode, target] = open("SYS:DOCS\\copy.txt", 0x06);
    ASSERT_EQ(sourceCode, 0);
    ASSERT_EQ(targetCode, 0);
    auto copy = [&] {
        // Copies at most 100 bytes from offset 0 to offset 0, and the reply gives the number
        // copied.
        auto [code, r] = first.call(Role::ServerFileCopy, wire::Writer().u32(source).u32(0).u32(target).u32(0).u32(100));
        return std::make_pair(code, code == 0 ? r.u32() : 0u);
    };
    EXPECT_EQ(copy(), std::make_pair(0, 5u));
    EXPECT_EQ(contents(volume + "/DOCS/copy.txt"), "alpha");
    put(volume + "/DOCS/a.txt", "changed");
    // "changed" has 7 bytes, so it covers the 5 of "alpha" completely and the target holds nothing
    // of the first copy.
    EXPECT_EQ(copy(), std::make_pair(0, 7u));
    EXPECT_EQ(contents(volume + "/DOCS/copy.txt"), "changed");
    ASSERT_TRUE(QFile::remove(volume + "/DOCS/a.txt"));
    // With the source gone the copy fails, and the target must keep what the last one wrote.
    EXPECT_EQ(copy().first, IoError);
    EXPECT_EQ(contents(volume + "/DOCS/copy.txt"), "changed");
}

TEST_F(OpenFileHandles, DescriptorsAreGivenBackWithTheirHandles)
{
    // The volume's metadata file is open from the first use on.
    auto [firstCode, firstFile] = open("SYS:DOCS\\a.txt", 0x01);
    ASSERT_EQ(firstCode, 0);
    ASSERT_EQ(close(firstFile), 0);
    // Counted only after one file has been opened and closed, so that the metadata file is already
    // in the number and cannot pass for a leak later.
    const int before = simulatorDescriptors();
    std::vector<std::uint32_t> files;
    for (int i = 0; i < 20; ++i) {
        auto [code, file] = open(QStringLiteral("SYS:DOCS\\f%1.txt").arg(i), 0x06);
        ASSERT_EQ(code, 0);
        ASSERT_EQ(write(file, "x"), 0);
        files.push_back(file);
    }
    // At least one descriptor for each of the 20 open files; closing them must then lead back to
    // exactly the number before.
    EXPECT_GE(simulatorDescriptors(), before + 20);
    for (std::uint32_t file : files)
        ASSERT_EQ(close(file), 0);
    EXPECT_EQ(simulatorDescriptors(), before);

    // A program that goes away gives back what its handles held.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(open(QStringLiteral("SYS:DOCS\\f%1.txt").arg(i), 0x01).first, 0);
    // These handles are not kept, because the end of the link has to release them, not a close for
    // each.
    EXPECT_GE(simulatorDescriptors(), before + 20);
    first.close();
    int now = simulatorDescriptors();
    // The simulator notices the closed link in its own time, so the count is repeated every 50 ms,
    // for at most 200 rounds or about 10 seconds.
    for (int wait = 0; wait < 200 && now >= before; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        now = simulatorDescriptors();
    }
    EXPECT_LT(now, before); // the link's own socket is gone too
}
