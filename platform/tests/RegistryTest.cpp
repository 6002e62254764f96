/*
 * Checks a registry in the style of the Windows one, kept in one SQLite file per root, and the
 * watcher that reports changes of a key. The fixture points KALMORA_HOME at a new temporary folder
 * and calls Registry::reopen(), so a test starts without registry files; tests call reopen() again
 * to drop the shared connection and go back to the file. Handles hold on to their connection,
 * which is why several tests end a handle's scope before reopening. The later tests damage, lock
 * or write-protect the files, or add writers from other processes and threads. errorOf() turns a
 * RegistryError into text to compare.
 */
#include "platform/Registry.h"
#include "platform/RegistryWatcher.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <functional>
#include <limits>
#include <thread>
#include <variant>

#include <sys/stat.h>

using namespace platform;

namespace {

// Each test gets its own registry files.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_savedHome = qgetenv("KALMORA_HOME");
        useHome(m_home.path());
    }
    void TearDown() override
    {
        // Lets go of the registry files before m_home is destroyed and removes its folder.
        Registry::reopen();
        qputenv("KALMORA_HOME", m_savedHome);
    }
    static void useHome(const QString& folder)
    {
        // The variable has to change before reopen(), so that the next access finds the files of
        // the new folder.
        qputenv("KALMORA_HOME", QFile::encodeName(folder));
        Registry::reopen();
    }
    // A null path opens the root itself, which is there even in a new registry, so the optional
    // can be dereferenced. The subkey methods refuse an empty path instead.
    static RegistryKey rootKey(RegRoot root = RegRoot::CurrentUser) { return *RegistryKey::open(root, QString()); }

    QTemporaryDir m_home;
    QByteArray m_savedHome;
};

// The message of the RegistryError that action throws, or "" when it throws none.
std::string errorOf(const std::function<void()>& action)
{
    // Another exception type passes through and fails the test.
    try {
        action();
    } catch (const RegistryError& error) {
        return error.what();
    }
    return {};
}

using Value = std::variant<QString, qint32, QByteArray, QStringList>;

// The alternative held by the variant picks the write method and with it the stored type.
void write(RegistryKey& key, const QString& name, const Value& value)
{
    if (auto* text = std::get_if<QString>(&value))
        key.writeString(name, *text);
    else if (auto* number = std::get_if<qint32>(&value))
        key.writeInteger(name, *number);
    else if (auto* bytes = std::get_if<QByteArray>(&value))
        key.writeBinary(name, *bytes);
    else
        key.writeMultiString(name, std::get<QStringList>(value));
}

// The result holds the alternative that belongs to type. Variants with different alternatives
// compare unequal, so a mix-up of types shows as a failed comparison.
Value read(const RegistryKey& key, const QString& name, RegType type)
{
    switch (type) {
    case RegType::String: return key.readString(name);
    case RegType::Integer: return key.readInteger(name);
    case RegType::Binary: return key.readBinary(name);
    default: return key.readMultiString(name);
    }
}

// A missing file gives -1, which equals no mode, so checks against 0600 also prove that the file
// exists.
int modeOf(const QString& file)
{
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST_F(RegistryTest, TypedValuesReadBackAsWritten)
{
    // Larger than 65536 bytes, the biggest page SQLite has, so the value cannot fit in one page
    // whatever the page size.
    QByteArray large(200000, '\0');
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats; i = 37 gives
    // 259, stored as 3.
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    struct Case {
        QString name;
        Value value;
        RegType type;
    };
    // The multi-string cases tell an empty list from a list with one empty entry, and want empty
    // entries in the middle and at the end kept. The values with a NUL inside pass their length,
    // because they would otherwise stop at the first NUL.
    const Case cases[] = {
        {"EmptyString", QString(), RegType::String},
        {"Unicode", QStringLiteral("Größe – ΟΔΟΣ 日本語 🚀"), RegType::String},
        {"", QStringLiteral("the default value"), RegType::String},
        {"StringWithNul", QString::fromUtf8("a\0b", 3), RegType::String},
        {"Zero", qint32(0), RegType::Integer},
        {"MinusOne", qint32(-1), RegType::Integer},
        {"Min", std::numeric_limits<qint32>::min(), RegType::Integer},
        {"Max", std::numeric_limits<qint32>::max(), RegType::Integer},
        {"EmptyBinary", QByteArray(), RegType::Binary},
        {"ZeroBytes", QByteArray("\0\x01\0\xff\0", 5), RegType::Binary},
        {"LargeBinary", large, RegType::Binary},
        {"NoEntries", QStringList(), RegType::MultiString},
        {"OneEmptyEntry", QStringList{QString()}, RegType::MultiString},
        {"EmptyEntries", QStringList{"a", "", "b", ""}, RegType::MultiString},
        {"UnicodeEntries", QStringList{QStringLiteral("Ключ"), QStringLiteral("🚀 x")}, RegType::MultiString},
    };
    {
        // The handle ends with this scope, so the old connection is not held beyond the reopen()
        // below.
        RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Types");
        for (const Case& c : cases)
            write(key, c.name, c.value);
    }
    Registry::reopen();   // read back from the file, not from a cache
    const RegistryKey key = *RegistryKey::open(RegRoot::CurrentUser, "Software\\Types");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(key.valueType(c.name), c.type);
        EXPECT_TRUE(read(key, c.name, c.type) == c.value);
    }
    // The 15 cases give 15 names, so no value replaced another.
    EXPECT_EQ(key.valueNames().size(), qsizetype(std::size(cases)));
}

