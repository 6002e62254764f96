// Copies and moves against the simulator: folders into folders, names and
// patterns, conflicts answered for all, moves by rename and their
// fallback, failures and Abort that leave the destination as it was with
// no temporary file, the server-side copy that stops short, and local
// folders that a server name must not leave.
#include "DiskTestSupport.h"
#include "netware/filescore/CopyEngine.h"
#include "netware/filescore/FileTrustees.h"
#include "foundation/EAbort.h"
#include "netware/DirEntries.h"
#include "netware/NDSObjects.h"
#include "netware/client/FileEntries.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerFiles.h"
#include "platform/nwwire/DosDateTime.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>
#include <functional>

using namespace disktest;

namespace {

using Answer = TCopyInteraction::Answer;

// A progress window whose answers the test gives.
class ScriptedCopy : public TCopyInteraction {
public:
    // Counts the engine's checks and throws from the chosen one on, which stands for Abort pressed
    // in the window at that moment. With abortAtCheck at 0 it just counts. The comparison is >= so
    // that a later check would throw as well.
    void CheckAbort() override
    {
        ++checks;
        if (abortAtCheck > 0 && checks >= abortAtCheck)
            throw EAbort();
    }
    void ShowScanning(const QString& directory) override { scanned.append(directory); }
    void ShowCopying() override {}
    // The hook runs when the engine announces a file, which is after the listing and before the
    // file is opened. Tests use that moment to change or delete the source, or to put a file in
    // the way at the destination.
    void ShowFiles(const QString& from, const QString&) override
    {
        shownFrom.append(from);
        if (onShowFiles)
            onShowFiles(from);
    }
    void SetTotalProgress(int) override {}
    void SetFileProgress(qint64, qint64) override {}
    // applyToAll is overwritten on each call, so confirmForAll decides whether the engine may ask
    // again about the next conflict.
    Answer Confirm(const QString& message, const QString&, bool& applyToAll) override
    {
        questions.append(message);
        applyToAll = confirmForAll;
        return confirm;
    }
    // Without onError the answer is Abort, so an error that a test did not expect ends the copy
    // with EAbort instead of being passed over.
    Answer FileError(const QString& text) override
    {
        errors.append(text);
        return onError ? onError(text) : Answer::Abort;
    }
    // Goes into the same list as FileError, so a test that wants errors to be empty covers both
    // kinds of report.
    Answer Failure(const QString& text) override
    {
        errors.append(text);
        return Answer::Ok;
    }
    // Up on Begin, down on End: the number is 0 after a copy whose pairs were all closed, and
    // stays above 0 if an exit path forgot one.
    void BeginChanges(const QString&) override { ++brackets; }
    void EndChanges(const QString&) override { --brackets; }
    void NotifyChange(TCopyChange kind, const QString& path) override
    {
        (kind == TCopyChange::Added ? added : removed).append(path);
    }
    void Finish() override { ++finished; }

