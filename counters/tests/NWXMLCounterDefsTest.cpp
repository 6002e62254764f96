// The XML counter definitions: the defaults and readings of every field,
// the lookups, the process-wide loader, the text cleaner of server files
// and the shipped definition file.
#include "counters/CounterSourceHooks.h"
#include "counters/NWXMLCounterDefs.h"
#include "counters/ServerXMLText.h"
#include "foundation/MessageLog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds the smallest complete definition, one object "O" with one counter "C", so that a test
// varies nothing but the counter's attributes.
QString defsWithCounter(const QString& attributes)
{
    return QStringLiteral("<nwxmlcounters><counterobjects><counterobject name=\"O\"><counters>"
                          "<counter name=\"C\" %1/></counters></counterobject></counterobjects></nwxmlcounters>")
        .arg(attributes);
}

TEST(NWXMLCounterDefs, CounterAttributesAndTheirDefaults)
{
    // An attribute that is missing or cannot be used falls back to its default: no rate, divider
    // 1, forbidden value -1. A persec of 2 counts as true, as a number other than 0. The divider
    // 99999999999 does not fit an int and becomes 1, while the forbidden value 4294967295 is kept
    // because that field has 64 bits.
    struct Case {
        const char* attributes;
        bool perSec;
        int divider;
        qint64 forbidden;
    } cases[] = {
        {"", false, 1, -1},
        {"persec=\"1\"", true, 1, -1},
        {"persec=\"True\"", true, 1, -1},
        {"persec=\"TRUE\"", true, 1, -1},
        {"persec=\"0\"", false, 1, -1},
        {"persec=\"yes\"", false, 1, -1}, // neither boolean nor number: the default
        {"persec=\"2\"", true, 1, -1},
        {"valuedivider=\"1024\"", false, 1024, -1},
        {"valuedivider=\"abc\"", false, 1, -1},
        {"valuedivider=\"0\"", false, 1, -1}, // no division by zero
        {"valuedivider=\"-8\"", false, 1, -1},
        {"valuedivider=\"99999999999\"", false, 1, -1},
        {"forbiddenvalue=\"4294967295\"", false, 1, 4294967295LL},
        {"forbiddenvalue=\"-7\"", false, 1, -7},
        {"forbiddenvalue=\"none\"", false, 1, -1},
    };
    int logged = 0;
    const MessageSink previous = SetMessageSink([&](TMessageLevel level, const QString&, const QString& text) {
        EXPECT_EQ(level, tmsWarning);
        EXPECT_TRUE(text.startsWith("Counter \"O|C\" has the value divider ")) << text.toStdString();
        ++logged;
    });
    for (const Case& c : cases) {
        // The count runs on through all cases, so the difference from here gives the lines of this
        // case alone.
        const int before = logged;
        const auto defs = TNWXMLCounterDefs::LoadFromText(defsWithCounter(c.attributes));
        // A divider of 0 or below is a mistake in the file worth a line.
        const bool dividerBelowOne = QByteArray(c.attributes) == "valuedivider=\"0\"" ||
                                     QByteArray(c.attributes) == "valuedivider=\"-8\"";
        // Only the dividers 0 and -8 are reported. Text and a number too large for the field also
        // give divider 1, but without a line.
        EXPECT_EQ(logged - before, dividerBelowOne ? 1 : 0) << c.attributes;
        const TNWXMLCounter* counter = defs->FindCounter("O", "C");
        ASSERT_NE(counter, nullptr) << c.attributes;
        EXPECT_EQ(counter->Get_Persec(), c.perSec) << c.attributes;
        EXPECT_EQ(counter->Get_Valuedivider(), c.divider) << c.attributes;
        EXPECT_EQ(counter->Get_Forbiddenvalue(), c.forbidden) << c.attributes;
        EXPECT_EQ(counter->Get_Filepath(), "") << c.attributes;
    }
    // The sink refers to the local count, so the earlier one has to be back in place before that
    // count goes away.
    SetMessageSink(previous);
}

