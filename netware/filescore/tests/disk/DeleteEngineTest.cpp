// Deleting through the client library against the simulator: files by
// mask keeping the folders, read-only files asked about or deleted for
// all, files in use skipped, folders that keep files counted, and what
// Purge Immediate leaves for salvage.
#include "DiskTestSupport.h"
#include "netware/filescore/DeleteEngine.h"
#include "foundation/EAbort.h"
#include "netware/DirEntries.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/VolumeEntries.h"

#include <gtest/gtest.h>

#include <functional>

using namespace disktest;

namespace {

using Answer = TDeleteInteraction::Answer;

// Plays the user in these tests: it gives one fixed answer to every question and records what the
// engine reports, so a test can check the dialogue as well as the disk. The options hold only its
// address, so it must outlive the deletion call.
class ScriptedDelete : public TDeleteInteraction {
public:
    void CheckAbort() override
    {
        // With abortAt at 0 the test short-circuits and checks is not even counted; with 3, the
        // third call throws and so does each later one.
        if (abortAt > 0 && ++checks >= abortAt)
            throw EAbort();
    }
    void ShowFolder(const QString& folder) override { folders.append(folder); }
    void SetProgress(int) override {}
    Answer Ask(const QString& message, const QString& path, bool retryMode, bool& applyToAll) override
    {
        // The mode is folded into the text, so one list comparison checks the message, the number
        // of questions and whether Retry was offered.
        questions.append(message + (retryMode ? " [retry]" : ""));
        paths.append(path);
        applyToAll = forAll;
        return answer;
    }
    // Counts up here and down in EndChanges, so 0 after a run means that each begin had its end.
    void BeginChanges(const QString&) override { ++brackets; }
    void EndChanges(const QString&) override { --brackets; }
    void NotifyRemoved(const QString& path, bool directory) override { (directory ? dirs : files).append(path); }

    Answer answer = Answer::Ignore;
    bool forAll = false;
    int abortAt = 0;
    int checks = 0;
    int brackets = 0;
    QStringList questions, paths, folders, files, dirs;
};

// Looks at the disk through Qt instead of the client library, so the engine's result is checked
// independently. Hidden entries are included, so a hidden leftover would show. A missing folder
// also gives an empty list.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The names the server keeps for salvage in a folder.
QStringList salvageable(const QString& folder)
{
    ConnHandleScope conn(refOf("FS1"));
    std::uint8_t dh = 0;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a list.
    EXPECT_EQ(nwclient::AllocTempDirHandle(conn.handle(), 0, folder, dh), 0);
    QStringList names;
    // All ones starts the scan from the beginning. The loop ends at the first nonzero result, so
    // an error part way looks the same as the end of the list.
    std::uint32_t sequence = 0xFFFFFFFF;
    nwclient::DeletedEntry entry;
    while (nwclient::ScanDeletedEntries(conn.handle(), dh, sequence, entry) == 0)
        names.append(entry.name);
    // Must come before conn goes out of scope, since the directory handle belongs to that
    // connection.
    nwclient::DeallocDirHandle(conn.handle(), dh);
    names.sort();
    return names;
}

QString real(const QString& relative)
{
    return volumeFolder("FS1", "DATA") + u'/' + relative;
}

} // namespace

