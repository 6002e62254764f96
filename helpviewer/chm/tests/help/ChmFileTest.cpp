// Help files written by ChmWriter and read back through chmlib, and help
// files damaged in the ways that would make chmlib misbehave.
#include "helpviewer/chm/ChmError.h"
#include "helpviewer/chm/ChmFile.h"
#include "helpviewer/chm/ChmWriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <chm_lib.h>

#include <functional>

namespace {

// Where ChmWriter puts things: header, header section, directory header,
// then the directory chunks of 4096 bytes.
constexpr qsizetype kItspOffset = 0x78;
// The sum is 0x78 + 0x54 = 0xCC, so the first chunk starts at byte 204. The damage cases below
// address fields relative to this offset, so a change in the writer's header sizes must be
// followed here.
constexpr qsizetype kChunksOffset = kItspOffset + 0x54;
constexpr qsizetype kChunkSize = 0x1000;

// Returns the path so that a call can be nested in a ChmFile constructor. The file is closed when
// the function returns, so a reader sees all the bytes, and WriteOnly truncates, so a name can be
// reused for the next case.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Overwrites four bytes in place, low byte first, without checking the range: at + 4 must not
// exceed the size. data() detaches a shared array, so patching a copy leaves the original as it
// was.
void putDword(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// The names are spelled in different ways on purpose: without a leading slash, with one, and with
// backslashes. The tests read them all back in one form, such as /sub/connections.htm.
ChmWriter sampleWriter()
{
    ChmWriter writer;
    writer.addFile(QStringLiteral("start.htm"), "<html><body><h1>Start</h1></body></html>");
    // The length is explicit because a plain literal would end at the first zero byte. It counts 8
    // signature bytes, 3 zeros, 6 letters and the literal's own terminating zero, 18 in all.
    writer.addFile(QStringLiteral("/Images/logo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0binary", 18));
    writer.addFile(QStringLiteral("\\sub\\connections.htm"), "<html>Connections</html>");
    writer.addFile(QStringLiteral("/empty.txt"), QByteArray());
    writer.addFile(QStringLiteral("/Grüße.htm"), "umlauts");
    // The order is contents file, index file, default topic, title. The .hhc and .hhk names are
    // only recorded here: no such files are added, and writing must still succeed.
    writer.setSystemInfo({QStringLiteral("kl7.hhc"), QStringLiteral("kl7.hhk"), QStringLiteral("start.htm"),
                          QStringLiteral("Console Help")});
    writer.setContextMap({{1000, QStringLiteral("start.htm")}, {1002, QStringLiteral("sub/connections.htm")}});
    return writer;
}

// Many files with long names: several listing chunks and an index chunk.
ChmWriter largeWriter(int count)
{
    // Each file's content is its own number, so a lookup that lands on a neighbouring entry shows
    // up as wrong content. Padding to four digits keeps the names equally long and their text
    // order the same as their number order.
    ChmWriter writer;
    for (int i = 0; i < count; ++i)
        writer.addFile(QStringLiteral("/topics/a-rather-long-topic-name-%1.htm").arg(i, 4, 10, QLatin1Char('0')),
                       QByteArray::number(i));
    return writer;
}

} // namespace

// A round trip through the disk: everything sampleWriter puts in is asked for again through
// ChmFile, and then chmlib is used directly to look at what the wrapper hides.
TEST(ChmFileTest, WrittenFilesReadBackThroughChmlib)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.chm"));
    sampleWriter().write(path);

