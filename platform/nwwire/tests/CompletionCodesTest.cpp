// The generated completion-code names: the values both ends rely on, one
// name per code.
#include "platform/nwwire/CompletionCodes.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

using namespace nwwire::codes;

// Checks each row twice: the constant against its number, then the name the table gives for that
// number. For 0x89FE, the constant TRUSTEE_NOT_FOUND must equal it, and the first table entry with
// that code must carry exactly that name.
TEST(CompletionCodes, NamesStandForTheirCodes)
{
    struct Case {
        std::int32_t constant;
        std::int32_t code;
        const char* name;
    } cases[] = {
        {SUCCESS, 0, "SUCCESS"},
        {INVALID_CONNECTION, 0x8801, "INVALID_CONNECTION"},
        {BUFFER_OVERFLOW, 0x880E, "BUFFER_OVERFLOW"},
        {NO_CONNECTION_TO_SERVER, 0x880F, "NO_CONNECTION_TO_SERVER"},
        {SCAN_COMPLETE, 0x8812, "SCAN_COMPLETE"},
        // Lines with several names: a chosen one, and the first one.
        {SERVER_CONNECTION_LOST, 0x8819, "SERVER_CONNECTION_LOST"},
        {NO_SUCH_OBJECT, 0x89FC, "NO_SUCH_OBJECT"},
        {TRUSTEE_NOT_FOUND, 0x89FE, "TRUSTEE_NOT_FOUND"},
        {ERR_NCP_NOT_SUPPORTED, 0x89FB, "ERR_NCP_NOT_SUPPORTED"},
        {BAD_STATION_NUMBER, 0x89FD, "BAD_STATION_NUMBER"},
        {INVALID_PARAMETER, 0x8836, "INVALID_PARAMETER"},
        {NO_CONSOLE_PRIVILEGES, 0x89C6, "NO_CONSOLE_PRIVILEGES"},
        {GENERAL_FAILURE, 0x89FF, "GENERAL_FAILURE"},
        // Directory codes are negative.
        {ERR_NO_SUCH_ENTRY, -601, "ERR_NO_SUCH_ENTRY"},
        {ERR_NO_SUCH_ATTRIBUTE, -603, "ERR_NO_SUCH_ATTRIBUTE"},
        {ERR_INSUFFICIENT_BUFFER, -649, "ERR_INSUFFICIENT_BUFFER"},
        // A code of the 32-bit list.
        {LS_BAD_ARG, std::int32_t(0xC000100Eu), "LS_BAD_ARG"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.constant, c.code) << c.name;
        auto it = std::find_if(std::begin(namedCodes), std::end(namedCodes),
                               [&](const NamedCode& n) { return n.code == c.code; });
        // An ASSERT because the next line dereferences the iterator, which must not be the end; a
        // missing code therefore ends the test at this row.
        ASSERT_NE(it, std::end(namedCodes)) << c.name;
        EXPECT_STREQ(it->name, c.name);
    }
}

TEST(CompletionCodes, EveryCodeHasOneNameAndEveryNameOneCode)
{
    ASSERT_EQ(namedCodeCount, std::size(namedCodes));
    // A floor, so that a table cut short by the generator fails here; the loop below would accept
    // a short or even empty one.
    EXPECT_GT(namedCodeCount, 1000u);
    QSet<std::int32_t> codes;
    QSet<QString> names;
    QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    for (const NamedCode& n : namedCodes) {
        // Both lookups come before the inserts, otherwise each entry would find itself. A
        // duplicate is reported at its second occurrence, under the later entry's name.
        EXPECT_FALSE(codes.contains(n.code)) << n.name;
        EXPECT_FALSE(names.contains(QString::fromLatin1(n.name))) << n.name;
        EXPECT_TRUE(identifier.match(QString::fromLatin1(n.name)).hasMatch()) << n.name;
        codes.insert(n.code);
        names.insert(QString::fromLatin1(n.name));
    }
}