TEST_F(RegistryTest, OverwritingChangesTypeAndMissingValuesGiveTheDefault)
{
    RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Overwrite");
    key.writeString("Port", "12008");
    // The second write replaces value and type together; no string is left beside the integer.
    key.writeInteger("Port", 12008);
    EXPECT_EQ(key.valueType("Port"), RegType::Integer);
    EXPECT_EQ(key.readInteger("Port"), 12008);

    EXPECT_EQ(key.valueType("Missing"), RegType::None);
    EXPECT_FALSE(key.valueExists("Missing"));
    // The default stands in for a missing value only. The stored 12008 wins over 42 in the last
    // check, and a value of the wrong type throws even when a default is given, as a later test
    // shows.
    EXPECT_EQ(key.readString("Missing", "fallback"), "fallback");
    EXPECT_EQ(key.readInteger("Missing", 42), 42);
    EXPECT_EQ(key.readBinary("Missing", "\x01\x02"), QByteArray("\x01\x02"));
    EXPECT_EQ(key.readMultiString("Missing", {"x"}), QStringList{"x"});
    EXPECT_EQ(key.readInteger("Port", 42), 12008);
}

TEST_F(RegistryTest, PathsAndValueNamesIgnoreCaseAndKeepIt)
{
    // shown is the path the key reports: the spelling of its creation without a leading or
    // trailing separator. "\Software\Lead\Trail\" is shown as "Software\Lead\Trail".
    struct Case {
        QString created;
        QString shown;
        QString lookedUp;
    };
    const Case cases[] = {
        {"Software\\Tovik\\Kalmora", "Software\\Tovik\\Kalmora", "SOFTWARE\\tovik\\KALMORA"},
        // Folding, not lower-casing: a final sigma matches a capital sigma.
        {"Software\\ΟΔΟΣ", "Software\\ΟΔΟΣ", "software\\οδος"},
        {"Software\\Ключ", "Software\\Ключ", "SOFTWARE\\КЛЮЧ"},
        {"\\Software\\Lead\\Trail\\", "Software\\Lead\\Trail", "software\\lead\\trail\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.created.toStdString());
        RegistryKey::create(RegRoot::CurrentUser, c.created).writeInteger("Mark", 1);
        const auto opened = RegistryKey::open(RegRoot::CurrentUser, c.lookedUp);
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->path(), c.shown);
        EXPECT_EQ(opened->readInteger("mark"), 1);
        // Creating it again under the other spelling reaches the same key.
        EXPECT_EQ(RegistryKey::create(RegRoot::CurrentUser, c.lookedUp).path(), c.shown);
    }
    // The keys of the cases above come back sorted by folded name: Latin first, then Greek, then
    // Cyrillic, which is their order in Unicode.
    EXPECT_EQ(rootKey().openSubKey("software")->subKeyNames(),
              (QStringList{"Lead", "Tovik", "ΟΔΟΣ", "Ключ"}));

    RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Names");
    key.writeInteger("Port", 1);
    // Changes the value written just before, since the names fold to the same text. The spelling
    // of the first write stays.
    key.writeInteger("pORT", 2);
    EXPECT_EQ(key.valueNames(), QStringList{"Port"});
    EXPECT_EQ(key.readInteger("PORT"), 2);
    EXPECT_TRUE(key.deleteValue("port"));
    EXPECT_TRUE(key.valueNames().isEmpty());
}

TEST_F(RegistryTest, EnumeratesDirectSubkeysAndValuesSortedIgnoringCase)
{
    RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Enum");
    // Created out of order on purpose. A sort by character code would give Alpha, Gamma, alpha2,
    // beta, so the expected list also proves that case is ignored.
    for (const char* name : {"beta", "Alpha", "Gamma", "alpha2"})
        key.createSubKey(name);
    // Two levels down: Deep has to show up under Alpha and must not appear in the list of Enum.
    key.createSubKey("Alpha\\Deep");
    key.writeString("b", "1");
    key.writeString("A", "2");
    key.writeString("", "default");

    EXPECT_EQ(key.subKeyNames(), (QStringList{"Alpha", "alpha2", "beta", "Gamma"}));
    EXPECT_EQ(key.valueNames(), (QStringList{"", "A", "b"}));
    EXPECT_EQ(key.openSubKey("alpha")->subKeyNames(), QStringList{"Deep"});

    const RegistryKey root = rootKey();
    EXPECT_EQ(root.path(), QString());
    EXPECT_EQ(root.fullName(), "HKEY_CURRENT_USER");
    EXPECT_EQ(root.subKeyNames(), QStringList{"Software"});
}

TEST_F(RegistryTest, OpenWithoutCreateLeavesMissingKeysMissing)
{
    EXPECT_FALSE(RegistryKey::open(RegRoot::CurrentUser, "Software\\Missing").has_value());
    // The failed open must not have created the parent on its way to the missing key.
    EXPECT_FALSE(RegistryKey::exists(RegRoot::CurrentUser, "Software"));

    RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Present");
    EXPECT_FALSE(key.openSubKey("Missing\\Deeper").has_value());
    EXPECT_TRUE(key.subKeyNames().isEmpty());
    EXPECT_TRUE(RegistryKey::exists(RegRoot::CurrentUser, "software\\present"));
    EXPECT_EQ(rootKey().subKeyNames(), QStringList{"Software"});
}

