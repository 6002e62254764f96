// The settings storages: the typed readers of the base, the registry
// storage on the real registry files of the test's private home, and the
// registry XML file on real files.
#include "monitor/settings/ConfigStorage.h"
#include "monitor/settings/RegConfigStorage.h"
#include "monitor/settings/RegXML.h"

#include "foundation/MessageLog.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <mutex>
#include <stdexcept>
#include <thread>

using platform::RegistryKey;
using platform::RegRoot;

namespace {

class MemoryStorage : public TConfigStorage {
public:
    QMap<QString, QVariant> values;
    QStringList events;
    bool failReads = false;

protected:
    void DoOpen() override { events.append(QStringLiteral("DoOpen")); }
    void DoClose() override { events.append(QStringLiteral("DoClose")); }
    QVariant DoReadValue(const QString& name) override
    {
        if (failReads)
            throw std::runtime_error("store gone");
        return values.value(name);
    }
    void DoWriteValue(const QString& name, const QVariant& value) override { values[name] = value; }
    QStringList DoGetValueNames(const QString&) override { return values.keys(); }
};

class LogCapture {
public:
    LogCapture()
    {
        previous_ = SetMessageSink([this](TMessageLevel, const QString& source, const QString& text) {
            std::lock_guard lock(mutex_);
            lines_.append(source + QStringLiteral(": ") + text);
        });
    }
    ~LogCapture() { SetMessageSink(previous_); }
    QStringList Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    QStringList lines_;
    MessageSink previous_;
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Text that must survive the file unchanged.
QString Awkward() { return QStringLiteral("kept & <\"quoted\"> 'a'\n\tZa\u017c\u00f3\u0142\u0107 \u5bc6\u7801  "); }

// A unique registry key per test, under the private home's registry.
QString TestKey(const char* name) { return QStringLiteral("Software\\KalmoraTests\\%1").arg(QLatin1String(name)); }

} // namespace

// Nested opens open the store once and close it once, at the last close;
// a close without an open does nothing. Every read brackets itself.
TEST(ConfigStorage, NestedOpensOpenTheStoreOnce)
{
    MemoryStorage storage;
    storage.SetOnOpen([&](TConfigStorage&) { storage.events.append(QStringLiteral("OnOpen")); });
    storage.SetOnClose([&](TConfigStorage&) { storage.events.append(QStringLiteral("OnClose")); });
    storage.Close();
    EXPECT_EQ(storage.OpenCount(), 0);
    storage.Open();
    storage.Open();
    storage.ReadInteger(QStringLiteral("a"), 0);
    storage.Close();
    EXPECT_EQ(storage.OpenCount(), 1);
    storage.Close();
    EXPECT_EQ(storage.events, (QStringList{"OnOpen", "DoOpen", "OnClose", "DoClose"}));
    storage.events.clear();
    storage.WriteValue(QStringLiteral("a"), 5);
    EXPECT_EQ(storage.ReadInteger(QStringLiteral("a"), 0), 5);
    EXPECT_EQ(storage.events.count(QStringLiteral("DoOpen")), 2);
    EXPECT_EQ(storage.OpenCount(), 0);
}

// The typed readers never fail: missing, empty, unconvertible and failing
// reads all give the default.
TEST(ConfigStorage, TypedReadersFallBackToTheDefault)
{
    struct Case {
        const char* name;
        QVariant stored;
        int integer;   // ReadInteger(name, -7)
        bool boolean;  // ReadBool(name, true)
        QString text;  // ReadString(name, "def")
    };
    const Case cases[] = {
        {"missing", QVariant(), -7, true, "def"},
        {"empty text", QString(), -7, true, "def"},
        {"null", QVariant::fromValue(nullptr), -7, true, "def"},
        {"number text", QStringLiteral(" 42 "), 42, true, " 42 "},
        {"not a number", QStringLiteral("abc"), -7, true, "abc"},
        {"False", QStringLiteral("False"), -7, false, "False"},
        {"true in other case", QStringLiteral("TRUE"), -7, true, "TRUE"},
        {"zero", QStringLiteral("0"), 0, false, "0"},
        {"integer", 12, 12, true, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStorage storage;
        if (c.stored.isValid())
            storage.values[QStringLiteral("v")] = c.stored;
        EXPECT_EQ(storage.ReadInteger(QStringLiteral("v"), -7), c.integer);
        EXPECT_EQ(storage.ReadBool(QStringLiteral("v"), true), c.boolean);
        EXPECT_EQ(storage.ReadString(QStringLiteral("v"), QStringLiteral("def")), c.text);
    }
    MemoryStorage failing;
    failing.values[QStringLiteral("v")] = 3;
    failing.failReads = true;
    EXPECT_EQ(failing.ReadInteger(QStringLiteral("v"), 9), 9);
    EXPECT_EQ(failing.OpenCount(), 0);
}

// "a.b.c" under the key Software\X is the string value c of Software\X\a\b;
// a name without a dot is a value of the key itself. Reading creates no key.
TEST(RegConfigStorage, DottedNamesAreValuesOfSubkeys)
{
    const QString base = TestKey("Dotted");
    TRegConfigStorage storage;
    storage.SetKey(base);
    EXPECT_EQ(storage.Key(), base + QLatin1Char('\\'));
    EXPECT_EQ(storage.RootKey(), RegRoot::CurrentUser);

    storage.WriteValue(QStringLiteral("a.b.c"), QStringLiteral("FS1"));
    storage.WriteValue(QStringLiteral("Top"), 17);
    storage.WriteValue(QStringLiteral("Options.Flag"), true);
    const auto sub = RegistryKey::open(RegRoot::CurrentUser, base + QStringLiteral("\\a\\b"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->valueType(QStringLiteral("c")), platform::RegType::String);
    EXPECT_EQ(sub->readString(QStringLiteral("c")), QStringLiteral("FS1"));
    EXPECT_EQ(RegistryKey::open(RegRoot::CurrentUser, base)->readString(QStringLiteral("Top")), QStringLiteral("17"));
    EXPECT_TRUE(storage.ReadBool(QStringLiteral("Options.Flag"), false));
    EXPECT_EQ(storage.ReadString(QStringLiteral("A.B.C"), QString()), QStringLiteral("FS1"));
    EXPECT_EQ(storage.ReadInteger(QStringLiteral("Top"), 0), 17);
    EXPECT_EQ(storage.GetValueNames(QStringLiteral("a.b")), QStringList{QStringLiteral("c")});
    EXPECT_TRUE(storage.ValueExists(QStringLiteral("a.b.c")));
    EXPECT_FALSE(storage.ValueExists(QStringLiteral("a.b"))); // a key, not a value

    EXPECT_EQ(storage.ReadString(QStringLiteral("x.y.z"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_FALSE(RegistryKey::exists(RegRoot::CurrentUser, base + QStringLiteral("\\x")));
    EXPECT_FALSE(storage.ValueExists(QStringLiteral("x.y.z")));
    EXPECT_FALSE(RegistryKey::exists(RegRoot::CurrentUser, base + QStringLiteral("\\x")));

    // The machine's root is a file of its own.
    TRegConfigStorage machine;
    machine.SetKey(base);
    machine.SetRootKey(RegRoot::LocalMachine);
    EXPECT_EQ(machine.ReadString(QStringLiteral("a.b.c"), QStringLiteral("none")), QStringLiteral("none"));
}

class RegXMLTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

// Writing the empty text removes the value element; reading it afterwards
// gives the default.
TEST_F(RegXMLTest, EmptyTextDeletesTheValue)
{
    const QString file = Path("klmon.xml");
    {
        TRegConfigStorage storage;
        storage.SetFileName(file);
        storage.WriteValue(QStringLiteral("Options.Name"), QStringLiteral("FS1"));
        storage.WriteValue(QStringLiteral("Options.Other"), Awkward());
        EXPECT_EQ(storage.RootKey(), RegRoot::LocalMachine);
    }
    const QByteArray written = ReadAll(file);
    EXPECT_TRUE(written.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << written.constData();
    EXPECT_TRUE(written.contains("<regxml>")) << written.constData();
    EXPECT_TRUE(written.contains("<key name=\"Options\">")) << written.constData();
    EXPECT_TRUE(written.contains("<value name=\"Name\" type=\"REG_SZ\" value=\"FS1\"/>")) << written.constData();

    TRegConfigStorage storage;
    storage.SetFileName(file);
    EXPECT_EQ(storage.ReadString(QStringLiteral("options.name"), QString()), QStringLiteral("FS1"));
    storage.WriteValue(QStringLiteral("Options.Name"), QString());
    EXPECT_FALSE(ReadAll(file).contains("\"Name\""));
    EXPECT_TRUE(ReadAll(file).contains("\"Other\""));
    EXPECT_EQ(storage.ReadString(QStringLiteral("Options.Name"), QStringLiteral("default")), QStringLiteral("default"));
    EXPECT_FALSE(storage.ValueExists(QStringLiteral("Options.Name")));
    EXPECT_EQ(storage.GetValueNames(QStringLiteral("Options")), QStringList{QStringLiteral("Other")});
    EXPECT_EQ(storage.ReadString(QStringLiteral("Options.Other"), QString()), Awkward());
}

// A file whose root element has another name keeps it, and its other
// content, when saved.
TEST_F(RegXMLTest, AForeignRootIsKept)
{
    const QString file = Path("settings.xml");
    WriteAll(file, "<?xml version=\"1.0\"?>\n<settings>\n  <!-- made by hand -->\n"
                   "  <key name=\"Options\"><value name=\"Port\" type=\"REG_DWORD\" value=\"12008\"/></key>\n"
                   "</settings>\n");
    {
        TRegXML xml(file);
        ASSERT_TRUE(xml.Active());
        EXPECT_EQ(xml.RootName(), QStringLiteral("settings"));
        ASSERT_TRUE(xml.OpenKey(QStringLiteral("\\OPTIONS"), false));
        EXPECT_EQ(xml.ReadString(QStringLiteral("port")), QStringLiteral("12008"));
        xml.WriteString(QStringLiteral("Name"), QStringLiteral("FS2"));
        xml.WriteString(QStringLiteral("NAME"), QStringLiteral("FS3")); // the same value
        EXPECT_EQ(xml.GetValueNames(), (QStringList{"Port", "Name"}));
    }
    const QByteArray saved = ReadAll(file);
    EXPECT_TRUE(saved.contains("<settings>")) << saved.constData();
    EXPECT_FALSE(saved.contains("regxml"));
    EXPECT_TRUE(saved.contains("made by hand"));
    EXPECT_TRUE(saved.contains("type=\"REG_DWORD\""));
    EXPECT_EQ(saved.count("<value "), 2);
    TRegXML again(file);
    ASSERT_TRUE(again.OpenKey(QStringLiteral("Options"), false));
    EXPECT_EQ(again.ReadString(QStringLiteral("name")), QStringLiteral("FS3"));
    EXPECT_EQ(TRegXML::TypeOf(QStringLiteral("REG_DWORD")), 3);
    EXPECT_EQ(TRegXML::TypeName(7), QStringLiteral("REG_NONE"));
}

// Reads, existence tests and value lists on missing keys create nothing:
// a new file is not even written.
TEST_F(RegXMLTest, ReadsCreateNoKey)
{
    const QString file = Path("reads.xml");
    {
        TRegConfigStorage storage;
        storage.SetFileName(file);
        storage.SetKey(QStringLiteral("Software\\Tovik"));
        EXPECT_EQ(storage.ReadInteger(QStringLiteral("Monitoring.ThreadPool.Strategy"), 1), 1);
        EXPECT_FALSE(storage.ValueExists(QStringLiteral("a.b")));
        EXPECT_TRUE(storage.GetValueNames(QStringLiteral("a")).isEmpty());
    }
    EXPECT_FALSE(QFile::exists(file));

    TRegConfigStorage storage;
    storage.SetFileName(file);
    storage.WriteValue(QStringLiteral("a.b"), QStringLiteral("1"));
    const QByteArray before = ReadAll(file);
    EXPECT_EQ(storage.ReadString(QStringLiteral("a.x.y"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_FALSE(before.contains("\"x\""));
}

// The XML storage counts a subkey of the name as an existing value (the
// registry storage does not).
TEST_F(RegXMLTest, ASubkeyCountsAsAnExistingValue)
{
    TRegConfigStorage xmlStorage;
    xmlStorage.SetFileName(Path("sub.xml"));
    TRegConfigStorage regStorage;
    regStorage.SetKey(TestKey("Subkey"));
    for (TRegConfigStorage* storage : {&xmlStorage, &regStorage}) {
        SCOPED_TRACE(storage->UsesXML() ? "XML" : "registry");
        storage->WriteValue(QStringLiteral("Servers.FS1.Port"), QStringLiteral("524"));
        EXPECT_TRUE(storage->ValueExists(QStringLiteral("Servers.FS1.Port")));
        EXPECT_EQ(storage->ValueExists(QStringLiteral("Servers.FS1")), storage->UsesXML());
        EXPECT_EQ(storage->ReadString(QStringLiteral("Servers.FS1"), QStringLiteral("d")), QStringLiteral("d"));
    }
}

// A save that cannot write -- the file name names a folder -- is logged,
// keeps the changes pending, and leaves what was there as it was, with no
// temporary file behind.
TEST_F(RegXMLTest, AFailedSaveIsLoggedAndLeavesTheOldFile)
{
    const QString folder = Path("klmon.xml");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteAll(folder + QStringLiteral("/inside.txt"), "old");
    LogCapture log;
    TRegXML xml(folder);
    ASSERT_TRUE(xml.OpenKey(QStringLiteral("\\Options"), true));
    xml.WriteString(QStringLiteral("Name"), QStringLiteral("FS1"));
    EXPECT_FALSE(xml.Save());
    EXPECT_TRUE(xml.Modified());
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines().first().startsWith(QStringLiteral("Registry XML: Cannot save ") + folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/inside.txt")), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"klmon.xml"});

    // A file that does not parse is never overwritten: it stays inactive.
    const QString broken = Path("broken.xml");
    WriteAll(broken, "<regxml><key name=\"a\">");
    TRegConfigStorage storage;
    storage.SetFileName(broken);
    storage.WriteValue(QStringLiteral("a.b"), QStringLiteral("lost"));
    EXPECT_EQ(storage.ReadString(QStringLiteral("a.b"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ReadAll(broken), QByteArray("<regxml><key name=\"a\">"));
    EXPECT_TRUE(log.Lines().last().startsWith(QStringLiteral("Registry XML: Cannot read ") + broken));
}

// One XML object shared by storages on two threads: each storage's steps
// (open the key, write, close it) stay together, so nothing is lost.
TEST_F(RegXMLTest, ASharedObjectServesStoragesOnSeveralThreads)
{
    const QString file = Path("shared.xml");
    auto xml = std::make_shared<TRegXML>(file);
    ASSERT_TRUE(xml->Active());
    auto writer = [&](const QString& section) {
        TRegConfigStorage storage;
        storage.SetXML(xml);
        for (int i = 0; i < 60; ++i)
            storage.WriteValue(QStringLiteral("%1.v%2").arg(section).arg(i), i + 1);
    };
    std::thread first(writer, QStringLiteral("First"));
    std::thread second(writer, QStringLiteral("Second.Deeper"));
    first.join();
    second.join();
    EXPECT_EQ(xml->FileName(), file);

    TRegConfigStorage reader;
    reader.SetFileName(file); // the file the shared object has saved
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(reader.ReadInteger(QStringLiteral("First.v%1").arg(i), 0), i + 1) << i;
        ASSERT_EQ(reader.ReadInteger(QStringLiteral("Second.Deeper.v%1").arg(i), 0), i + 1) << i;
    }
}
