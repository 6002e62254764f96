/*
 * Checks the tables that give error codes their names and the routines that turn a code into a
 * name, a user text or an exception. The raw tables come first, because the later tests rely on
 * their order and on the split between 16-bit and 32-bit codes. Names and texts are then compared
 * case by case, and the two check routines are made to throw. The exception test also follows the
 * last stored error, which one routine sets and the other must not touch. The last test compares
 * the simulator's code names with the same tables in both directions.
 */
#include "netware/NWErrorTables.h"
#include "netware/NWErrors.h"
#include "platform/nwwire/CompletionCodes.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

TEST(NWErrors, TablesHoldEveryRowOnceInOrder)
{
    using namespace netware::detail;
    // The exact counts make a lost or added row fail here, so they have to be changed together
    // with the tables.
    EXPECT_EQ(errorNames16Count, 941u);
    EXPECT_EQ(errorNames32Count, 216u);
    // The comparison is strict, so a duplicate code fails just as a misplaced one does.
    for (std::size_t i = 1; i < errorNames16Count; ++i)
        ASSERT_LT(errorNames16[i - 1].code, errorNames16[i].code) << i;
    for (std::size_t i = 1; i < errorNames32Count; ++i)
        ASSERT_LT(errorNames32[i - 1].code, errorNames32[i].code) << i;
    for (std::size_t i = 0; i < errorNames16Count; ++i)
        ASSERT_LE(errorNames16[i].code, 0xFFFFu);
    for (std::size_t i = 0; i < errorNames32Count; ++i) {
        // A high half of 0 or 0xFFFF belongs to the 16-bit table, whose codes are looked up plain
        // or sign-extended. A 32-bit row with such a half could be confused with one of those.
        std::uint32_t high = errorNames32[i].code >> 16;
        ASSERT_TRUE(high != 0 && high != 0xFFFF) << std::hex << errorNames32[i].code;
    }
}