TEST_F(RegistryTest, DeletesValuesKeysAndTrees)
{
    RegistryKey software = RegistryKey::create(RegRoot::CurrentUser, "Software");
    RegistryKey tree = software.createSubKey("Tree");
    tree.writeString("Value", "x");
    tree.createSubKey("A\\B").writeInteger("Deep", 1);
    tree.createSubKey("C");
    // Siblings whose folded names sort right around the tree's range.
    software.createSubKey("TreeX").writeInteger("Keep", 1);
    // '!' (0x21) sorts before the separator '\' (0x5C) and 'x' (0x78) after it, so "tree!" <
    // "tree\a" < "treex". A delete by the bare prefix "tree" would take both siblings along.
    software.createSubKey("Tree!").writeInteger("Keep", 1);
    software.createSubKey("Tre").writeInteger("Keep", 1);

    // The result says whether there was something to delete; a missing value gives false and no
    // error.
    EXPECT_TRUE(tree.deleteValue("value"));
    EXPECT_FALSE(tree.deleteValue("value"));
    EXPECT_FALSE(tree.valueExists("Value"));

    // deleteSubKey() refuses a key that has subkeys and leaves it whole, as the next check shows.
    // deleteSubKeyTree() is the call that takes the branch below along.
    EXPECT_NE(errorOf([&] { software.deleteSubKey("Tree\\A"); }).find("has subkeys"), std::string::npos);
    EXPECT_TRUE(tree.openSubKey("A\\B").has_value());
    EXPECT_TRUE(software.deleteSubKey("tree\\c"));
    EXPECT_FALSE(software.deleteSubKey("Tree\\C"));
    EXPECT_FALSE(software.deleteSubKeyTree("Tree\\C"));

    // Gives the tree a value of its own again, so the last check of this test would notice values
    // that survived the delete.
    tree.writeString("Again", "x");
    EXPECT_TRUE(software.deleteSubKeyTree("TREE"));
    EXPECT_FALSE(RegistryKey::exists(RegRoot::CurrentUser, "Software\\Tree"));
    EXPECT_FALSE(RegistryKey::exists(RegRoot::CurrentUser, "Software\\Tree\\A\\B"));
    EXPECT_EQ(software.subKeyNames(), (QStringList{"Tre", "Tree!", "TreeX"}));
    for (const char* sibling : {"TreeX", "Tree!", "Tre"})
        EXPECT_EQ(software.openSubKey(sibling)->readInteger("Keep"), 1) << sibling;

    // A key created again under the old name starts empty.
    RegistryKey again = software.createSubKey("Tree\\A\\B");
    // The first A\B held the value Deep. It must not come back with the path.
    EXPECT_TRUE(again.valueNames().isEmpty());
    EXPECT_TRUE(software.openSubKey("Tree")->valueNames().isEmpty());
}

TEST_F(RegistryTest, LastWriteTimeMovesWithValuesAndDirectSubkeys)
{
    RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Times");
    RegistryKey child = key.createSubKey("Child");
    // Ten minutes leave room for a slow machine, yet a local time stored as UTC would be off by
    // 3600 seconds in a zone one hour away.
    EXPECT_LT(qAbs(key.lastWriteTime().secsTo(QDateTime::currentDateTimeUtc())), 600);
    EXPECT_EQ(key.lastWriteTime().timeSpec(), Qt::UTC);

    struct Case {
        const char* label;
        std::function<void()> action;
        bool moves;
    };
    // The cases share one key and build on each other: the value and the subkey that are deleted
    // come from an earlier case. In the last three the time must stand still, because they store
    // nothing in this key or its list of subkeys.
    const Case cases[] = {
        {"value written", [&] { key.writeInteger("A", 1); }, true},
        {"value deleted", [&] { key.deleteValue("A"); }, true},
        {"subkey created", [&] { key.createSubKey("New"); }, true},
        {"subkey deleted", [&] { key.deleteSubKey("New"); }, true},
        {"value read", [&] { key.readInteger("A", 0); }, false},
        {"existing subkey created again", [&] { key.createSubKey("Child"); }, false},
        {"subkey's value written", [&] { child.writeInteger("B", 1); }, false},
    };
    for (const Case& c : cases) {
        const QDateTime before = key.lastWriteTime();
        QThread::msleep(3);   // the time has millisecond steps
        c.action();
        EXPECT_EQ(key.lastWriteTime() > before, c.moves) << c.label;
    }
}

