// The reading rules of keyboard script files and writing steps back.
#include "netware/scriptformat/AceScript.h"

#include <gtest/gtest.h>

namespace {

using K = TSCItem;

// Flattens the steps to one string, such as "2:Monitor|4:Tab|", so that a failed comparison prints
// both lists readably.
std::string Show(const TSCList& list)
{
    std::string out;
    for (const TSCItem& item : list.items)
        out += std::to_string(int(item.kind)) + ":" + item.text.toStdString() + "|";
    return out;
}

struct ReadCase {
    const char* name;
    QByteArray bytes;
    QList<TSCItem> steps;
};

} // namespace

TEST(AceScript, ReadingRules)
{
    // Two levels of escapes meet here: "\\\\" in the source is "\\" on disk and "\" in the step.
    // In the last case the literal is split before "e" because "\xdfe" would be read as a single
    // hex escape.
    const ReadCase cases[] = {
        {"screen, text with key, delay",
         "\\@System Console\r\nLOAD MONITOR\\Enter\r\n\\5\r\n",
         {{K::Screen, "System Console"}, {K::Text, "LOAD MONITOR"}, {K::Key, "Enter"}, {K::Delay, "5"}}},
        {"doubled backslashes are one", "SYS:\\\\SYSTEM\\\\X.NCF\r\n", {{K::Text, "SYS:\\SYSTEM\\X.NCF"}}},
        {"leading doubled backslash", "\\\\PUBLIC\\Enter\r\n", {{K::Text, "\\PUBLIC"}, {K::Key, "Enter"}}},
        {"two keys on one line", "\\Alt-F10;\\Esc\r\n", {{K::Key, "Alt-F10"}, {K::Key, "Esc"}}},
        {"three steps with a final line end", "\\@Monitor\r\n\\Tab\r\n\\2\r\n",
         {{K::Screen, "Monitor"}, {K::Key, "Tab"}, {K::Delay, "2"}}},
        {"three steps without one", "\\@Monitor\r\n\\Tab\r\n\\2",
         {{K::Screen, "Monitor"}, {K::Key, "Tab"}, {K::Delay, "2"}}},
        {"a lone LF is a character", "one\ntwo\r\n\\Enter\r\n", {{K::Text, "one\ntwo"}, {K::Key, "Enter"}}},
        {"Ctrl-Z ends the input", "\\@Monitor\r\n\x1a\\Enter\r\n", {{K::Screen, "Monitor"}}},
        {"a final CR ends the input", "\\@System Console\r", {{K::Screen, "System Console"}}},
        {"an empty line ends the script", "\\@Monitor\r\n\r\n\\Enter\r\n", {{K::Screen, "Monitor"}}},
        {"empty file", "", {}},
        {"text then a delay on one line", "abc\\12;\\Enter\r\n",
         {{K::Text, "abc"}, {K::Delay, "12"}, {K::Key, "Enter"}}},
        {"ANSI characters", "Gr\xfc\xdf" "e\r\n", {{K::Text, QString::fromUtf8("Grüße")}}},
    };
    for (const ReadCase& c : cases) {
        // The expected steps go through Show too, so kinds, texts, order and number of steps are
        // compared at once.
        TSCList expected;
        expected.items = c.steps;
        EXPECT_EQ(Show(TSCList::Parse(c.bytes)), Show(expected)) << c.name;
    }
}

TEST(AceScript, WritingAndReadingBack)
{
    // A text that begins with two backslashes is stored with four, and its line must still not be
    // taken for a command.
    TSCList list;
    list.items = {{K::Screen, "System Console"}, {K::Text, "\\\\FS1\\SYS\\PUBLIC"}, {K::Text, ""},
                  {K::Key, "Enter"},             {K::Delay, "30"},                  {K::Text, "SYS:\\a\\\\b"}};
    // The bytes are checked as well as the way back, since a writer and a reader with the same
    // mistake would agree with each other.
    const QByteArray bytes = list.ToBytes();
    EXPECT_EQ(bytes, QByteArray("\\@System Console\r\n\\\\\\\\FS1\\\\SYS\\\\PUBLIC\r\n\\Enter\r\n\\30\r\n"
                                "SYS:\\\\a\\\\\\\\b\r\n"));
    // The empty text is not written: its empty line would have ended the
    // script before the key, the delay and the last text.
    TSCList back = TSCList::Parse(bytes);
    // Index 2 is the empty text; the other five steps must come back unchanged.
    list.items.removeAt(2);
    EXPECT_EQ(Show(back), Show(list));
}

TEST(AceScript, StepTextsTheEditorsRefuse)
{
    // The key "5" is refused because "\5" would be read back as a delay. The delays try both ends
    // of the range, 1 and 86400, and the first value beyond each.
    struct Case {
        TSCItem::Kind kind;
        QString text;
        bool ok;
    } const cases[] = {
        {K::Text, "LOAD MONITOR", true}, {K::Text, "a\rb", false},   {K::Text, "a\nb", false},
        {K::Text, "a;b", true},          {K::Screen, "Monitor", true}, {K::Screen, "a;b", false},
        {K::Screen, "", false},          {K::Screen, "a\nb", false}, {K::Key, "Ctrl-F1", true},
        {K::Key, "F1;Esc", false},       {K::Key, "5", false},       {K::Delay, "1", true},
        {K::Delay, "86400", true},       {K::Delay, "0", false},     {K::Delay, "86401", false},
        {K::Delay, "1x", false},         {K::Delay, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepTextError(c.kind, c.text).isEmpty(), c.ok) << int(c.kind) << " " << c.text.toStdString();
}