    int checks = 0;
    int abortAtCheck = 0;
    Answer confirm = Answer::Yes;
    bool confirmForAll = false;
    std::function<Answer(const QString&)> onError;
    std::function<void(const QString&)> onShowFiles;
    QStringList questions, errors, scanned, shownFrom, added, removed;
    int brackets = 0;
    int finished = 0;
};

// The same size and seed give the same bytes, so a test can call it again for the expected data. i
// * 7 alone would repeat every 256 bytes and hide a chunk written at a wrong place; with i / 251
// added the data repeat only after 251 * 256 = 64256 bytes, which is no multiple of the engine's
// 16 KB or 32 KB steps.
QByteArray pattern(int size, char seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(seed + i * 7 + i / 251);
    return data;
}

// A file that cannot be opened gives "<missing>", so it is not mistaken for an empty one when
// compared with expected contents.
QByteArray readReal(const QString& server, const QString& volume, const QString& relative)
{
    QFile f(volumeFolder(server, volume) + u'/' + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool existsReal(const QString& server, const QString& volume, const QString& relative)
{
    return QFileInfo::exists(volumeFolder(server, volume) + u'/' + relative);
}

// The names of a real folder (temporary files would show here).
QStringList namesIn(const QString& folder)
{
    // Hidden entries are included, since a leftover or a copied file may carry that attribute. The
    // list is sorted by name and can be compared with a literal one. A folder that does not exist
    // gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Attaches only when there is no connection yet, so each test can call it first and runs alone as
// well as after the others.
ConnRef attachApps()
{
    ConnRef ref = refOf("APPS");
    if (!ref)
        EXPECT_EQ(nwclient::AttachToServer("APPS", "admin.corp", ref), 0);
    return ref;
}

// InitCopyJob sets the defaults and has to come before the fields are filled in. The job keeps a
// pointer to ui, so the window must live as long as the job is used. Tests add their masks, file
// lists and Move flag to the result.
TCopyJob job(ScriptedCopy& ui, const QString& source, const QString& dest)
{
    TCopyJob j;
    InitCopyJob(refOf("FS1"), j);
    j.Source = source;
    j.Dest = dest;
    j.Progress = &ui;
    return j;
}

} // namespace

TEST(CopyEngine, AFolderLandsInASubfolderOfAnExistingFolderOrStraightInWithContentsOnly)
{
    attachApps();
    writeFile("FS1", "DATA", "T50A/SRC/A.TXT", pattern(40000, 'a'));
    writeFile("FS1", "DATA", "T50A/SRC/SUB/B.TXT", pattern(100, 'b'));
    writeFile("FS1", "DATA", "T50A/SRC/SUB/C.DAT", "skipped by the mask");
    makeFolder("APPS", "APPS", "T50A");
    for (bool contentsOnly : {false, true}) {
        SCOPED_TRACE(contentsOnly);
        // An existing folder as the target gets the source's own name added: "APPS/APPS:T50A"
        // becomes "APPS/APPS:T50A\SRC". With contents only, the target is taken as it is, here
        // T50A\IN, which does not exist yet.
        const QString dest = DirectoryCopyDestination("FS1/DATA:T50A\\SRC", contentsOnly ? "APPS/APPS:T50A\\IN" : "APPS/APPS:T50A",
                                                      contentsOnly, true);
        EXPECT_EQ(dest, contentsOnly ? "APPS/APPS:T50A\\IN" : "APPS/APPS:T50A\\SRC");
        ScriptedCopy ui;
        TCopyJob j = job(ui, "FS1/DATA:T50A\\SRC", dest);
        j.IncludeSubdirs = true;
        j.Masks = "*.TXT";
        CopyDirectories(j);
        const QString base = contentsOnly ? "T50A/IN/" : "T50A/SRC/";
        EXPECT_EQ(readReal("APPS", "APPS", base + "A.TXT"), pattern(40000, 'a'));
        EXPECT_EQ(readReal("APPS", "APPS", base + "SUB/B.TXT"), pattern(100, 'b'));
        EXPECT_FALSE(existsReal("APPS", "APPS", base + "SUB/C.DAT"));
        // An exact list and not a search for two names: a temporary file left behind would make it
        // longer.
        EXPECT_EQ(namesIn(volumeFolder("APPS", "APPS") + u'/' + base), (QStringList{"A.TXT", "SUB"}));
        EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(" | ").toStdString();
        EXPECT_EQ(ui.finished, 1);
        EXPECT_EQ(ui.brackets, 0) << "every bracket of changes is closed";
        EXPECT_EQ(ui.added.size(), 2);
    }
    EXPECT_EQ(readReal("FS1", "DATA", "T50A/SRC/A.TXT"), pattern(40000, 'a')) << "a copy keeps its source";
}

TEST(CopyEngine, OneFileTakesANewNameAndSeveralFollowAPattern)
{
    writeFile("FS1", "DATA", "T50B/ONE.TXT", "one");
    writeFile("FS1", "DATA", "T50B/TWO.TXT", "two");
    makeFolder("FS1", "DATA", "T50B/OUT");
    ScriptedCopy ui;
    TCopyJob single = job(ui, "FS1/DATA:T50B", "FS1/DATA:T50B\\OUT");
    // With one file in the list and no wildcard in the pattern, the pattern is simply the new
    // name.
    single.FileList = {"ONE.TXT"};
    single.NamePattern = "RENAMED.DOC";
    CopyFiles(single);
    EXPECT_EQ(readReal("FS1", "DATA", "T50B/OUT/RENAMED.DOC"), "one");

    TCopyJob several = job(ui, "FS1/DATA:T50B", "FS1/DATA:T50B\\OUT");
    several.FileList = {"ONE.TXT", "TWO.TXT"};
    // The star stands for each file's own base name: ONE.TXT becomes ONE.BAK and TWO.TXT becomes
    // TWO.BAK. RENAMED.DOC in the list below comes from the first job.
    several.NamePattern = "*.BAK";
    CopyFiles(several);
    EXPECT_EQ(namesIn(volumeFolder("FS1", "DATA") + "/T50B/OUT"), (QStringList{"ONE.BAK", "RENAMED.DOC", "TWO.BAK"}));
    EXPECT_EQ(readReal("FS1", "DATA", "T50B/OUT/TWO.BAK"), "two");
}

TEST(CopyEngine, AMoveOnOneVolumeRenamesAndKeepsTrusteesAndAFailedRenameFallsBackToCopyAndDelete)
{
    writeFile("FS1", "DATA", "T50C/KEEP.TXT", "moved by rename");
    writeFile("FS1", "DATA", "T50C/LOCKED.TXT", "moved by copy");
    makeFolder("FS1", "DATA", "T50C/TO");
    const ConnRef fs1 = refOf("FS1");
    // The trustee belongs to the directory entry, so finding it at the new place shows that
    // KEEP.TXT was moved as an entry.
    SetTrustee(fs1, "DATA:T50C\\KEEP.TXT", 0x01000011, 0x0003);
    // Rename Inhibit makes the server refuse the rename.
    nwclient::SetServerEntryAttributes("\\\\FS1\\DATA\\T50C\\LOCKED.TXT", 0x20000 | 0x20);
    ScriptedCopy ui;
    TCopyJob j = job(ui, "FS1/DATA:T50C", "FS1/DATA:T50C\\TO");
    j.FileList = {"KEEP.TXT", "LOCKED.TXT"};
    j.Move = true;
    CopyFiles(j);
    // The refused rename of LOCKED.TXT must not reach the user: the engine turns to copy and
    // delete without a question or an error.
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(" | ").toStdString();
    EXPECT_EQ(namesIn(volumeFolder("FS1", "DATA") + "/T50C"), (QStringList{"TO"}));
    EXPECT_EQ(readReal("FS1", "DATA", "T50C/TO/KEEP.TXT"), "moved by rename");
    EXPECT_EQ(readReal("FS1", "DATA", "T50C/TO/LOCKED.TXT"), "moved by copy");
    TTrusteeList trustees;
    ListTrusteesByRef(fs1, "DATA:T50C\\TO\\KEEP.TXT", trustees);
    ASSERT_EQ(trustees.size(), 1) << "the renamed entry keeps its trustee";
    EXPECT_EQ(trustees[0].ObjectID, 0x01000011u);
    EXPECT_EQ(trustees[0].Rights, 0x0003u);
    nwclient::ServerEntry moved;
    ASSERT_EQ(nwclient::StatServerEntry("\\\\FS1\\DATA\\T50C\\TO\\LOCKED.TXT", moved), 0);
    // The attribute that blocked the rename is itself carried over, so the copy has to set it
    // after its own work under the new name is done.
    EXPECT_EQ(moved.attributes & 0x20000, 0x20000u) << "the copied file carries the source's attributes";
    // One removal for each file, whether it left by rename or by copy and delete.
    EXPECT_EQ(ui.removed.size(), 2);
}

// A folder the copy makes holds only what the copy wrote there: a second
// file of the same name is still asked about, and a file that appears
// there from elsewhere fails the first attempt and is asked about on Retry.
TEST(CopyEngine, InAFolderItMadeTheCopyKnowsWhatItWrote)
{
    attachApps();
    writeFile("FS1", "DATA", "T5KW/ONE.TXT", "one");
    writeFile("FS1", "DATA", "T5KW/TWO.TXT", "two");
    writeFile("FS1", "DATA", "T5KW/THREE.TXT", "three");
    ScriptedCopy ui;
    ui.confirm = Answer::No;
    // Neither job's folder exists beforehand. "ALL.BAK" has no wildcard, so both files aim at the
    // same name: ONE.TXT is written without a question, TWO.TXT meets it and is asked about, and
    // the answer No keeps "one".
    TCopyJob same = job(ui, "FS1/DATA:T5KW", "APPS/APPS:T5KW\\SAME");
    same.FileList = {"ONE.TXT", "TWO.TXT"};
    same.NamePattern = "ALL.BAK";
    CopyFiles(same);
    EXPECT_EQ(ui.questions, QStringList{"File already exists. Do you want to overwrite it?"});
    EXPECT_EQ(readReal("APPS", "APPS", "T5KW/SAME/ALL.BAK"), "one");

    ScriptedCopy late;
    late.confirm = Answer::Yes;
    // The foreign file is written only when THREE.TXT is announced. By then the engine has made
    // LATE and has no reason to look for files there that it did not write.
    late.onShowFiles = [](const QString& from) {
        if (from.endsWith("THREE.TXT"))
            writeFile("APPS", "APPS", "T5KW/LATE/THREE.TXT", "from elsewhere");
    };
    // Retry leads to a second attempt that does look: creating fails, the error is answered with
    // Retry, the existing file is asked about, Yes is the answer and "three" replaces the foreign
    // contents. Hence one error and one question below.
    late.onError = [](const QString&) { return Answer::Retry; };
    TCopyJob j = job(late, "FS1/DATA:T5KW", "APPS/APPS:T5KW\\LATE");
    j.FileList = {"ONE.TXT", "THREE.TXT"};
    CopyFiles(j);
    ASSERT_EQ(late.errors.size(), 1);
    EXPECT_TRUE(late.errors[0].startsWith("Can not create file")) << late.errors[0].toStdString();
    EXPECT_EQ(late.questions, QStringList{"File already exists. Do you want to overwrite it?"});
    EXPECT_EQ(readReal("APPS", "APPS", "T5KW/LATE/THREE.TXT"), "three");
    EXPECT_EQ(namesIn(volumeFolder("APPS", "APPS") + "/T5KW/LATE"), (QStringList{"ONE.TXT", "THREE.TXT"}));
}

// A folder's files are copied with the records its listing gave: a file
// that changes after the listing still arrives as it is now (its data,
// its date), one deleted meanwhile is reported and the others go on, no
// file is asked for its entry on its own, and a file whose name is free
// is written under it.
TEST(CopyEngine, AFileThatChangesAfterTheListingArrivesAsItIsNowAndANewFileNeedsNoRename)
{
    attachApps();
    const ConnRef fs1 = refOf("FS1");
    // DOS times count in steps of two seconds, so the even 30 seconds survive the conversion.
    auto stamp = [](int year, int month, int day) {
        const auto dos = nwwire::dosdate::fromDateTime(QDateTime(QDate(year, month, day), QTime(10, 20, 30)));
        return PackNWDateTime(dos.date, dos.time);
    };
    // A failed query gives an invalid date, and two invalid dates compare equal. That is why
    // A.DAT's date is also checked against the literal day further down.
    auto modifiedOf = [](const QString& unc) {
        nwclient::ServerEntry entry;
        return nwclient::StatServerEntry(unc, entry) == 0 ? entry.modified : QDateTime();
    };
    struct Case {
        const char* name;
        const char* destServer;
        const char* destVolume;
    };
    // The two targets take different ways: on one server the server copies the data, across
    // servers the data pass through the client. Both have to cope with a source that changes.
    const Case cases[] = {
        {"on one server", "FS1", "SYS"},
        {"across servers", "APPS", "APPS"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = QString("T50R%1").arg(n++);
        writeFile("FS1", "DATA", dir + "/A.DAT", pattern(5000, 'a'));
        writeFile("FS1", "DATA", dir + "/B.DAT", pattern(3000, 'b'));
        writeFile("FS1", "DATA", dir + "/C.DAT", pattern(4000, 'c'));
        SetModifyDate(fs1, "DATA:" + dir + "\\A.DAT", true, stamp(2005, 6, 7));
        SetFileAttributesByRef(fs1, "DATA:" + dir + "\\A.DAT", 0x22); // hidden, archive
        SetModifyDate(fs1, "DATA:" + dir + "\\B.DAT", true, stamp(2006, 1, 1));
        const QString sourceUnc = "\\\\FS1\\DATA\\" + dir;
        ScriptedCopy ui;
        // B.DAT grows from 3000 to 70000 bytes after it was listed, so a copy that trusted the
        // listed size would cut it off. Its date is set after the write because writing changes
        // the date. C.DAT disappears and has to fail when it is opened.
        ui.onShowFiles = [&](const QString& from) {
            if (from.endsWith("B.DAT")) {
                ASSERT_EQ(nwclient::WriteServerFile(sourceUnc + "\\B.DAT", pattern(70000, 'B')), 0);
                SetModifyDate(fs1, "DATA:" + dir + "\\B.DAT", true, stamp(2010, 2, 3));
            } else if (from.endsWith("C.DAT")) {
                ASSERT_EQ(nwclient::DeleteServerFile(sourceUnc + "\\C.DAT"), 0);
            }
        };
        // Ignore lets the copy go on past C.DAT, so one missing file costs one error and not the
        // rest of the folder.
        ui.onError = [](const QString&) { return Answer::Ignore; };
        TCopyJob j = job(ui, "FS1/DATA:" + dir, QString("%1/%2:%3").arg(c.destServer, c.destVolume, dir));
        CopyDirectories(j);
        // The one error is C.DAT's. The rewritten B.DAT must not be reported at all.
        ASSERT_EQ(ui.errors.size(), 1) << ui.errors.join(" | ").toStdString();
        EXPECT_TRUE(ui.errors[0].startsWith("Can not open file")) << ui.errors[0].toStdString();
        const QString destUnc = QString("\\\\%1\\%2\\%3").arg(c.destServer, c.destVolume, dir);
        EXPECT_EQ(namesIn(volumeFolder(c.destServer, c.destVolume) + '/' + dir), (QStringList{"A.DAT", "B.DAT"}));
        EXPECT_EQ(readReal(c.destServer, c.destVolume, dir + "/A.DAT"), pattern(5000, 'a'));
        EXPECT_EQ(readReal(c.destServer, c.destVolume, dir + "/B.DAT"), pattern(70000, 'B')) << "the data as it is now";
        EXPECT_EQ(modifiedOf(destUnc + "\\A.DAT"), modifiedOf(sourceUnc + "\\A.DAT"));
        EXPECT_EQ(modifiedOf(destUnc + "\\A.DAT").date(), QDate(2005, 6, 7));
        EXPECT_EQ(modifiedOf(destUnc + "\\B.DAT").date(), QDate(2010, 2, 3)) << "the date as it is now";
        nwclient::ServerEntry a;
        ASSERT_EQ(nwclient::StatServerEntry(destUnc + "\\A.DAT", a), 0);
        EXPECT_EQ(a.attributes & 0x22u, 0x22u) << "the listed attributes arrive";
    }

    // The entry requests of a folder's copy do not grow with its files, and
    // a new file is made under its own name, with no rename.
    std::uint32_t asked[2] = {};
    // One file in the first run, six in the second. Each run has its own folder, so neither finds
    // files of the other at the destination.
    for (int files : {1, 6}) {
        const QString dir = QString("T50R%1").arg(files == 1 ? "ONE" : "SIX");
        for (int i = 0; i < files; ++i)
            writeFile("FS1", "DATA", dir + QString("/F%1.DAT").arg(i), pattern(100 + i, 'f'));
        ScriptedCopy ui;
        // Sets the starting point of the count: SimRoleCount below is read as the requests since
        // this mark, so the mark belongs directly before the copy and after the files are written.
        ASSERT_EQ(nwclient::SimMarkRole(nwwire::Role::EntryInfo), 0);
        ASSERT_EQ(nwclient::SimMarkRole(nwwire::Role::RenameFile), 0);
        TCopyJob j = job(ui, "FS1/DATA:" + dir, "FS1/SYS:" + dir);
        CopyDirectories(j);
        EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(" | ").toStdString();
        ASSERT_EQ(nwclient::SimRoleCount(nwwire::Role::EntryInfo, asked[files == 1 ? 0 : 1]), 0);
        std::uint32_t renames = 0;
        ASSERT_EQ(nwclient::SimRoleCount(nwwire::Role::RenameFile, renames), 0);
        EXPECT_EQ(renames, 0u);
        EXPECT_EQ(namesIn(volumeFolder("FS1", "SYS") + '/' + dir).size(), files);
    }
    // The two numbers are compared with each other and not with a fixed value, so the folder's own
    // requests may change. A request for each file would make the second larger by five.
    EXPECT_EQ(asked[0], asked[1]) << "no file is asked for its entry on its own";
}

TEST(CopyEngine, ApplyToAllAnswersEveryFurtherConflictTheSameWay)
{
    for (Answer answer : {Answer::Yes, Answer::No}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "No");
        const QString dir = answer == Answer::Yes ? "T50D/YES" : "T50D/NO";
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
            writeFile("FS1", "DATA", dir + "/SRC/" + name, "new");
            writeFile("FS1", "DATA", dir + "/DST/" + name, "old");
        }
        ScriptedCopy ui;
        ui.confirm = answer;
        // Three files conflict, and the answer to the first stands for the other two. With this
        // flag off there would be three questions.
        ui.confirmForAll = true;
        // The same folder is needed in two spellings: forward slashes for the real folder,
        // backslashes for the server path.
        QString serverDir = dir;
        serverDir.replace('/', '\\');
        TCopyJob j = job(ui, "FS1/DATA:" + serverDir + "\\SRC", "FS1/DATA:" + serverDir + "\\DST");
        j.FileList = {"A.TXT", "B.TXT", "C.TXT"};
        CopyFiles(j);
        EXPECT_EQ(ui.questions, QStringList{"File already exists. Do you want to overwrite it?"}) << "asked once";
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT"})
            EXPECT_EQ(readReal("FS1", "DATA", dir + "/DST/" + name), answer == Answer::Yes ? "new" : "old") << name;
        EXPECT_EQ(namesIn(volumeFolder("FS1", "DATA") + '/' + dir + "/DST"), (QStringList{"A.TXT", "B.TXT", "C.TXT"}))
            << "no temporary or set-aside file stays";
    }
}

TEST(CopyEngine, RetryRepeatsOnlyTheFailedFile)
{
    attachApps();
    writeFile("FS1", "DATA", "T50E/A.TXT", pattern(1000, 'x'));
    writeFile("FS1", "DATA", "T50E/B.TXT", pattern(1000, 'y'));
    writeFile("FS1", "DATA", "T50E/C.TXT", pattern(1000, 'z'));
    makeFolder("APPS", "APPS", "T50E");
    ScriptedCopy ui;
    // The fault is lifted before Retry is returned. Left in place it would make the second attempt
    // fail as well, and the question would come again.
    ui.onError = [](const QString&) {
        nwclient::SimSetWriteFault("APPS", 0); // the disk is fine again
        return Answer::Retry;
    };
    // The server takes 1500 bytes: the 1000 of A.TXT fit, and B.TXT fails halfway with 500
    // written. The retry must therefore start B.TXT afresh and leave A.TXT alone.
    ASSERT_EQ(nwclient::SimSetWriteFault("APPS", 1500), 0); // fails within the second file
    TCopyJob j = job(ui, "FS1/DATA:T50E", "APPS/APPS:T50E");
    j.FileList = {"A.TXT", "B.TXT", "C.TXT"};
    CopyFiles(j);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith("Error writing file")) << ui.errors[0].toStdString();
    EXPECT_EQ(ui.shownFrom.size(), 3) << "each file is started once; the retry stays within its file";
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"})
        EXPECT_EQ(readReal("APPS", "APPS", QString("T50E/") + name), readReal("FS1", "DATA", QString("T50E/") + name));
    EXPECT_EQ(namesIn(volumeFolder("APPS", "APPS") + "/T50E"), (QStringList{"A.TXT", "B.TXT", "C.TXT"}));
}

TEST(CopyEngine, AFailureOrAbortMidFileLeavesTheDestinationAsItWasAndTheSourceInPlace)
{
    attachApps();
    // The first three flags choose the road and the kind of failure; the last one, true unless a
    // row says otherwise, decides whether an old file is in danger. A new case needs a value for
    // it only when the name is to be free.
    struct Case {
        const char* name;
        bool move;
        bool sameServer; // the server-side copy, which stops short at the fault
        bool abortFromWindow;
        bool oldDestination = true; // else the file is written under its own name
    };
    const Case cases[] = {
        {"copy across servers, write fault", false, false, false},
        {"move across servers, write fault", true, false, false},
        {"copy on one server, short server-side copy", false, true, false},
        {"move on one server, short server-side copy", true, true, false},
        {"move across servers, Abort pressed mid-file", true, false, true},
        {"copy across servers to a free name, write fault", false, false, false, false},
        {"copy on one server to a free name, short server-side copy", false, true, false, false},
        {"move across servers to a free name, Abort pressed mid-file", true, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = QString("T50F%1").arg(n++);
        // n is already raised here, so the seeds start at 'b' and each case has data of its own.
        const QByteArray data = pattern(200000, char('a' + n));
        writeFile("FS1", "DATA", dir + "/BIG.DAT", data);
        const QString destServer = c.sameServer ? "FS1" : "APPS";
        // On one server another volume, so that a move is no rename.
        const QString destVolume = c.sameServer ? "SYS" : "APPS";
        const QString destDir = dir;
        // With an old file the new data must not touch it before they are complete. With a free
        // name the file is written in place, and the part already there has to be removed.
        if (c.oldDestination)
            writeFile(destServer, destVolume, destDir + "/BIG.DAT", "the old destination");
        else
            makeFolder(destServer, destVolume, destDir);
        ScriptedCopy ui;
        // The write fault is first reported as an error; the answer Abort then turns it into the
        // EAbort expected below. In the window cases CheckAbort throws by itself and no error is
        // reported.
        ui.onError = [](const QString&) { return Answer::Abort; };
        if (c.abortFromWindow)
            ui.abortAtCheck = 6; // a few chunks in
        else
            ASSERT_EQ(nwclient::SimSetWriteFault(destServer, 70000), 0);
        TCopyJob j = job(ui, "FS1/DATA:" + dir, destServer + "/" + destVolume + ":" + QString(destDir).replace('/', '\\'));
        j.FileList = {"BIG.DAT"};
        j.Move = c.move;
        // The 70000 bytes lie inside the 200000 of the file: the fault comes in the third
        // server-side call of 32 KB or in the fifth write of 16 KB, each time with data already at
        // the destination.
        EXPECT_THROW(CopyFiles(j), EAbort);
        // Cleared right after the copy, since the fault belongs to the server and would hit the
        // next case's files too.
        nwclient::SimSetWriteFault(destServer, 0);
        EXPECT_EQ(ui.finished, 1) << "the window closes whatever happened";
        if (!c.abortFromWindow) {
            ASSERT_EQ(ui.errors.size(), 1);
            EXPECT_TRUE(ui.errors[0].startsWith("Error writing file")) << ui.errors[0].toStdString();
        }
        const QStringList left = namesIn(volumeFolder(destServer, destVolume) + '/' + destDir);
        if (c.oldDestination) {
            EXPECT_EQ(readReal(destServer, destVolume, destDir + "/BIG.DAT"), "the old destination");
            EXPECT_EQ(left, QStringList{"BIG.DAT"}) << "no temporary file stays: " << left.join(",").toStdString();
        } else {
            EXPECT_EQ(left, QStringList()) << "no part of the file stays: " << left.join(",").toStdString();
        }
        // This matters most for the moves: the source may be deleted only after the whole file has
        // arrived.
        EXPECT_EQ(readReal("FS1", "DATA", dir + "/BIG.DAT"), data) << "the source stays";
    }
}

TEST(CopyEngine, ACopyWithinOneTreeTranslatesOwnerAndTrusteeIdsAndSkipsObjectsTheTargetLacks)
{
    // FS2, of FS1's tree, knows every object under an id of its own: FS1's
    // ids mean other objects there, or none.
    ConnRef fs2Ref = refOf("FS2");
    if (!fs2Ref)
        ASSERT_EQ(nwclient::AttachToServer("FS2", "admin.corp", fs2Ref), 0);
    const std::uint32_t jsmith = 0x01000011;       // the tree's (and FS1's) id
    const std::uint32_t backup = 0x0B000021;       // a user of FS1's bindery only
    const std::uint32_t fs2Jsmith = 0x01100011;   // jsmith as FS2 knows him
    const ConnRef fs1 = refOf("FS1");
    // Both connections stay open for the whole test, because an id has a meaning only together
    // with the server that gave it.
    ConnHandleScope source(fs1), fs2(fs2Ref);
    ASSERT_TRUE(source.isOpen() && fs2.isOpen());
    // These two checks guard the test itself: if both servers knew jsmith under one id, a copy
    // that wrote ids unchanged would pass.
    ASSERT_EQ(GetObjectID(fs2.handle(), ".jsmith.sales.corp"), fs2Jsmith);
    ASSERT_EQ(GetObjectFullName(fs2.handle(), jsmith), "") << "FS1's id names nobody on FS2";

    writeFile("FS1", "DATA", "T50T/SRC/MINE.TXT", "jsmith's file");
    writeFile("FS1", "DATA", "T50T/SRC/BACKUP.TXT", "a bindery user's file");
    // The entry is read first and only the two owner ids are replaced, so SetEntryInfo writes the
    // other fields back as they were.
    for (auto [name, owner] : {std::pair{"MINE.TXT", jsmith}, std::pair{"BACKUP.TXT", backup}}) {
        TNWEntryInfo info{};
        const QString path = QString("DATA:T50T\\SRC\\") + name;
        ASSERT_EQ(GetEntryInfo(source.handle(), path, info, SearchFiles), 0);
        info.creatorId = owner;
        info.modifierId = owner;
        SetEntryInfo(source.handle(), path, info, true, SearchFiles);
    }
    // The folder gets both trustees, each file one. The copy so meets an object it can translate
    // and one it cannot, on the same entry and on separate ones.
    SetTrustee(fs1, "DATA:T50T\\SRC", jsmith, 0x0003);
    SetTrustee(fs1, "DATA:T50T\\SRC", backup, 0x0001);
    SetTrustee(fs1, "DATA:T50T\\SRC\\MINE.TXT", jsmith, 0x00FB);
    SetTrustee(fs1, "DATA:T50T\\SRC\\BACKUP.TXT", backup, 0x0001);

    ScriptedCopy ui;
    TCopyJob j = job(ui, "FS1/DATA:T50T\\SRC", "FS2/SYS:T50T\\SRC");
    j.IncludeSubdirs = true;
    // Trustees and owners are copied under separate switches, and the ids of both have to go
    // through the translation.
    j.CopyTrustees = true;
    j.CopyProperties = true;
    CopyDirectories(j);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(" | ").toStdString();

    struct Expected {
        const char* path;
        std::uint32_t sourceTrustee; // the trustee as FS1 has it
        std::uint32_t targetTrustee; // as FS2 must have it (0: none)
        std::uint16_t rights;
    };
    // The backup user has no counterpart on FS2, so its row expects no trustee: 0 turns off the
    // check for a found id, while the two checks for foreign ids still run.
    const Expected trustees[] = {
        {"SYS:T50T\\SRC", jsmith, fs2Jsmith, 0x0003},
        {"SYS:T50T\\SRC\\MINE.TXT", jsmith, fs2Jsmith, 0x00FB},
        {"SYS:T50T\\SRC\\BACKUP.TXT", backup, 0, 0},
    };
    for (const Expected& e : trustees) {
        SCOPED_TRACE(e.path);
        TTrusteeList list;
        ListTrusteesByRef(fs2Ref, e.path, list);
        QList<std::uint32_t> ids;
        for (const TRightsObject& t : list) {
            ids.append(t.ObjectID);
            // The rights must travel with the translated id: 0x00FB for MINE.TXT, 0x0003 for the
            // folder.
            if (t.ObjectID == e.targetTrustee)
                EXPECT_EQ(t.Rights, e.rights);
        }
        EXPECT_FALSE(ids.contains(e.sourceTrustee)) << "no id of FS1 is written as it is";
        EXPECT_FALSE(ids.contains(backup)) << "an object FS2 lacks is skipped";
        if (e.targetTrustee != 0)
            EXPECT_TRUE(ids.contains(e.targetTrustee)) << "the same object under FS2's own id";
    }

    TNWEntryInfo mine{}, other{};
    ASSERT_EQ(GetEntryInfo(fs2.handle(), "SYS:T50T\\SRC\\MINE.TXT", mine, SearchFiles), 0);
    ASSERT_EQ(GetEntryInfo(fs2.handle(), "SYS:T50T\\SRC\\BACKUP.TXT", other, SearchFiles), 0);
    EXPECT_EQ(mine.creatorId, fs2Jsmith);
    EXPECT_EQ(mine.modifierId, fs2Jsmith);
    EXPECT_EQ(GetObjectFullName(fs2.handle(), mine.creatorId), "jsmith.sales.corp");
    // Leaving out the unknown owner must not leave the file without one: the creator has to be an
    // object that FS2 can name.
    EXPECT_NE(other.creatorId, backup) << "an owner FS2 lacks is not written";
    EXPECT_NE(GetObjectFullName(fs2.handle(), other.creatorId), "") << "the file keeps an owner FS2 knows";
    EXPECT_EQ(readReal("FS2", "SYS", "T50T/SRC/MINE.TXT"), "jsmith's file");
}

TEST(CopyEngine, LocalFoldersTakeServerFilesAndGiveThemBackWithReadOnlyAsThePermission)
{
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    writeFile("FS1", "DATA", "T50G/TREE/Notes 2006.txt", pattern(50000, 'n'));
    writeFile("FS1", "DATA", "T50G/TREE/SUB/RO.TXT", "read-only");
    nwclient::SetServerEntryAttributes("\\\\FS1\\DATA\\T50G\\TREE\\SUB\\RO.TXT", 0x01 | 0x20);
    ScriptedCopy ui;
    // The local target does not exist yet and is written with forward slashes; the copy has to
    // make it and its SUB folder.
    TCopyJob down = job(ui, "FS1/DATA:T50G\\TREE", local.path() + "/tree");
    down.IncludeSubdirs = true;
    CopyDirectories(down);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(" | ").toStdString();
    QFile got(local.path() + "/tree/Notes 2006.txt");
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), pattern(50000, 'n'));
    // A local file has no server attributes, so read-only is carried by the owner's missing write
    // permission. The ordinary file is checked as well, since a copy that took the permission from
    // all files would pass the first check.
    EXPECT_FALSE(QFile::permissions(local.path() + "/tree/SUB/RO.TXT") & QFileDevice::WriteOwner);
    EXPECT_TRUE(QFile::permissions(local.path() + "/tree/Notes 2006.txt") & QFileDevice::WriteOwner);

