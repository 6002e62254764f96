// The reason of a refused server read back from the monitor's log, as the
// monitor's own log lines give it.
#include "foundation/MessageLog.h"
#include "foundation/ServerAddRefusal.h"

#include <gtest/gtest.h>

namespace {

// Builds a line through TMessageItem and ServerAddRefusalText, so the search is tested against the
// format these functions produce and not against a copy of it. CRLF ends each line, as in the
// literal entry of the test's log.
QByteArray Line(const QString& name, const QString& reason)
{
    return TMessageItem(QDateTime::currentDateTime(), tmsWarning, ServerAddRefusalSource(),
                        ServerAddRefusalText(name, reason))
               .Line()
               .toLatin1() +
           "\r\n";
}

} // namespace

TEST(ServerAddRefusal, TheLastLineOfTheServerGivesItsReason)
{
    // NW1 has two lines built by Line; the later one must win even though OTHER's line follows it.
    // NW10 and XNW1 contain NW1, which catches a search that matches only part of a name.
    const QByteArray log = Line("NW1", "NW1 was not found") + Line("NW10", "NW10 did not answer") +
                           Line("XNW1", "XNW1 was not found") +
                           "12/17/26 8:28:17 pm Warning -> Shell Server: NW1 was not added: not the monitor's\r\n" +
                           Line("NW1", "The login to tree DEMO_TREE failed: Invalid name or password (0xFDA7)") +
                           Line("OTHER", "OTHER was not found");
    // Names match whole and without regard to case: "nw1" finds NW1, while "NW", a mere prefix,
    // and the absent "NW2" give an empty reason.
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"NW1", "The login to tree DEMO_TREE failed: Invalid name or password (0xFDA7)"},
        {"nw1", "The login to tree DEMO_TREE failed: Invalid name or password (0xFDA7)"},
        {"NW10", "NW10 did not answer"},
        {"XNW1", "XNW1 was not found"},
        {"NW", ""},
        {"NW2", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindServerAddRefusal(log, QString::fromLatin1(c.name)), QString::fromLatin1(c.reason)) << c.name;
    EXPECT_EQ(FindServerAddRefusal(QByteArray(), QStringLiteral("NW1")), QString());
}
