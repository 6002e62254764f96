// The trend programs' files: data files found in the data folder or among
// the shipped ones, the XML configuration reader, and the reporter's
// stream records.
#include "foundation/DataFolder.h"
#include "foundation/TagNode.h"
#include "platform/Paths.h"
#include "trendcommon/StreamRecords.h"
#include "trendcommon/TrendDataFolder.h"
#include "trendcommon/XmlConfig.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes small files and streams and checks what the trend programs' readers make of them, bad
// input included. The lookup test puts files into the real data and shipped folders of the test's
// environment, while the XML tests write into a temporary folder that goes with the fixture. The
// stream tests work in memory. WriteFile serves both kinds of file test: it makes the missing
// folders first and counts a short write as a failure.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file in the data folder hides the shipped one of the same name. When neither folder has the
// file, the answer is the shipped path and not an empty one, so a caller still has to check that
// the file exists.
TEST(TrendDataFolder, FilesAreLookedUpInTheDataFolderThenAmongTheShippedOnes)
{
    const QString data = GetDataFolder();
    const QString shipped = platform::paths::programDataFolder();
    // Names of their own: the shipped folder holds the programs' real files.
    ASSERT_TRUE(WriteFile(shipped + QStringLiteral("/lookup-both.xml"), "shipped"));
    ASSERT_TRUE(WriteFile(shipped + QStringLiteral("/only-shipped.xml"), "shipped"));
    ASSERT_TRUE(WriteFile(data + QStringLiteral("lookup-both.xml"), "mine"));
    struct Case {
        const char* name;
        QString expected;
    };
    // One leading slash or backslash makes no difference to the lookup: all three spellings give
    // the same file in the data folder.
    const Case cases[] = {
        {"lookup-both.xml", QDir::cleanPath(data + QStringLiteral("lookup-both.xml"))},
        {"\\lookup-both.xml", QDir::cleanPath(data + QStringLiteral("lookup-both.xml"))},
        {"/lookup-both.xml", QDir::cleanPath(data + QStringLiteral("lookup-both.xml"))},
        {"only-shipped.xml", QDir::cleanPath(shipped + QStringLiteral("/only-shipped.xml"))},
        {"missing.xml", QDir::cleanPath(shipped + QStringLiteral("/missing.xml"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trenddata::GetDataFilePath(QString::fromUtf8(c.name)), c.expected) << c.name;
    // The shipped folder is shared with the programs' own files, so the test's files must not stay
    // behind there.
    QFile::remove(shipped + QStringLiteral("/lookup-both.xml"));
    QFile::remove(shipped + QStringLiteral("/only-shipped.xml"));

    // For writing, the path is in the data folder whether or not the file exists. Backslashes
    // separate folders here, so the name gives two nested folders and not one file with
    // backslashes in its name.
    const QString written = trenddata::GetDataFilePathForWrite(QStringLiteral("\\Views\\Saved\\a.tvc"), true);
    EXPECT_EQ(written, QDir::cleanPath(data + QStringLiteral("Views/Saved/a.tvc")));
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("Views/Saved")).isDir()) << "every missing folder made";
    // An empty name gives the data folder itself, just as GetDataFolder spells it.
    EXPECT_EQ(trenddata::GetDataFilePathForWrite(QString(), false), data);
}

class XmlConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Each call writes to the same path, so a later text replaces an earlier one.
    QString Write(const QByteArray& text)
    {
        const QString path = dir.filePath(QStringLiteral("history.xml"));
        EXPECT_TRUE(WriteFile(path, text));
        return path;
    }
    QTemporaryDir dir;
};

// The raw string is broken off around the single byte E9, since escapes are not read inside raw
// strings. The ids v1 and V1 differ only in case, and one item sits a level deeper in a group: the
// lookups below depend on both.
const QByteArray History = R"(<?xml version="1.0"?>
<vconfig>
  <details><item id="a" color="red"/><item id="b"/><other id="c"/>text</details>
  <views>
    <item id="v1" name="caf)" "\xe9" R"("/>
    <group><item id="deep" name="nested"/></group>
    <item id="V1" name="second"/>
  </views>
</vconfig>)";

TEST_F(XmlConfigTest, SectionsItemsAndParamsAreFoundAsWritten)
{
    // The root element is written in small letters in the file: its name is matched without regard
    // to case.
    TXmlConfig config(Write(History), QStringLiteral("VCONFIG"));
    ASSERT_NE(config.CurrentRoot(), nullptr);
    EXPECT_NE(config.FindSection(QStringLiteral("views")), nullptr);
    EXPECT_EQ(config.FindSection(QStringLiteral("graph-styles")), nullptr);

    QList<TXmlConfigItem> items;
    config.GetItems(QStringLiteral("details"), QStringLiteral("item"), items, QStringLiteral("id"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].key, QStringLiteral("a"));
    // GetItems appends: the two items found before stay, and a, b and c make five. A caller that
    // wants a fresh list has to clear it first.
    config.GetItems(QStringLiteral("details"), QStringLiteral("*"), items, QStringLiteral("id"));
    ASSERT_EQ(items.size(), 5) << "not cleared; \"*\" takes every element, text left out";
    EXPECT_EQ(items[4].key, QStringLiteral("c"));
    config.GetItems(QStringLiteral("missing"), QStringLiteral("*"), items, QStringLiteral("id"));
    EXPECT_EQ(items.size(), 5);

    const TParamList* first = config.FindItemParams(QStringLiteral("views"), QStringLiteral("item"),
                                                    QStringLiteral("v1"), QStringLiteral("id"));
    ASSERT_NE(first, nullptr);
    // The first item has to win over the later V1, whose name is "second".
    EXPECT_EQ(first->GetValue(QStringLiteral("name")), QString::fromUtf8("caf\u00e9")) << "read as Windows-1252";
    // The search goes below the section's direct children: this item is inside the group.
    const TParamList* deep = config.FindItemParams(QStringLiteral("views"), QStringLiteral("*"),
                                                   QStringLiteral("deep"), QStringLiteral("id"));
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->GetValue(QStringLiteral("name")), QStringLiteral("nested"));
    EXPECT_EQ(config.FindItemParams(QStringLiteral("views"), QStringLiteral("item"), QStringLiteral("none"),
                                    QStringLiteral("id")),
              nullptr);
}