TEST_F(RegistryTest, BadNamesAndWrongTypesAreClearErrors)
{
    RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Errors");
    key.writeInteger("Int", 1);
    key.writeString("Text", "x");
    key.writeBinary("Bin", "x");
    struct Case {
        const char* label;
        std::function<void()> action;
        std::string message;   // the error contains this
    };
    // The long names are one past the limit: 256 against 255 and 16384 against 16383. One leading
    // separator is accepted, but a second one makes an empty segment. A NUL is refused in a
    // multi-string entry although a plain string may hold one, and a default does not hide a wrong
    // type.
    const Case cases[] = {
        {"create with empty path", [] { RegistryKey::create(RegRoot::CurrentUser, ""); }, "The key name is empty"},
        {"create with a lone separator", [] { RegistryKey::create(RegRoot::CurrentUser, "\\"); }, "The key name is empty"},
        {"create with an empty segment", [] { RegistryKey::create(RegRoot::CurrentUser, "Software\\\\X"); },
         "has an empty key name"},
        {"open with an empty segment", [] { RegistryKey::open(RegRoot::CurrentUser, "\\\\Software"); },
         "has an empty key name"},
        {"create a subkey with empty path", [&] { key.createSubKey(""); }, "The key name is empty"},
        {"open a subkey with empty path", [&] { key.openSubKey(""); }, "The key name is empty"},
        {"delete a subkey with empty path", [&] { key.deleteSubKey(""); }, "The key name is empty"},
        {"delete a tree with empty path", [&] { key.deleteSubKeyTree("\\"); }, "The key name is empty"},
        {"key name too long", [&] { key.createSubKey(QString(256, 'k')); }, "longer than 255 characters"},
        {"value name too long", [&] { key.writeInteger(QString(16384, 'v'), 1); }, "longer than 16383 characters"},
        {"NUL in a multi-string entry", [&] { key.writeMultiString("M", {QString(QChar(0))}); }, "NUL character"},
        {"string read of an integer", [&] { key.readString("Int"); }, "Invalid data type for 'Int'"},
        {"string read of an integer with default", [&] { key.readString("Int", "d"); }, "Invalid data type for 'Int'"},
        {"integer read of a string", [&] { key.readInteger("Text"); }, "Invalid data type for 'Text'"},
        {"binary read of a string", [&] { key.readBinary("Text", {}); }, "Invalid data type for 'Text'"},
        {"multi-string read of binary", [&] { key.readMultiString("Bin"); }, "Invalid data type for 'Bin'"},
        {"missing value", [&] { key.readString("Missing"); }, "Value 'Missing' not found"},
        {"missing integer", [&] { key.readInteger("Missing"); }, "Value 'Missing' not found"},
    };
    for (const Case& c : cases)
        EXPECT_NE(errorOf(c.action).find(c.message), std::string::npos) << c.label << ": " << errorOf(c.action);
    // Compares the whole text, while the loop above looks for a part of it.
    EXPECT_EQ(errorOf([&] { key.readString("Int"); }), "Invalid data type for 'Int'");
    EXPECT_EQ(key.readInteger("Int"), 1);   // the failed calls changed nothing
}

TEST_F(RegistryTest, HandleOfADeletedKeyFailsAndBringsNothingBack)
{
    RegistryKey outer = RegistryKey::create(RegRoot::CurrentUser, "Software\\Gone");
    RegistryKey inner = outer.createSubKey("Inner");
    inner.writeString("Value", "x");
    // Deletes through another handle, so outer and inner learn of it only at their next call.
    rootKey().deleteSubKeyTree("Software\\Gone");

    // Covers calls that otherwise have a quiet answer: a read with a default, or the delete of a
    // missing tree, must also fail on a deleted key instead of giving the default or false.
    const std::function<void(RegistryKey&)> operations[] = {
        [](RegistryKey& k) { k.readString("Value"); },
        [](RegistryKey& k) { k.readString("Value", "default"); },
        [](RegistryKey& k) { k.writeString("Value", "y"); },
        [](RegistryKey& k) { k.writeMultiString("Value", {}); },
        [](RegistryKey& k) { k.deleteValue("Value"); },
        [](RegistryKey& k) { k.valueType("Value"); },
        [](RegistryKey& k) { k.subKeyNames(); },
        [](RegistryKey& k) { k.valueNames(); },
        [](RegistryKey& k) { k.lastWriteTime(); },
        [](RegistryKey& k) { k.createSubKey("New"); },
        [](RegistryKey& k) { k.openSubKey("New"); },
        [](RegistryKey& k) { k.deleteSubKeyTree("New"); },
    };
    // outer is the key named in the delete and inner lies below it. Both have to notice, and each
    // error names the handle's own key.
    for (RegistryKey* key : {&outer, &inner}) {
        for (size_t i = 0; i < std::size(operations); ++i)
            EXPECT_EQ(errorOf([&] { operations[i](*key); }),
                      "The key '" + key->fullName().toStdString() + "' has been deleted")
                << "operation " << i;
        // exists() is the one question a stale handle answers without an error.
        EXPECT_FALSE(key->exists());
    }
    EXPECT_FALSE(RegistryKey::exists(RegRoot::CurrentUser, "Software\\Gone"));
    // After the failed writes and creates above, nothing of Gone may have come back.
    EXPECT_EQ(rootKey().openSubKey("Software")->subKeyNames(), QStringList());
}

TEST_F(RegistryTest, KeyDeletedThroughAnotherConnectionIsNotConfusedWithItsSuccessor)
{
    // After reopen() the old handle keeps its own connection to the file,
    // so the delete below comes from a second connection, as from another
    // program.
    RegistryKey old = RegistryKey::create(RegRoot::CurrentUser, "Software\\Shared\\Settings");
    old.writeString("Value", "old");
    Registry::reopen();
    ASSERT_TRUE(rootKey().deleteSubKeyTree("Software\\Shared"));
    RegistryKey successor = RegistryKey::create(RegRoot::CurrentUser, "Software\\Shared\\Settings");

    // A handle stands for the key it was opened on, not for its path. The path exists again at
    // this point, so a check by path would let the stale value into the new key.
    EXPECT_EQ(errorOf([&] { old.writeString("Value", "stale"); }),
              "The key 'HKEY_CURRENT_USER\\Software\\Shared\\Settings' has been deleted");
    EXPECT_FALSE(old.exists());
    EXPECT_TRUE(successor.valueNames().isEmpty());
}

