// The folder list on the real simulator: loading, typed search, selection
// by masks, sorting, changes made elsewhere and icons.
#include "shell/files/views/FileIcons.h"
#include "shell/files/views/FileListModel.h"
#include "shell/files/views/NWFileListView.h"
#include "netware/filescore/FileNotificator.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace disktest;

namespace {

// A plain red 16 by 16 icon as file content, so that a test can recognise it by the colour of one
// pixel. The buffer writes straight into data.
QByteArray icoFile()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "ICO");
    return data;
}

// A list view on a folder of FS1 that is already loaded when the constructor returns. The
// connection is set before the directory, because setting the directory starts the load.
struct Folder {
    explicit Folder(const QString& dir)
    {
        view.SetConnRef(refOf("FS1"));
        view.SetDirectory(dir);
        view.WaitForList();
    }
    // Names in row order, so comparing them also checks the sort.
    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < view.ItemCount(); ++i)
            names << view.GetItemName(i);
        return names;
    }
    QStringList Selected() const
    {
        QStringList names;
        for (int i : view.SelectedIndexes())
            names << view.GetItemName(i);
        return names;
    }
    TNWFileListView view;
};

} // namespace

TEST(FolderList, LoadsSortsAndFindsTypedNames)
{
    writeFile("FS1", "DATA", "T48V/report.txt", QByteArray(10, 'a'));
    writeFile("FS1", "DATA", "T48V/Replies.doc", QByteArray(300, 'b'));
    writeFile("FS1", "DATA", "T48V/apple.TXT", QByteArray(20, 'c'));
    writeFile("FS1", "DATA", "T48V/xylo.dat", QByteArray(5, 'd'));
    makeFolder("FS1", "DATA", "T48V/Sub");
    Folder folder("DATA:T48V");
    TNWFileListView& view = folder.view;
    EXPECT_EQ(view.ItemCount(), 4); // no folders without ScanDirs
    view.SetScanDirs(true);
    view.WaitForList();
    ASSERT_EQ(view.ItemCount(), 5);
    // 10 + 300 + 20 + 5 bytes; the folder adds nothing.
    EXPECT_EQ(view.TotalSize(), 335.0);
    EXPECT_EQ(view.UncDirectory().toUpper(), QStringLiteral("\\\\FS1\\DATA\\T48V\\"));

    // Size ascending: folders first; descending: last.
    view.SortItems(TFileListModel::SizeColumn, true);
    // The file sizes run 5, 10, 20, 300 here. The folder's place follows the direction too, so the
    // descending list below is the exact reverse.
    EXPECT_EQ(folder.Names(), (QStringList{"Sub", "xylo.dat", "report.txt", "apple.TXT", "Replies.doc"}));
    view.SortItems(TFileListModel::SizeColumn, false);
    EXPECT_EQ(folder.Names(), (QStringList{"Replies.doc", "apple.TXT", "report.txt", "xylo.dat", "Sub"}));
    view.SortItems(TFileListModel::NameColumn, true);
    EXPECT_EQ(folder.Names(), (QStringList{"Sub", "apple.TXT", "Replies.doc", "report.txt", "xylo.dat"}));

    // Typed search: from the start index on, wrapping; a text nothing
    // begins with falls back to its last letter.
    EXPECT_EQ(view.FindItem("rep", 0), 2);
    // The rows are now 0 Sub, 1 apple.TXT, 2 Replies.doc, 3 report.txt, 4 xylo.dat. The start row
    // itself counts, so 3 finds report.txt, while 4 runs past the end and wraps to Replies.doc.
    // "repx" matches nothing and is searched again as "x", which gives 4; "q" has no match even as
    // a single letter.
    EXPECT_EQ(view.FindItem("rep", 3), 3);
    EXPECT_EQ(view.FindItem("rep", 4), 2);
    EXPECT_EQ(view.FindItem("repx", 0), 4);
    EXPECT_EQ(view.FindItem("q", 0), -1);
    view.show();
    view.setFocus();
    view.SetFocusedIndex(0);
    QTest::keyClicks(&view, "rep");
    EXPECT_EQ(view.FocusedIndex(), 2);
    // The key continues the text typed before: "repx" falls back to "x", as in the direct call
    // above.
    QTest::keyClicks(&view, "x");
    EXPECT_EQ(view.GetItemName(view.FocusedIndex()), QStringLiteral("xylo.dat"));

    // A sort keeps the selection on its entries.
    view.clearSelection();
    // Selected by name, since the descending sort that follows moves the row from 3 to 1.
    view.SetSelected(view.FindFileIndex("report.txt"), true);
    view.SortItems(TFileListModel::NameColumn, false);
    EXPECT_EQ(folder.Selected(), (QStringList{"report.txt"}));
    // A descending sort has a code without 256. Adding 256 means ascending, so 259 splits into key
    // 3 and ascending, and reads back as 259.
    EXPECT_EQ(view.GetSortCode(), 2);
    view.SetSortCode(256 + 3);
    EXPECT_EQ(view.SortKey(), 3);
    EXPECT_TRUE(view.SortAscending());
    EXPECT_EQ(view.GetSortCode(), 259);

    EXPECT_EQ(view.GetFile(0).Name, view.GetItemName(0));
    try {
        // Five entries have the indexes 0 to 4, so 5 is the first one out of range. The exception
        // text must carry the index asked for.
        view.GetFile(5);
        ADD_FAILURE() << "no range error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Index out of bounds (5)");
    }
}