    ChmFile file(path);
    EXPECT_EQ(file.read(QStringLiteral("/start.htm")), QByteArray("<html><body><h1>Start</h1></body></html>"));
    EXPECT_EQ(file.read(QStringLiteral("/Images/logo.png")), QByteArray("\x89PNG\r\n\x1a\n\0\0\0binary", 18));
    EXPECT_EQ(file.read(QStringLiteral("/sub/connections.htm")), QByteArray("<html>Connections</html>"));
    EXPECT_EQ(file.read(QStringLiteral("/empty.txt")), QByteArray());
    // A name outside ASCII must survive the directory's encoding in both directions.
    EXPECT_EQ(file.read(QStringLiteral("/Grüße.htm")), QByteArray("umlauts"));
    EXPECT_EQ(file.systemInfo().title, QStringLiteral("Console Help"));
    EXPECT_EQ(file.systemInfo().contentsFile, QStringLiteral("kl7.hhc"));
    EXPECT_EQ(file.systemInfo().indexFile, QStringLiteral("kl7.hhk"));
    EXPECT_EQ(file.systemInfo().defaultTopic, QStringLiteral("start.htm"));
    // The map was given sub/connections.htm without a leading slash; the topic comes back with
    // one, in the form that read and files use.
    EXPECT_EQ(file.topicForContext(1002), QStringLiteral("/sub/connections.htm"));
    EXPECT_EQ(file.topicForContext(1000), QStringLiteral("/start.htm"));
    // An undefined context gives an empty string, not an exception.
    EXPECT_TRUE(file.topicForContext(4711).isEmpty());

    // Enumeration lists files, not folders.
    const QStringList files = file.files();
    EXPECT_TRUE(files.contains(QStringLiteral("/Images/logo.png")));
    EXPECT_TRUE(files.contains(QStringLiteral("/#SYSTEM")));
    EXPECT_FALSE(files.contains(QStringLiteral("/Images/")));

    // chmlib itself, without our wrapper, sees the folder entries too.
    chmFile* raw = chm_open(QFile::encodeName(path).constData());
    // This has to be an ASSERT, since the calls below need a valid handle. The later checks are
    // EXPECTs, which do not leave the test, so chm_close is still reached when one of them fails.
    ASSERT_NE(raw, nullptr);
    chmUnitInfo unit{};
    // The folder was written as /Images/ and is asked for in lower case, so this also checks that
    // the order of the directory suits chmlib's case-insensitive search.
    EXPECT_EQ(chm_resolve_object(raw, "/images/", &unit), CHM_RESOLVE_SUCCESS);
    EXPECT_EQ(unit.length, 0u);
    EXPECT_EQ(chm_resolve_object(raw, "/sub/connections.htm", &unit), CHM_RESOLVE_SUCCESS);
    EXPECT_EQ(unit.space, CHM_UNCOMPRESSED);
    chm_close(raw);
}

// Links in topics differ from the stored names in case, slashes, a missing leading slash, a
// #section and percent escapes. For example, %C3%BC and %C3%9F are the UTF-8 bytes of ü and ß, so
// /Gr%C3%BC%C3%9Fe.htm must find /Grüße.htm. Folders and the empty name do not count as files.
TEST(ChmFileTest, NamesAreFoundAsLinksWriteThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sample.chm"));
    sampleWriter().write(path);
    ChmFile file(path);
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"start.htm", true},          {"/START.HTM", true},       {"start.htm#section", true},
        {"\\sub\\connections.htm", true}, {"/Gr%C3%BC%C3%9Fe.htm", true}, {"images/LOGO.png", true},
        {"/missing.htm", false},      {"/sub/", false},           {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file.contains(QString::fromUtf8(c.name)), c.found) << c.name;
    // contains answers false for a missing name, while read throws, so callers cannot mistake a
    // missing file for an empty one such as /empty.txt.
    EXPECT_THROW(file.read(QStringLiteral("/missing.htm")), ChmError);
}

