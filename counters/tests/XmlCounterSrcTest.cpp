// The counter definition file source on real files: lookups, instance
// edits written back, groups, and the shipped "nwpp.cnt".
#include "counters/XmlCounterSrc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary directory, which is removed with its files afterwards, and a
// source that has nothing loaded yet.
class XmlCounterSrcTest : public ::testing::Test {
protected:
    // The file is closed when f goes out of scope, so the text is on disk before the caller gets
    // the path to load.
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // A file that cannot be opened reads as empty, which makes a comparison with the expected text
    // fail.
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    TXmlCounterSrc src;
};

// The XML declaration follows the opening bracket directly because it must be the very first thing
// in the document. The objects cover the cases apart: with instances, without them, without
// counters, and nested below another element.
const QByteArray Plain = R"(<?xml version="1.0"?>
<counters default="Server">
  <object name="Server">
    <counter name="Connections"><help>Connections in use.</help></counter>
    <counter name="Utilization"/>
    <instances><item name="A"/><item name="B"/></instances>
  </object>
  <object name="Bare"><counter name="One"><help>One.</help></counter></object>
  <object name="Empty"/>
  <misc><object name="Nested"><counter name="Deep"><help>x</help></counter>
    <instances><item name="N1"/></instances></object></misc>
</counters>
)";

// GetObjects finds object elements at any depth, while lookups by name see direct children of the
// root only. Nested is therefore listed, yet its counters, instances and help all come back empty.
TEST_F(XmlCounterSrcTest, LooksUpDirectChildrenButListsAnyDepth)
{
    src.LoadFromFile(write("nwpp.cnt", Plain));
    QStringList list;
    src.GetObjects(list, false);
    EXPECT_EQ(list, QStringList({"Server", "Bare", "Empty", "Nested"}));
    // With true, Empty drops out because it has no counters; Bare stays although it has no
    // instances.
    src.GetObjects(list, true);
    EXPECT_EQ(list, QStringList({"Server", "Bare", "Nested"}));

    struct Case {
        const char* object;
        QStringList counters, instances;
        const char* help; // of the first counter
    } cases[] = {
        {"Server", {"Connections", "Utilization"}, {"A", "B"}, "Connections in use."},
        {"server", {"Connections", "Utilization"}, {"A", "B"}, "Connections in use."}, // case ignored
        {"Bare", {"One"}, {}, "One."},
        {"Nested", {}, {}, ""}, // listed, but not a direct child: found by nothing
        {"Missing", {}, {}, ""},
    };
    for (const Case& c : cases) {
        src.GetCounters(c.object, list, false);
        EXPECT_EQ(list, c.counters) << c.object;
        src.GetInstances(c.object, list, 1);
        EXPECT_EQ(list, c.instances) << c.object;
        QString help = "stale";
        // Rows without counters ask for Deep, which does exist under Nested. The empty help shows
        // that the object was not found, and that the old text in the variable is overwritten.
        src.GetCounterHelp(c.object, c.counters.value(0, "Deep"), help);
        EXPECT_EQ(help, c.help) << c.object;
    }
    QString help = "stale";
    src.GetCounterHelp("Server", "utilization", help); // a counter without help
    EXPECT_EQ(help, "");
    EXPECT_EQ(src.GetDefaultObject(), "Server");
    src.GetServerList(list);
    EXPECT_EQ(list, QStringList{"nwpp.cnt"});
    EXPECT_EQ(src.GetSourceName(), "xmlsrc");
    EXPECT_FALSE(src.CanEditInstances());
    EXPECT_FALSE(src.CanSelectServer());
    // Server has two items and Bare has none, so these two answers do not follow the number of
    // items in the file.
    EXPECT_EQ(src.GetObjectInstanceCount("Server"), 1);
    EXPECT_TRUE(src.HasInstances("Bare", "One"));
}