TEST(FolderList, SelectsByMasksBothWays)
{
    for (const char* name : {"a.txt", "b.TXT", "c.doc", "d.dat"})
        writeFile("FS1", "DATA", QStringLiteral("T48M/") + name, "x");
    Folder folder("DATA:T48M");
    TNWFileListView& view = folder.view;
    view.SortItems(TFileListModel::NameColumn, true);
    // Created after the sort, so that it counts only what the selection calls send.
    QSignalSpy changes(&view, &TFileListView::itemChange);

    // The mask ignores case: "*.TXT" takes a.txt as well as b.TXT. The focus goes to the first
    // match.
    view.SelectByMask("*.TXT", true);
    EXPECT_EQ(folder.Selected(), (QStringList{"a.txt", "b.TXT"}));
    EXPECT_EQ(view.FocusedIndex(), 0);
    // One notice for the whole batch.
    ASSERT_EQ(changes.count(), 1);
    // A batch has no single row to report, so the notice carries -1.
    EXPECT_EQ(changes.first().first().toInt(), -1);

    view.selectAll();
    // With false the matches leave the selection and the other entries keep theirs.
    view.SelectByMask("*.txt", false);
    EXPECT_EQ(folder.Selected(), (QStringList{"c.doc", "d.dat"}));
    // Masks are separated by semicolons. Both matches are selected already, so the selection stays
    // the same and only the focus moves, to c.doc in row 2.
    view.SelectByMask("*.doc;*.dat", true);
    EXPECT_EQ(folder.Selected(), (QStringList{"c.doc", "d.dat"}));
    EXPECT_EQ(view.FocusedIndex(), 2);

    view.InvertSelection();
    EXPECT_EQ(folder.Selected(), (QStringList{"a.txt", "b.TXT"}));
    // After an inversion the focus is on the first entry that is now selected.
    EXPECT_EQ(view.FocusedIndex(), 0);
    EXPECT_EQ(view.SelSize(), 2u);
}

TEST(FolderList, TheSameFolderReloadsWhenIdleAndNotWhileLoading)
{
    for (int i = 0; i < 300; ++i)
        writeFile("FS1", "DATA", QStringLiteral("T48R/file%1.txt").arg(i), "x");
    TNWFileListView view;
    QSignalSpy ended(&view, &TNWFileListView::terminateScanning);
    view.SetConnRef(refOf("FS1"));
    view.SetDirectory("DATA:T48R");
    EXPECT_TRUE(view.IsLoading());
    view.SetDirectory("DATA:T48R"); // loading: nothing happens
    view.WaitForList();
    // Two requests, one end: the second was ignored and did not start the load over.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(view.ItemCount(), 300);

    view.SetDirectory("DATA:T48R"); // idle: loads again
    EXPECT_TRUE(view.IsLoading());
    view.WaitForList();
    EXPECT_EQ(ended.count(), 2);
    EXPECT_EQ(view.ItemCount(), 300);

    // Another folder while one loads: only the newest is shown.
    writeFile("FS1", "DATA", "T48R2/only.txt", "x");
    view.SetDirectory("DATA:T48R");
    view.SetDirectory("DATA:T48R2");
    view.WaitForList();
    EXPECT_EQ(view.Directory(), QStringLiteral("DATA:T48R2"));
    EXPECT_EQ(view.ItemCount(), 1);
    // Two ends from before and one for T48R2. The load of T48R that was replaced sends no end of
    // its own.
    EXPECT_EQ(ended.count(), 3);

    // An empty folder while one loads: the list stays empty.
    view.SetDirectory("DATA:T48R");
    view.SetDirectory(QString());
    view.WaitForList();
    // Entries of the abandoned load that still arrived would show up here.
    EXPECT_EQ(view.ItemCount(), 0);
}

