/*
 * Checks how TTextProcessor replaces $names in a text with values that handlers supply. Each test
 * registers the same three handlers through AddVariables and then changes one setting at a time: a
 * replaced handler, the fallback, the treatment of empty values or the terminator. The expected
 * texts pin down where a name ends and what remains of a name that gets no value.
 */
#include "foundation/TextProcessor.h"

#include <gtest/gtest.h>

namespace {

void AddVariables(TTextProcessor& p)
{
    p.SetVariable(QStringLiteral("Server"), [](TTextProcessor&, const QString&, QString& v) { v = "FS1"; });
    p.SetVariable(QStringLiteral("Date"), [](TTextProcessor&, const QString&, QString& v) { v = "2024-02-05"; });
    // Leaves v untouched, so the variable is known but its value stays empty.
    p.SetVariable(QStringLiteral("Empty"), [](TTextProcessor&, const QString&, QString&) {});
}

TEST(TextProcessor, ExpandsAsTheRulesSay)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // A name without a value loses its "$" and stays as text, as in "$Path" to "Path". The
    // character that ends a name is copied as it is, even a "$": "$Server$Date" gives "FS1$Date",
    // with Date not expanded. A "$" at the very end stays, while one before "-" is dropped.
    const Case cases[] = {
        {"$Server", "FS1"},
        {"on $server and $SERVER!", "on FS1 and FS1!"},
        {"$Server.", "Server."}, // "." belongs to names
        {"$Server$Date", "FS1$Date"},
        {"$Path here", "Path here"},
        {"${Server}", "{Server}"},
        {"100$$", "100$"},
        {"cost $", "cost $"},
        {"a $-b", "a -b"},
        {"[$Empty]", "[Empty]"},
        {"", ""},
        {"$Date/$Server", "2024-02-05/FS1"},
    };
    TTextProcessor p;
    AddVariables(p);
    for (const Case& c : cases)
        EXPECT_EQ(p.ProcessText(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected)) << c.text;
}

TEST(TextProcessor, ReplacingAndFallbackAndEmptyValues)
{
    TTextProcessor p;
    AddVariables(p);
    // Names ignore case, so this replaces the handler of "Server" and "$server" gives FS2.
    // Fallback is asked only for names without a handler, here Other.
    p.SetVariable(QStringLiteral("SERVER"), [](TTextProcessor&, const QString&, QString& v) { v = "FS2"; });
    p.Fallback = [](TTextProcessor&, const QString& name, QString& v) { v = "<" + name + ">"; };
    EXPECT_EQ(p.ProcessText(QStringLiteral("$server $Other")), QStringLiteral("FS2 <Other>"));

    p.ReplaceWhenEmpty = true;
    EXPECT_EQ(p.ProcessText(QStringLiteral("[$Empty]")), QStringLiteral("[]"));

    QStringList lines{QStringLiteral("$Server"), QStringLiteral("x $Date")};
    p.ProcessLines(lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("FS2"), QStringLiteral("x 2024-02-05")}));
}

TEST(TextProcessor, TerminatorEndsNames)
{
    TTextProcessor p;
    AddVariables(p);
    // The terminator is swallowed after a replaced name, but stays after an unknown one: "$Nope%!"
    // becomes "Nope%!".
    p.Terminator = u'%';
    EXPECT_EQ(p.ProcessText(QStringLiteral("at $Server% now")), QStringLiteral("at FS1 now"));
    EXPECT_EQ(p.ProcessText(QStringLiteral("$Nope%!")), QStringLiteral("Nope%!"));
}

} // namespace