TEST_F(RegistryTest, RootsAreSeparatePrivateFilesInAFolderMadeOnDemand)
{
    // Three levels are missing, so the first write has to create them along with the file.
    const QString folder = m_home.path() + "/not/there/yet";
    useHome(folder);
    RegistryKey::create(RegRoot::CurrentUser, "Software\\Tovik").writeString("Where", "user");
    RegistryKey::create(RegRoot::LocalMachine, "Software\\Tovik").writeString("Where", "machine");

    for (RegRoot root : {RegRoot::CurrentUser, RegRoot::LocalMachine}) {
        const QString file = Registry::filePath(root);
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(folder).absoluteFilePath());
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
        // SQLite removes the -wal and -shm files when the last connection closes, so their modes
        // have to be checked while the registry is still open.
        ASSERT_TRUE(QFile::exists(file + "-wal"));   // the store is open in WAL mode
        for (const char* companion : {"-wal", "-shm"})
            EXPECT_EQ(modeOf(file + companion), 0600) << companion;
    }
    EXPECT_TRUE(Registry::filePath(RegRoot::CurrentUser).endsWith("/HKEY_CURRENT_USER.db"));
    EXPECT_TRUE(Registry::filePath(RegRoot::LocalMachine).endsWith("/HKEY_LOCAL_MACHINE.db"));
    EXPECT_EQ(RegistryKey::open(RegRoot::CurrentUser, "Software\\Tovik")->readString("Where"), "user");
    EXPECT_EQ(RegistryKey::open(RegRoot::LocalMachine, "Software\\Tovik")->readString("Where"), "machine");

    // reopen() follows the folder.
    useHome(m_home.path());
    EXPECT_FALSE(RegistryKey::exists(RegRoot::CurrentUser, "Software\\Tovik"));
}

