// The resource locale from the registry, its code pages and the XML file
// writer.
#include "ui/ResourceLocale.h"

#include "foundation/Exception.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

using platform::RegistryKey;
using platform::RegRoot;

// Values under this key are named by a program's full path and hold its locale name.
const QString kLocales = QStringLiteral("Software\\Borland\\Locales");

// Keeps the tests apart from each other: both the registry values and the applied locale outlive a
// single test, so they are cleared around each one.
class ResourceLocaleTest : public ::testing::Test {
protected:
    // Clearing beforehand as well removes values left behind by a run that was cut short.
    void SetUp() override { Clear(); }
    void TearDown() override
    {
        Clear();
        // The applied locale is shared by the whole process. Left at "JPN", it would break a later
        // test that expects code page 1252.
        ApplyResourceLocale(QString());
    }
    static void Clear()
    {
        // Both roots are cleared because both are searched. The whole Locales subtree goes, not
        // only the values written by these tests.
        for (RegRoot root : {RegRoot::CurrentUser, RegRoot::LocalMachine})
            if (auto key = RegistryKey::open(root, QStringLiteral("Software\\Borland")))
                key->deleteSubKeyTree(QStringLiteral("Locales"));
    }
    static void Register(RegRoot root, const QString& program, const QString& locale)
    {
        RegistryKey::create(root, kLocales).writeString(program, locale);
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. After a
        // failed open the caller gets an empty array.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        return file.readAll();
    }
};

TEST_F(ResourceLocaleTest, RegisteredLocaleChoosesTheCodePage)
{
    // "PL" and "pl" show that case does not matter. "DEU" is registered and yet gives the same
    // 1252 and -1 as no value at all.
    const struct {
        const char* value;  // nullptr: not registered
        int codePage;
        int localeId;
    } cases[] = {{"PL", 1250, 21}, {"pl", 1250, 21}, {"JPN", 932, 17}, {"DEU", 1252, -1}, {nullptr, 1252, -1}};
    // InitResourceLocale takes no path and looks up the running program, so the value has to be
    // registered under exactly this name.
    const QString program = QCoreApplication::applicationFilePath();
    for (const auto& c : cases) {
        // Without this the nullptr row would still find "DEU" and pass for the wrong reason, as
        // both expect the same result.
        Clear();
        if (c.value)
            Register(RegRoot::CurrentUser, program, QString::fromLatin1(c.value));
        InitResourceLocale();
        EXPECT_EQ(ResourceCodePage(), c.codePage) << (c.value ? c.value : "(none)");
        EXPECT_EQ(ResourceLocaleId(), c.localeId) << (c.value ? c.value : "(none)");
    }
}

TEST_F(ResourceLocaleTest, CurrentUserComesBeforeTheMachineAndLongPathsAreTried)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("kltools"));
    const QString link = dir.filePath(QStringLiteral("kl"));
    QFile file(real);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(real, link));

    Register(RegRoot::LocalMachine, real, QStringLiteral("PL"));
    EXPECT_EQ(ReadResourceLocale(real), QStringLiteral("PL"));
    EXPECT_EQ(ReadResourceLocale(link), QStringLiteral("PL"));  // found under the resolved path
    // The machine's "PL" stays in place, so reading "JPN" proves that the user's value wins.
    Register(RegRoot::CurrentUser, real, QStringLiteral("JPN"));
    EXPECT_EQ(ReadResourceLocale(real), QStringLiteral("JPN"));
    EXPECT_EQ(ReadResourceLocale(dir.filePath(QStringLiteral("other"))), QString());
}

TEST_F(ResourceLocaleTest, JapaneseTextConvertsFromCodePage932)
{
    ApplyResourceLocale(QStringLiteral("JPN"));
    // Each character takes two bytes, and the second ones, 0x65, 0x58 and 0x67, are also the ASCII
    // letters e, X and g. Converting byte by byte would leave those letters in the text.
    const QByteArray sjis("\x83\x65\x83\x58\x83\x67");  // "テスト"
    const QString text = QString::fromUtf8("\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88");
    EXPECT_EQ(AnsiToWideCP(sjis), text);
    EXPECT_EQ(WideToAnsiCP(text), sjis);
    EXPECT_EQ(AnsiToUtf8Ex(sjis), text.toUtf8());
    EXPECT_EQ(WideToUtf8(text), text.toUtf8());

    // "あ" is 0x82 0xA0: its second byte must not become "&nbsp;".
    const QByteArray escaped = EscapeTextCP(QByteArray("\x82\xa0<b>&amp;"), true);
    // With true, an entity already in the text stays as it is while the bare angle brackets are
    // escaped. With false, the ampersand of "&amp;" is escaped again.
    EXPECT_EQ(escaped, QByteArray("\x82\xa0&lt;b&gt;&amp;"));
    EXPECT_EQ(EscapeTextCP(QByteArray("&amp;"), false), QByteArray("&amp;amp;"));
}