TEST(FolderList, FollowsChangesMadeElsewhere)
{
    writeFile("FS1", "DATA", "T48F/keep.txt", "x");
    writeFile("FS1", "DATA", "T48F/gone.txt", "x");
    Folder folder("DATA:T48F");
    TNWFileListView& view = folder.view;
    // Fixes the rows as gone.txt 0 and keep.txt 1, which the row numbers below rely on.
    view.SortItems(TFileListModel::NameColumn, true);
    QSignalSpy changes(&view, &TFileListView::itemChange);

    // A rename of a name the list does not hold changes nothing, tells
    // nothing.
    view.FileChanged(FileChangeKind::Renamed, "DATA:T48F\\nosuch.txt", nullptr, "other.txt");
    EXPECT_EQ(folder.Names(), (QStringList{"gone.txt", "keep.txt"}));
    EXPECT_EQ(changes.count(), 0);

    // FileChanged is called directly and the file on the server keeps its old name, so the new one
    // can come only from the notice.
    view.FileChanged(FileChangeKind::Renamed, "DATA:T48F\\keep.txt", nullptr, "kept.doc");
    EXPECT_EQ(folder.Names(), (QStringList{"gone.txt", "kept.doc"}));
    // The type has to be worked out anew from the new extension.
    EXPECT_EQ(view.GetFile(1).TypeName, QStringLiteral("doc"));
    // The number of notices for a rename is left open; only the last one has to name the row.
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(changes.last().first().toInt(), 1); // the renamed item

    view.FileChanged(FileChangeKind::Removed, "DATA:T48F\\gone.txt", nullptr, {});
    EXPECT_EQ(folder.Names(), (QStringList{"kept.doc"}));

    // Inside a batch the notices wait for its end.
    writeFile("FS1", "DATA", "T48F/new.txt", "12345");
    // Drops the notices of the rename and the removal, so that the counts below belong to the
    // batch alone.
    changes.clear();
    view.BeginFileChanges();
    view.FileChanged(FileChangeKind::Added, "DATA:T48F\\new.txt", nullptr, {});
    view.FileChanged(FileChangeKind::Added, "DATA:T48F\\new.txt", nullptr, {}); // refilled, not twice
    EXPECT_EQ(changes.count(), 0);
    view.EndFileChanges();
    // Two additions inside the batch end in one notice.
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(view.ItemCount(), 2);
    // The search ignores case. The 5 bytes are those of the content "12345" written before the
    // notice, which itself gives no size.
    EXPECT_EQ(view.GetFile(view.FindFileIndex("NEW.TXT")).Size, 5u);
    view.EndFileChanges(); // never below zero
    EXPECT_FALSE(view.InFileChanges());
}

TEST(FolderList, ListensToTheNotificatorForItsFolder)
{
    writeFile("FS1", "DATA", "T49N/a.txt", "x");
    writeFile("FS1", "DATA", "T49N/b.txt", "x");
    writeFile("FS1", "DATA", "T49M/c.txt", "x");
    // Lists the folders a view is registered for. The pointer is only compared and never followed,
    // so it may belong to a view that is already destroyed.
    auto listed = [](const QObject* view) {
        QStringList folders;
        for (const TFileNotificator::Listener& l : FileNotificator().Listeners())
            if (l.control == view)
                folders << l.directory;
        return folders;
    };
    // Held by pointer so that the view can be destroyed in the middle of the test.
    auto folder = std::make_unique<Folder>("DATA:T49N");
    TNWFileListView& view = folder->view;
    EXPECT_EQ(listed(&view), QStringList{"DATA:T49N"});

    // A change reported anywhere reaches the view of its folder, in any case.
    FileNotificator().BeginChanges("data:t49n");
    // a.txt still exists on the server; it leaves the list because of the notice and not because
    // of a new scan.
    FileNotificator().NotifyChange(FileChangeKind::Removed, "data:t49n\\A.TXT");
    EXPECT_TRUE(view.InFileChanges());
    FileNotificator().EndChanges("data:t49n");
    EXPECT_FALSE(view.InFileChanges());
    EXPECT_EQ(folder->Names(), QStringList{"b.txt"});
    // The name B.TXT would match an entry of this list, so only the folder part keeps b.txt in it.
    FileNotificator().NotifyChange(FileChangeKind::Removed, "DATA:T49M\\B.TXT"); // another folder's
    EXPECT_EQ(folder->Names(), QStringList{"b.txt"});

    // A new folder moves the registration; an empty one drops it.
    view.SetDirectory("DATA:T49M");
    view.WaitForList();
    EXPECT_EQ(listed(&view), QStringList{"DATA:T49M"});
    view.SetDirectory("");
    EXPECT_TRUE(listed(&view).isEmpty());
    // Registers the view again, so that its destructor has a registration to remove.
    view.SetDirectory("DATA:T49N");
    view.WaitForList();
    // Taken while the view exists; reset below destroys it.
    const QObject* gone = &view;
    folder.reset();
    EXPECT_TRUE(listed(gone).isEmpty());
}