TEST_F(XmlConfigTest, AnotherRootOrNoFileAnswersEmptyAndABadFileIsAClearError)
{
    // A root of another name is no error: the configuration is just empty, and lookups in it find
    // nothing.
    TXmlConfig other(Write(History), QStringLiteral("settings"));
    EXPECT_EQ(other.CurrentRoot(), nullptr);
    QList<TXmlConfigItem> items;
    other.GetItems(QString(), QStringLiteral("*"), items, QStringLiteral("id"));
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(other.FindItemParams(QStringLiteral("views"), QStringLiteral("item"), QStringLiteral("v1"),
                                   QStringLiteral("id")),
              nullptr);

    TXmlConfig missing(dir.filePath(QStringLiteral("none.xml")), QStringLiteral("vconfig"));
    EXPECT_EQ(missing.CurrentRoot(), nullptr);

    // Braces are needed: with round brackets this line would declare a function.
    TXmlConfig reader{QString(), QString()};
    const QString folder = dir.filePath(QStringLiteral("a-folder"));
    QDir().mkpath(folder);
    // A missing file is accepted above, but a path that exists and cannot be read as a file
    // throws.
    EXPECT_THROW(reader.LoadFromFile(folder, false), EXmlConfigError);
    const QString big = dir.filePath(QStringLiteral("big.xml"));
    {
        // The inner scope closes the file before the reader opens it. One byte above the limit is
        // the smallest size that has to be refused.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(MaxXmlConfigSize + 1));
    }
    // The exception is caught by hand because its text is checked too: it has to name the file.
    try {
        reader.LoadFromFile(big, false);
        ADD_FAILURE() << "a file above the limit was read";
    } catch (const EXmlConfigError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("big.xml")));
    }
}

enum class Marker { Circle, Square, Triangle };

// The marker starts as Circle, so the first call shows a change, and the later ones show that
// Square is kept and not reset to a default.
TEST(SetEnumPropFromParam, NamesSetTheValueAndUnknownNamesAreIgnored)
{
    const TXmlEnumNames<Marker> names = {{"psCircle", Marker::Circle}, {"psSquare", Marker::Square},
                                      {"psTriangle", Marker::Triangle}};
    TParamList params;
    // The value is spelled in capitals and still matches psSquare.
    params.SetValue(QStringLiteral("Pointer"), QStringLiteral("PSSQUARE"));
    params.SetValue(QStringLiteral("Other"), QStringLiteral("psNothing"));
    Marker marker = Marker::Circle;
    SetEnumPropFromParam(params, marker, QStringLiteral("Pointer"), names);
    EXPECT_EQ(marker, Marker::Square);
    SetEnumPropFromParam(params, marker, QStringLiteral("Pointer"), names, QStringLiteral("Other"));
    EXPECT_EQ(marker, Marker::Square) << "unknown name";
    SetEnumPropFromParam(params, marker, QStringLiteral("Missing"), names);
    EXPECT_EQ(marker, Marker::Square);
}

TEST(StreamRecords, StringsAndFontsRoundTripAndLengthsAreBounded)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // The accented letter in the font's name checks that the font record keeps such letters as
    // well.
    const TStreamFont font{QStringLiteral("Ar\u00efal"), 10, 0x00FF00, QStringLiteral("[fsBold,fsItalic]")};
    WriteStreamString(buffer, QStringLiteral("caf\u00e9"));
    WriteStreamString(buffer, QString());
    WriteStreamFont(buffer, font);
    // A string is a four-byte length, lowest byte first, then one byte for each character. The
    // expected bytes contain zeros, so their count is given: without it the array would end after
    // the first byte.
    EXPECT_EQ(buffer.data().mid(0, 8), QByteArray("\x04\0\0\0caf\xe9", 8));
    // Writing left the position at the end. The records carry no names or tags here, so they are
    // read back in the order they were written.
    buffer.seek(0);
    EXPECT_EQ(ReadStreamString(buffer), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(ReadStreamString(buffer), QString());
    EXPECT_EQ(ReadStreamFont(buffer), font);

    // A length far beyond the three bytes that follow, a length with every bit set, and a length
    // cut off after two of its four bytes. The first literal is split because a, b and c are hex
    // digits and would be read as part of the escape before them.
    for (const QByteArray& bad : {QByteArray("\xff\xff\xff\x7f" "abc", 7), QByteArray("\xff\xff\xff\xff", 4),
                                  QByteArray("\x02\0", 2)}) {
        QBuffer hostile;
        hostile.setData(bad);
        hostile.open(QIODevice::ReadOnly);
        EXPECT_THROW(ReadStreamString(hostile), EStreamRecordError);
    }
}

} // namespace