    // The way back starts from the files just written: the missing write permission of RO.TXT has
    // to become attribute 0x01 again.
    TCopyJob up = job(ui, local.path() + "/tree", "FS1/DATA:T50G\\BACK");
    up.IncludeSubdirs = true;
    CopyDirectories(up);
    EXPECT_EQ(readReal("FS1", "DATA", "T50G/BACK/Notes 2006.txt"), pattern(50000, 'n'));
    nwclient::ServerEntry ro;
    ASSERT_EQ(nwclient::StatServerEntry("\\\\FS1\\DATA\\T50G\\BACK\\SUB\\RO.TXT", ro), 0);
    EXPECT_EQ(ro.attributes & 0x01, 0x01u);
    EXPECT_EQ(namesIn(local.path() + "/tree"), (QStringList{"Notes 2006.txt", "SUB"})) << "no temporary left locally";
}

TEST(CopyEngine, AServerNameThatWouldLeaveTheLocalFolderIsRefused)
{
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    // The target lies one level down, so a name that climbs out of it would land in the temporary
    // folder itself, where the check below looks.
    QDir().mkpath(local.path() + "/inner");
    writeFile("FS1", "DATA", "T50H/SUB/ESCAPE.TXT", "outside?");
    writeFile("FS1", "DATA", "T50H/SUB/FINE.TXT", "inside");
    ScriptedCopy ui;
    // Ignore lets the copy go on, so FINE.TXT shows that the refusal concerns one name and not the
    // job.
    ui.onError = [](const QString&) { return Answer::Ignore; };
    TCopyJob j = job(ui, "FS1/DATA:T50H\\SUB", local.path() + "/inner");
    j.FileList = {"..\\ESCAPE.TXT", "FINE.TXT"};
    CopyFiles(j);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith("Invalid file name")) << ui.errors[0].toStdString();
    EXPECT_EQ(namesIn(local.path()), QStringList{"inner"}) << "nothing lands beside the folder";
    EXPECT_EQ(namesIn(local.path() + "/inner"), QStringList{"FINE.TXT"});
    // A separator, a NUL character and the folder's own name "." are refused. "..a" is accepted:
    // leading dots do not matter when the whole is an ordinary name.
    EXPECT_FALSE(IsSafeLocalName("a/b"));
    EXPECT_FALSE(IsSafeLocalName(QString("a") + QChar(0)));
    EXPECT_FALSE(IsSafeLocalName("."));
    EXPECT_TRUE(IsSafeLocalName("..a"));
}

