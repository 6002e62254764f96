// Text forms of style values: integers, colours, Booleans and font specs.
#include "ui/StyleValues.h"

#include <gtest/gtest.h>

namespace {

// Checks the text readers and writers for style values: integers, colours, Booleans, enumeration
// names and font specs. The readers return whether the text was accepted and hand the value back
// through a reference, so the tests look at both the result and the target. Most cases sit in
// tables whose loops print the offending text on failure. Where a writer exists, its exact output
// is pinned, and integers and fonts are also written and read back.
TEST(StyleValues, IntegerTexts)
{
    // A dollar sign marks hexadecimal: $13B is 256 + 3 * 16 + 11 = 315. Eight digits fill 32 bits,
    // so $FFFFFFFF reads as -1, while the nine digits of $123456789 are refused rather than cut
    // short.
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"$14", true, 20},        {"$168", true, 360},  {"$13B", true, 315},     {"$F", true, 15},
        {"$64", true, 100},       {"0", true, 0},       {"-7", true, -7},        {"42", true, 42},
        {"$FFFFFFFF", true, -1},  {"0x10", true, 16},   {"$", false, 0},         {"abc", false, 0},
        {"$1G", false, 0},        {"", false, 0},       {"$123456789", false, 0}, {"1.5", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects 12345, so a reader that stores 0 before it fails is caught too.
        int value = 12345;
        EXPECT_EQ(ParseStyleInt(QString::fromLatin1(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text << ": a failed read leaves the value";
    }
    // The writer gives what the reader takes back.
    for (const int v : {0, 20, 315, -1, 360, 65535}) {
        int back = 0;
        ASSERT_TRUE(ParseStyleInt(StyleIntText(v), back)) << v;
        EXPECT_EQ(back, v);
    }
    // Zero is written without the dollar sign. The other values here get upper-case hexadecimal
    // without padding, and -1 appears as its 32-bit pattern.
    EXPECT_EQ(StyleIntText(0), QStringLiteral("0"));
    EXPECT_EQ(StyleIntText(20), QStringLiteral("$14"));
    EXPECT_EQ(StyleIntText(315), QStringLiteral("$13B"));
    EXPECT_EQ(StyleIntText(-1), QStringLiteral("$FFFFFFFF"));
}

TEST(StyleValues, ColourTexts)
{
    // Names match in either case, and plain numbers are colours too: 255 is clRed, so red sits in
    // the lowest byte.
    const struct {
        const char* text;
        bool ok;
        TColor color;
    } cases[] = {
        {"clBtnFace", true, clBtnFace}, {"clbtnface", true, clBtnFace}, {"clBlack", true, clBlack},
        {"clNavy", true, clNavy},       {"clNone", true, clNone},       {"$0080FFFF", true, TColor(0x0080FFFF)},
        {"$00555555", true, TColor(0x555555)}, {"255", true, clRed},    {"clNoSuchColour", false, 0},
        {"", false, 0},                 {"$XYZ", false, 0},
    };
    for (const auto& c : cases) {
        TColor color = clFuchsia;
        EXPECT_EQ(ParseStyleColor(QString::fromLatin1(c.text), color), c.ok) << c.text;
        // For a refused text only the return value is checked, not what became of the target.
        if (c.ok) {
            EXPECT_EQ(color, c.color) << c.text;
        }
    }
    // A colour with a name is written by that name. Others get eight digits with the leading zeros
    // kept, unlike StyleIntText, which writes 20 as $14.
    EXPECT_EQ(StyleColorText(clBtnFace), QStringLiteral("clBtnFace"));
    EXPECT_EQ(StyleColorText(TColor(0x0080FFFF)), QStringLiteral("$0080FFFF"));
}

TEST(StyleValues, BooleansAndEnumerations)
{
    bool b = false;
    EXPECT_TRUE(ParseStyleBool(QStringLiteral("True"), b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(ParseStyleBool(QStringLiteral("FALSE"), b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(ParseStyleBool(QStringLiteral("1"), b));
    EXPECT_FALSE(ParseStyleBool(QStringLiteral("yes"), b));

    // A name's value is its position in the list, so laRight is 1. Text(4) is one past the last
    // name and gives an empty string.
    const TEnumNames names{"laLeft", "laRight", "laTop", "laBottom"};
    int v = -1;
    EXPECT_TRUE(names.Parse(QStringLiteral("laright"), v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(names.Parse(QStringLiteral("laMiddle"), v));
    EXPECT_EQ(names.Text(3), QStringLiteral("laBottom"));
    EXPECT_TRUE(names.Text(4).isEmpty());
}

TEST(StyleValues, FontSpecsSkipWhatTheyCannotRead)
{
    // Parts that a spec omits or that cannot be read keep these values, which is why 10, clRed and
    // fsBold turn up in the expected fonts below.
    const TChartFont start{QStringLiteral("Arial"), 10, clRed, TChartFont::fsBold};
    // allRead turns false as soon as one given part is refused, though the others still take
    // effect. Omitted parts do not count as refused. A size of 0 is refused like a word, and a
    // style set needs its brackets, inside which commas separate styles rather than parts.
    const struct {
        const char* text;
        bool allRead;
        TChartFont expected;
    } cases[] = {
        {"Tahoma,6,clBlack,[]", true, {QStringLiteral("Tahoma"), 6, clBlack, 0}},
        {"MS Serif,6,clNavy,[]", true, {QStringLiteral("MS Serif"), 6, clNavy, 0}},
        {"Verdana,8,$00555555,[fsBold,fsItalic]", true,
         {QStringLiteral("Verdana"), 8, TColor(0x555555), TChartFont::fsBold | TChartFont::fsItalic}},
        {"Tahoma,8,clBlue,[fsUnderline, fsStrikeOut]", true,
         {QStringLiteral("Tahoma"), 8, clBlue, TChartFont::fsUnderline | TChartFont::fsStrikeOut}},
        // A bad size: skipped, the colour and style after it still read.
        {"Tahoma,big,clBlue,[fsItalic]", false, {QStringLiteral("Tahoma"), 10, clBlue, TChartFont::fsItalic}},
        // A bad colour: skipped, the style after it still read.
        {"Tahoma,7,clNoSuchColour,[]", false, {QStringLiteral("Tahoma"), 7, clRed, 0}},
        // A bad style set: the rest is kept.
        {"Tahoma,7,clGreen,[fsHeavy]", false, {QStringLiteral("Tahoma"), 7, clGreen, TChartFont::fsBold}},
        {"Tahoma,7,clGreen,fsBold", false, {QStringLiteral("Tahoma"), 7, clGreen, TChartFont::fsBold}},
        // A leading comma: no name.
        {",9,clWhite,[]", true, {QStringLiteral("Arial"), 9, clWhite, 0}},
        // Fewer parts: only those given change.
        {"Courier New", true, {QStringLiteral("Courier New"), 10, clRed, TChartFont::fsBold}},
        {"Courier New,12", true, {QStringLiteral("Courier New"), 12, clRed, TChartFont::fsBold}},
        {"Tahoma,0,clBlack,[]", false, {QStringLiteral("Tahoma"), 10, clBlack, 0}},
    };
    for (const auto& c : cases) {
        // Each row starts from a new copy, so nothing read by one row can hide a failure in the
        // next.
        TChartFont font = start;
        EXPECT_EQ(StrToFont(QString::fromLatin1(c.text), font), c.allRead) << c.text;
        EXPECT_EQ(font.Name, c.expected.Name) << c.text;
        EXPECT_EQ(font.Size, c.expected.Size) << c.text;
        EXPECT_EQ(font.Color, c.expected.Color) << c.text;
        EXPECT_EQ(font.Styles, c.expected.Styles) << c.text;
    }
    const TChartFont tahoma{QStringLiteral("Tahoma"), 6, clBlack, 0};
    EXPECT_EQ(FontToStr(tahoma), QStringLiteral("Tahoma,6,clBlack,[]"));
    // Starts from a default font, not from start, so the values compared below have to come out of
    // the text.
    TChartFont back;
    ASSERT_TRUE(StrToFont(FontToStr(start), back));
    EXPECT_EQ(back, start);
}

} // namespace
