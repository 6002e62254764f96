// Every kind's task file against the stored files in tests/data/kindfiles:
// a task with every field set away from its default writes exactly the
// stored bytes, and the stored file reads back and writes the same bytes
// again, through a real store folder.
#include "tasks/ReportFilesAnalyze.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskClearConn.h"
#include "tasks/TaskCommand.h"
#include "tasks/TaskFileKinds.h"
#include "tasks/TaskNLM.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskSetTime.h"
#include "tasks/TaskUpdateSets.h"
#include "tasks/TaskUpdateText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Compares whole files with stored samples instead of spelled-out bytes. Cases gives for each kind
// a function that fills its fields, and FillBase fills the shared part. The single test saves such
// a task in a temporary store and compares the file with the sample, then loads a copy of the
// sample and saves it again. A change to a fill, to FillBase or to a layout therefore needs the
// samples to change with it.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QString StoredFile(std::int32_t typeId)
{
    // The type id goes into the file name in decimal, so a new kind N needs a kindN.tsk.
    // KAL_SOURCE_DIR must be a string literal, since it is joined to the rest at compile time.
    return QStringLiteral(KAL_SOURCE_DIR "/tasks/tests/data/kindfiles/kind%1.tsk").arg(typeId);
}

void FillBase(TTaskObject& task)
{
    task.SetId(QStringLiteral("{89ABCDEF-0123-4567-89AB-CDEF01234567}"));
    task.Servers = {"FS1", "FS2", "APPS"};
    task.ServerSelection = TServerSelection::GivenAtStart;
    task.ActiveServerOnly = false;
    task.OneTime = true;
    task.CloseWindowAfterRun = true;
    task.ConfirmServerList = true;
}

struct KindCase {
    std::int32_t typeId;
    std::function<void(TTaskObject&)> fill;
};

// The list is built on the first call and shared by reference afterwards. Its order counts: the
// test compares it with the registration order.
const std::vector<KindCase>& Cases()
{
    static const std::vector<KindCase> cases{
        {TTaskCommand::TypeId,
         [](TTaskObject& t) {
             auto& c = static_cast<TTaskCommand&>(t);
             c.Commands = {"LOAD MONITOR", "UNLOAD REMOTE"};
             c.ShellOverSsh = true;
         }},
        {TTaskNLM::TypeId,
         [](TTaskObject& t) {
             auto& n = static_cast<TTaskNLM&>(t);
             n.SourcePath = "$RunPath\\agent.nlm";
             n.DestinationFolder = "SYS:SYSTEM\\AGENT";
             n.ReloadWhenLoaded = true;
             n.AddToAutoexec = true;
         }},
        {TTaskSoftware::TypeId,
         [](TTaskObject& t) {
             auto& s = static_cast<TTaskSoftware&>(t);
             s.CommandsBefore = {"UNLOAD APP", "PURGE"};
             s.CommandsAfter = {"LOAD APP"};
             s.SourceFolder = "/home/admin/app";
             s.DestinationFolder = "APPS:APP";
             s.FileMasks = "*.NLM;*.CFG";
             // The default is true for this flag and the next, so false is the value that proves
             // they are written.
             s.IncludeSubdirectories = false;
             s.CreateDestination = false;
             s.ConvertNames = true;
             s.Direction = 1;
             s.ShellOverSsh = true;
         }},
        {TTaskUpdateText::TypeId,
         [](TTaskObject& t) {
             auto& u = static_cast<TTaskUpdateText&>(t);
             u.FilePath = "SYS:ETC\\HOSTS";
             // The first rule has an empty text and the second two lines, so both an empty part of
             // a key and a longer value go through the file.
             u.Rules = {{TTextRuleKey::Make(TTextRuleType::Append, "", 0, false, false), {"10.0.0.9 fs9"}},
                        {TTextRuleKey::Make(TTextRuleType::Replace, "LOAD X", 1, true, true), {"LOAD Y", "LOAD Z"}}};
         }},
        {TTaskSetTime::TypeId, [](TTaskObject& t) { static_cast<TTaskSetTime&>(t).DateTime = 46000.75; }},
        {TTaskClearConn::TypeId,
         [](TTaskObject& t) {
             auto& c = static_cast<TTaskClearConn&>(t);
             c.Mode = TClearMode::ByAddress;
             c.Patterns = {"10.0.0.*", "*AB"};
         }},
        {TTaskCleanFiles::TypeId,
         [](TTaskObject& t) {
             auto& c = static_cast<TTaskCleanFiles&>(t);
             c.Options = TTaskCleanFiles::FilesOnly | TTaskCleanFiles::PurgeAtOnce;
             c.DateRelation = 3;
             c.DateKind = 1;
             c.FirstDate = 0x5A210000;
             c.SecondDate = 0x5A2F0000;
             c.Masks = "*.TMP";
             c.Owner = "ADMIN.ACME";
             // Paths is a single string here, so its CR LF pairs are part of the value and have to
             // be kept as they are.
             c.Paths = "SYS:TMP|*.*|1\r\nAPPS:LOG|*.LOG|0\r\n";
         }},
        {TTaskPurgeFiles::TypeId,
         [](TTaskObject& t) {
             auto& p = static_cast<TTaskPurgeFiles&>(t);
             p.AgeOrDate = 30;
             p.Masks = "*.BAK";
             p.Owner = "JDOE.ACME";
             p.Paths = "SYS:USERS|*|1\r\n";
             p.DateMode = 1;
         }},
        {TTaskUpdateSets::TypeId,
         [](TTaskObject& t) {
             auto& s = static_cast<TTaskUpdateSets&>(t);
             s.Commands = {"Maximum File Locks=20000", "Immediate Purge Of Deleted Files=ON"};
             s.ShellOverSsh = true;
             s.ServerVersion = 650;
         }},
        {TReportFilesAnalyze::TypeId,
         [](TTaskObject& t) {
             auto& r = static_cast<TReportFilesAnalyze&>(t);
             r.Incremental = true;
             r.ReportFile = "analyze.xml";
             auto search = std::make_unique<TSearchCtrlObject>();
             // A reference into the heap object, whose ownership passes to the report further
             // down; every field is set through it before that move.
             TSearchCtrl& s = search->Ctrl;
             s.Path = "SYS:USERS";
             s.Text = "secret";
             s.Masks = {"*.DOC", "*.TXT"};
             s.ExcludeMasks = {"~*"};
             s.SubDirs = 1;
             // This and SpareFlag2 get different values, so dropping or exchanging them would show
             // in the bytes.
             s.SpareFlag1 = 2;
             s.LegacyServer = 3;
             s.EntryKinds = 3;
             s.CaseSensitive = 1;
             s.SpareFlag2 = 4;
             s.OwnerKind = 1;
             s.OwnerRelation = 0;
             s.OwnerName = "JDOE.ACME";
             s.AttrValue = 0x21;
             s.AttrMask = 0x23;
             s.AttrRelation = 1;
             s.DateKind = 2;
             s.DateRelation = 3;
             s.Date1 = 0x5A210000;
             s.Date2 = 0x5A2F6000;
             s.SizeRelation = 2;
             s.Size1 = 4096;
             s.Size2 = 1 << 20;
             r.AddSearchControl(std::move(search));
             r.GroupKind = 2;
             r.GroupDefinitions = {"0-1023", "1024-"};
         }},
    };
    return cases;
}

class KindFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTaskKinds();
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(store.Folder());
    }
    QByteArray FileBytes(const QString& name) { return ReadAll(TTaskBase::MakeTaskFileName(store.Folder(), name)); }

    QTemporaryDir dir;
    TTaskBase store{dir.filePath("TASKS")};
};

TEST_F(KindFiles, EveryKindWritesItsStoredFileAndReadsItBackByteForByte)
{
    QList<std::int32_t> registered, covered;
    for (const TTaskKind& kind : RegisteredTaskKinds())
        registered << kind.TypeId;
    for (const KindCase& c : Cases())
        covered << c.typeId;
    // Lists are equal only with the same ids in the same order, so a kind registered without a
    // case fails here, as does a case listed twice.
    EXPECT_EQ(covered, registered) << "a stored file for every kind";
    for (const KindCase& c : Cases()) {
        SCOPED_TRACE(c.typeId);
        const QByteArray stored = ReadAll(StoredFile(c.typeId));
        // ReadAll only records a failed open and returns no bytes; stopping here keeps an absent
        // sample from being compared. The later kinds are then not tested either.
        ASSERT_FALSE(stored.isEmpty());

        auto task = CreateTaskObject(FindTaskClass(c.typeId));
        ASSERT_TRUE(task);
        task->SetName(QStringLiteral("Made%1").arg(c.typeId));
        FillBase(*task);
        c.fill(*task);
        store.SaveTask(*task);
        EXPECT_EQ(FileBytes(task->Name()).toHex(' '), stored.toHex(' '));

        const QString loadedName = QStringLiteral("Stored%1").arg(c.typeId);
        // A copy lets the store load the sample by name without touching the original. QFile::copy
        // refuses to overwrite, so the name must be new in the folder.
        ASSERT_TRUE(QFile::copy(StoredFile(c.typeId), TTaskBase::MakeTaskFileName(store.Folder(), loadedName)));
        auto loaded = store.LoadTask(loadedName);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->TaskTypeId(), c.typeId);
        // Saved under a third name, so that the bytes compared are newly written ones and not the
        // copy itself.
        loaded->SetName(QStringLiteral("Again%1").arg(c.typeId));
        store.SaveTask(*loaded);
        EXPECT_EQ(FileBytes(loaded->Name()).toHex(' '), stored.toHex(' '));
    }
}

} // namespace