TEST_F(RegistryTest, DamagedOrForeignFilesAreRefusedAndLeftAlone)
{
    // Random bytes lack the header text that a SQLite file starts with, so this stands for a file
    // that is no database at all.
    QByteArray garbage(8192, '\0');
    for (char& byte : garbage)
        byte = char(QRandomGenerator::global()->generate());
    const QString garbageFile = Registry::filePath(RegRoot::CurrentUser);
    {
        QFile file(garbageFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    const QString foreignFile = Registry::filePath(RegRoot::LocalMachine);
    {
        sqlite3* db = nullptr;
        // A sound database with someone else's table: it opens without trouble and has to be told
        // apart by its contents.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(foreignFile).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE things(x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Called after both files are in place, so that the registry looks at them afresh.
    Registry::reopen();

    EXPECT_NE(errorOf([] { RegistryKey::open(RegRoot::CurrentUser, "Software"); }).find("is damaged"),
              std::string::npos);
    EXPECT_NE(errorOf([] { Registry::changeCounter(RegRoot::CurrentUser); }).find("is damaged"), std::string::npos);
    EXPECT_NE(errorOf([] { RegistryKey::create(RegRoot::LocalMachine, "Software"); }).find("is not a registry file"),
              std::string::npos);
    {
        // Refusing must not repair, empty or replace the file: its bytes have to be the ones
        // written above.
        QFile file(garbageFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == garbage);
    }

    // An empty file (left by a crash before the first write) is a new registry.
    QFile::remove(garbageFile);
    // Opening for writing creates the file with 0 bytes, and the temporary QFile closes it at the
    // end of the statement.
    QFile(garbageFile).open(QIODevice::WriteOnly);
    // Needed because a refused file stays refused until the next reopen().
    Registry::reopen();
    RegistryKey::create(RegRoot::CurrentUser, "Software").writeInteger("Works", 1);
    EXPECT_EQ(RegistryKey::open(RegRoot::CurrentUser, "Software")->readInteger("Works"), 1);
}

TEST_F(RegistryTest, ADamagedFileIsFoundAtOpenNeverWrittenAndEveryReadFails)
{
    {
        RegistryKey servers = RegistryKey::create(RegRoot::CurrentUser, "Software\\Tovik\\Servers");
        // 60 keys with 40 values each make 2400 values, enough to spread over more than the 12
        // pages that the damage below reaches. The scope also ends the handles before the
        // reopen().
        for (int k = 0; k < 60; ++k) {
            RegistryKey key = servers.createSubKey(QStringLiteral("FS%1").arg(k));
            for (int v = 0; v < 40; ++v)
                key.writeString(QStringLiteral("Value%1").arg(v), QStringLiteral("setting %1 of server %2").arg(v).arg(k));
        }
    }
    Registry::reopen(); // the last connection folds the journal into the file
    const QString path = Registry::filePath(RegRoot::CurrentUser);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The SQLite header keeps the page size in bytes 16 and 17, high byte first: 0x10 0x00 gives
    // 4096. The casts to quint8 keep a byte above 127 from turning negative.
    const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
    // Keeps the loop below inside the array.
    ASSERT_GT(bytes.size(), 12 * pageSize);
    // The fixed seed gives the same damage in each run.
    QRandomGenerator noise(20);
    // Page 1 holds the header and the schema and stays whole, so the file still looks like a
    // registry. With pages of 4096 bytes, page 2 loses bytes 4196 to 4395; the start of the page
    // is left as it was.
    for (int page = 2; page <= 12; ++page) {
        for (int i = 0; i < 200; ++i)
            bytes[(page - 1) * pageSize + 100 + i] = char(noise.generate());
    }
    // readAll() left the position at the end. Writing the same number of bytes from 0 keeps the
    // file's length.
    file.seek(0);
    file.write(bytes);
    file.close();
    Registry::reopen();

    // The message has to name the file as well, so that a user with two roots knows which one is
    // broken.
    auto expectDamaged = [&](const char* what, const std::function<void()>& action) {
        const std::string error = errorOf(action);
        EXPECT_NE(error.find("is damaged"), std::string::npos) << what << ": " << error;
        EXPECT_NE(error.find(path.toStdString()), std::string::npos) << what << ": " << error;
    };
    expectDamaged("open", [] { RegistryKey::open(RegRoot::CurrentUser, "Software\\Tovik\\Servers\\FS7"); });
    // A default must not cover up damage; otherwise a program would go on with default settings as
    // if none had been stored.
    expectDamaged("read with a default", [] {
        RegistryKey::create(RegRoot::CurrentUser, "Software\\Tovik\\Servers\\FS7").readString("Value3", "default");
    });
    expectDamaged("write", [] { RegistryKey::create(RegRoot::CurrentUser, "Software\\New").writeInteger("A", 1); });
    expectDamaged("change counter", [] { Registry::changeCounter(RegRoot::CurrentUser); });
    // Compares with the bytes as damaged above, so a write by one of the refused calls would show,
    // including one that left the size alone.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == bytes) << "the damaged file was written";
    file.close();

    // Refused without being opened again until the program reopens: a file
    // put in its place meanwhile is not looked at before then.
    ASSERT_TRUE(QFile::remove(path));
    expectDamaged("after the file went", [] { RegistryKey::open(RegRoot::CurrentUser, "Software"); });
    // The refused open did not create a new file in the free place either.
    EXPECT_FALSE(QFile::exists(path));
    Registry::reopen();
    RegistryKey::create(RegRoot::CurrentUser, "Software").writeInteger("Fresh", 1);
    EXPECT_EQ(RegistryKey::open(RegRoot::CurrentUser, "Software")->readInteger("Fresh"), 1);

    // The other root is a file of its own and goes on working.
    RegistryKey::create(RegRoot::LocalMachine, "Software").writeInteger("Fine", 1);
    EXPECT_EQ(RegistryKey::open(RegRoot::LocalMachine, "Software")->readInteger("Fine"), 1);
}

TEST_F(RegistryTest, AReadOnlyFileOrFolderIsReadAndWritesSayWhatIsReadOnly)
{
    const QString path = Registry::filePath(RegRoot::CurrentUser);
    const QString folder = QFileInfo(path).absolutePath();
    // mode is set for the case and restore is put back at its end, so that the next case can write
    // and the temporary folder can be removed.
    struct Case {
        const char* label;
        QString chmodPath;
        mode_t mode;
        mode_t restore;
        QString readOnly; // what the write error names
    };
    // A read-only folder stops writes even though the file allows them, because SQLite in WAL mode
    // needs to create companion files beside it. The message therefore has to name the folder in
    // that case and the file in the other.
    const Case cases[] = {
        {"file 0400", path, 0400, 0600, QStringLiteral("The registry file %1 is read-only").arg(path)},
        {"folder 0500", folder, 0500, 0700,
         QStringLiteral("The folder %1 of the registry file %2 is read-only").arg(folder, path)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RegistryKey::create(RegRoot::CurrentUser, "Software\\Tovik").writeString("Name", "kept");
        // Drops the open connection before the chmod, since file descriptors that are already open
        // keep their rights.
        Registry::reopen();
        ASSERT_EQ(::chmod(QFile::encodeName(c.chmodPath).constData(), c.mode), 0);

        std::optional<RegistryKey> key;
        EXPECT_EQ(errorOf([&] { key = RegistryKey::open(RegRoot::CurrentUser, "Software\\Tovik"); }), "");
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->readString("Name"), QStringLiteral("kept"));
        EXPECT_EQ(key->readInteger("Missing", 5), 5);
        const std::string error = errorOf([&] { key->writeString("Name", "changed"); });
        EXPECT_NE(error.find(c.readOnly.toStdString()), std::string::npos) << error;
        // Creating a key is a write too and has to fail in the same way.
        EXPECT_NE(errorOf([] { RegistryKey::create(RegRoot::CurrentUser, "Software\\Other"); }).find("read-only"),
                  std::string::npos);
        EXPECT_EQ(key->readString("Name"), QStringLiteral("kept"));

        // The handle has a hold on the connection opened while writing was forbidden. Both have to
        // go before the rights are restored, or the following write could run on the old
        // connection.
        key.reset();
        Registry::reopen();
        ASSERT_EQ(::chmod(QFile::encodeName(c.chmodPath).constData(), c.restore), 0);
        RegistryKey::create(RegRoot::CurrentUser, "Software\\Tovik").writeString("Name", "writable again");
        EXPECT_EQ(RegistryKey::open(RegRoot::CurrentUser, "Software\\Tovik")->readString("Name"),
                  QStringLiteral("writable again"));
        Registry::reopen();
    }
}

TEST_F(RegistryTest, AWriterHoldingTheLockDelaysWritesButNotReads)
{
    RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Locked");
    key.writeInteger("A", 1);
    // Another program in the middle of a long write.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(Registry::filePath(RegRoot::CurrentUser)).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. The table holds A alone, so the update makes
    // it 2 inside a transaction that stays open.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE vals SET data = 2", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_EQ(key.readInteger("A"), 1);   // the uncommitted write is not seen
    // The write waits for the lock and then gives up with an error; its 3 must not be stored
    // later.
    EXPECT_NE(errorOf([&] { key.writeInteger("A", 3); }).find("stayed locked by another program"), std::string::npos);

    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Reads the other connection's committed 2, which rules out a remembered 1 as well as the 3 of
    // the failed write.
    EXPECT_EQ(key.readInteger("A"), 2);
    key.writeInteger("A", 3);
    EXPECT_EQ(key.readInteger("A"), 3);
}

TEST_F(RegistryTest, ChangeCounterCountsWritesOfItsRootOnly)
{
    RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Counter");
    const qint64 start = Registry::changeCounter(RegRoot::CurrentUser);
    // Reading a missing value, listing names and creating an existing key store nothing, so the
    // counter stays where it was.
    key.readInteger("A", 0);
    key.valueNames();
    RegistryKey::create(RegRoot::CurrentUser, "Software\\Counter");   // exists: nothing to write
    EXPECT_EQ(Registry::changeCounter(RegRoot::CurrentUser), start);

    // One step for each call: the write, the new key and the delete lead from start to start + 3.
    key.writeInteger("A", 1);
    key.createSubKey("Sub");
    key.deleteValue("A");
    EXPECT_EQ(Registry::changeCounter(RegRoot::CurrentUser), start + 3);

    // The other root has its own file and counter, so these writes leave the first counter alone.
    RegistryKey::create(RegRoot::LocalMachine, "Software").writeInteger("A", 1);
    EXPECT_EQ(Registry::changeCounter(RegRoot::CurrentUser), start + 3);
}

TEST_F(RegistryTest, WatcherReportsChangesOfItsKeyAndWithSubtreeBelowIt)
{
    struct Case {
        const char* label;
        std::function<void()> action;
        // The expected result for a watcher without the subtree flag, followed by the one for a
        // watcher with it.
        bool seenFlat;
        bool seenWithSubtree;
    };
    // Creates the key when it is missing, so the call alone also serves as the "subkey created"
    // action.
    auto key = [](const char* path) { return RegistryKey::create(RegRoot::CurrentUser, path); };
    // The sibling WX shares the prefix "Software\W" with the watched key, so a watcher that
    // compared prefixes without the separator would report it by mistake.
    const Case cases[] = {
        {"value written", [&] { key("Software\\W").writeInteger("A", 1); }, true, true},
        {"value deleted", [&] { key("Software\\W").deleteValue("Old"); }, true, true},
        {"subkey created", [&] { key("Software\\W\\New"); }, true, true},
        {"subkey deleted", [&] { key("Software\\W").deleteSubKeyTree("Child"); }, true, true},
        {"value written below", [&] { key("Software\\W\\Child\\Grand").writeInteger("A", 1); }, false, true},
        {"key deleted", [&] { rootKey().deleteSubKeyTree("Software\\W"); }, true, true},
        {"sibling changed", [&] { key("Software\\WX").writeInteger("A", 1); }, false, false},
        {"other root changed", [&] { RegistryKey::create(RegRoot::LocalMachine, "Software\\W").writeInteger("A", 1); },
         false, false},
    };
    for (const bool subtree : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (subtree ? " (subtree)" : ""));
            // Builds the same tree for each case, because some actions delete parts of it. This
            // happens before the watcher is made, which therefore takes the finished tree as its
            // starting point.
            rootKey().deleteSubKeyTree("Software");
            key("Software\\W").writeInteger("Old", 1);
            key("Software\\W\\Child\\Grand");
            key("Software\\WX");

            RegistryWatcher watcher(RegRoot::CurrentUser, "Software\\W", subtree);
            int signals = 0;
            QObject::connect(&watcher, &RegistryWatcher::changed, [&] { ++signals; });
            // What existed before the watcher was made is no change.
            EXPECT_FALSE(watcher.poll());
            c.action();
            const bool expected = subtree ? c.seenWithSubtree : c.seenFlat;
            EXPECT_EQ(watcher.poll(), expected);
            EXPECT_FALSE(watcher.poll());   // reported once
            // The signal goes with the poll that found the change: one for an expected change,
            // none for the others and none for the second poll.
            EXPECT_EQ(signals, expected ? 1 : 0);
        }
    }
}

TEST_F(RegistryTest, WatcherSeesAKeyCreatedLater)
{
    RegistryWatcher watcher(RegRoot::CurrentUser, "Software\\Later", true);
    // Also creates the parent "Software", which must not count as a change of the key that is
    // still missing.
    RegistryKey::create(RegRoot::CurrentUser, "Software\\Elsewhere");
    EXPECT_FALSE(watcher.poll());
    // The other spelling shows that the watcher compares folded names, as the registry does.
    RegistryKey::create(RegRoot::CurrentUser, "software\\later");
    EXPECT_TRUE(watcher.poll());
}

TEST_F(RegistryTest, WatcherSeesAWriteOfAnotherProcess)
{
    RegistryKey::create(RegRoot::CurrentUser, "Software\\Watched");
    RegistryWatcher watcher(RegRoot::CurrentUser, "Software\\Watched", false);
    // Nobody calls poll() in this test, so the signal has to come from the watcher's own interval.
    watcher.setInterval(20);
    int signals = 0;
    QObject::connect(&watcher, &RegistryWatcher::changed, [&] { ++signals; });

    QProcess child;
    // The child inherits KALMORA_HOME from this process and so opens the same file. It gets the
    // key, a name prefix and a count; a count of 1 gives the single value X0 = 0 that is read at
    // the end.
    child.start(testsupport::helperPath("registry_writer"), {"Software\\Watched", "X", "1"});
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return signals > 0; }, 10000));
    EXPECT_EQ(RegistryKey::open(RegRoot::CurrentUser, "Software\\Watched")->readInteger("X0"), 0);
}