TEST(NWXMLCounterDefs, LookupsIgnoreCaseAndWalkSameNamedObjects)
{
    // The root's name is not checked, which "anyroot" shows. Two objects share a name in different
    // case, and each has a counter the other lacks, so a lookup that stopped at the first object
    // would miss "Free".
    const auto defs = TNWXMLCounterDefs::LoadFromText(R"(<anyroot><counterobjects>
      <counterobject name="Volume">
        <accesscondition><fileexists>SYS\a.xml</fileexists></accesscondition>
        <instances/>
        <counters><counter name="Used"><description>Used space.</description>
          <filepath>%Inst1%\v.xml</filepath><tagpath>v\used</tagpath></counter></counters>
      </counterobject>
      <counterobject name="VOLUME">
        <instances>
          <instance type="static"><staticnames><name>SYS</name><name>DATA</name></staticnames></instance>
          <instance type="XML" sort="True" handlername="h"><filepath>f.xml</filepath><tagpath>a\b[name]</tagpath></instance>
        </instances>
        <counters><counter name="Free"/></counters>
      </counterobject>
    </counterobjects></anyroot>)");
    ASSERT_EQ(defs->Objects().size(), 2);
    const TNWXMLCounterObject* first = defs->FindObject("volume");
    ASSERT_NE(first, nullptr);
    // Comparing addresses shows that the first object in file order is found, and that the pointer
    // leads into the definitions themselves and not to a copy.
    EXPECT_EQ(first, &defs->Objects().at(0));
    EXPECT_TRUE(first->Instances().isEmpty()); // an empty "instances": no levels
    EXPECT_EQ(first->Get_Accesscondition().Get_Fileexists(), "SYS\\a.xml");
    // A condition that is not given reads as an empty string.
    EXPECT_EQ(first->Get_Accesscondition().Get_Directoryexists(), "");

    EXPECT_TRUE(defs->HasCounter("volume", "USED"));
    EXPECT_TRUE(defs->HasCounter("Volume", "free"));
    EXPECT_FALSE(defs->HasCounter("Volume", "Size"));
    // Keys keep the spelling of the file but not its order: "Volume|Used" comes first there, and
    // last in the sorted list.
    EXPECT_EQ(defs->Keys(), QStringList({"VOLUME|Free", "Volume|Used"}));
    const TNWXMLCounter* free = defs->FindCounter("Volume", "FREE"); // in the second object of the name
    ASSERT_NE(free, nullptr);
    // FindObject would stop at the first "Volume"; the counter lookup goes on to the second object
    // of that name.
    EXPECT_EQ(free, &defs->Objects().at(1).Counters().at(0));
    EXPECT_EQ(defs->FindCounter("Volume", "Used")->Get_Description(), "Used space.");
    EXPECT_EQ(defs->FindCounter("Other", "Used"), nullptr);

    const QList<TNWXMLInstance>& levels = defs->Objects().at(1).Instances();
    ASSERT_EQ(levels.size(), 2);
    EXPECT_EQ(levels[0].Get_Staticnames(), QStringList({"SYS", "DATA"}));
    EXPECT_TRUE(levels[1].Get_Sort());
    EXPECT_EQ(levels[1].Get_Tagpath(), "a\\b[name]");
    EXPECT_EQ(levels[1].Get_Handlername(), "h");

    // A file with no objects is valid and just finds nothing. One that breaks off before its
    // closing tags throws, so a half-read file never passes for a short one.
    const auto empty = TNWXMLCounterDefs::LoadFromText("<nwxmlcounters><counterobjects/></nwxmlcounters>");
    EXPECT_TRUE(empty->Objects().isEmpty());
    EXPECT_TRUE(empty->Keys().isEmpty());
    EXPECT_EQ(empty->FindObject("Volume"), nullptr);
    EXPECT_THROW(TNWXMLCounterDefs::LoadFromText("<nwxmlcounters><counterobjects>"), std::runtime_error);
}