TEST(ChmFileTest, LargeDirectoriesGetAnIndexChunkThatLookupsUse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.chm"));
    // Each name has 41 characters, so 600 of them take 24,600 bytes, more than six chunks of 4096
    // bytes can hold. That forces several listing chunks and so an index chunk above them.
    const int count = 600;
    largeWriter(count).write(path);
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Both layout checks are ASSERTs: with a single listing chunk the lookups below would pass
    // without ever going through an index. Depth 2 means one index level above the listing chunks.
    ASSERT_GT(qFromLittleEndian<quint32>(bytes.constData() + kItspOffset + 0x2C), 2u);   // chunks
    ASSERT_EQ(qFromLittleEndian<qint32>(bytes.constData() + kItspOffset + 0x18), 2);     // index depth

    ChmFile file(path);
    // The step of 37 picks 17 names, from 0 to 592, spread over the listing chunks.
    for (int i = 0; i < count; i += 37) {
        const QString name = QStringLiteral("/topics/a-rather-long-topic-name-%1.htm").arg(i, 4, 10, QLatin1Char('0'));
        EXPECT_EQ(file.read(name), QByteArray::number(i)) << qPrintable(name);
    }
    // 599 is not a multiple of 37, so the last file, at the far end of the numbered names, is
    // checked separately.
    EXPECT_EQ(file.read(QStringLiteral("/topics/a-rather-long-topic-name-0599.htm")), QByteArray("599"));
    // Enumeration must follow the chain through all listing chunks; the exact count shows both a
    // lost chunk and one visited twice.
    EXPECT_EQ(file.files().filter(QStringLiteral("/topics/")).size(), count);
}

// The path has 601 characters with its slash. addFile stands outside the EXPECT_THROW, so the
// refusal is expected from build and not when the file is added.
TEST(ChmFileTest, PathsLongerThanReadersAcceptAreRefused)
{
    ChmWriter writer;
    writer.addFile(QStringLiteral("/") + QString(600, u'x'), "x");
    EXPECT_THROW(writer.build(), ChmError);
}

// Each case changes one thing in a valid file, and opening it must throw a ChmError that names the
// file. The constructor has to find the damage itself, because no read or lookup follows.
TEST(ChmFileTest, DamagedFilesAreRejectedWithAClearError)
{
    const QByteArray good = sampleWriter().build();
    const QByteArray large = largeWriter(600).build();
    // Reads the same directory header field that the case with too many chunks overwrites.
    const auto chunkCount = [](const QByteArray& bytes) { return qFromLittleEndian<quint32>(bytes.constData() + kItspOffset + 0x2C); };
    // Within a listing chunk, offset 4 holds the size of the free space, 0x10 the number of the
    // next chunk, and 0x14 the first entry's name length. The value 0x85 there sets the
    // continuation bit, so the length goes on in the next byte and is at least 5 * 128 = 640.
    // Cases that need an index chunk set useLarge.
    const struct {
        const char* what;
        bool useLarge;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"empty file", false, [](QByteArray& b) { b.clear(); }},
        {"text file", false, [](QByteArray& b) { b = "This is not a help file, just some text that is long enough to fill a header of ninety-six bytes."; }},
        {"cut inside the header", false, [](QByteArray& b) { b.truncate(0x40); }},
        {"cut inside the directory", false, [](QByteArray& b) { b.truncate(kChunksOffset + 100); }},
        {"wrong signature", false, [](QByteArray& b) { b[3] = 'X'; }},
        {"unknown version", false, [](QByteArray& b) { putDword(b, 4, 4); }},
        {"directory beyond the end", false, [](QByteArray& b) { putDword(b, 0x50, 0x7fffffff); }},
        {"damaged directory header", false, [](QByteArray& b) { b[kItspOffset] = 'X'; }},
        {"chunk size zero", false, [](QByteArray& b) { putDword(b, kItspOffset + 0x10, 0); }},
        {"chunk size huge", false, [](QByteArray& b) { putDword(b, kItspOffset + 0x10, 0x7fffffff); }},
        {"more chunks than the directory holds", false, [](QByteArray& b) { putDword(b, kItspOffset + 0x2C, 1000); }},
        {"first chunk missing", false, [](QByteArray& b) { putDword(b, kItspOffset + 0x20, 7); }},
        {"index root outside the directory", false, [](QByteArray& b) { putDword(b, kItspOffset + 0x1C, 77); }},
        {"free space larger than the chunk", false, [](QByteArray& b) { putDword(b, kChunksOffset + 4, 0xffff); }},
        {"entries running into the free space", false, [](QByteArray& b) { putDword(b, kChunksOffset + 4, 0); }},
        {"chunk chain pointing at itself", false, [](QByteArray& b) { putDword(b, kChunksOffset + 0x10, 0); }},
        {"entry with an empty name", false, [](QByteArray& b) { b[kChunksOffset + 0x14] = 0; }},
        {"entry name longer than readers take", false, [](QByteArray& b) { b[kChunksOffset + 0x14] = char(0x85); }},
        {"index chunk pointing at itself", true,
         [&](QByteArray& b) {
             // The index chunk is the last; its first entry's chunk number
             // follows the entry's name.
             const quint32 root = chunkCount(b) - 1;
             // An index chunk has 8 bytes of header before its first entry, against 0x14 in a
             // listing chunk.
             const qsizetype entry = kChunksOffset + qsizetype(root) * kChunkSize + 8;
             // Name length and chunk number are variable-length integers that fit in one byte
             // below 128. Both are small here, so the number sits at entry + 1 + nameLength and
             // one byte replaces it.
             const int nameLength = b[entry];
             b[entry + 1 + nameLength] = char(root);
         }},
    };
    QTemporaryDir dir;
    {
        // The undamaged files open: the damage is what fails.
        EXPECT_NO_THROW(ChmFile(writeFile(dir, QStringLiteral("good.chm"), good)));
        EXPECT_NO_THROW(ChmFile(writeFile(dir, QStringLiteral("large.chm"), large)));
    }
    for (const auto& c : cases) {
        // A fresh copy for each case; the write inside damage detaches it, so good and large stay
        // intact for the cases that follow.
        QByteArray bytes = c.useLarge ? large : good;
        c.damage(bytes);
        const QString path = writeFile(dir, QStringLiteral("damaged.chm"), bytes);
        try {
            ChmFile file(path);
            // Not fatal, so the remaining cases still run and one pass reports all kinds of damage
            // that get through.
            ADD_FAILURE() << c.what << ": opened";
        } catch (const ChmError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(path)) << c.what << ": " << error.what();
        }
    }
    // A file that does not exist must give the same exception type as a damaged one.
    EXPECT_THROW(ChmFile(dir.filePath(QStringLiteral("absent.chm"))), ChmError);
}