TEST(CopyEngine, MovingATreeRemovesOnlyTheFoldersItEmptied)
{
    writeFile("FS1", "DATA", "T50I/SRC/A.TXT", "a");
    writeFile("FS1", "DATA", "T50I/SRC/ONE/B.TXT", "b");
    writeFile("FS1", "DATA", "T50I/SRC/TWO/C.TXT", "c");
    writeFile("FS1", "DATA", "T50I/SRC/TWO/KEEP.DAT", "not moved: outside the mask");
    ScriptedCopy ui;
    // Source and target are on one volume, and the target does not exist yet. The mask leaves
    // KEEP.DAT behind, so TWO cannot be removed, nor can SRC, which holds TWO. ONE is empty after
    // B.TXT has gone and is removed.
    TCopyJob j = job(ui, "FS1/DATA:T50I\\SRC", "FS1/DATA:T50I\\DST");
    j.IncludeSubdirs = true;
    j.Move = true;
    j.Masks = "*.TXT";
    CopyDirectories(j);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(" | ").toStdString();
    EXPECT_EQ(namesIn(volumeFolder("FS1", "DATA") + "/T50I/SRC"), QStringList{"TWO"});
    EXPECT_EQ(namesIn(volumeFolder("FS1", "DATA") + "/T50I/SRC/TWO"), QStringList{"KEEP.DAT"});
    EXPECT_EQ(readReal("FS1", "DATA", "T50I/DST/ONE/B.TXT"), "b");
    EXPECT_EQ(readReal("FS1", "DATA", "T50I/DST/TWO/C.TXT"), "c");
    // SRC, ONE and TWO, each announced once.
    EXPECT_EQ(ui.scanned.size(), 3) << "the tree is scanned before it is copied";
}