TEST(NWXMLCounterDefs, ProcessWideLoadRetriesAfterAFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("NWXMLCntDefs.xml");
    SetNWXMLCounterDefsFileName(path);
    EXPECT_THROW(GetNWXMLCounterDefs(), std::runtime_error); // missing
    // The same failure through the logging form comes back as null instead of an exception.
    EXPECT_EQ(LoadNWXMLCounterDefsLogged("Test", 2), nullptr);
    {
        // The inner block ends the life of the file object, which closes it and writes out its
        // buffer before the loader opens the same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<nwxmlcounters><counterobjects><counterobject"); // cut short
    }
    // The file exists now but breaks off inside a tag. That this throws, and that the next attempt
    // succeeds, shows that a failure is not remembered.
    EXPECT_THROW(GetNWXMLCounterDefs(), std::runtime_error);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(defsWithCounter("").toUtf8());
    }
    const auto loaded = GetNWXMLCounterDefs();
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->HasCounter("O", "C"));
    // Both calls give the same object, so a successful load is kept and the file is not parsed
    // again.
    EXPECT_EQ(GetNWXMLCounterDefs(), loaded); // loaded once
    // The file name is shared by the whole process, and the directory it points into is removed at
    // the end of this test.
    SetNWXMLCounterDefsFileName({});
}

