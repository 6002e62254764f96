// Task files byte for byte: every kind's layout, the older signatures, and
// damaged or hostile files, through a real store folder.
#include "tasks/TaskBase.h"
#include "tasks/TaskClearConn.h"
#include "tasks/TaskCommand.h"
#include "tasks/TaskFileKinds.h"
#include "tasks/TaskNLM.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskSetTime.h"
#include "tasks/TaskStream.h"
#include "tasks/TaskUpdateSets.h"
#include "tasks/TaskUpdateText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Compares task files with bytes spelled out by hand, in both directions. Tests either save a task
// and read its raw file, or write raw bytes and load them through a store in a temporary folder.
// An expected file is put together from the signature, the type id, the part shared by the kinds
// and the kind's own fields. FillBase and BaseBytes describe the same task, one as an object and
// one as bytes, so they have to change together. The last test works on the reader and writer
// alone.
const QByteArray Id = "{0123ABCD-4567-89EF-0123-456789ABCDEF}";

QByteArray Hex(const char* hex)
{
    // fromHex skips characters that are not hex digits, so spaces may group the fields.
    return QByteArray::fromHex(hex);
}

// id, servers SRV1 and SRV2, active server 1, one-time 0, close 0,
// confirm run 1, confirm list 0, then the mode byte when there is one.
QByteArray BaseBytes(bool withMode = true)
{
    // Strings carry a 16-bit length, low byte first: 2600 is 38, the length of Id, and 0C00 is 12,
    // two names of four characters with CR LF after each.
    QByteArray bytes = Hex("2600") + Id + Hex("0C00") + "SRV1\r\nSRV2\r\n" + Hex("0100000100");
    if (withMode)
        bytes += Hex("01");
    return bytes;
}

// Active server 1 in BaseBytes is not set here, so it comes from the task's default; changing that
// default breaks the expected bytes.
void FillBase(TTaskObject& task, const QString& name)
{
    task.SetName(name);
    task.SetId(QString::fromLatin1(Id));
    task.Servers = {"SRV1", "SRV2"};
    task.ConfirmRun = true;
    task.ServerSelection = TServerSelection::TaskList;
}

class TaskFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTaskKinds();
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(store.Folder());
    }

    QByteArray FileBytes(const QString& name)
    {
        QFile file(TTaskBase::MakeTaskFileName(store.Folder(), name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }
    // Writes past the store, so the bytes may be anything. A failed ASSERT_TRUE leaves only this
    // helper, and the calling test goes on. The file is flushed and closed when it goes out of
    // scope, before the store reads it.
    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(TTaskBase::MakeTaskFileName(store.Folder(), name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The error text a load raises; empty when it loads.
    QString LoadError(const QString& name)
    {
        try {
            store.LoadTask(name);
            return {};
        } catch (const Exception& e) {
            return e.message();
        }
    }

    QTemporaryDir dir;
    // Built from dir, so it has to be declared after it; it is also destroyed before dir removes
    // the folder.
    TTaskBase store{dir.filePath("TASKS")};
};

TEST_F(TaskFiles, EveryKindIsWrittenAsItsLayoutSaysAndReadsBack)
{
    struct Case {
        std::int32_t typeId;
        std::function<void(TTaskObject&)> fill;
        QByteArray fields;
    };
    // Fields that a fill leaves alone show their defaults in the bytes. Kind 4 stores its date as
    // an eight-byte double, low byte first: 45000.5 is 40E5F91000000000, written 00000000
    // 10F9E540.
    const Case cases[] = {
        {0,
         [](TTaskObject& t) {
             auto& c = static_cast<TTaskCommand&>(t);
             c.Commands = {"LOAD X", "UNLOAD Y"};
             c.ShellOverSsh = true;
         },
         Hex("1200") + "LOAD X\r\nUNLOAD Y\r\n" + Hex("01")},
        {1,
         [](TTaskObject& t) {
             // The path is stored with $RunPath unexpanded.
             auto& n = static_cast<TTaskNLM&>(t);
             n.SourcePath = "$RunPath\\x.nlm";
             n.DestinationFolder = "SYS:SYSTEM";
             n.LoadWhenNotLoaded = true;
             n.AddToAutoexec = true;
         },
         Hex("0E00") + "$RunPath\\x.nlm" + Hex("0A00") + "SYS:SYSTEM" + Hex("000101")},
        {2,
         [](TTaskObject& t) {
             // The empty second command list is still written, as length 0000, and *.* is the
             // default mask.
             auto& s = static_cast<TTaskSoftware&>(t);
             s.CommandsBefore = {"A"};
             s.SourceFolder = "/src";
             s.DestinationFolder = "SYS:APPS";
             s.Direction = 1;
         },
         Hex("0300") + "A\r\n" + Hex("0000") + Hex("0400") + "/src" + Hex("0800") + "SYS:APPS" + Hex("0300") +
             "*.*" + Hex("0101000100")},
        {3,
         [](TTaskObject& t) {
             // The rule count is 32 bits wide. The key is one string of 14 bytes: type 2, 01, the
             // text, 01 and 0,1,0. The literal is split after the second \x01 because the compiler
             // would take the following 0 as another hex digit.
             auto& u = static_cast<TTaskUpdateText&>(t);
             u.Rules = {{TTextRuleKey::Make(TTextRuleType::Replace, "LOAD X", 0, true, false), {"LOAD Y"}}};
         },
         Hex("1700") + "SYS:SYSTEM\\AUTOEXEC.NCF" + Hex("01000000") + Hex("0E00") + "2\x01LOAD X\x01" "0,1,0" +
             Hex("0800") + "LOAD Y\r\n"},
        {4, [](TTaskObject& t) { static_cast<TTaskSetTime&>(t).DateTime = 45000.5; }, Hex("00000000 10F9E540")},
        {5,
         [](TTaskObject& t) {
             // The patterns have no length in front: they run to the end of the file.
             auto& c = static_cast<TTaskClearConn&>(t);
             c.Mode = TClearMode::ByAddress;
             c.Patterns = {"10.0.0.*", "*AB"};
         },
         Hex("01") + "10.0.0.*\r\n*AB\r\n"},
        {6,
         [](TTaskObject& t) {
             auto& c = static_cast<TTaskCleanFiles&>(t);
             c.Options = 5;
             c.DateKind = 2;
             c.FirstDate = 30;
             c.Paths = "SYS:TMP";
         },
         Hex("0500 02000000 1E000000 00000000") + Hex("0100") + "*" + Hex("0000") + Hex("0700") + "SYS:TMP"},
        {7,
         [](TTaskObject& t) {
             auto& p = static_cast<TTaskPurgeFiles&>(t);
             p.Masks = "*.TMP;*.BAK";
             p.DateMode = 1;
         },
         Hex("FFFFFFFF") + Hex("0B00") + "*.TMP;*.BAK" + Hex("0000 0000 01")},
        {8,
         [](TTaskObject& t) {
             auto& s = static_cast<TTaskUpdateSets&>(t);
             s.Commands = {"Maximum File Locks=20000"};
             s.ServerVersion = 650;
         },
         Hex("1A00") + "Maximum File Locks=20000\r\n" + Hex("00") + Hex("8A020000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        auto task = CreateTaskObject(FindTaskClass(c.typeId));
        ASSERT_TRUE(task);
        FillBase(*task, QStringLiteral("Kind%1").arg(c.typeId));
        c.fill(*task);
        store.SaveTask(*task);
        QByteArray header = Hex("3C127156");
        // The type id takes four bytes, low byte first; filling in only the first works for ids up
        // to 255.
        header.append(char(c.typeId)).append(3, '\0');
        const QByteArray expected = header + BaseBytes() + c.fields;
        EXPECT_EQ(FileBytes(task->Name()).toHex(' '), expected.toHex(' '));

        // Read back, it writes the same bytes again.
        auto loaded = store.LoadTask(task->Name());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->TaskTypeId(), c.typeId);
        EXPECT_EQ(loaded->Name(), task->Name());
        EXPECT_EQ(loaded->Id(), QString::fromLatin1(Id));
        EXPECT_EQ(loaded->Servers, (QStringList{"SRV1", "SRV2"}));
        EXPECT_TRUE(loaded->ConfirmRun);
        EXPECT_FALSE(loaded->OneTime);
        // The name is not part of the bytes, so a copy saved under another name must match the
        // first file exactly.
        loaded->SetName(QStringLiteral("Again%1").arg(c.typeId));
        store.SaveTask(*loaded);
        EXPECT_EQ(FileBytes(loaded->Name()), expected);
    }
    // Clear connections: 3C 12 71 56 05 00 00 00.
    EXPECT_EQ(FileBytes("Kind5").left(8), Hex("3C12715605000000"));
}

TEST_F(TaskFiles, OlderSignaturesAndTheEndOfTheFile)
{
    // A: no mode byte; the mode follows the server list.
    WriteFile("A", Hex("3A127156 00000000") + BaseBytes(false) + Hex("0800") + "LOAD X\r\n");
    // With no mode byte the list decides: names in it give TaskList, and the empty list in A0
    // gives AllAttached.
    auto a = store.LoadTask("A");
    EXPECT_EQ(a->ServerSelection, TServerSelection::TaskList);
    EXPECT_EQ(static_cast<TTaskCommand&>(*a).Commands, QStringList{"LOAD X"});
    WriteFile("A0", Hex("3A127156 00000000") + Hex("2600") + Id + Hex("0000") + Hex("0100000000") + Hex("0000"));
    EXPECT_EQ(store.LoadTask("A0")->ServerSelection, TServerSelection::AllAttached);

    // B: no SSH byte; kind 8's version follows the commands at once.
    WriteFile("B0", Hex("3B127156 00000000") + BaseBytes() + Hex("0800") + "LOAD X\r\n");
    auto b0 = store.LoadTask("B0");
    EXPECT_FALSE(static_cast<TTaskCommand&>(*b0).ShellOverSsh);
    // Were an SSH byte expected here, 8A would be taken for it and the version would be a byte
    // short.
    WriteFile("B8", Hex("3B127156 08000000") + BaseBytes() + Hex("0900") + "SET A=1\r\n" + Hex("8A020000"));
    auto b8 = store.LoadTask("B8");
    EXPECT_EQ(static_cast<TTaskUpdateSets&>(*b8).ServerVersion, 650);
    EXPECT_FALSE(static_cast<TTaskUpdateSets&>(*b8).ShellOverSsh);

    // Trailing fields of older layouts keep their defaults.
    WriteFile("Short", Hex("3C127156 01000000") + BaseBytes() + Hex("0500") + "x.nlm");
    // The file ends after the source path, between two fields, which is allowed; a file that ends
    // inside a field is refused, as the damaged cases show.
    auto nlm = store.LoadTask("Short");
    EXPECT_EQ(static_cast<TTaskNLM&>(*nlm).SourcePath, "x.nlm");
    EXPECT_EQ(static_cast<TTaskNLM&>(*nlm).DestinationFolder, "");
    EXPECT_FALSE(static_cast<TTaskNLM&>(*nlm).ReloadWhenLoaded);
    WriteFile("Purge", Hex("3C127156 07000000") + BaseBytes());
    EXPECT_EQ(static_cast<TTaskPurgeFiles&>(*store.LoadTask("Purge")).AgeOrDate, -1);

    // An empty clear list: the mode byte alone ends the file.
    TTaskClearConn clear;
    FillBase(clear, "Empty");
    clear.Mode = TClearMode::NotLoggedIn;
    store.SaveTask(clear);
    EXPECT_TRUE(FileBytes("Empty").endsWith(BaseBytes() + Hex("02")));
    auto loaded = store.LoadTask("Empty");
    EXPECT_TRUE(static_cast<TTaskClearConn&>(*loaded).Patterns.isEmpty());
    EXPECT_EQ(static_cast<TTaskClearConn&>(*loaded).Mode, TClearMode::NotLoggedIn);
    // Lone CR and LF split lines too.
    WriteFile("Mixed", Hex("3C127156 05000000") + BaseBytes() + Hex("00") + "J*\rA*\nB*");
    EXPECT_EQ(static_cast<TTaskClearConn&>(*store.LoadTask("Mixed")).Patterns, (QStringList{"J*", "A*", "B*"}));
}

TEST_F(TaskFiles, BadAndDamagedFilesAreRefusedWithTheirReason)
{
    const QString damaged = QStringLiteral("Invalid task file: %1").arg(TTaskBase::MakeTaskFileName(store.Folder(), "X"));
    QByteArray big(2 * 1024 * 1024, '\0');
    big.replace(0, 8, Hex("3C127156 00000000"));
    struct Case {
        const char* what;
        QByteArray bytes;
        QString error;
    };
    // A bad signature and an unknown kind have their own messages; the other cases name the file.
    // The rule counts follow an empty path, 0000. In the last of them 10000000 is 16 rules, while
    // the four bytes left could hold only one empty key and one empty value.
    const Case cases[] = {
        {"signature one above", Hex("3D127156 00000000") + BaseBytes(), "Invalid task file signature"},
        {"signature one below", Hex("39127156 00000000") + BaseBytes(), "Invalid task file signature"},
        {"empty file", {}, "Invalid task file signature"},
        {"kind 1000", Hex("3C127156 E8030000") + BaseBytes(), "Invalid task type"},
        {"kind -1", Hex("3C127156 FFFFFFFF") + BaseBytes(), "Invalid task type"},
        {"type id cut", Hex("3C127156 0000"), damaged},
        {"string past the end", Hex("3C127156 00000000") + Hex("2600") + "{0123", damaged},
        {"length cut in two", Hex("3C127156 00000000") + Hex("26"), damaged},
        {"int32 cut", Hex("3C127156 08000000") + BaseBytes() + Hex("0000 00") + Hex("8A02"), damaged},
        {"rule count -1", Hex("3C127156 03000000") + BaseBytes() + Hex("0000 FFFFFFFF"), damaged},
        {"rule count 2^31", Hex("3C127156 03000000") + BaseBytes() + Hex("0000 00000080"), damaged},
        {"rule count past the end", Hex("3C127156 03000000") + BaseBytes() + Hex("0000 10000000 0000 0000"), damaged},
        {"2 MiB", big, damaged},
    };
    for (const Case& c : cases) {
        WriteFile("X", c.bytes);
        EXPECT_EQ(LoadError("X"), c.error) << c.what;
    }
    EXPECT_TRUE(LoadError("Missing").startsWith("Cannot open file")) << LoadError("Missing").toStdString();
}

TEST(TaskStreams, TextListsAndStringsKeepTheirBytes)
{
    TTaskWriter writer;
    // The accented letter takes the single byte E9, and the empty string becomes a bare CR LF, so
    // the list is 6 plus 2 bytes long.
    writer.WriteStrings({"Caf\u00e9", ""});
    writer.WriteString(QString());
    EXPECT_EQ(writer.Data(), Hex("0800") + "Caf\xe9\r\n\r\n" + Hex("0000"));
    TTaskReader reader(writer.Data(), "t");
    QStringList lines{"kept?"};
    reader.ReadStrings(lines);
    EXPECT_EQ(lines, (QStringList{"Caf\u00e9", ""}));
    QString text = "default";
    // A stored empty string counts as a value and overwrites the default; only a field past the
    // end leaves it alone.
    reader.ReadString(text);
    EXPECT_EQ(text, "");
    reader.ReadString(text = "default");
    EXPECT_EQ(text, "default") << "a field past the end keeps its value";
    // The 16-bit length reaches 65535, so a longer string must raise rather than be cut.
    EXPECT_THROW(writer.WriteString(QString(70000, u'a')), TTaskFileError);
    EXPECT_EQ(SplitTaskLines("a\r\n\r\nb"), (QStringList{"a", "", "b"}));
}

} // namespace