// Three of the four files match, one on each level, so the mask must be applied all the way down
// while the emptied folders stay.
TEST(DeleteEngine, FilesOnlyByMaskKeepsEveryFolder)
{
    SwitchScope clientRoad(nwswitches::RP_DeleteFiles, false);
    writeFile("FS1", "DATA", "T50K/A.BAK", "x");
    writeFile("FS1", "DATA", "T50K/A.TXT", "x");
    writeFile("FS1", "DATA", "T50K/SUB/B.BAK", "x");
    writeFile("FS1", "DATA", "T50K/SUB/DEEP/C.BAK", "x");
    ScriptedDelete ui;
    TDeleteOptions options;
    options.Mask = "*.BAK";
    options.FilesOnly = true;
    options.Progress = &ui;
    DeleteTree(refOf("FS1"), "DATA:T50K", options);
    EXPECT_EQ(namesIn(real("T50K")), (QStringList{"A.TXT", "SUB"}));
    // DEEP is still listed here, which proves that the empty result on the next line means an
    // empty folder and not a missing one.
    EXPECT_EQ(namesIn(real("T50K/SUB")), QStringList{"DEEP"});
    EXPECT_TRUE(namesIn(real("T50K/SUB/DEEP")).isEmpty());
    EXPECT_EQ(options.DeletedFiles, 3u);
    EXPECT_EQ(options.DeletedDirs, 0u);
    EXPECT_EQ(ui.files.size(), 3);
    EXPECT_EQ(ui.brackets, 0);
    EXPECT_TRUE(ui.questions.isEmpty());
}

TEST(DeleteEngine, ReadOnlyFilesAreAskedAboutAndDeleteWithApplyToAllTakesTheRest)
{
    SwitchScope clientRoad(nwswitches::RP_DeleteFiles, false);
    for (const char* name : {"R1.TXT", "R2.TXT", "R3.TXT"}) {
        writeFile("FS1", "DATA", QString("T50L/") + name, "x");
        // The same file in UNC form: share and folders joined by backslashes, where writeFile
        // takes the volume apart and forward slashes.
        nwclient::SetServerEntryAttributes(QString("\\\\FS1\\DATA\\T50L\\") + name, 0x01 | 0x40000 | 0x20);
    }
    writeFile("FS1", "DATA", "T50L/PLAIN.TXT", "x");
    ScriptedDelete ui;
    ui.answer = Answer::Delete;
    ui.forAll = true;
    TDeleteOptions options;
    options.Mask = "*";
    options.Progress = &ui;
    DeleteTree(refOf("FS1"), "DATA:T50L", options);
    EXPECT_EQ(ui.questions, QStringList{"Unable to delete \"read-only\" file"}) << "asked once, then for all";
    // The engine writes the answer for all back into the caller's options; that is why the second
    // and third read-only files raise no question.
    EXPECT_TRUE(options.DeleteReadOnly);
    EXPECT_EQ(options.DeletedFiles, 4u);
    // The start folder itself is erased and counted, because FilesOnly is not set and nothing is
    // left in it.
    EXPECT_EQ(options.DeletedDirs, 1u);
    EXPECT_FALSE(QFileInfo::exists(real("T50L")));
}

