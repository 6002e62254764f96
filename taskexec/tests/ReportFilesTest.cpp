// Every report kind only kltsk runs against its stored task file in
// tests/data/reportfiles: a report with every field set away from its
// default writes exactly the stored bytes, and the stored file reads back
// into the same fields and writes the same bytes again, through a real
// store folder.
#include "taskexec/ReportKinds.h"
#include "tasks/TaskBase.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    // A helper that returns a value can't use ASSERT, so a file that doesn't open records a
    // failure and gives back empty bytes. The first test stops on those with its check that the
    // stored file isn't empty.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QString StoredFile(std::int32_t typeId)
{
    // The type id is the only varying part, so the configuration report, type 1003, has its file
    // at kind1003.tsk.
    return QStringLiteral(KAL_SOURCE_DIR "/taskexec/tests/data/reportfiles/kind%1.tsk").arg(typeId);
}

void Fill(TTaskReport& report)
{
    // The id is a constant because the bytes written are compared with a stored file; an id that
    // changed from run to run could never match.
    report.SetId(QStringLiteral("{FEDCBA98-7654-3210-FEDC-BA9876543210}"));
    report.Servers = {"FS1", "APPS"};
    report.ServerSelection = TServerSelection::TaskList;
    report.ActiveServerOnly = false;
    report.OneTime = true;
    report.ConfirmRun = true;
    report.Incremental = true;
    report.ReportFile = QStringLiteral("Volumes 000003.xml");
    // Only the user space report has the two lists; for the other kinds the cast gives null and
    // the common fields are all there is to fill.
    if (auto* users = dynamic_cast<TReportUserSpace*>(&report)) {
        // The third name puts a letter outside ASCII through the file, and the escape keeps it
        // independent of the encoding of this source.
        users->Include = {"*.SALES.CORP", "admin.corp", QStringLiteral("m\u00fcller.corp")};
        users->Exclude = {"*.TEMP.SALES.CORP"};
    }
}

// What a report keeps in its file, as one comparable list.
QStringList FieldsOf(const TTaskReport& report)
{
    // The name is left out on purpose: the test compares reports saved under different names, such
    // as Made1003 and Stored1003, and these must still count as equal.
    QStringList fields{report.Id(),
                       report.Servers.join(u','),
                       QString::number(int(report.ServerSelection)),
                       QString::number(report.ActiveServerOnly),
                       QString::number(report.OneTime),
                       QString::number(report.CloseWindowAfterRun),
                       QString::number(report.ConfirmRun),
                       QString::number(report.ConfirmServerList),
                       QString::number(report.Incremental),
                       report.ReportFile};
    if (const auto* users = dynamic_cast<const TReportUserSpace*>(&report))
        fields << users->Include.join(u'|') << users->Exclude.join(u'|');
    return fields;
}

class ReportFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registration comes before any lookup, since the tests find the report classes by
        // type id.
        RegisterExecutorReportKinds();
        ASSERT_TRUE(dir.isValid());
        // The tests also put files straight into this folder, and neither QFile::copy nor opening
        // a file for writing makes a missing folder.
        QDir().mkpath(store.Folder());
    }
    QByteArray FileBytes(const QString& name) { return ReadAll(TTaskBase::MakeTaskFileName(store.Folder(), name)); }

    // Must stay declared before the store, whose initializer takes its path from it; the folder
    // also outlives the store that way.
    QTemporaryDir dir;
    TTaskBase store{dir.filePath("TASKS")};
};

TEST_F(ReportFiles, EveryReportKindWritesItsStoredFileAndReadsItBackEqual)
{
    for (std::int32_t typeId :
         {OverallSpaceReportId, UserSpaceReportId, ConfigurationReportId, TrusteeRightsReportId}) {
        SCOPED_TRACE(typeId);
        const QByteArray stored = ReadAll(StoredFile(typeId));
        ASSERT_FALSE(stored.isEmpty());

        auto made = CreateTaskObject(FindTaskClass(typeId));
        auto* report = dynamic_cast<TTaskReport*>(made.get());
        ASSERT_TRUE(report);
        report->SetName(QStringLiteral("Made%1").arg(typeId));
        Fill(*report);
        store.SaveTask(*report);
        // Made1003 here and Again1003 below must both give the stored bytes, so a task's name may
        // show in its file name but not in the contents. Hex makes a difference readable in the
        // failure text.
        EXPECT_EQ(FileBytes(report->Name()).toHex(' '), stored.toHex(' '));

        auto saved = store.LoadTask(report->Name());
        auto* again = dynamic_cast<TTaskReport*>(saved.get());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->TaskTypeId(), typeId);
        EXPECT_EQ(FieldsOf(*again), FieldsOf(*report));

        const QString storedName = QStringLiteral("Stored%1").arg(typeId);
        // QFile::copy refuses to overwrite, so the target name must be free; the type id in it
        // keeps the rounds of the loop apart.
        ASSERT_TRUE(QFile::copy(StoredFile(typeId), TTaskBase::MakeTaskFileName(store.Folder(), storedName)));
        auto loaded = store.LoadTask(storedName);
        auto* fromStored = dynamic_cast<TTaskReport*>(loaded.get());
        ASSERT_TRUE(fromStored);
        EXPECT_EQ(FieldsOf(*fromStored), FieldsOf(*report));
        // The new name sends the save to a file of its own. Under the old one the check could pass
        // on the copied bytes without anything having been written.
        fromStored->SetName(QStringLiteral("Again%1").arg(typeId));
        store.SaveTask(*fromStored);
        EXPECT_EQ(FileBytes(fromStored->Name()).toHex(' '), stored.toHex(' '));
    }
}

TEST_F(ReportFiles, AUserSpaceFileCutInsideItsListsIsRefusedAsDamaged)
{
    const QByteArray stored = ReadAll(StoredFile(UserSpaceReportId));
    // Guards the cut below: taking 4 bytes off a very short or empty file would not end inside the
    // list.
    ASSERT_GT(stored.size(), 8);
    // Cut inside the exclude list's text: its length runs past the end.
    const QString name = QStringLiteral("Cut");
    QFile cut(TTaskBase::MakeTaskFileName(store.Folder(), name));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(stored.left(stored.size() - 4));
    // Closing flushes the buffered bytes, so the load sees the whole shortened file; the object
    // still knows its file name for the last check.
    cut.close();
    EXPECT_THROW(store.LoadTask(name), TTaskFileError);
    EXPECT_EQ(ReadAll(cut.fileName()), stored.left(stored.size() - 4)) << "the file is left as it was";
}

} // namespace