TEST(FolderList, IconsArriveByNameAfterASort)
{
    writeFile("FS1", "DATA", "T48I/zz.ico", icoFile());
    writeFile("FS1", "DATA", "T48I/notes.txt", "x");
    writeFile("FS1", "DATA", "T48I/aa.unknownext", "x");
    writeFile("FS1", "DATA", "T48I/setup.exe", "x");
    Folder folder("DATA:T48I");
    TNWFileListView& view = folder.view;
    // The retriever started at the end of the load; the order changes
    // while it works.
    view.SortItems(TFileListModel::NameColumn, false);
    // The sort has moved the rows by now, so a result stored by its old row would land on the
    // wrong entry. The wait is limited to ten seconds, so a stuck retriever fails the test instead
    // of hanging it.
    ASSERT_TRUE(WaitForCondition([&] { return !view.IconRetrieverActive(); }, 10000));
    QApplication::processEvents();
    // Results can still wait in the event queue or the dispatcher; both are emptied before the
    // icons are read.
    MainThreadDispatcher::RunPending();
    const filelist::TFileObject& ico = view.GetFile(view.FindFileIndex("zz.ico"));
    EXPECT_FALSE(fileicons::IsGenericIcon(ico.IconIndex));
    // Red in the middle shows that the picture came out of zz.ico itself.
    EXPECT_EQ(fileicons::IconAt(ico.IconIndex).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_FALSE(ico.IconPending);
    // Executables keep the executable icon; an unknown type the default.
    EXPECT_EQ(view.GetFile(view.FindFileIndex("setup.exe")).IconIndex, fileicons::ExecutableIcon);
    EXPECT_EQ(view.GetFile(view.FindFileIndex("aa.unknownext")).IconIndex, fileicons::DefaultIcon);
    EXPECT_EQ(view.GetFile(view.FindFileIndex("aa.unknownext")).TypeName, QStringLiteral("unknownext"));
    // The type name is the MIME comment where the database knows the type.
    const QString textType = view.GetFile(view.FindFileIndex("notes.txt")).TypeName;
    // Only checked for being there: the MIME comment depends on the system's database and
    // language.
    EXPECT_FALSE(textType.isEmpty());
}

TEST(FolderList, AHundredThousandEntriesShowTheirFirstScreen)
{
    // The list is virtual: the table asks only for the rows it paints.
    TNWFileListView view;
    QList<filelist::TFileObject> entries;
    entries.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        filelist::TFileObject entry;
        // Pads with zeros to six digits: 42 gives FILE000042.TXT.
        entry.Name = QStringLiteral("FILE%1.TXT").arg(i, 6, 10, QLatin1Char('0'));
        entry.Size = std::uint32_t(i * 37);
        // DOS date and time in one value. The upper half holds the years since 1980 from bit 9,
        // the month from bit 5 and the day; the lower half the hour from bit 11 and the minutes
        // from bit 5. Here the halves are 22638 and 21440, the latter being 10:30.
        entry.Modified = (std::uint32_t(((2024 - 1980) << 9) | (3 << 5) | 14) << 16) | (10 << 11) | (30 << 5);
        entry.Created = entry.Modified;
        entry.TypeName = QStringLiteral("TXT");
        entries << entry;
    }
    // Goes straight into the model, so no server and no load take part.
    view.ListModel()->Append(entries);
    EXPECT_EQ(view.ItemCount(), 100000);
    // Room for 40 rows, the header and 4 pixels to spare.
    view.resize(900, 40 * view.verticalHeader()->defaultSectionSize() + view.horizontalHeader()->sizeHint().height() + 4);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.rowAt(0), 0);
    // Forty full rows would end at index 39; one row less is accepted.
    EXPECT_GE(view.rowAt(view.viewport()->height() - 1), 38);
    // Saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral(KAL_BUILD_DIR "/screenshots"));
    EXPECT_TRUE(view.grab().save(QStringLiteral(KAL_BUILD_DIR "/screenshots/file-list-100000.png")));
}
