/*
 * Tests the functions that split a text at a set of delimiter characters. The word functions treat
 * a run of delimiters as one gap and ignore those at the ends, whereas ExtractDelimitedField ends
 * a field at every delimiter and so finds empty fields. Numbering starts at 1 for words, fields
 * and character positions.
 */
#include "foundation/Words.h"

#include <gtest/gtest.h>

namespace {
const QString blank = QStringLiteral(" ");
}

TEST(Words, CountPositionAndExtract)
{
    struct Case { QString text; QString delimiters; int count; int n; int position; QString word; };
    // Any character of the delimiter text separates words: with ":\" the third word of
    // "SYS:PUBLIC\NLM" starts at character 12. Position 0 and an empty word mean that there is no
    // such word.
    const Case cases[] = {
        {QStringLiteral("a  b"), blank, 2, 2, 4, QStringLiteral("b")},
        {QStringLiteral("  lead and trail  "), blank, 3, 1, 3, QStringLiteral("lead")},
        {QStringLiteral("SYS:PUBLIC\\NLM"), QStringLiteral(":\\"), 3, 3, 12, QStringLiteral("NLM")},
        {QStringLiteral("one"), blank, 1, 2, 0, QString()},          // beyond the last word
        {QString(), blank, 0, 1, 0, QString()},
        {QStringLiteral("   "), blank, 0, 1, 0, QString()},
        {QStringLiteral("x,y;z"), QStringLiteral(",;"), 3, 0, 0, QString()},    // word 0 does not exist
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CountWords(c.text, c.delimiters), c.count);
        EXPECT_EQ(WordPosition(c.n, c.text, c.delimiters), c.position);
        EXPECT_EQ(ExtractWord(c.n, c.text, c.delimiters), c.word);
    }
}

TEST(Words, DelimitedFieldsCountEmptyFields)
{
    struct Case { QString text; int n; QString field; };
    // "a  b" has two words but three fields. An empty field and one past the end both give an
    // empty text, so the result alone does not tell them apart.
    const Case cases[] = {
        {QStringLiteral("a  b"), 1, QStringLiteral("a")},
        {QStringLiteral("a  b"), 2, QString()},     // the empty field between the blanks
        {QStringLiteral("a  b"), 3, QStringLiteral("b")},
        {QStringLiteral("a  b"), 4, QString()},
        {QStringLiteral(" x"), 1, QString()},
        {QStringLiteral("x "), 2, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractDelimitedField(c.n, c.text, blank), c.field) << c.text.toStdString() << " #" << c.n;
}

TEST(Words, ExtractedWordsAreCapped)
{
    // Longer than both caps, which differ by one: 256 for ExtractWord and 255 for ExtractWordAt.
    const QString longWord(300, QLatin1Char('w'));
    EXPECT_EQ(ExtractWord(1, longWord + QStringLiteral(" next"), blank).size(), 256);
    EXPECT_EQ(ExtractWordAt(1, longWord, blank).size(), 255);
    // The cap only shortens the result. The search still passes all 300 letters of the first word
    // to find the second.
    EXPECT_EQ(ExtractWord(2, longWord + QStringLiteral(" next"), blank), QStringLiteral("next"));
}