// Unlike the directory, the internal files do not make a help file unusable when damaged: the
// decoders return what they could read and do not throw.
TEST(ChmFileTest, InternalFilesDecodeTolerantly)
{
    // A record running past the end stops the reading; what came before stays.
    QByteArray system = chm::encodeSystem({QStringLiteral("a.hhc"), QString(), QString(), QStringLiteral("Title")});
    // Taking three bytes off the end leaves the title record with a length that reaches past the
    // data, while the contents file's record before it stays whole.
    system.chop(3);
    const chm::SystemInfo info = chm::decodeSystem(system);
    EXPECT_EQ(info.contentsFile, QStringLiteral("a.hhc"));
    EXPECT_TRUE(info.title.isEmpty());

    // The map is a 4-byte length followed by pairs of 8 bytes, context number and then string
    // offset. The second pair's offset is therefore at 4 + 8 + 4 = 16.
    chm::ContextMapFiles map = chm::encodeContextMap({{1, QStringLiteral("a.htm")}, {2, QStringLiteral("b.htm")}});
    putDword(map.map, 4 + 8 + 4, 0xffff);   // the second pair's name lies outside the strings
    const QMap<quint32, QString> topics = chm::decodeContextMap(map.map, map.strings);
    EXPECT_EQ(topics.value(1), QStringLiteral("a.htm"));
    EXPECT_FALSE(topics.contains(2));
    // The length field alone claims 0x7fffffff bytes with no pair behind it; the decoder must go
    // by the bytes present.
    EXPECT_TRUE(chm::decodeContextMap(QByteArray("\xff\xff\xff\x7f", 4), map.strings).isEmpty());

    // Older help files are Windows-1252.
    EXPECT_EQ(chm::decodeHelpText("Gr\xfc\xdf" "e"), QStringLiteral("Grüße"));
    // The same word in UTF-8 must be recognized as such and not decoded byte by byte as
    // Windows-1252.
    EXPECT_EQ(chm::decodeHelpText("Grüße"), QStringLiteral("Grüße"));
}
