// The "Deleted" tab on the simulator, shown offscreen: listing, sorting,
// typing, salvage with names in use, purge of selected and of all entries,
// a folder changed during a scan, and the export.
#include "console/files/erased/ErasedFilesForm.h"
#include "console/files/erased/ErasedListView.h"
#include "console/files/erased/RenDlg.h"
#include "console/files/erased/SalvageOrPurge.h"
#include "shell/OptionGlobals.h"
#include "netware/DirEntries.h"
#include "netware/filescore/ErasedFiles.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "netware/client/ServerFiles.h"
#include "platform/nwwire/ErasedRecord.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace disktest;
using erased::TErasedFileObject;

namespace {

// Leaves the folder with erased entries for `files` and live files for `present`. The live files
// are written last: a name in both lists would otherwise be deleted along with its erased twin.
// The data "erased <name>" against "present" lets a test tell which of the two it reads back. A
// failed ASSERT returns from this helper only, so the calling test still goes on, with a folder
// that is half prepared.
void MakeErased(const QString& folder, const QStringList& files, const QStringList& present = {})
{
    makeFolder("FS1", "DATA", folder);
    for (const QString& f : files) {
        const QString unc = QStringLiteral("\\\\FS1\\DATA\\%1\\%2").arg(folder, f);
        ASSERT_EQ(nwclient::WriteServerFile(unc, "erased " + f.toLatin1(), refOf("FS1")), 0);
        ASSERT_EQ(nwclient::DeleteServerFile(unc, refOf("FS1")), 0);
    }
    for (const QString& f : present)
        ASSERT_EQ(nwclient::WriteServerFile(QStringLiteral("\\\\FS1\\DATA\\%1\\%2").arg(folder, f), "present",
                                            refOf("FS1")),
                  0);
}

// The tab on FS1 with its questions answered by the test.
struct Tab {
    Tab() : form(nullptr, nullptr, [] { return refOf("FS1"); }, [] { return QStringLiteral("FS1"); })
    {
        // The three answers come in the order error message, new name, yes or no. Each question is
        // recorded before it is answered, so a test can check both that the form asked and what it
        // asked about.
        form.Questions = {[this](const QString& m) {
                              errors << m;
                              return true;
                          },
                          [this](const QString& name, QString& newName) {
                              asked << name;
                              // With nothing queued the name question ends as Cancel, so a test
                              // that forgets an answer stops at the first name in use instead of
                              // asking forever.
                              if (names.isEmpty())
                                  return int(TRenDlg::Cancel);
                              // One queued pair is used up for each question. The typed text is
                              // handed over whatever the answer is, so a Skip is queued with an
                              // empty string.
                              const auto [answer, typed] = names.takeFirst();
                              newName = typed;
                              return answer;
                          },
                          [this](const QString& q) {
                              questions << q;
                              return yes;
                          }};
        form.resize(700, 400);
        form.show();
    }

    void Load(const QString& path)
    {
        form.LoadDirectory(path);
        Wait();
    }
    // Turns the event loop while the view is scanning, as a blocking wait would keep queued work
    // on this thread from running. After 10 seconds it gives up without a failure of its own; the
    // expectations that follow then fail on an incomplete list. The last processEvents delivers
    // what was still queued when the scan ended.
    void Wait()
    {
        QElapsedTimer t;
        t.start();
        while (form.View()->IsScanning() && t.elapsed() < 10000)
            QTest::qWait(10);
        QCoreApplication::processEvents();
    }
    // Sorted here without regard to case, because the view's own order depends on the sort kept
    // from earlier tabs. Expected lists in the tests must therefore be written in this order.
    QStringList Names() const
    {
        QStringList out;
        for (const TErasedFileObject& e : form.View()->ListModel()->Entries())
            out << e.Name;
        out.sort(Qt::CaseInsensitive);
        return out;
    }
    // An empty list selects every row. The old selection is dropped first, and a name that is not
    // listed is passed over silently, so a misspelt name shows only as a smaller selection.
    void SelectAll(const QStringList& names = {})
    {
        TNWErasedListView* v = form.View();
        v->clearSelection();
        for (int i = 0; i < v->ItemCount(); ++i)
            if (names.isEmpty() || names.contains(v->GetFile(i).Name))
                v->SetSelected(i, true);
    }

    TErasedFilesForm form;
    QStringList errors, asked, questions;
    // Answers to the name question, used from the front: the dialog's result and the name typed.
    QList<std::pair<int, QString>> names;
    bool yes = true;
};

// Fills the fields that the sort and the typing search are tested with. The type is taken from the
// name by the same function that is checked at the end of the sort test.
TErasedFileObject Entry(const QString& name, std::uint32_t size, const QString& deletor = {})
{
    TErasedFileObject e;
    e.Name = name;
    e.Size = size;
    e.DeletorName = deletor;
    e.FileType = erased::FileTypeOf(name);
    return e;
}

QStringList NamesOf(const QList<TErasedFileObject>& list)
{
    QStringList out;
    for (const TErasedFileObject& e : list)
        out << e.Name;
    return out;
}

} // namespace