TEST_F(ResourceLocaleTest, PolishAndDefaultCodePages)
{
    const QByteArray byte("\xb9");
    EXPECT_EQ(AnsiToWideCP(byte), QString(QChar(0x00B9)));  // Windows-1252 superscript one
    ApplyResourceLocale(QStringLiteral("PL"));
    EXPECT_EQ(AnsiToWideCP(byte), QString(QChar(0x0105)));  // Windows-1250 a-ogonek
    // A code page passed explicitly takes precedence over the applied locale, which is still "PL"
    // here.
    EXPECT_EQ(AnsiToWideCP(byte, 1252), QString(QChar(0x00B9)));
    EXPECT_EQ(WideToAnsiCP(QString(QChar(0x0105))), byte);
    // An unknown code page raises an exception instead of falling back to the default.
    EXPECT_THROW(AnsiToWideCP(byte, 12345), Exception);

    // These are full locale ids, not the values of ResourceLocaleId(): Polish is 1045 here but 21
    // there, and both go with 1250.
    EXPECT_EQ(CodePageOfLocale(1045), 1250);
    EXPECT_EQ(CodePageOfLocale(1041), 932);
    EXPECT_EQ(CodePageOfLocale(1049), 1251);
    EXPECT_EQ(CodePageOfLocale(1033), 1252);
    EXPECT_EQ(EnglishFormatSettings().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
    EXPECT_EQ(PolishFormatSettings().decimalPoint(), QStringLiteral(","));
}

TEST_F(ResourceLocaleTest, XmlFileWithoutCommentIsDeclarationAndBody)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xml"));
    WriteXmlFile(path, QString(), QByteArray("<all/>"));
    // An empty comment leaves out its whole line, and nothing is added after the body.
    EXPECT_EQ(ReadFile(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<all/>"));
}

TEST_F(ResourceLocaleTest, XmlCommentWithDashesStaysWellFormed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xml"));
    // XML forbids "--" inside a comment and a "-" directly before its end. The text has a double
    // dash, a triple one and one at the very end to cover these cases.
    const QString comment = QStringLiteral("Task \"Purge -- weekly\" --- on FS1 -");
    WriteXmlFile(path, comment, QStringLiteral("<all><x>\u00e9</x></all>"));
    const QByteArray data = ReadFile(path);
    QXmlStreamReader reader(data);
    QString seen;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isComment())
            seen = reader.text().toString();
    }
    // atEnd() also turns true on a parse error, so leaving the loop does not yet prove the file
    // well formed.
    EXPECT_FALSE(reader.hasError()) << qPrintable(reader.errorString());
    // Dashes in a run are set apart by spaces, so "---" becomes "- - -". The outer spaces belong
    // to the comment marks and keep the last dash away from "-->".
    EXPECT_EQ(seen, QStringLiteral(" Task \"Purge - - weekly\" - - - on FS1 - "));
    EXPECT_TRUE(data.contains("<x>\xc3\xa9</x>"));
}

TEST_F(ResourceLocaleTest, XmlBodyIsConvertedFromTheResourceCodePage)
{
    ApplyResourceLocale(QStringLiteral("JPN"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xml"));
    // A QByteArray body is read in the resource code page, so the locale has to be applied before
    // this call. The QString body in the test above needs no such step.
    WriteXmlFile(path, QStringLiteral("kltsk"), QByteArray("<n>\x83\x65\x83\x58\x83\x67</n>"));
    EXPECT_EQ(ReadFile(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- kltsk -->\r\n<n>")
                                  + QByteArray("\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88</n>"));
}

TEST_F(ResourceLocaleTest, UnwritableXmlFileNamesTheFile)
{
    QTemporaryDir dir;
    // The folder "missing" is never created, so the file cannot be opened for writing.
    const QString path = dir.filePath(QStringLiteral("missing/report.xml"));
    try {
        WriteXmlFile(path, QString(), QStringLiteral("<all/>"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(path)) << qPrintable(e.message());
    }
}

} // namespace