TEST_F(RegistryTest, ProcessesAndThreadsWritingAtOnceLoseNothing)
{
    constexpr int kCount = 500;
    const QString path = "Software\\Concurrent";
    const qint64 start = Registry::changeCounter(RegRoot::CurrentUser);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KALMORA_HOME", m_home.path());
    // A QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> children;
    for (const char* prefix : {"A", "B"}) {
        auto child = std::make_unique<QProcess>();
        child->setProcessEnvironment(environment);
        child->start(testsupport::helperPath("registry_writer"), {path, prefix, QString::number(kCount)});
        children.push_back(std::move(child));
    }
    // Two threads of this process write alongside, the same way.
    const QStringList threadPrefixes = {"T", "U"};
    // One slot for each thread, made before the threads start, so they write their errors without
    // a lock.
    std::vector<std::string> threadErrors(threadPrefixes.size());
    std::vector<std::thread> threads;
    for (qsizetype t = 0; t < threadPrefixes.size(); ++t) {
        // t is captured by value because the loop goes on changing its own t while the thread
        // runs.
        threads.emplace_back([&, t] {
            // An exception that left the thread function would end the whole program, so errorOf()
            // keeps it as text for the main thread to check.
            threadErrors[t] = errorOf([&] {
                RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, path);
                for (int i = 0; i < kCount; ++i) {
                    key.writeInteger(threadPrefixes[t] + QString::number(i), i);
                    // The writers meet in the same 500 Round keys: whoever comes first creates the
                    // key, and each adds a value under its own prefix.
                    key.createSubKey(QStringLiteral("Round%1").arg(i)).writeString(threadPrefixes[t], QString::number(i));
                }
            });
        });
    }
    // Joined before the first ASSERT that could return from the test, since destroying a thread
    // that was not joined ends the program.
    for (std::thread& thread : threads)
        thread.join();
    for (auto& child : children) {
        ASSERT_TRUE(child->waitForFinished(120000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }
    for (const std::string& error : threadErrors)
        EXPECT_EQ(error, "");

    const QStringList prefixes = {"A", "B", "T", "U"};
    const RegistryKey key = *RegistryKey::open(RegRoot::CurrentUser, path);
    // Four writers with 500 values each make 2000; a lost write would lower the count.
    EXPECT_EQ(key.valueNames().size(), prefixes.size() * kCount);
    for (const QString& prefix : prefixes) {
        // The default of -1 equals no expected number, so a missing value fails here and is named.
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(key.readInteger(prefix + QString::number(i), -1), i) << prefix.toStdString() << i;
    }
    // 500 and not 2000, because the writers share these keys. A higher count would mean that two
    // of them created the same key twice.
    EXPECT_EQ(key.subKeyNames().size(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const RegistryKey round = *key.openSubKey(QStringLiteral("round%1").arg(i));
        for (const QString& prefix : prefixes)
            ASSERT_EQ(round.readString(prefix, "missing"), QString::number(i)) << prefix.toStdString() << i;
    }
    // At least two write transactions per round and writer, all counted.
    EXPECT_GE(Registry::changeCounter(RegRoot::CurrentUser), start + 2 * kCount * prefixes.size());
}

TEST_F(RegistryTest, WritesTogetherReachTheFileAllOrNone)
{
    // A body that fails half-way leaves nothing of it behind.
    EXPECT_THROW(Registry::writeTogether(RegRoot::CurrentUser,
                                         [] {
                                             RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Together");
                                             key.writeInteger("First", 1);
                                             // There is no such key, so the call just returns
                                             // false; the exception that ends the body is the one
                                             // thrown next.
                                             key.deleteSubKeyTree("Gone");
                                             throw RegistryError("stopped");
                                         }),
                 RegistryError);
    // The undo covers the creation of the key as well as its value, and the error still reaches
    // the caller.
    EXPECT_FALSE(RegistryKey::exists(RegRoot::CurrentUser, "Software\\Together"));

    // A failure inside the body that the body catches undoes only its own
    // part; the rest commits.
    Registry::writeTogether(RegRoot::CurrentUser, [] {
        RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, "Software\\Together");
        key.writeInteger("First", 1);
        try {
            // A nested call marks off its own part: Inner is undone when it throws, while First,
            // written before it in the outer body, stays.
            Registry::writeTogether(RegRoot::CurrentUser, [&] {
                key.writeInteger("Inner", 2);
                throw RegistryError("inner stopped");
            });
        } catch (const RegistryError&) {
        }
        // The handle and the outer body stay usable after the inner failure, and this write
        // commits together with First.
        key.writeString("Last", "3");
    });
    const auto key = RegistryKey::open(RegRoot::CurrentUser, "Software\\Together");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readInteger("First"), 1);
    EXPECT_FALSE(key->valueExists("Inner"));
    EXPECT_EQ(key->readString("Last"), "3");
}