TEST(ErasedList, SortsByEachKeyAndLeavesOtherKeysAlone)
{
    // 3u << 30 is 3,221,225,472, beyond the signed 32-bit maximum of 2,147,483,647. Compared as
    // signed it would be negative and come before the 5 bytes of "c".
    const QList<TErasedFileObject> entries = {Entry("b.TXT", 3u << 30, "jsmith"), Entry("A.doc", 1 << 20),
                                              Entry("c", 5, "Admin")};
    // The type case expects "doc" before "TXT", which a compare of the letters as written would
    // turn round, since capitals come first. Keys 0 and 5 name no sort, so the list must keep the
    // order it came in, whichever direction is given.
    struct Case {
        int key;
        bool ascending;
        QStringList order;
    } cases[] = {
        {erased::KeySize, true, {"c", "A.doc", "b.TXT"}}, // 3 GB after 1 MB: unsigned sizes
        {erased::KeySize, false, {"b.TXT", "A.doc", "c"}},
        {erased::KeyName, true, {"A.doc", "b.TXT", "c"}},
        {erased::KeyDeletor, true, {"A.doc", "c", "b.TXT"}}, // never shown: empty name first
        {erased::KeyType, true, {"c", "A.doc", "b.TXT"}},
        {0, true, {"b.TXT", "A.doc", "c"}},
        {5, false, {"b.TXT", "A.doc", "c"}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case; sorting the same list again would hand keys 0 and 5 the
        // order of the case before.
        QList<TErasedFileObject> list = entries;
        erased::SortErasedFiles(list, c.key, c.ascending);
        EXPECT_EQ(NamesOf(list), c.order) << "key " << c.key << (c.ascending ? " up" : " down");
    }
    EXPECT_EQ(erased::FileTypeOf("a.b.txt"), "txt");
    EXPECT_EQ(erased::FileTypeOf("noext"), "");
}

TEST(ErasedList, TypingFindsByThePrefixOrByTheLastCharacter)
{
    TNWErasedListView view;
    // The rows are apple 0, Banana 1, abacus 2 and cherry 3. "ab" passes apple and stops at 2.
    // "xb" begins no name, so its last letter is tried alone and finds Banana, whose capital does
    // not matter. "zz" fails both ways and gives -1.
    view.ListModel()->Entries() = {Entry("apple", 1), Entry("Banana", 2), Entry("abacus", 3), Entry("cherry", 4)};
    // The entries were put into the list behind the model's back, so its row count has to be
    // brought in line before the view is asked for rows.
    view.ListModel()->SyncCount();
    EXPECT_EQ(view.FindItem("ab", 0), 2);
    EXPECT_EQ(view.FindItem("a", 1), 2) << "from the start on, wrapping";
    EXPECT_EQ(view.FindItem("xb", 0), 1) << "nothing begins with XB: B alone";
    EXPECT_EQ(view.FindItem("zz", 0), -1);
    // Four entries make 0 to 3 the valid rows, so 4 is the first one past the end.
    EXPECT_THROW(view.GetFile(4), std::out_of_range);
}

TEST(ErasedTab, ListsTheFolderAndNamesEachDeletorOnce)
{
    Tab tab;
    // LoadDirectory is called without the waiting Load, because the blue label can be seen only
    // before the scan has ended.
    tab.form.LoadDirectory("DATA:PROJECTS\\Website Redesign");
    EXPECT_EQ(tab.form.StatusLabel()->styleSheet(), "color: #0000FF;") << "blue while the list loads";
    tab.Wait();
    EXPECT_EQ(tab.Names(), (QStringList{"Draft Layout.txt", "Meeting Notes 03.txt", "old-logo.bmp"}));
    EXPECT_EQ(tab.form.StatusLabel()->text(), " Total files: 3  (33 KB)");
    // The names are read through the model's display data, as the user sees them, and sorted
    // because the row order follows the kept sort.
    QStringList deletors;
    for (int i = 0; i < 3; ++i)
        deletors << tab.form.View()->ListModel()->index(i, TErasedListModel::DeletorColumn).data().toString();
    deletors.sort();
    EXPECT_EQ(deletors, (QStringList{"D00A002", "admin", "admin"})) << "a removed user shows as hex";
    tab.SelectAll({"Draft Layout.txt", "old-logo.bmp"});
    tab.form.UpdateStatus();
    EXPECT_EQ(tab.form.StatusLabel()->text(), " Total files: 3  (33 KB)   Selected: 2  (32 KB)");
    const QString exported = tab.form.ExportText();
    EXPECT_TRUE(exported.contains("Erased File List"));
    EXPECT_TRUE(exported.contains("DATA:PROJECTS\\Website Redesign"));
    EXPECT_TRUE(exported.contains("Exported from FS1 at "));
    EXPECT_TRUE(exported.contains("old-logo.bmp"));

    // The folder gets a live file but no erased one. The status must still say that nothing was
    // found, which shows that live files do not get into the list.
    MakeErased("T52EMPTY", {});
    ASSERT_EQ(nwclient::WriteServerFile("\\\\FS1\\DATA\\T52EMPTY\\only.txt", "x", refOf("FS1")), 0);
    tab.Load("DATA:T52EMPTY");
    EXPECT_EQ(tab.form.StatusLabel()->text(), " No files found ");
}

// The sort and the list's columns stay from one tab to the next.
TEST(ErasedTab, TheSortAndTheColumnsAreKept)
{
    int keptKey = 0;
    bool keptAscending = true;
    {
        // This tab is gone before the next one is built, so the second can have the width and the
        // sort only from what was kept outside the form. The starting sort is noted first, to be
        // put back at the end.
        Tab tab;
        keptKey = tab.form.View()->SortKey();
        keptAscending = tab.form.View()->SortAscending();
        tab.form.View()->setColumnWidth(TErasedListModel::DeletorColumn, 173);
        tab.form.View()->SetSort(3, false);
    }
    Tab again;
    EXPECT_EQ(again.form.View()->columnWidth(TErasedListModel::DeletorColumn), 173);
    EXPECT_EQ(again.form.View()->SortKey(), 3);
    EXPECT_FALSE(again.form.View()->SortAscending());
    // The other tests' tabs keep the sort they had.
    again.form.View()->SetSort(keptKey, keptAscending);
}

// Up to five purged entries leave the model row by row; from six on the list is rebuilt by a model
// reset. Both sides of the limit are run, each in a folder of its own with one file more than is
// selected, so that the list does not end up empty.
TEST(ErasedTab, FiveSelectedGoOneByOneAndSixRebuildTheList)
{
    for (const int count : {5, 6}) {
        SCOPED_TRACE(count);
        const QString folder = QStringLiteral("T52REB%1").arg(count);
        QStringList files;
        for (int i = 0; i < count + 1; ++i)
            files << QStringLiteral("f%1.txt").arg(i);
        MakeErased(folder, files);
        Tab tab;
        tab.Load("DATA:" + folder);
        ASSERT_EQ(tab.form.View()->ItemCount(), count + 1);
        // Takes f0 up to f(count - 1); the last file stays unselected and must be the only one
        // left.
        tab.SelectAll(files.mid(0, count));
        // The spies are set up after loading, so the signals of filling the list are not counted
        // as part of the purge.
        QSignalSpy removed(tab.form.View()->ListModel(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(tab.form.View()->ListModel(), &QAbstractItemModel::modelReset);
        tab.form.spb_PurgeClick();
        EXPECT_EQ(tab.Names(), QStringList{files.last()});
        EXPECT_EQ(tab.form.View()->ListModel()->rowCount(), 1);
        EXPECT_EQ(removed.count(), count == 5 ? 5 : 0);
        // Only whether a reset happened is compared, not how many there were.
        EXPECT_EQ(reset.count() > 0, count == 6);
        EXPECT_TRUE(tab.errors.isEmpty());
        EXPECT_TRUE(tab.questions.isEmpty());
    }
}

TEST(ErasedTab, ANameInUseAsksUntilFreeSkipKeepsAndCancelStops)
{
    MakeErased("T52NAME", {"x.txt", "y.txt", "z.txt"}, {"x.txt", "x2.txt", "y.txt"});
    {
        Tab tab;
        tab.Load("DATA:T52NAME");
        // x.txt is in use, and so is the x2.txt typed for it, so the question comes again with
        // x2.txt as the name; x3.txt is free and ends it. The third answer skips y.txt. z.txt has
        // no live twin and is salvaged without a question.
        tab.names = {{TRenDlg::Ok, "x2.txt"}, {TRenDlg::Ok, "x3.txt"}, {TRenDlg::Skip, QString()}};
        tab.SelectAll();
        tab.form.spb_SalvageClick();
        EXPECT_EQ(tab.asked, (QStringList{"x.txt", "x2.txt", "y.txt"}));
        EXPECT_EQ(tab.Names(), QStringList{"y.txt"}) << "the skipped entry stays listed";
        EXPECT_TRUE(EntryExistsByRef(refOf("FS1"), "DATA:T52NAME", "x3.txt"));
        EXPECT_TRUE(EntryExistsByRef(refOf("FS1"), "DATA:T52NAME", "z.txt"));
        // Reading the data shows that x3.txt holds the erased file and not a copy of the live
        // x.txt, which contains "present".
        QByteArray data;
        ASSERT_EQ(nwclient::ReadServerFile("\\\\FS1\\DATA\\T52NAME\\x3.txt", data, refOf("FS1")), 0);
        EXPECT_EQ(data, "erased x.txt");
    }
    MakeErased("T52CANCEL", {"p.txt", "q.txt"}, {"p.txt", "q.txt"});
    Tab tab;
    tab.Load("DATA:T52CANCEL");
    tab.SelectAll();
    tab.form.spb_SalvageClick(); // no answers: Cancel
    // Cancel at p.txt ends the whole run: q.txt is in use as well but is never asked about, and
    // both entries stay listed.
    EXPECT_EQ(tab.asked, QStringList{"p.txt"});
    EXPECT_EQ(tab.Names(), (QStringList{"p.txt", "q.txt"}));
}

TEST(ErasedTab, SalvageRestoresTheCreatorAndDates)
{
    // A tab of no page restores the creator, as the option's default does.
    ASSERT_TRUE(TOptionGlobals().restoreCreatorOnSalvage);
    MakeErased("T52CRE", {"c.txt"});
    Tab tab;
    tab.Load("DATA:T52CRE");
    ASSERT_EQ(tab.form.View()->ItemCount(), 1);
    // The entry is copied before the salvage, because its owner and dates are needed for
    // comparison once it has left the list.
    const TErasedFileObject e = tab.form.View()->GetFile(0);
    tab.yes = true;
    tab.form.spb_SalvageClick();
    EXPECT_EQ(tab.questions, QStringList{"Do you want to salvage all files?"});
    TNWEntryInfo info{};
    ASSERT_TRUE(GetEntryInfoByRef(refOf("FS1"), "DATA:T52CRE\\c.txt", info, SearchFiles));
    EXPECT_EQ(info.creatorId, e.OwnerID);
    // The entry's creation value holds the date in its upper 16 bits, so the shift leaves the part
    // that compares with creationDate. The time of day is not checked here.
    EXPECT_EQ(info.creationDate, e.CreationDateTime >> 16);
}

TEST(ErasedTab, PurgeWithoutSelectionAsks)
{
    MakeErased("T52ASK", {"a.txt", "b"});
    Tab tab;
    tab.Load("DATA:T52ASK");
    // With no row selected the purge means the whole list, and only then is the question asked. A
    // "no" must leave both entries, a "yes" must take both.
    tab.form.View()->clearSelection();
    tab.yes = false;
    tab.form.spb_PurgeClick();
    EXPECT_EQ(tab.questions, QStringList{"Do you want to purge all erased files?"});
    EXPECT_EQ(tab.Names(), (QStringList{"a.txt", "b"}));
    tab.yes = true;
    tab.form.spb_PurgeClick();
    EXPECT_TRUE(tab.Names().isEmpty()) << "a name without a dot goes too";
    // Loading again reads the folder anew, so the entries are shown to be gone from the server and
    // not merely from the list.
    tab.Load("DATA:T52ASK");
    EXPECT_EQ(tab.form.View()->ItemCount(), 0);
}

TEST(ErasedTab, AFolderChangedDuringAScanListsTheNewestFolder)
{
    QStringList many;
    // Twelve entries under the delay set below keep the first scan busy well past the 60 ms wait,
    // so the second load meets a scan still running.
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("m%1.txt").arg(i);
    MakeErased("T52SLOW", many);
    MakeErased("T52NEW", {"new.txt"});
    // Every scan call is slow, so the first folder is still being read.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::erased::ScanErasedEntry, 0, 40, false), 0);
    Tab tab;
    // Set up before the first load, so an end signal from either scan would be counted. Two loads
    // with one signal show that only the second one reported its end.
    QSignalSpy ended(tab.form.View(), &TNWErasedListView::terminateScanning);
    tab.form.LoadDirectory("DATA:T52SLOW");
    QTest::qWait(60);
    EXPECT_TRUE(tab.form.View()->IsScanning());
    tab.form.LoadDirectory("DATA:T52NEW");
    tab.Wait();
    // The delay is cleared only after the second listing is in, and before the checks, so that it
    // does not slow the tests that follow.
    nwclient::SimClearFaults();
    EXPECT_EQ(tab.Names(), QStringList{"new.txt"});
    EXPECT_EQ(ended.count(), 1) << "the broken scan does not end the listing";
}
