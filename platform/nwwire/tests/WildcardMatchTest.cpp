#include "platform/nwwire/WildcardMatch.h"

#include <QString>

#include <gtest/gtest.h>

using namespace nwwire;

TEST(WildcardMatch, EachRuleMatchesAsItsSideDoes)
{
    struct Case {
        const char16_t* name;
        const char16_t* mask;
        bool server, agent, console;
    } cases[] = {
        // What all sides share.
        {u"REPORT.TXT", u"", true, true, true},
        {u"REPORT.TXT", u"*", true, true, true},
        {u"README", u"*.*", true, true, true},
        {u"report.txt", u"REPORT.TXT", true, true, true},
        {u"REPORT.TXT", u"*.TXT", true, true, true},
        {u"REPORT.TXT", u"*.BAK", false, false, false},
        {u"AAB", u"*AB*", true, true, true},
        {u"ABAB", u"*AB", true, true, true},
        {u"ABA", u"*AB", false, false, false},
        {u"AXBYC", u"A*B*C", true, true, true},
        {u"AXBY", u"A*B*C", false, false, false},
        {u"", u"A*", false, false, false},
        {u"A", u"A***", true, true, true},
        // '?': any one character on the server, itself elsewhere.
        {u"R1.TXT", u"R?.TXT", true, false, false},
        {u"R?.TXT", u"R?.TXT", true, true, true},
        {u"R.TXT", u"R?.TXT", false, false, false},
        // Letter case beyond ASCII: folded on the server and by the agent
        // only.
        {u"\u00e9T\u00e9", u"\u00c9T\u00c9", true, true, false},
    };
    for (const Case& c : cases) {
        QString name = QString::fromUtf16(c.name), mask = QString::fromUtf16(c.mask);
        EXPECT_EQ(matchesWildcard(name, mask, ServerPattern), c.server) << name.toStdString() << " " << mask.toStdString();
        EXPECT_EQ(matchesWildcard(name, mask, AgentMask), c.agent) << name.toStdString() << " " << mask.toStdString();
        EXPECT_EQ(matchesWildcard(name, mask, ConsoleMask), c.console) << name.toStdString() << " " << mask.toStdString();
    }
}

TEST(WildcardMatch, ManyStarsOnALongNameEndWithoutBlowingUp)
{
    // A hostile mask: the backtracking keeps one resume point, so this ends
    // at once instead of trying every split.
    QString name(4000, u'A');
    QString mask = QStringLiteral("*A").repeated(200) + u'B';
    EXPECT_FALSE(matchesWildcard(name, mask, ServerPattern));
}
