/*
 * Checks TParamList, a list of name=value lines whose names are matched without regard to case.
 * Most tests build a list, flatten it into one string and compare that, which covers order,
 * spelling and content together. They go from the rules for adding a line, through lookups that
 * may reorder the list, to escaping, loading from files and merging. Whether empty values are kept
 * is set before lines are added, since it decides if such a line stores or deletes an entry.
 */
#include "foundation/ParamList.h"

#include "platform/CodePages.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads through a const reference and by index, so looking at a list does not trigger the sorting
// that a non-const lookup can cause.
QStringList lines(const TParamList& list)
{
    QStringList result;
    for (int i = 0; i < list.Count(); ++i)
        result << list.GetLine(i);
    return result;
}

// No test value contains "|", so the borders between lines stay unambiguous.
std::string joined(const TParamList& list)
{
    return lines(list).join(QLatin1Char('|')).toStdString();
}

} // namespace

TEST(ParamList, AddLineRules)
{
    struct Case {
        const char* what;
        bool keepEmpty;
        QStringList input;
        const char* expected;
    };
    // Only the first "=" separates, so "a=b=c" is name a with value b=c. "A=" deletes the entry
    // "a=1", but with empty values kept it is appended as one more line, because an unsorted list
    // does not look for an existing name.
    const Case cases[] = {
        {"name and value", false, {"a=1", "b=2"}, "a=1|b=2"},
        {"value keeps later equals signs", false, {"a=b=c"}, "a=b=c"},
        {"empty value deletes", false, {"a=1", "b=2", "A="}, "b=2"},
        {"empty value kept", true, {"a=1", "a="}, "a=1|a="},
        {"bare name deletes", false, {"a=1", "a"}, ""},
        {"bare name is an empty value", true, {"a"}, "a="},
        {"line starting with = is ignored", false, {"=x", "", "b=1"}, "b=1"},
        {"unsorted list keeps duplicates", false, {"a=1", "a=1"}, "a=1|a=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TParamList list;
        list.SetKeepEmptyValues(c.keepEmpty);
        for (const QString& line : c.input)
            list.AddLine(line);
        EXPECT_EQ(joined(list), c.expected);
    }

    TParamList list;
    // AddLine returns the index of the stored line, or -1 if nothing was stored, which covers both
    // an ignored line and a deleting one.
    EXPECT_EQ(list.AddLine(QStringLiteral("=x")), -1);
    EXPECT_EQ(list.AddLine(QStringLiteral("x=1")), 0);
    EXPECT_EQ(list.AddLine(QStringLiteral("y=2")), 1);
    // Deletes x at index 0, so y=2 is the one entry left.
    EXPECT_EQ(list.AddLine(QStringLiteral("x=")), -1);
    EXPECT_EQ(list.Count(), 1);
}

TEST(ParamList, SwitchesToSortedOrderAfterFourNames)
{
    TParamList list;
    for (const char* line : {"d=4", "b=2", "e=5", "a=1"})
        list.AddLine(QString::fromLatin1(line));
    EXPECT_EQ(list.GetValue(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_FALSE(list.Sorted()) << "four names are searched linearly";
    EXPECT_EQ(joined(list), "d=4|b=2|e=5|a=1");

    // The fifth name makes the list eligible for sorting, but adding it does not sort yet; the
    // next non-const lookup does.
    list.AddLine(QStringLiteral("C=3"));
    // Refers to the same list but selects the const lookup. It has to run before the non-const one
    // below, which changes the order.
    const TParamList& readOnly = list;
    EXPECT_EQ(readOnly.GetValue(QStringLiteral("c")), QStringLiteral("3"));
    EXPECT_FALSE(list.Sorted()) << "a const lookup never reorders";

    EXPECT_EQ(list.GetValue(QStringLiteral("c")), QStringLiteral("3"));
    EXPECT_TRUE(list.Sorted());
    EXPECT_EQ(joined(list), "a=1|b=2|C=3|d=4|e=5");

    // Sorted lists insert in place and replace instead of duplicating.
    list.SetValue(QStringLiteral("bb"), QStringLiteral("x"));
    // Finds d=4 and replaces its value in place. In an unsorted list the same call would have
    // added a second line.
    list.AddLine(QStringLiteral("D=40"));
    EXPECT_EQ(joined(list), "a=1|b=2|bb=x|C=3|d=40|e=5") << "the first spelling of a name stays";
    EXPECT_EQ(list.IndexOf(QStringLiteral("BB")), 2);
    EXPECT_EQ(list.IndexOf(QStringLiteral("zz")), -1);

    list.Clear();
    EXPECT_FALSE(list.Sorted()) << "a self-sorted list starts over unsorted";

    TParamList manual;
    // Five names would trigger sorting at the lookup below; with the automatism off, only the
    // explicit Sort reorders them.
    manual.SetAutoSort(false);
    for (const char* line : {"e=5", "d=4", "c=3", "b=2", "a=1"})
        manual.AddLine(QString::fromLatin1(line));
    EXPECT_EQ(manual.GetValue(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_FALSE(manual.Sorted());
    manual.Sort();
    EXPECT_EQ(joined(manual), "a=1|b=2|c=3|d=4|e=5");
}

TEST(ParamList, LookupsIgnoreCase)
{
    TParamList list;
    list.SetValue(QStringLiteral("Color"), QStringLiteral("Red"));
    list.SetValue(QStringLiteral("Size"), QStringLiteral("10"));
    EXPECT_EQ(list.GetValue(QStringLiteral("COLOR")), QStringLiteral("Red"));
    // Qt treats a null and an empty QString as equal, so this does not tell a missing name from an
    // empty value.
    EXPECT_EQ(list.GetValue(QStringLiteral("missing")), QString());
    // Values are matched without case as well, and the name comes back in its stored spelling.
    EXPECT_EQ(list.NameOfValue(QStringLiteral("red")), QStringLiteral("Color"));
    EXPECT_EQ(list.NameOfValue(QStringLiteral("blue")), QString());

    list.SetValue(QStringLiteral("color"), QStringLiteral("Blue"));
    EXPECT_EQ(joined(list), "Color=Blue|Size=10");
    // Empty values are not kept by default, so setting one removes the entry; after
    // SetKeepEmptyValues(true) below, the same kind of call creates one.
    list.SetValue(QStringLiteral("SIZE"), QString());
    EXPECT_EQ(joined(list), "Color=Blue");
    list.Remove(QStringLiteral("cOLOR"));
    EXPECT_EQ(list.Count(), 0);

    list.SetKeepEmptyValues(true);
    list.SetValue(QStringLiteral("Empty"), QString());
    EXPECT_EQ(list.IndexOf(QStringLiteral("empty")), 0);

    // One entry exists, so index 1 is the first invalid position.
    EXPECT_THROW(list.Delete(1), EParamListError);
    // Written as try and catch because the message is checked too, including the index it reports.
    try {
        list.GetValueAt(7);
        FAIL() << "no error";
    } catch (const EParamListError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("List index out of bounds (7)"));
    }
}

TEST(ParamList, EscapedLinesRoundTripThroughAFile)
{
    // Holds CR LF, a lone LF and a lone CR, so a loss or merging of any of these line breaks would
    // show after loading.
    const QString multiLine = QStringLiteral("first\r\nsecond\nthird\r");
    TParamList list;
    list.SetEscapeValues(true);
    list.SetValue(QStringLiteral("Note"), multiLine);
    list.SetValue(QStringLiteral("Plain"), QStringLiteral("x"));
    // CR turns into \x01 and LF into \x02 separately, so CR LF yields both and the value stays on
    // one line of the file.
    EXPECT_EQ(list.GetLine(0), QStringLiteral("Note=first\x01\x02second\x02third\x01"));
    EXPECT_EQ(list.Text(), list.GetLine(0) + QStringLiteral("\r\n") + list.GetLine(1) + QStringLiteral("\r\n"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("params.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written without a byte order mark, so the bytes have to be in the ANSI code page that
    // loading expects in that case.
    file.write(platform::codepages::toAnsi(list.Text()));
    file.close();

    TParamList loaded;
    // The reading list needs the same setting, or the value would keep its \x01 and \x02
    // characters.
    loaded.SetEscapeValues(true);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    loaded.LoadFromStream(file);
    EXPECT_EQ(loaded.GetValue(QStringLiteral("note")), multiLine);
    EXPECT_EQ(loaded.GetValue(QStringLiteral("plain")), QStringLiteral("x"));

    // Without escaping the characters stay as they are.
    TParamList plain;
    plain.AddLine(QStringLiteral("a=x\x01y"));
    EXPECT_EQ(plain.GetValue(QStringLiteral("a")), QStringLiteral("x\x01y"));
}

TEST(ParamList, LoadsAnsiAndUnicodeFilesWithAnyLineEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case { const char* what; QByteArray bytes; };
    // QString stores UTF-16 in the byte order of the machine, so the FF FE mark below fits on
    // little-endian hosts. The size is passed explicitly because ASCII letters contain zero bytes,
    // which would end a C string.
    const QString utf16 = QStringLiteral(u"a=café\r\nb=2");
    const QByteArray utf16Bytes = QByteArray("\xFF\xFE", 2)
                                  + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2);
    // The UTF-8 literal is split after its mark because the following "a" is a hex digit and would
    // be read as part of \xBF.
    const Case cases[] = {
        {"ANSI, CR LF", QByteArray("a=caf\xE9\r\nb=2\r\n")},
        {"UTF-8 with BOM, LF", QByteArray("\xEF\xBB\xBF" "a=caf\xC3\xA9\nb=2")},
        {"ANSI, lone CR, blank line", QByteArray("a=caf\xE9\r\rb=2\r")},
        {"UTF-16 with BOM", utf16Bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(dir.filePath(QStringLiteral("load.txt")));
        // The cases share one file name, so what an earlier case wrote has to be cut off.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TParamList list;
        // This line must be gone afterwards, which shows that loading replaces the content instead
        // of adding to it.
        list.AddLine(QStringLiteral("old=gone"));
        list.LoadFromStream(file);
        EXPECT_EQ(joined(list), QStringLiteral(u"a=café|b=2").toStdString());
    }
}

TEST(ParamList, MergingReplacesAndCopiesTags)
{
    TParamList base;
    base.AddLine(QStringLiteral("Font=Arial"));
    base.AddLine(QStringLiteral("Color=Red"));

    TParamList overrides;
    overrides.SetKeepEmptyValues(true);
    overrides.AddLine(QStringLiteral("color=Blue"));
    overrides.AddLine(QStringLiteral("Width=2"));
    overrides.AddLine(QStringLiteral("Font="));
    // Index 1 is Width=2; its tag tells merging and assigning apart below.
    overrides.SetTag(1, 42);

    // The lines follow the rules of base, which does not keep empty values: Blue replaces Red,
    // Width is added and "Font=" deletes Font=Arial.
    base.AddParams(overrides);
    EXPECT_EQ(base.GetValue(QStringLiteral("Color")), QStringLiteral("Blue")) << "the merged value wins";
    EXPECT_EQ(base.IndexOf(QStringLiteral("Font")), -1) << "an empty value deletes where empties are not kept";
    EXPECT_EQ(base.Count(), 2);
    // Merging brings over the name and value of Width, but not its tag 42.
    EXPECT_EQ(base.GetTag(base.IndexOf(QStringLiteral("Width"))), 0);

    TParamList copy;
    copy.AddLine(QStringLiteral("stale=1"));
    // Drops the stale line and, unlike AddParams, takes the tags along. "Font=" does not arrive,
    // because copy itself does not keep empty values.
    copy.Assign(&overrides);
    EXPECT_EQ(joined(copy), "color=Blue|Width=2");
    EXPECT_EQ(copy.GetTag(1), 42);
    copy.Assign(&copy);
    EXPECT_EQ(copy.Count(), 2) << "assigning a list to itself keeps it";
    // A null source is accepted and leaves the list empty.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);
}