// Four files give each outcome once or more: OPEN.TXT is skipped by option, RO.TXT by answer, and
// the two GONE.TXT are deleted. Only EMPTY ends up without content and can go.
TEST(DeleteEngine, SkippedFilesKeepTheirFoldersWhichAreCountedAsNotErased)
{
    SwitchScope clientRoad(nwswitches::RP_DeleteFiles, false);
    writeFile("FS1", "DATA", "T50M/OPEN.TXT", "held open");
    writeFile("FS1", "DATA", "T50M/SUB/RO.TXT", "read-only");
    writeFile("FS1", "DATA", "T50M/SUB/GONE.TXT", "x");
    writeFile("FS1", "DATA", "T50M/EMPTY/GONE.TXT", "x");
    nwclient::SetServerEntryAttributes("\\\\FS1\\DATA\\T50M\\SUB\\RO.TXT", 0x01);
    nwclient::ServerFile held;
    // The open handle is what makes the file in use, so it has to stay open until the deletion has
    // returned.
    ASSERT_EQ(held.open("\\\\FS1\\DATA\\T50M\\OPEN.TXT", nwwire::openflags::Read | nwwire::openflags::Write), 0);
    // By the options nothing is asked; by Ignore each kind is asked once.
    ScriptedDelete ui;
    ui.answer = Answer::Ignore;
    TDeleteOptions options;
    options.Mask = "*";
    options.SkipOpenFiles = true;
    options.Progress = &ui;
    DeleteTree(refOf("FS1"), "DATA:T50M", options);
    // The open file raises no question because SkipOpenFiles settles it; no option covers the
    // read-only one, so the user is asked.
    EXPECT_EQ(ui.questions, QStringList{"Unable to delete \"read-only\" file"});
    EXPECT_EQ(options.SkippedFiles, 2u) << "the open file and the read-only one";
    EXPECT_EQ(options.DeletedFiles, 2u);
    EXPECT_EQ(options.DeletedDirs, 1u) << "EMPTY";
    EXPECT_EQ(options.SkippedDirs, 2u) << "SUB and the start folder still hold files";
    EXPECT_EQ(namesIn(real("T50M")), (QStringList{"OPEN.TXT", "SUB"}));
    EXPECT_EQ(DeleteCountersText(options), "Deleted Files: 2 Deleted Dirs: 1 Skipped Files: 2 Skipped Dirs: 2");
    held.close();

    // The same file in use without the option: asked with Retry, and
    // Abort ends the deletion there.
    ASSERT_EQ(held.open("\\\\FS1\\DATA\\T50M\\OPEN.TXT", nwwire::openflags::Read), 0);
    // A second recorder, so its question list starts empty and holds only what this run asks.
    ScriptedDelete asked;
    asked.answer = Answer::Abort;
    TDeleteOptions again;
    again.Mask = "*";
    again.FilesOnly = true;
    // RO.TXT is still there from the first run. Skipping it silently leaves OPEN.TXT as the only
    // file that can raise a question, whichever is reached first.
    again.SkipReadOnly = true;
    again.Progress = &asked;
    // The Abort answer reaches the caller as an EAbort exception, not as a return value.
    EXPECT_THROW(DeleteTree(refOf("FS1"), "DATA:T50M", again), EAbort);
    EXPECT_EQ(asked.questions, QStringList{"Unable to delete file because file is in use [retry]"});
    EXPECT_TRUE(QFileInfo::exists(real("T50M/OPEN.TXT")));
}

TEST(DeleteEngine, AListOfFilesLeavesTheFolderAndPurgeImmediateKeepsNothingForSalvage)
{
    writeFile("FS1", "DATA", "T50N/ONE.TXT", "x");
    writeFile("FS1", "DATA", "T50N/TWO.TXT", "x");
    writeFile("FS1", "DATA", "T50N/KEEP.TXT", "x");
    ScriptedDelete ui;
    TDeleteOptions options;
    // Given in reverse order on purpose, so the order of the notifications below can show the
    // sorting. The names are relative to the folder passed to the call.
    options.FileList = {"TWO.TXT", "ONE.TXT"};
    options.PurgeDeleted = true;
    options.Progress = &ui;
    DeleteFileList(refOf("FS1"), "DATA:T50N", options);
    EXPECT_EQ(options.DeletedFiles, 2u);
    // The caller's list is emptied by the call, so it must be filled again before the options are
    // reused, and the number erased is read from DeletedFiles.
    EXPECT_TRUE(options.FileList.isEmpty()) << "the list is taken over";
    EXPECT_EQ(namesIn(real("T50N")), QStringList{"KEEP.TXT"});
    EXPECT_EQ(ui.files, (QStringList{"DATA:T50N\\ONE.TXT", "DATA:T50N\\TWO.TXT"})) << "sorted, then erased";

    // Without purging the server keeps the file for salvage.
    writeFile("FS1", "DATA", "T50N/SAVED.TXT", "x");
    TDeleteOptions plain;
    plain.FileList = {"SAVED.TXT"};
    plain.Progress = &ui;
    DeleteFileList(refOf("FS1"), "DATA:T50N", plain);
    EXPECT_EQ(plain.DeletedFiles, 1u);
    // The comparison is exact, so it proves two things: SAVED.TXT was kept, and ONE.TXT and
    // TWO.TXT, purged in the same folder earlier, were not.
    EXPECT_EQ(salvageable("DATA:T50N"), QStringList{"SAVED.TXT"});
}