// Takes one file through three sources: the first adds, the second removes, the third checks. Each
// loads from disk, so what counts is what was really written, not what the editing source holds in
// memory.
TEST_F(XmlCounterSrcTest, InstanceEditsAreWrittenBackOnlyWhenChanged)
{
    const QString path = write("nwpp.cnt", Plain);
    src.LoadFromFile(path);
    // The time stamp can show a rewrite with identical bytes, which comparing the contents would
    // miss.
    const QDateTime stamp = QFileInfo(path).lastModified();

    // No "instances" element: nothing changes and nothing is written.
    src.AddInstance("Bare", "X");
    EXPECT_FALSE(src.Changed());
    src.SaveChanges();
    EXPECT_EQ(read(path), Plain);
    EXPECT_EQ(QFileInfo(path).lastModified(), stamp);

    QStringList list;
    src.AddInstance("server", "C");
    // The same name goes in twice, with the object spelled in two ways. Both land in the same
    // object and neither is dropped as a duplicate, which sets up the removal of both further
    // down.
    src.AddInstance("Server", "C");
    src.GetInstances("Server", list, 1);
    EXPECT_EQ(list, QStringList({"A", "B", "C", "C"}));
    src.SaveChanges();
    EXPECT_FALSE(src.Changed());

    TXmlCounterSrc again;
    again.LoadFromFile(path);
    again.GetInstances("Server", list, 1);
    EXPECT_EQ(list, QStringList({"A", "B", "C", "C"}));
    // The name is matched without regard to case, so c removes the two C entries and leaves A and
    // B.
    again.RemoveInstance("Server", "c"); // takes both
    again.GetInstances("Server", list, 1);
    EXPECT_EQ(list, QStringList({"A", "B"}));
    again.SaveChanges();

    TXmlCounterSrc third;
    third.LoadFromFile(path);
    third.GetInstances("Server", list, 1);
    EXPECT_EQ(list, QStringList({"A", "B"}));
    QString help; // the rest of the tree survived the round trip
    third.GetCounterHelp("Server", "Connections", help);
    EXPECT_EQ(help, "Connections in use.");
    // The directory must hold the definition file and nothing else after two saves.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files) == QStringList{"nwpp.cnt"}) << "no temporary file left";
}

// When the root holds groups, the plain lookups work on the first one, so Beta in the second group
// has no counters here. The default object is the first group's Alpha too, not the Root named on
// the top element.
TEST_F(XmlCounterSrcTest, GroupedFileShowsTheFirstGroupOnly)
{
    src.LoadFromFile(write("g.cnt", R"(<counters default="Root">
      <group name="First" default="Alpha">
        <object name="Alpha"><counter name="a1"/></object>
      </group>
      <group name="Second"><object name="Beta"><counter name="b1"/></object></group>
    </counters>)"));
    EXPECT_TRUE(src.Grouped());
    QStringList list;
    src.GetObjects(list, false);
    EXPECT_EQ(list, QStringList{"Alpha"});
    src.GetCounters("Beta", list, false);
    EXPECT_TRUE(list.isEmpty());
    src.GetCounters("Alpha", list, false);
    EXPECT_EQ(list, QStringList{"a1"});
    EXPECT_EQ(src.GetDefaultObject(), "Alpha");
    // FindObject takes the group by name and so reaches objects that the other lookups do not
    // show; an unknown group gives a null pointer.
    EXPECT_EQ(src.FindObject("Second", "Beta") != nullptr, true);
    EXPECT_EQ(src.FindObject("Third", "Beta"), nullptr);
}

// A file with another root element loads without an exception and simply defines nothing. A file
// that is missing throws, and the source still answers with empty lists afterwards.
TEST_F(XmlCounterSrcTest, FilesWithoutDefinitions)
{
    src.LoadFromFile(write("none.cnt", "<other><object name=\"X\"/></other>"));
    QStringList list{"stale"};
    src.GetObjects(list, false);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(src.GetDefaultObject(), "");
    EXPECT_THROW(src.LoadFromFile(dir.filePath("missing.cnt")), std::runtime_error);
    src.GetObjects(list, false);
    EXPECT_TRUE(list.isEmpty());
}

// Checks the file in the source tree itself: the listed groups must be there, and a counter
// without a help text fails the test under its object and counter name. A new counter in that file
// therefore needs its help along with it.
TEST(ShippedCounterFile, DefinesEveryStatisticsGroupWithHelp)
{
    TXmlCounterSrc src;
    src.LoadFromFile(QStringLiteral(KAL_SOURCE_DIR "/share/nwpp.cnt"));
    QStringList objects;
    src.GetObjects(objects, false);
    for (const char* group : {"Cache", "CPU", "DirCache", "Server", "Garbage", "IPXSPX", "LAN", "LSL", "PacketBurst",
                              "NCP", "Protocol", "Global", "Volume", "User", "Processor", "Module", "Connections"})
        EXPECT_TRUE(objects.contains(group)) << group;
    for (const QString& object : objects) {
        QStringList counters;
        src.GetCounters(object, counters, false);
        for (const QString& counter : counters) {
            QString help;
            src.GetCounterHelp(object, counter, help);
            EXPECT_FALSE(help.isEmpty()) << object.toStdString() << "|" << counter.toStdString();
        }
    }
    QStringList list;
    src.GetCounters("Cache", list, false);
    EXPECT_TRUE(list.contains("Num Cache Hits"));
    src.GetCounters("LAN", list, false);
    EXPECT_TRUE(list.contains("NoECBAvailableCount ")); // the trailing blank is part of the name
    // These groups are shown per instance and must come with at least one entry, while Cache has a
    // single set of values and lists none.
    for (const char* withInstances : {"LAN", "Protocol", "Volume", "Processor", "Module"}) {
        src.GetInstances(withInstances, list, 1);
        EXPECT_FALSE(list.isEmpty()) << withInstances;
    }
    src.GetInstances("Cache", list, 1);
    EXPECT_TRUE(list.isEmpty());
}

} // namespace