TEST(ServerXMLText, CleanCutsAfterTheFirstElement)
{
    // The cut comes after the closing tag of the first element, so the line end and the 300 zero
    // characters go, as does a second "stats". A declaration or a comment in front is kept and
    // does not count as that element. Replacing turns the tab and the accented letter into one
    // blank each, while the @ is among the allowed marks and stays.
    struct Case {
        QString text;
        bool replace;
        QString expected;
    } cases[] = {
        {QStringLiteral("<?xml version=\"1.0\"?>\r\n<stats a=\"1\"><x>1</x></stats>\r\n") + QString(300, QChar(0)),
         false, "<?xml version=\"1.0\"?>\r\n<stats a=\"1\"><x>1</x></stats>"},
        {"  <!-- note --><stats><x>2</x></stats><stats>later</stats>garbage", false,
         "<!-- note --><stats><x>2</x></stats>"},
        {"<stats>\t<x>caf\u00e9</x></stats>", true, "<stats> <x>caf </x></stats>"},
        {"<stats>\t<x>caf\u00e9</x></stats>", false, "<stats>\t<x>caf\u00e9</x></stats>"},
        {"<stats><x>open", false, "<stats><x>open"}, // no closing tag: unchanged
        {"no markup", false, "no markup"},
        {"<a@b>1</a@b>", true, "<a@b>1</a@b>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanXMLText(c.text, c.replace), c.expected) << c.text.left(30).toStdString();
}

TEST(ShippedXMLCounterDefinitions, UseEverySchemaFeature)
{
    // Reads the definition file from the source tree, so an edit to it that drops one of these
    // features fails here.
    const auto defs = TNWXMLCounterDefs::LoadFromFile(QStringLiteral(KAL_SOURCE_DIR "/share/NWXMLCntDefs.xml"));
    // Each flag starts false and is only ever switched on, by whichever object, level or counter
    // first shows the feature. The order of the file therefore does not matter.
    bool perSec = false, divider = false, forbidden = false, xmlSorted = false, statics = false, volumeHandler = false,
         inventory = false, directoryCondition = false, fileCondition = false;
    for (const TNWXMLCounterObject& o : defs->Objects()) {
        directoryCondition |= !o.Get_Accesscondition().Get_Directoryexists().isEmpty();
        fileCondition |= !o.Get_Accesscondition().Get_Fileexists().isEmpty();
        for (const TNWXMLInstance& i : o.Instances()) {
            // All three conditions must hold for one and the same level; an unsorted XML level and
            // a sorted one of another type do not add up.
            xmlSorted |= i.Get_Type() == "XML" && i.Get_Sort() && i.Get_Tagpath().endsWith("[name]");
            statics |= i.Get_Type() == "static" && !i.Get_Staticnames().isEmpty();
            volumeHandler |= i.Get_Type() == "default" && i.Get_Handlername() == "Volume";
        }
        for (const TNWXMLCounter& c : o.Counters()) {
            // Unlike the flags, these two rules hold for each counter, and the counter's name in
            // the message tells which one breaks them.
            EXPECT_FALSE(c.Get_Description().isEmpty()) << c.Get_Name().toStdString();
            EXPECT_FALSE(c.Get_Filepath().isEmpty()) << c.Get_Name().toStdString();
            // These three features count only in objects without instance levels, so a counter
            // that needs an instance does not satisfy them.
            if (o.Instances().isEmpty()) {
                perSec |= c.Get_Persec();
                divider |= c.Get_Valuedivider() == 1024;
                forbidden |= c.Get_Forbiddenvalue() != -1;
            }
            inventory |= c.Get_Filepath().endsWith("\\Volume_Inventory.xml");
        }
    }
    EXPECT_TRUE(perSec && divider && forbidden && xmlSorted && statics && volumeHandler && inventory &&
                directoryCondition && fileCondition);
}

} // namespace

namespace {

// What a program's start makes of the definitions: the global XML source,
// with a log line when the file is missing or bad, never a failure.
TEST(CounterSourcesStart, MakesTheGlobalSourceAndLogsMissingFiles)
{
    QTemporaryDir dir;
    QStringList logged;
    const MessageSink previous = SetMessageSink([&](TMessageLevel level, const QString& source, const QString& text) {
        // Level, source and text are joined into one string, so a single comparison covers all
        // three.
        logged << QStringLiteral("%1|%2|%3").arg(int(level)).arg(source, text);
    });
    // The name has to be set before the start, which is when the definitions are read. The
    // directory is still empty, so the file is missing.
    SetNWXMLCounterDefsFileName(dir.filePath("NWXMLCntDefs.xml"));
    StartCounterSources([](const QString&, nwclient::ConnRef, QStringList& list) {
        list << "V";
        return true;
    });
    ASSERT_TRUE(GlobalXmlCounterSource());
    EXPECT_EQ(GlobalXmlCounterSource()->GetSourceName(), "nwxml");
    // The source exists even without its definitions and answers -1 for the instance count.
    EXPECT_EQ(GlobalXmlCounterSource()->GetObjectInstanceCount("Any"), -1); // no definitions
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], QStringLiteral("4|NetWare XML Counter Source|Configuration file \"%1\" missing.")
                             .arg(dir.filePath("NWXMLCntDefs.xml")));
    QStringList list;
    // The lookup handed to the start is the one the hook now gives out.
    EXPECT_TRUE(InstanceLookupHook()("Volume", 0, list));

    {
        QFile f(dir.filePath("NWXMLCntDefs.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<nwxmlcounters>");
    }
    // Emptied so that the count below covers the second start alone.
    logged.clear();
    StartCounterSources({});
    ASSERT_EQ(logged.size(), 1);
    // Only the beginning is compared, since the reason for the failure follows it. A file that is
    // there but broken has another message than a missing one.
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("4|NetWare XML Counter Source|Cannot load configuration file \"%1\". ")
                                         .arg(dir.filePath("NWXMLCntDefs.xml"))))
        << logged[0].toStdString();
    // The second start was given no lookup, and that replaces the one from the first start.
    EXPECT_FALSE(InstanceLookupHook());

    StopCounterSources();
    EXPECT_FALSE(GlobalXmlCounterSource());
    SetNWXMLCounterDefsFileName({});
    // The sink writes into the local list, so it is taken out before the test ends.
    SetMessageSink(previous);
}

} // namespace
