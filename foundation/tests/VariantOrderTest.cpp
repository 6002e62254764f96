// The one order of values that data sets and grids sort and search by.
#include "foundation/VariantOrder.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QVariant>

#include <cmath>
#include <limits>

TEST(VariantOrder, OrdersEachKindOfValue)
{
    const qlonglong big = 9007199254740993LL; // 2^53 + 1: no double holds it
    // Two texts compare as texts, so "10" comes before "9", but a number and a numeric text
    // compare by value. Case is folded first: "alice" precedes "Bob" although "B" has the lower
    // code. Only when the folded texts are equal does case decide, which puts "Bob" before "bob",
    // or makes them equal when case is ignored.
    const struct {
        const char* label;
        QVariant a;
        QVariant b;
        int sensitive;   // the sign with Qt::CaseSensitive
        int insensitive; // with Qt::CaseInsensitive
    } cases[] = {
        {"missing first", QVariant(), 0, -1, -1},
        {"missing equals missing", QVariant(), QVariant(), 0, 0},
        {"numbers by value", 9, 10, -1, -1},
        {"int and double", 2, 2.5, -1, -1},
        {"unsigned and negative", 1u, -1, 1, 1},
        {"exact past 2^53", big, 9007199254740992.0, 1, 1},
        {"exact past 2^53, both integers", big, big - 1, 1, 1},
        {"largest unsigned", std::numeric_limits<qulonglong>::max(), std::numeric_limits<qlonglong>::max(), 1, 1},
        {"NaN before numbers", std::nan(""), -1e300, -1, -1},
        {"a number and its text", 30, QStringLiteral("30"), 0, 0},
        {"a number and a numeric text", QStringLiteral(" 4.5 "), 4, 1, 1},
        {"numbers before other texts", 1000, QStringLiteral("abc"), -1, -1},
        {"texts as texts, not numbers", QStringLiteral("10"), QStringLiteral("9"), -1, -1},
        {"case folded first", QStringLiteral("alice"), QStringLiteral("Bob"), -1, -1},
        {"case decides last", QStringLiteral("Bob"), QStringLiteral("bob"), -1, 0},
        {"a prefix first", QStringLiteral("ab"), QStringLiteral("ABC"), -1, -1},
        {"dates", QDate(2024, 1, 2), QDate(2023, 12, 31), 1, 1},
        {"a date and its text", QDate(2024, 1, 2), QStringLiteral("2024-01-02"), 0, 0},
        {"booleans", false, true, -1, -1},
    };
    // Only the sign of a result matters, so the cases do not depend on the size of the number
    // returned.
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(sign(CompareVariants(c.a, c.b, Qt::CaseSensitive)), c.sensitive);
        // Swapping the operands must flip the sign, and equal values must stay equal; a sort needs
        // such a consistent order.
        EXPECT_EQ(sign(CompareVariants(c.b, c.a, Qt::CaseSensitive)), -c.sensitive);
        EXPECT_EQ(sign(CompareVariants(c.a, c.b, Qt::CaseInsensitive)), c.insensitive);
        EXPECT_EQ(sign(CompareVariants(c.b, c.a, Qt::CaseInsensitive)), -c.insensitive);
    }
}