TEST(CopyEngine, ATemporaryNameFitsADosOnlyVolume)
{
    // LEGACY's SYS volume holds DOS names only: the file goes through an
    // 8.3 temporary name and arrives under its DOS name.
    writeFile("FS1", "DATA", "T50J/SHORT.TXT", pattern(20000, 's'));
    ScriptedCopy ui;
    TCopyJob j = job(ui, "FS1/DATA:T50J", "LEGACY/SYS:T50J");
    j.FileList = {"SHORT.TXT"};
    CopyFiles(j);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(" | ").toStdString();
    EXPECT_EQ(readReal("LEGACY", "SYS", "T50J/SHORT.TXT"), pattern(20000, 's'));
    // A temporary name that had stayed, or a file not renamed back to its own name, would show
    // here.
    EXPECT_EQ(namesIn(volumeFolder("LEGACY", "SYS") + "/T50J"), QStringList{"SHORT.TXT"});
}

TEST(CopyEngine, OnOneServerTheServerCopiesAndElsewhereA16KBufferCarriesTheData)
{
    attachApps();
    writeFile("FS1", "DATA", "T50S/DATA.BIN", pattern(100000, 'd'));
    struct Case {
        const char* dest;
        const char* server;
        const char* volume;
        std::uint32_t serverCopies;
        std::uint32_t writes;
    };
    // The counts follow from 100000 bytes. Three calls of 32768 carry 98304 and a fourth the last
    // 1696; six writes of 16384 carry the same 98304 and a seventh the rest. A change of either
    // step size changes these numbers.
    const Case cases[] = {
        {"FS1/SYS:T50S", "FS1", "SYS", 4, 0},     // 32 KB a call
        {"APPS/APPS:T50S", "APPS", "APPS", 0, 7}, // 16 KB a write
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dest);
        // Both counters are marked anew for each case, and after the source file was written, so
        // that neither the setup nor the previous case is counted.
        ASSERT_EQ(nwclient::SimMarkRole(nwwire::Role::ServerFileCopy), 0);
        ASSERT_EQ(nwclient::SimMarkRole(nwwire::Role::WriteFile), 0);
        ScriptedCopy ui;
        TCopyJob j = job(ui, "FS1/DATA:T50S", c.dest);
        j.FileList = {"DATA.BIN"};
        CopyFiles(j);
        std::uint32_t copies = 0, writes = 0;
        ASSERT_EQ(nwclient::SimRoleCount(nwwire::Role::ServerFileCopy, copies), 0);
        ASSERT_EQ(nwclient::SimRoleCount(nwwire::Role::WriteFile, writes), 0);
        EXPECT_EQ(copies, c.serverCopies);
        // Zero writes on one server means that no data passed through the client; zero server
        // copies across servers means that the call was not even tried.
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(readReal(c.server, c.volume, "T50S/DATA.BIN"), pattern(100000, 'd'));
    }
}