TEST(NWErrors, NamesFollowTheShapeOfTheCode)
{
    // Codes are written unsigned so that both spellings of a 16-bit code show: 0x00008801 and
    // 0xFFFF8801 give the same name. Several names of one code come back joined by " / ", and an
    // unknown code gives an empty string.
    struct Case {
        std::uint32_t code;
        const char* name;
    } cases[] = {
        {0x00000000, "SUCCESS"},
        {0xFFFF0000, "SUCCESS"},
        {0x00008801, "INVALID_CONNECTION"},
        {0xFFFF8801, "INVALID_CONNECTION"},
        {0xFFFFFDA7, "ERR_NO_SUCH_ENTRY"}, // -601
        {0xFFFFFDA5, "ERR_NO_SUCH_ATTRIBUTE"}, // -603
        {0x00000044, "NWPSE_UNABLE_TO_CONNECT_TO_SERV"},
        {0x00008562, "Client/server request packet contained invalid identifier"},
        {0x00008563, "Client/server request packet contained invalid identifier"},
        {0x00008901, "ERR_INSUFFICIENT_SPACE / TCP/IP: Cannot use services"},
        {0x00008903, "TCP/IP: Cannot use services"},
        {0x00008555, "Port in use"},
        {0x00008813, "INVALID_DIR_HANDLE / UNSUPPORTED_NAME_FORMAT_TYPE"},
        {0x80001009, "LS_TEXT_UNAVAILABLE"},
        {0xC0004002, "NLS_ALREADY_INSTALLED"},
        {0x00010002, "NWDP_LE_FLT_BAD_MATCH_SEQ"},
        {0x00010001, ""}, // its category starts at 0x00010002
        {0x00001009, ""}, // a 32-bit row is never found by its low half
        {0x00012345, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NWErrorName(static_cast<std::int32_t>(c.code)), QString::fromLatin1(c.name)) << std::hex << c.code;
}

TEST(NWErrors, TextsPreferReadableWordingOnExactCodes)
{
    // The readable wording needs a high half of zero: 0x8801 reads "Invalid connection", while
    // 0xFFFF8801 falls back to the table name. The code follows in hex with at least four digits,
    // so 0x203 shows as 0203. Plain zero gives no text at all, but 0xFFFF0000 still gives one.
    struct Case {
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {0x00000000, ""},
        {0x00008801, "Invalid connection (8801)"},
        {0xFFFF8801, "INVALID_CONNECTION (FFFF8801)"},
        {0x00000203, "Unable to mount specified volume (0203)"},
        {0x000089FF, "Invalid access or hardware error (89FF)"},
        {0x000089FE, "Rights not found (89FE)"},
        {0xFFFF89FE, "DIR_LOCKED / INV_SEM_LEN / SOCKET_TABLE_FULL / SPOOL_ERROR / DISABLED_LOGIN / TIMEOUT / "
                     "TRUSTEE_NOT_FOUND (FFFF89FE)"},
        {0x00008990, "File is \"read-only\" (8990)"},
        {0x00008905, "Access denied (8905)"},
        {0x000089A8, "Access denied (89A8)"},
        {0xFFFFFDA7, "ERR_NO_SUCH_ENTRY (FFFFFDA7)"},
        {0xFFFFFDA5, "ERR_NO_SUCH_ATTRIBUTE (FFFFFDA5)"},
        {0xFFFF0000, "SUCCESS (FFFF0000)"},
        {0x00010001, "Error code: (10001)"},
        {0x00012345, "Error code: (12345)"},
        {0x80001009, "LS_TEXT_UNAVAILABLE (80001009)"},
        {0x00000041, "NWPSE_SPX_NOT_INITIALIZED (0041)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NWErrorText(static_cast<std::int32_t>(c.code)), QString::fromLatin1(c.text)) << std::hex << c.code;
}

TEST(NWErrors, CheckRoutinesRaiseTheirOwnClassesWithTheText)
{
    EXPECT_NO_THROW(CheckNWError("nothing", 0));
    EXPECT_NO_THROW(CheckNDSError("NWDSRead", 0));

    try {
        CheckNWError("Error mounting volume", 0x8998);
        FAIL() << "no exception";
    } catch (const TNWException& e) {
        // The stored code is the number passed in. The caller's words and the error text are
        // joined by a bare carriage return, which the next check spells out.
        EXPECT_EQ(e.ErrorCode, 0x8998);
        EXPECT_EQ(e.message(), QStringLiteral("Error mounting volume\rVolume does not exist (8998)"));
        EXPECT_EQ(ExceptionClassName(e), QStringLiteral("TNWException"));
    }
    EXPECT_EQ(LastNWError(), 0x8998);

    try {
        CheckNDSError("NWDSRead", -601);
        // Neither FAIL() throws, so a missing exception is reported here and can't be mistaken for
        // one that was caught.
        FAIL() << "no exception";
    } catch (const TNWException&) {
        // This handler must stay ahead of the other one: if the directory exception ever derived
        // from TNWException, it would land here and fail the test.
        FAIL() << "a directory failure must not be a TNWException";
    } catch (const TNDSException& e) {
        EXPECT_EQ(e.ErrorCode, -601);
        EXPECT_EQ(e.message(), QStringLiteral("NDS: NWDSRead - ERR_NO_SUCH_ENTRY (FFFFFDA7)"));
        EXPECT_EQ(ExceptionClassName(e), QStringLiteral("TNDSException"));
    }
    EXPECT_EQ(LastNWError(), 0x8998); // the directory check leaves it alone
}

// The names both ends of the simulator's wire use for codes come from the
// same lists as the names shown to the user: each is one of its code's
// names, and every code with a name that is an identifier has one.
TEST(NWErrors, GeneratedCodeNamesRoundTripThroughTheNameTables)
{
    QHash<std::int32_t, QString> generated;
    for (const auto& n : nwwire::codes::namedCodes) {
        QString name = QString::fromLatin1(n.name);
        // Splitting needs the spaces around the slash, otherwise a name such as "TCP/IP: Cannot
        // use services" would break in two.
        EXPECT_TRUE(NWErrorName(n.code).split(QStringLiteral(" / ")).contains(name))
            << n.name << " " << NWErrorName(n.code).toStdString();
        generated.insert(n.code, name);
    }
    // A code goes without a name only when an earlier code took each of its
    // names (the lists name 0x884D and 0x8866 both NO_MORE_ENTRIES).
    QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    const QList<QString> taken = generated.values();
    auto check = [&](std::int32_t code, const char* listed) {
        // A code that has a generated name was already checked by the loop above, so only codes
        // without one go on.
        if (generated.contains(code))
            return;
        for (const QString& name : QString::fromLatin1(listed).split(QStringLiteral(" / ")))
            if (identifier.match(name).hasMatch())
                EXPECT_TRUE(taken.contains(name)) << std::hex << code << " " << listed;
    };
    using namespace netware::detail;
    for (std::size_t i = 0; i < errorNames16Count; ++i) {
        std::uint32_t c = errorNames16[i].code;
        // Rows from 0xF000 up are sign-extended to match the negative codes of the generated list:
        // 0xFDA7 becomes 0xFFFFFDA7, which is -601. Without this the lookup would miss them and
        // demand that each of their identifier names be taken.
        check(c >= 0xF000 ? std::int32_t(c | 0xFFFF0000u) : std::int32_t(c), errorNames16[i].name);
    }
    for (std::size_t i = 0; i < errorNames32Count; ++i)
        check(std::int32_t(errorNames32[i].code), errorNames32[i].name);
}
