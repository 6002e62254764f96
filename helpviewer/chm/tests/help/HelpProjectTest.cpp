// Help projects compiled into help files, and the sitemaps of contents and
// index.
#include "helpviewer/chm/ChmError.h"
#include "helpviewer/chm/ChmFile.h"
#include "helpviewer/chm/HelpProject.h"
#include "helpviewer/chm/Sitemap.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The function returns void because ASSERT_TRUE needs that. A failed ASSERT leaves only this
// helper; the calling test goes on.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// Compiles the real console help from the source tree, so changes to its title, contexts or
// contents list have to be matched by the expectations here.
TEST(HelpProjectTest, TheConsoleHelpCompilesWithItsTopicsAndContexts)
{
    // KAL_SOURCE_DIR is a string literal from the build, joined to the path at compile time.
    const QString project = QStringLiteral(KAL_SOURCE_DIR "/help/kl7/kl7.hhp");
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("kl7.chm"));
    // Neither step returns a status: a fault in the project or in writing comes out as a ChmError,
    // which fails the test.
    HelpProject::load(project).compile(output);

    ChmFile file(output);
    EXPECT_EQ(file.systemInfo().title, QStringLiteral("Kalmora Console Help"));
    EXPECT_EQ(file.systemInfo().defaultTopic, QStringLiteral("start.htm"));
    // Besides topics, the list covers the style sheet and the contents and index files, which the
    // viewer needs inside the help file.
    for (const char* name : {"/start.htm", "/connections.htm", "/monitor.htm", "/kl7.css", "/kl7.hhc", "/kl7.hhk"})
        EXPECT_TRUE(file.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(file.topicForContext(1002), QStringLiteral("/connections.htm"));
    EXPECT_EQ(file.topicForContext(1010), QStringLiteral("/monitor.htm"));
    EXPECT_EQ(file.topicForContext(99999), QStringLiteral("/start.htm"));

    QFile source(QStringLiteral(KAL_SOURCE_DIR "/help/kl7/connections.htm"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Topics must be stored byte for byte, with no conversion of line ends or encoding. The name
    // without a leading slash is accepted by read as well.
    EXPECT_EQ(file.read(QStringLiteral("connections.htm")), source.readAll());

    // The stored bytes have to be decoded first, since parseSitemap works on text.
    const QList<SitemapEntry> contents = parseSitemap(chm::decodeHelpText(file.read(QStringLiteral("kl7.hhc"))));
    // The size checks are ASSERTs because the lines after them index into the lists.
    ASSERT_EQ(contents.size(), 2);
    EXPECT_EQ(contents[0].name, QStringLiteral("Welcome"));
    ASSERT_EQ(contents[0].children.size(), 2);
    // Local keeps its #section, so an entry can lead to a place within a topic.
    EXPECT_EQ(contents[0].children[1].local, QStringLiteral("connections.htm#clear"));
}

// Each project has one fault, and load must report it with the text a help author needs to find
// it. Lines count from 1: missing.htm is the third line of its project, hence :3:. For the
// contents file and the default topic only the name is checked, not a line.
TEST(HelpProjectTest, FaultyProjectsNameTheirFault)
{
    const struct {
        const char* what;
        const char* text;
        const char* message;
    } cases[] = {
        {"missing file", "[FILES]\na.htm\nmissing.htm\n", ":3: the file missing.htm does not exist"},
        {"bad define", "[FILES]\na.htm\n[MAP]\n#define IDH_A x\n", ":4: expected"},
        {"alias without context", "[FILES]\na.htm\n[ALIAS]\nIDH_A=a.htm\n", ":4: the alias IDH_A names no context"},
        {"alias to an unlisted topic", "[FILES]\na.htm\n[MAP]\n#define IDH_A 5\n[ALIAS]\nIDH_A=b.htm\n", ":6: the topic b.htm"},
        {"missing contents file", "[OPTIONS]\nContents file=toc.hhc\n[FILES]\na.htm\n", "the file toc.hhc does not exist"},
        {"unlisted default topic", "[OPTIONS]\nDefault topic=b.htm\n[FILES]\na.htm\n", "the default topic b.htm"},
    };
    QTemporaryDir dir;
    writeText(dir.filePath(QStringLiteral("a.htm")), "<html></html>");
    // b.htm exists on disk but is listed in none of the projects. The cases that use it therefore
    // fail because it is not listed, not because it is missing.
    writeText(dir.filePath(QStringLiteral("b.htm")), "<html></html>");
    for (const auto& c : cases) {
        const QString project = dir.filePath(QStringLiteral("p.hhp"));
        // The same project file is overwritten for each case.
        writeText(project, c.text);
        try {
            HelpProject::load(project);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const ChmError& error) {
            // Only a part of the message is compared, which leaves room for the project's path
            // before the line number.
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromUtf8(c.message))) << c.what << ": " << error.what();
        }
    }
    // A project that cannot be opened is a ChmError too.
    EXPECT_THROW(HelpProject::load(dir.filePath(QStringLiteral("none.hhp"))), ChmError);
}

TEST(HelpProjectTest, SitemapsNestBothWaysAndSurviveBrokenMarkup)
{
    // Lists inside the item and after it, upper-case and lower-case tags.
    const QString sitemap = QStringLiteral(
        "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\"><param name=\"Local\" value=\"a.htm\"></object>"
        "<ul><li><OBJECT type=\"text/sitemap\"><PARAM name=\"Name\" value=\"A1\"><PARAM name=\"Local\" value=\"a1.htm\"></OBJECT></ul>"
        "</li><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"B\"></object></li>"
        "<UL><LI><object type=\"text/sitemap\"><param name=\"Name\" value=\"B1\"><param name=\"Local\" value=\"b1.htm\"></object></UL>"
        "<li><object type=\"text/site properties\"><param name=\"Name\" value=\"ignored\"></object>"
        "</ul>");
    // A and B are found at list depth 1, A1 and B1 at depth 2, so the result is A with A1 below it
    // and B with B1. The object of type text/site properties is no entry and must not become a
    // third one.
    const QList<SitemapEntry> entries = parseSitemap(sitemap);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].local, QStringLiteral("a.htm"));
    ASSERT_EQ(entries[0].children.size(), 1);
    EXPECT_EQ(entries[0].children[0].name, QStringLiteral("A1"));
    // B has no Local parameter and is kept as a heading, because a name alone is enough for an
    // entry.
    EXPECT_TRUE(entries[1].local.isEmpty());
    ASSERT_EQ(entries[1].children.size(), 1);
    // The list with B1 comes after B's closed item, not inside it; only the depth links the two.
    EXPECT_EQ(entries[1].children[0].local, QStringLiteral("b1.htm"));

    // In the last of these the entry lies three lists deep with nothing above it. parseSitemap
    // takes the smallest depth found as the top level, so the entry becomes a top-level one and no
    // empty parents are made up.
    for (const char* broken : {"", "<ul><li><object type=\"text/sitemap\"><param name=", "<<<>>></ul></ul></ul>",
                               "<ul><ul><ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"deep\"></object>"}) {
        const QList<SitemapEntry> result = parseSitemap(QString::fromUtf8(broken));
        EXPECT_LE(result.size(), 1) << broken;
    }
    // Each round opens another list without closing it, so the depths run from 1 to 2000 and every
    // entry is the only child of the one before. This also puts the recursion that collects and
    // builds the entries under load.
    QString deep;
    for (int i = 0; i < 2000; ++i)
        deep += QStringLiteral("<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"x\"></object>");
    EXPECT_EQ(parseSitemap(deep).size(), 1);
}
