// The disk manager page on the real simulator, shown offscreen: following
// the server, navigation, folders removed behind it, its commands, the
// desktop's "Open" through a private copy, and the properties tabs.
#include "netware/filescore/DirectoryOps.h"
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "console/files/diskman/DirPropsTab.h"
#include "console/files/diskman/DiskManDrag.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/diskman/FilePropsTab.h"
#include "console/files/diskman/LocalCopyOpener.h"
#include "console/files/diskman/MaxDirSizeDlg.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "netware/setparams/SetReads.h"
#include "shell/ConsoleOptions.h"
#include "shell/DragPictures.h"
#include "shell/KLViewPlugin.h"
#include "shell/NWConn.h"
#include "testsupport/DiskPageFixture.h"
#include "netware/DirEntries.h"
#include "netware/NDSObjects.h"
#include "netware/ServerOperations.h"
#include "netware/Volumes.h"
#include "platform/Registry.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/ServerMgmtClient.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace disktest;

namespace {

// The page on a server's connection, with the entries of its server.
struct Page : testsupport::DiskPage {
    using DiskPage::DiskPage;
    // Looks for files unless told otherwise, so a folder needs SearchDirs. A failed read is
    // recorded as a test failure but does not stop the test; the caller then gets the structure
    // that started out zeroed.
    TNWEntryInfo Entry(const QString& path, std::uint16_t search = SearchFiles)
    {
        TNWEntryInfo info{};
        EXPECT_TRUE(GetEntryInfoByRef(ConnRef(conn->GetConnRef()), path, info, search)) << path.toStdString();
        return info;
    }
};

// An existing connection to the server is reused, and the user name counts only when a new one has
// to be made. Tests therefore share connections. The result of the attach is not looked at here: a
// ref that stays 0 is how callers notice a failure.
ConnRef attach(const QString& server, const QString& user)
{
    ConnRef ref = FindConnRefByServer(server, true);
    if (ref == 0)
        nwclient::AttachToServer(server, user, ref);
    return ref;
}

// A stand-in program first on PATH that writes its arguments, one a line,
// to <name>.args beside it.
struct RecordingProgram {
    // Writes the script, makes it executable and puts its folder in front of PATH, so a program
    // started by bare name finds this one before the real one.
    explicit RecordingProgram(const QString& name) : script(dir.filePath(name))
    {
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The arguments go to a temporary name first and are renamed when complete, because
        // Arguments() polls for the final name and must not read a half-written list. $0 is the
        // path the script was started by, which puts the result beside it.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        oldPath = qgetenv("PATH");
        qputenv("PATH", dir.path().toUtf8() + ':' + oldPath);
    }
    // Puts back the PATH found at construction. Two recorders in one scope undo each other
    // correctly because they are destroyed in reverse order.
    ~RecordingProgram() { qputenv("PATH", oldPath); }
    // The arguments of the last run; empty when it did not run within 5 s.
    QStringList Arguments()
    {
        // Waits in the event loop, so the page keeps working while the started program runs. The
        // file is removed after reading, which makes the next call wait for the next run. Empty
        // lines are dropped: the one after the last newline, and with it any empty argument.
        QFile f(script + QStringLiteral(".args"));
        QElapsedTimer t;
        t.start();
        while (!f.exists() && t.elapsed() < 5000)
            QTest::qWait(20);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        lines.removeAll(QString());
        f.remove();
        return lines;
    }
    // Has to stay declared before script, since members are initialised in declaration order and
    // script is built from dir.
    QTemporaryDir dir;
    QString script;
    QByteArray oldPath;
};

// Reads the file from the volume's folder on disk, past the page and its connection. A file that
// cannot be opened gives the same empty result as an empty file.
QByteArray readVolumeFile(const QString& server, const QString& volume, const QString& relative)
{
    QFile f(volumeFolder(server, volume) + u'/' + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DiskManPage, FollowsTheServerAndKeepsTheFolder)
{
    const ConnRef apps = attach("APPS", "admin.corp");
    ASSERT_NE(apps, 0u);
    Page p(refOf("FS1"));
    p.Go("SYS:PUBLIC");
    EXPECT_EQ(p.page->GetCurrentDir(), "SYS:PUBLIC");
    EXPECT_TRUE(p.page->DiskView()->FindNodeByPath("DATA:").isValid()); // FS1's volume

    // The connection object is switched under the living page. Refresh makes the page notice, and
    // the wait lets the tree finish its update before its nodes are checked. SYS:PUBLIC is found
    // on the new server as well, so the folder can be kept, while DATA: has to give way to APPS:.
    p.conn->SetConnRef(int(apps));
    p.page->Refresh(false);
    p.page->DiskView()->WaitForUpdate();
    EXPECT_EQ(p.page->DiskView()->GetConnRef(), apps);
    // Compared in upper case, so the spelling the new server uses for the folder does not matter.
    EXPECT_EQ(p.page->GetCurrentDir().toUpper(), "SYS:PUBLIC");
    EXPECT_TRUE(p.page->DiskView()->FindNodeByPath("APPS:").isValid());
    EXPECT_FALSE(p.page->DiskView()->FindNodeByPath("DATA:").isValid());
    EXPECT_TRUE(p.warnings.isEmpty()) << p.warnings.join(" | ").toStdString();
}

TEST(DiskManPage, UpHistoryAndGoTo)
{
    for (const char* dir : {"T49H/A", "T49H/B", "T49H/C", "T49H/D"})
        makeFolder("FS1", "DATA", QString::fromLatin1(dir));
    Page p(refOf("FS1"));
    p.Go("DATA:");
    EXPECT_FALSE(p.page->Action("sbt_UpDir")->isEnabled()); // a volume root
    p.Go("DATA:T49H\\A");
    EXPECT_TRUE(p.page->Action("sbt_UpDir")->isEnabled());
    p.Go("DATA:T49H\\B");
    p.Go("DATA:T49H\\C");
    // Visited so far are DATA:, A, B and C, so two steps back from C is A, and B and C remain
    // ahead of it.
    p.page->GoBack(2);
    EXPECT_EQ(p.page->GetCurrentDir(), "DATA:T49H\\A");
    EXPECT_TRUE(p.page->Action("AForward")->isEnabled());
    p.Go("DATA:T49H\\D");
    // Going to D from the middle of the history does not cut off B and C: D is appended after them
    // and becomes the current entry, so the back list from D reads C, B, A. Only the last four
    // entries are compared, because the folders visited before them are in the list too.
    const QStringList items = p.page->History().Items();
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items.mid(items.size() - 4),
              (QStringList{"DATA:T49H\\A", "DATA:T49H\\B", "DATA:T49H\\C", "DATA:T49H\\D"}));
    EXPECT_EQ(p.page->History().Current(), items.size() - 1);
    EXPECT_EQ(p.page->History().GetBackList().mid(0, 3),
              (QStringList{"DATA:T49H\\C", "DATA:T49H\\B", "DATA:T49H\\A"}));

    // The same folder twice in a row is one entry.
    const qsizetype before = p.page->History().Items().size();
    // Selecting the current folder again must leave the count as it was, or each refresh would add
    // a step to the back list.
    p.page->RefreshSelection();
    EXPECT_EQ(p.page->History().Items().size(), before);

    p.page->GoUp();
    EXPECT_EQ(p.page->GetCurrentDir(), "DATA:T49H");
    p.page->GoUp();
    EXPECT_EQ(p.page->GetCurrentDir(), "DATA:");

    // "Change directory": typed paths resolve against the current folder.
    p.page->Hooks().pickGotoDir = [](ConnRef, const QString& base, const QString& shown) {
        // The hook gets two forms of the folder: the base for resolving ends in a backslash at a
        // volume root, the shown one does not.
        EXPECT_EQ(base, "DATA:\\");
        EXPECT_EQ(shown, "DATA:");
        return QStringLiteral("T49H\\B");
    };
    p.page->GoTo();
    EXPECT_EQ(p.page->GetCurrentDir(), "DATA:T49H\\B");
    // Resolved from DATA:T49H\B, the two dots lead to DATA:T49H and the rest to DATA:T49H\C.
    p.page->Hooks().pickGotoDir = [](ConnRef, const QString&, const QString&) { return QStringLiteral("..\\C"); };
    p.page->GoTo();
    EXPECT_EQ(p.page->GetCurrentDir(), "DATA:T49H\\C");
}

TEST(DiskManPage, ALinuxServerHidesTheNetWareItems)
{
    Page p(refOf("FS1"), [](TDiskManExtensions& extensions) {
        // The deleted files tab stays hidden until something is registered for it, so an empty
        // widget is registered to let its visibility depend on the server alone.
        extensions.RegisterTab(DiskTab::Deleted, [](TDiskManForm&) { return new QWidget; });
    });
    p.Go("SYS:");
    ASSERT_NE(p.page->Action("pm_DirArchivedDate"), nullptr);
    // Collects eight visibility flags in a fixed order, so one comparison with eight equal values
    // covers them all. A menu is judged by its menuAction, since the menu widget itself is visible
    // only while popped up.
    const auto shown = [&p] {
        return QList<bool>{p.page->Action("aPurge")->isVisible(),
                           p.page->Action("tbn_DiskRestrictions")->isVisible(),
                           p.page->Action("mm_MaxSpace")->isVisible(),
                           p.page->Action("mm_LastArchivedDate")->isVisible(),
                           p.page->Action("pm_DirArchivedDate")->isVisible(),
                           p.page->PageMenu("mnu_Volume")->menuAction()->isVisible(),
                           p.page->PageMenu("mnu_Erased")->menuAction()->isVisible(),
                           p.page->InfoTabs()->isTabVisible(p.page->InfoTabs()->indexOf(p.page->Sheet("SalvageSheet")))};
    };
    EXPECT_EQ(shown(), QList<bool>(8, true));
    EXPECT_TRUE(p.page->IsNetWarePage());
    // The flag alone changes nothing on the page; UpdateServer applies it. The way back is checked
    // below as well, so that hiding is not a one-way step.
    p.linux = true;
    p.page->UpdateServer();
    EXPECT_FALSE(p.page->IsNetWarePage());
    EXPECT_EQ(shown(), QList<bool>(8, false));
    p.linux = false;
    p.page->UpdateServer();
    EXPECT_EQ(shown(), QList<bool>(8, true));
}

TEST(DiskManPage, AFolderRemovedBehindThePageIsReportedOnceAndDropped)
{
    makeFolder("FS1", "DATA", "T49GONE/INNER");
    Page p(refOf("FS1"));
    p.Go("DATA:T49GONE\\INNER");
    // The folder goes from the disk together with its parent, so the page hears nothing of it and
    // still has the path as its current folder.
    ASSERT_TRUE(QDir(volumeFolder("FS1", "DATA") + "/T49GONE").removeRecursively());
    // The check has to fail, warn once with the path after a carriage return, and remove the node.
    // The two refreshes further down then find nothing left to report, so the warning count stays
    // at one.
    EXPECT_FALSE(p.page->CheckCurrentDir(true));
    ASSERT_EQ(p.warnings.size(), 1) << p.warnings.join(" | ").toStdString();
    EXPECT_EQ(p.warnings.first(), "Directory no longer exists\rDATA:T49GONE\\INNER");
    EXPECT_FALSE(p.page->DiskView()->FindNodeByPath("DATA:T49GONE\\INNER").isValid());
    p.page->RefreshSelection();
    p.page->Refresh(false);
    EXPECT_EQ(p.warnings.size(), 1);
}

// The demo hides APPS:GROUPWISE from jsmith.sales.corp behind an assignment
// of no rights on the volume he may read: his rights there cannot be read.
// The folder keeps its node; its own tabs (attributes, trustees, search,
// deleted files) hide and the volume tab comes to the front; a folder he
// can read shows them again, and for a manager the folder shows them too.
TEST(DiskManPage, AFolderWhoseRightsCannotBeReadKeepsItsNodeAndHidesItsTabs)
{
    const auto withTabs = [](TDiskManExtensions& extensions) {
        // These three tabs are visible only when registered, so empty widgets stand in for them.
        // DirSheet, the fourth name in ownTabs, needs no registration.
        for (DiskTab tab : {DiskTab::Trustees, DiskTab::Deleted, DiskTab::Search})
            extensions.RegisterTab(tab, [](TDiskManForm&) { return new QWidget; });
    };
    nwclient::ConnRef jsmith = 0;
    ASSERT_EQ(nwclient::AttachToServer("APPS", "jsmith.sales.corp", jsmith), 0);
    // Other tests look for the manager's connection to APPS.
    auto detach = qScopeGuard([&jsmith] { nwclient::DetachFromServer(jsmith); });
    // Both conditions make the case: the rights query fails while the folder itself still exists.
    // If the demo data changed, the test would stop here instead of failing further down for an
    // unclear reason.
    ASSERT_EQ(GetEffectiveRightsByRef(ConnRef(jsmith), "APPS:GROUPWISE"), -65536);
    ASSERT_TRUE(PathExists(ConnRef(jsmith), "APPS:GROUPWISE"));

    const QStringList ownTabs{"DirSheet", "RightSheet", "SearchSheet", "SalvageSheet"};
    const auto shownTabs = [&ownTabs](Page& p) {
        QStringList shown;
        for (const QString& name : ownTabs)
            if (p.page->InfoTabs()->isTabVisible(p.page->InfoTabs()->indexOf(p.page->Sheet(name))))
                shown << name;
        return shown;
    };
    {
        // The block ends the page's life before the connection it works on is detached.
        Page p{ConnRef(jsmith), withTabs};
        p.Go("APPS:");
        EXPECT_EQ(shownTabs(p), ownTabs);
        // With the directory tab in front, the later check shows a real switch to the volume tab,
        // not a tab that was in front all along.
        p.page->SetActiveInfoTab(p.page->DirTab());
        p.Go("APPS:GROUPWISE");
        EXPECT_EQ(p.page->GetCurrentDir(), "APPS:GROUPWISE");
        EXPECT_TRUE(p.page->DiskView()->FindNodeByPath("APPS:GROUPWISE").isValid());
        EXPECT_EQ(shownTabs(p), QStringList());
        EXPECT_EQ(p.page->InfoTabs()->currentWidget(), p.page->Sheet("VolSheet"));
        p.Go("APPS:");
        EXPECT_EQ(shownTabs(p), ownTabs);
        EXPECT_TRUE(p.warnings.isEmpty()) << p.warnings.join(" | ").toStdString();
        EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join(" | ").toStdString();
    }
    // The guard covers early exits through a failed assertion. On the normal path the connection
    // has to go now, because attach() looks for an existing connection to APPS first and could
    // otherwise hand jsmith's to the manager's page.
    detach.dismiss();
    nwclient::DetachFromServer(jsmith);
    Page manager(attach("APPS", "admin.corp"), withTabs);
    manager.Go("APPS:GROUPWISE");
    EXPECT_EQ(shownTabs(manager), ownTabs);
}

TEST(DiskManPage, CommandStatesFollowTheSelectionAndTheRegistrations)
{
    writeFile("FS1", "DATA", "T49CMD/ONE.TXT", "1");
    writeFile("FS1", "DATA", "T49CMD/TWO.TXT", "22");
    Page p(refOf("FS1"));
    p.Go("DATA:T49CMD");
    struct Case {
        QStringList selected;
        bool attributes, view;
    };
    // Attributes need at least one selected file, viewing and editing exactly one: no file gives
    // neither, one file gives both, two files give attributes only.
    const Case cases[] = {{{}, false, false}, {{"ONE.TXT"}, true, true}, {{"ONE.TXT", "TWO.TXT"}, true, false}};
    for (const Case& c : cases) {
        p.Select(c.selected);
        p.page->UpdateCommands();
        SCOPED_TRACE(c.selected.join(",").toStdString());
        EXPECT_TRUE(p.page->Action("mnu_DirCreate")->isEnabled());
        EXPECT_EQ(p.page->Action("pm_Attributes")->isEnabled(), c.attributes);
        EXPECT_EQ(p.page->Action("AViewFile")->isEnabled(), c.view);
        EXPECT_EQ(p.page->Action("AEdit")->isEnabled(), c.view);
        // Copying waits for its handler.
        EXPECT_FALSE(p.page->Action("ACopyFile")->isEnabled());
    }
    // Tabs of later work stay hidden; the file tab shows with a file.
    EXPECT_EQ(p.page->InfoTabs()->count(), 7);
    // Tabs with nothing registered still count among the seven; they are hidden, not left out, so
    // their indexes stay usable.
    EXPECT_FALSE(p.page->InfoTabs()->isTabVisible(p.page->InfoTabs()->indexOf(p.page->Sheet("RightSheet"))));
    EXPECT_FALSE(p.page->InfoTabs()->isTabVisible(p.page->InfoTabs()->indexOf(p.page->Sheet("SalvageSheet"))));

    int copies = 0;
    // Registering after the page was built is enough: the next UpdateCommands enables the action,
    // and one trigger runs the handler once.
    p.Extensions().RegisterCommand(DiskCmd::FileCopy, [&copies](TDiskManForm&) { ++copies; });
    p.Select({"ONE.TXT"});
    p.page->UpdateCommands();
    ASSERT_TRUE(p.page->Action("ACopyFile")->isEnabled());
    p.page->Action("ACopyFile")->trigger();
    EXPECT_EQ(copies, 1);
}

TEST(DiskManPage, NewFoldersAndRenamesInPlace)
{
    makeFolder("FS1", "DATA", "T49NEW");
    Page p(refOf("FS1"));
    p.Go("DATA:T49NEW");
    // CreateDirectory leaves the new node in its inline editor. Return with the text untouched
    // accepts the proposed name, and the event processing lets whatever the editor queued finish
    // before the next step. The assertion leaves only this lambda, not the test.
    const auto finishEdit = [&p] {
        auto* edit = p.page->DiskView()->viewport()->findChild<QLineEdit*>("DirRenameEdit");
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    EXPECT_EQ(p.page->CreateDirectory(), "New Folder");
    EXPECT_EQ(p.page->GetCurrentDir(), "DATA:T49NEW\\New Folder");
    finishEdit();
    // Creating a folder makes it the current one. Without going back to the parent, the second
    // folder would be created inside the first and would get no number.
    p.Go("DATA:T49NEW");
    EXPECT_EQ(p.page->CreateDirectory(), "New Folder(1)");
    finishEdit();
    EXPECT_TRUE(QDir(volumeFolder("FS1", "DATA") + "/T49NEW/New Folder(1)").exists());

    // Nothing typed keeps the name; a new one renames on the server.
    p.Go("DATA:T49NEW\\New Folder");
    EXPECT_TRUE(p.page->RenameDirectory(""));
    EXPECT_EQ(p.page->GetCurrentDir(), "DATA:T49NEW\\New Folder");
    EXPECT_TRUE(p.page->RenameDirectory("Renamed One"));
    EXPECT_EQ(p.page->GetCurrentDir(), "DATA:T49NEW\\Renamed One");
    EXPECT_TRUE(QDir(volumeFolder("FS1", "DATA") + "/T49NEW/Renamed One").exists());
    // A volume is not renamed.
    p.Go("DATA:");
    // Refused through the return value alone; the empty error list checked next shows that no
    // message appears.
    EXPECT_FALSE(p.page->RenameDirectory("OTHER"));
    EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join(" | ").toStdString();

    // On a volume without long names: NEWDIR, NEWDIR1, and upper case.
    const ConnRef legacy = attach("LEGACY", "SUPERVISOR");
    ASSERT_NE(legacy, 0u);
    // Confirms that long names are really absent on this volume, since the short names expected
    // below depend on it.
    ASSERT_FALSE(IsNameSpaceLoadedByRef(legacy, "SYS:", 4));
    makeFolder("LEGACY", "SYS", "T49DOS");
    Page dos(legacy);
    dos.Go("SYS:T49DOS");
    const auto finishDosEdit = [&dos] {
        auto* edit = dos.page->DiskView()->viewport()->findChild<QLineEdit*>("DirRenameEdit");
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    EXPECT_EQ(dos.page->CreateDirectory(), "NEWDIR");
    finishDosEdit();
    // Back to the parent for the same reason as above: NEWDIR is now taken there, so the next free
    // name is NEWDIR1.
    dos.Go("SYS:T49DOS");
    EXPECT_EQ(dos.page->CreateDirectory(), "NEWDIR1");
    finishDosEdit();
    dos.Go("SYS:T49DOS\\NEWDIR");
    EXPECT_TRUE(dos.page->RenameDirectory("lower"));
    EXPECT_EQ(dos.page->GetCurrentDir(), "SYS:T49DOS\\LOWER");
}

TEST(DiskManPage, CtrlFlipsTheMenuAndADropOnItselfDoesNothing)
{
    writeFile("FS1", "DATA", "T49MENU/FILE.TXT", "x");
    makeFolder("FS1", "DATA", "T49MENU/SUB");
    Page p(refOf("FS1"));
    p.Go("DATA:T49MENU");
    p.Select({"FILE.TXT"});
    TOptionValues& options = p.page->Options().Values();
    // Runs both settings against both states of Ctrl. With the option off, the plain click gives
    // FilePopup and Ctrl the desktop's menu; with it on, the two change places.
    for (bool desktopDefault : {false, true}) {
        options.explorerMenus = desktopDefault;
        QMenu* plain = p.page->ContextMenuFor(true, false, false);
        QMenu* ctrl = p.page->ContextMenuFor(true, true, false);
        ASSERT_TRUE(plain && ctrl);
        EXPECT_EQ(plain->objectName(), desktopDefault ? "DesktopFileMenu" : "FilePopup");
        EXPECT_EQ(ctrl->objectName(), desktopDefault ? "FilePopup" : "DesktopFileMenu");
    }
    // The desktop's menu: "Open" and the page's submenu, which "Explorer..."
    // leaves out.
    QMenu* desktop = p.page->BuildDesktopMenu(true, false);
    EXPECT_NE(desktop->findChild<QMenu*>("KalmoraMenu"), nullptr);
    EXPECT_TRUE(desktop->actions().value(0)->isEnabled());
    EXPECT_EQ(desktop->actions().value(0)->text(), "Open");
    EXPECT_EQ(p.page->BuildDesktopMenu(true, true)->findChild<QMenu*>("KalmoraMenu"), nullptr);
    QMenu* folder = p.page->BuildDesktopMenu(false, false);
    EXPECT_NE(folder->findChild<QMenu*>("KalmoraMenu"), nullptr);

    // Each handler notes its command number and the target the page reports at that moment, so a
    // wrong command and a wrong folder both show up in one comparison.
    QStringList runs;
    for (DiskCmd cmd : {DiskCmd::DirCopy, DiskCmd::DirMove, DiskCmd::FileCopy, DiskCmd::FileMove})
        p.Extensions().RegisterCommand(cmd, [&runs, cmd](TDiskManForm& page) {
            runs << QStringLiteral("%1 %2").arg(int(cmd)).arg(page.PopupTarget());
        });
    // Three drops that must run nothing: a folder on itself, the same with the target in lower
    // case, which shows that paths are compared without regard to case, and the selected files on
    // the folder they are already in.
    p.page->DropOnTree("DATA:T49MENU\\SUB", "DATA:T49MENU\\SUB", false, false);
    p.page->DropOnTree("DATA:T49MENU\\SUB", "data:t49menu\\sub", false, true);
    p.page->DropOnTree({}, "DATA:T49MENU", true, false); // the list's files onto their own folder
    EXPECT_TRUE(runs.isEmpty()) << runs.join(" | ").toStdString();
    // The third argument tells files from a folder, the fourth a copy from a move. This is a
    // folder copied to the volume root, followed by files moved into SUB; the tree source stays
    // empty for files.
    p.page->DropOnTree("DATA:T49MENU\\SUB", "DATA:", false, true);
    p.page->DropOnTree({}, "DATA:T49MENU\\SUB", true, false);
    EXPECT_EQ(runs, (QStringList{QStringLiteral("%1 DATA:").arg(int(DiskCmd::DirCopy)),
                                 QStringLiteral("%1 DATA:T49MENU\\SUB").arg(int(DiskCmd::FileMove))}));
}

TEST(DiskManPage, DragsStartInTheTreeAndTheListAndOnlyTheTreeTakesThem)
{
    writeFile("FS1", "DATA", "T49DRAG/SUB/X.TXT", "x");
    writeFile("FS1", "DATA", "T49DRAG/A.TXT", "a");
    QStringList runs;
    Page p(refOf("FS1"), [&runs](TDiskManExtensions& extensions) {
        for (DiskCmd cmd : {DiskCmd::FileCopy, DiskCmd::FileMove, DiskCmd::DirCopy, DiskCmd::DirMove})
            extensions.RegisterCommand(cmd, [&runs, cmd](TDiskManForm& page) {
                runs << QStringLiteral("%1 %2").arg(int(cmd)).arg(page.PopupTarget());
            });
    });
    // SUB is visited before its parent so that the tree has a node for it, whose rectangle is
    // needed below as both a press and a drop point.
    p.Go("DATA:T49DRAG\\SUB");
    p.Go("DATA:T49DRAG");
    TNWDisksView* tree = p.page->DiskView();
    TNWFileListView* list = p.page->FileView();
    auto* drag = p.page->findChild<TDiskManDrag*>();
    ASSERT_NE(drag, nullptr);
    const QPoint sub = tree->visualRect(tree->FindNodeByPath("DATA:T49DRAG\\SUB")).center();
    const QPoint folder = tree->visualRect(tree->FindNodeByPath("DATA:T49DRAG")).center();
    // Gives the centre of the file's first cell in viewport coordinates, the same ones a mouse
    // press in that view would have.
    auto rowOf = [](TNWFileListView* view, const QString& name) {
        return view->visualRect(view->model()->index(view->FindFileIndex(name), 0)).center();
    };
    const QPoint file = rowOf(list, "A.TXT");

    // Over the tree: the action follows Ctrl; a drop runs the command on the
    // folder under the pointer, nothing onto itself.
    struct Case {
        const char* what;
        // The press point belongs to this view, but the drop point is in the tree for every case,
        // as the events below are sent to the tree's viewport.
        QAbstractItemView* from;
        QPoint pressed, dropped;
        Qt::KeyboardModifiers keys;
        Qt::DropAction action;
        QString run; // empty: none
    } cases[] = {
        {"files moved", list, file, sub, Qt::NoModifier, Qt::MoveAction,
         QStringLiteral("%1 DATA:T49DRAG\\SUB").arg(int(DiskCmd::FileMove))},
        {"files copied", list, file, sub, Qt::ControlModifier, Qt::CopyAction,
         QStringLiteral("%1 DATA:T49DRAG\\SUB").arg(int(DiskCmd::FileCopy))},
        {"files onto their own folder", list, file, folder, Qt::NoModifier, Qt::MoveAction, QString()},
        {"a folder copied", tree, sub, tree->visualRect(tree->FindNodeByPath("DATA:")).center(), Qt::ControlModifier,
         Qt::CopyAction, QStringLiteral("%1 DATA:").arg(int(DiskCmd::DirCopy))},
        {"a folder onto itself", tree, sub, sub, Qt::NoModifier, Qt::MoveAction, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runs.clear();
        // The caller owns the data, and the two events only borrow the pointer, so it has to
        // outlive both of them.
        std::unique_ptr<QMimeData> mime(drag->MimeFor(c.from, c.pressed));
        ASSERT_NE(mime, nullptr);
        // Both actions are offered, and the tree picks one by the keys: Move without a key, Copy
        // with Ctrl. The enter is accepted even where the drop will do nothing; dropping something
        // onto itself is sorted out only at the drop.
        QDragEnterEvent enter(c.dropped, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, c.keys);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), c.action);
        QDropEvent drop(QPointF(c.dropped), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, c.keys);
        // A drop reaches an item view through its viewport. The handler runs before sendEvent
        // returns, so runs can be checked at once.
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        EXPECT_EQ(runs, c.run.isEmpty() ? QStringList() : QStringList{c.run});
    }
    // Two pixels above the lower edge lies below the single row, so there is nothing to drag and
    // no data is made.
    EXPECT_EQ(drag->MimeFor(list, QPoint(5, list->viewport()->height() - 2)), nullptr) << "nothing under the press";

    // Drags from elsewhere are refused: another program's text, another
    // page's views; the list takes no drops at all.
    QMimeData text;
    // The text is a valid path of this very tree, which shows that a matching path is not enough
    // to be taken.
    text.setText("DATA:T49DRAG");
    Page other(refOf("FS1"));
    other.Go("DATA:T49DRAG");
    // This drag has the right kind of data and comes from the same server and folder, but from
    // another page, so only its origin can be the ground for refusal.
    std::unique_ptr<QMimeData> foreign(
        other.page->findChild<TDiskManDrag*>()->MimeFor(other.page->FileView(), rowOf(other.page->FileView(), "A.TXT")));
    ASSERT_NE(foreign, nullptr);
    for (QMimeData* mime : {&text, foreign.get()}) {
        QDragEnterEvent enter(sub, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        EXPECT_FALSE(enter.isAccepted());
    }
    EXPECT_FALSE(list->viewport()->acceptDrops());
    // The shell's two pictures differ.
    EXPECT_FALSE(ShellDragPicture(TDragPicture::Copy).isNull());
    EXPECT_NE(ShellDragPicture(TDragPicture::Copy).toImage(), ShellDragPicture(TDragPicture::Move).toImage());
}

TEST(DiskManPage, ModuleFilesOpenByTheServerVersion)
{
    const ConnRef apps = attach("APPS", "admin.corp");
    ASSERT_NE(apps, 0u);
    // The file sets a parameter that can be read back, which makes it visible whether the server
    // executed it.
    writeFile("APPS", "SYS", "T49NCF/START.NCF", "# one setting\r\nSET Console Display Watchdog Logouts = ON\r\n");
    // A parameter that is not found gives a question mark, which matches neither ON nor OFF and so
    // fails the comparison.
    const auto watchdogLogouts = [apps] {
        const auto set = FindSetParameter(apps, "Console Display Watchdog Logouts", true);
        return set ? set->ValueText.trimmed().toUpper() : QStringLiteral("?");
    };
    // Has to be OFF at the start, or the ON further down would prove nothing.
    ASSERT_EQ(watchdogLogouts(), "OFF");
    Page p(apps);
    p.Go("SYS:T49NCF");
    p.Select({"START.NCF"});
    p.answer = false;
    // No is given first. The question is recorded either way, so the count reaches one here and
    // two after the second attempt.
    p.page->OpenSelected();
    ASSERT_EQ(p.questions.size(), 1);
    EXPECT_EQ(p.questions.first(), "Do you want to load module START.NCF on server APPS?");
    EXPECT_EQ(watchdogLogouts(), "OFF"); // No runs nothing
    EXPECT_TRUE(p.errors.isEmpty());
    p.answer = true;
    p.page->OpenSelected();
    EXPECT_EQ(p.questions.size(), 2);
    EXPECT_EQ(watchdogLogouts(), "ON"); // the server ran the file
    EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join(" | ").toStdString();
    QString answer;
    // Returns the setting to the value this test asserted at its start, as the simulator's state
    // outlives the page.
    nwclient::SimRunConsoleCommand("APPS", "SET Console Display Watchdog Logouts = OFF", answer);

    // Before 4.10 a module file opens on the workstation like any other.
    const ConnRef old = attach("OLD4", "SUPERVISOR");
    ASSERT_NE(old, 0u);
    writeFile("OLD4", "SYS", "T49NCF/START.NCF", "LOAD MONITOR\r\n");
    // Has to exist before the file is opened, so that the opening finds this script on PATH and
    // not the real desktop opener.
    RecordingProgram opener("xdg-open");
    Page o(old);
    o.Go("SYS:T49NCF");
    o.Select({"START.NCF"});
    o.page->OpenSelected();
    EXPECT_TRUE(o.questions.isEmpty());
    const QStringList args = opener.Arguments();
    // The opener gets a single argument, the path of the local copy, which keeps the file's own
    // name so that the desktop can choose by extension.
    ASSERT_EQ(args.size(), 1) << o.errors.join(" | ").toStdString();
    EXPECT_TRUE(args.first().endsWith("/START.NCF"));
    QFile copy(args.first());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "LOAD MONITOR\r\n");
    // The copy lives in a folder of the user alone.
    const QFileInfo folder(o.page->Opener()->Folder());
    // Masks out everything but the group and other bits; all six have to be clear, while the
    // owner's bits may be anything.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                      QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

TEST(DiskManPage, ExternalEditorGetsTheLocalCopyAndChangesGoBack)
{
    writeFile("FS1", "DATA", "T49EXT/NOTES.TXT", "first text\n");
    // The editor is configured below by its full path, while xdg-open is found by name through
    // PATH, so the two recorders tell which way each start took.
    RecordingProgram editor("t49-editor");
    RecordingProgram desktop("xdg-open");
    Page p(refOf("FS1"));
    TOptionValues& options = p.page->Options().Values();
    options.useExternalEditor = true;
    options.externalEditorFile = editor.script;
    options.useExternalViewer = true;
    options.externalViewerFile = QStringLiteral("Notepad.exe"); // the stored default: the desktop's choice
    p.Go("DATA:T49EXT");
    p.Select({"NOTES.TXT"});

    p.page->EditSelected();
    const QStringList args = editor.Arguments();
    ASSERT_EQ(args.size(), 1) << p.errors.join(" | ").toStdString();
    // Two backslashes would begin a network path; the editor has to get a file in the opener's own
    // folder instead.
    EXPECT_FALSE(args.first().startsWith("\\\\"));
    EXPECT_TRUE(args.first().startsWith(p.page->Opener()->Folder()));
    p.page->ViewSelected();
    ASSERT_EQ(desktop.Arguments().size(), 1);

    // Nothing changed: nothing is written back; a change is.
    EXPECT_EQ(p.page->Opener()->WriteBackChanged(), 0);
    {
        // The inner block closes the file, so the new text is on disk before the opener looks for
        // changes.
        QFile copy(args.first());
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copy.write("edited on the workstation\n");
    }
    // Returns how many files were written back. After the write the new contents count as the
    // known state, so the call that follows finds nothing to do and returns 0.
    EXPECT_EQ(p.page->Opener()->WriteBackChanged(), 1);
    EXPECT_EQ(readVolumeFile("FS1", "DATA", "T49EXT/NOTES.TXT"), "edited on the workstation\n");
    EXPECT_EQ(p.page->Opener()->WriteBackChanged(), 0);
}

TEST(DiskManPage, FileTabWithSeveralFilesGreysWhereTheyDiffer)
{
    writeFile("FS1", "DATA", "T49ATTR/RO.TXT", "r");
    writeFile("FS1", "DATA", "T49ATTR/RW.TXT", "w");
    const ConnRef ref = refOf("FS1");
    // The two files share no attribute that is set here. Read-only is on in just one of them,
    // which makes its box partially checked, while Hidden is off in both and shows as plainly
    // unchecked.
    SetFileAttributesByRef(ref, "DATA:T49ATTR\\RO.TXT", attr::ReadOnly | attr::RenameInhibit | attr::DeleteInhibit);
    SetFileAttributesByRef(ref, "DATA:T49ATTR\\RW.TXT", attr::Archive);
    Page p(ref);
    p.Go("DATA:T49ATTR");
    p.Select({"RO.TXT", "RW.TXT"});
    TFilePropsTab* tab = p.page->FileTab();
    tab->Load(true);
    EXPECT_EQ(tab->Box(attr::ReadOnly)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(tab->Box(attr::Hidden)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(tab->Box(attr::ExecuteOnly)->isEnabled());
    EXPECT_TRUE(tab->Header()->text().startsWith(" Selected: 2"));

    tab->Box(attr::Hidden)->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand with the box already in
    // its new state, as after a real click.
    tab->BoxClicked(attr::Hidden);
    EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join(" | ").toStdString();
    // The change reaches both files, but only for the clicked attribute: read-only was grey and
    // keeps its own value in each file.
    const TNWEntryInfo ro = p.Entry("DATA:T49ATTR\\RO.TXT");
    const TNWEntryInfo rw = p.Entry("DATA:T49ATTR\\RW.TXT");
    EXPECT_TRUE(ro.attributes & attr::Hidden);
    EXPECT_TRUE(rw.attributes & attr::Hidden);
    EXPECT_TRUE(ro.attributes & attr::ReadOnly);
    EXPECT_FALSE(rw.attributes & attr::ReadOnly);
}

// jsmith.sales.corp may only read and scan the APPS volume: without the
// Modify right a box change is refused before anything is written, for one
// file with the boxes put back, for several with one error per file.
TEST(DiskManPage, FileTabChangesNeedTheModifyRight)
{
    writeFile("APPS", "APPS", "T49RO/ONE.TXT", "1");
    writeFile("APPS", "APPS", "T49RO/TWO.TXT", "2");
    nwclient::ConnRef jsmith = 0;
    // Attaches directly instead of through attach(), which would take an existing connection to
    // APPS whoever it belongs to.
    ASSERT_EQ(nwclient::AttachToServer("APPS", "jsmith.sales.corp", jsmith), 0);
    // Declared before the page, so it runs after the page is gone and the page does not lose its
    // connection while alive.
    const auto detach = qScopeGuard([&jsmith] { nwclient::DetachFromServer(jsmith); });
    ASSERT_FALSE(HasModifyRight(ConnRef(jsmith), "APPS:T49RO\ONE.TXT"));
    // Reads the state back over jsmith's own connection, for which the right to scan is enough.
    const auto hidden = [jsmith](const char* path) {
        TNWEntryInfo info{};
        EXPECT_TRUE(GetEntryInfoByRef(ConnRef(jsmith), path, info, SearchFiles)) << path;
        return (info.attributes & attr::Hidden) != 0;
    };
    Page p{ConnRef(jsmith)};
    p.Go("APPS:T49RO");
    TFilePropsTab* tab = p.page->FileTab();

    p.Select({"ONE.TXT"});
    tab->Load(true);
    tab->Box(attr::Hidden)->setChecked(true);
    tab->BoxClicked(attr::Hidden);
    ASSERT_EQ(p.errors.size(), 1);
    EXPECT_EQ(p.errors.first(), "Can't modify file attributes\rAPPS:T49RO\\ONE.TXT");
    // The box was already checked when the write was refused, so the tab has to take it back;
    // otherwise it would show an attribute the file does not have.
    EXPECT_FALSE(tab->Box(attr::Hidden)->isChecked());
    EXPECT_FALSE(hidden("APPS:T49RO\\ONE.TXT"));

    // Emptied so that the whole list can be compared: one message per file, in the order of the
    // selection.
    p.errors.clear();
    p.Select({"ONE.TXT", "TWO.TXT"});
    tab->Load(true);
    tab->Box(attr::Hidden)->setChecked(true);
    tab->BoxClicked(attr::Hidden);
    EXPECT_EQ(p.errors, (QStringList{"Can't modify file attributes\rAPPS:T49RO\\ONE.TXT",
                                     "Can't modify file attributes\rAPPS:T49RO\\TWO.TXT"}));
    EXPECT_FALSE(hidden("APPS:T49RO\\ONE.TXT"));
    EXPECT_FALSE(hidden("APPS:T49RO\\TWO.TXT"));
}

TEST(DiskManPage, ExecuteOnlyIsOfferedOnceAndOnlyForPrograms)
{
    writeFile("FS1", "DATA", "T49EO/TOOL.EXE", "MZ");
    writeFile("FS1", "DATA", "T49EO/README.TXT", "t");
    Page p(refOf("FS1"));
    p.Go("DATA:T49EO");
    TFilePropsTab* tab = p.page->FileTab();
    p.Select({"README.TXT"});
    tab->Load(true);
    // Disabled because of the file's type: the program selected next gets the same box enabled.
    EXPECT_FALSE(tab->Box(attr::ExecuteOnly)->isEnabled());

    p.Select({"TOOL.EXE"});
    tab->Load(true);
    QCheckBox* eo = tab->Box(attr::ExecuteOnly);
    ASSERT_TRUE(eo->isEnabled());
    // Cancel has to undo the check mark and leave the file alone; the question is still recorded
    // and its text compared.
    p.answer = false; // the warning's Cancel
    eo->setChecked(true);
    tab->BoxClicked(attr::ExecuteOnly);
    EXPECT_FALSE(eo->isChecked());
    EXPECT_FALSE(p.Entry("DATA:T49EO\\TOOL.EXE").attributes & attr::ExecuteOnly);
    ASSERT_EQ(p.questions.size(), 1);
    EXPECT_EQ(p.questions.first(), "You are about to set Execute-Only attribute!\rThis operation is not reversible!");

    p.answer = true;
    eo->setChecked(true);
    tab->BoxClicked(attr::ExecuteOnly);
    EXPECT_TRUE(p.Entry("DATA:T49EO\\TOOL.EXE").attributes & attr::ExecuteOnly);
    // Reading the file again shows the attribute as set and the box disabled, so there is no way
    // offered to clear it. The box pointer is the same one as before, as loading updates the boxes
    // in place.
    tab->Load(true);
    EXPECT_TRUE(eo->isChecked());
    EXPECT_FALSE(eo->isEnabled());
}

TEST(DiskManPage, DirectoryTabBoxesAndSpaceLimits)
{
    makeFolder("FS1", "DATA", "T49DIR");
    Page p(refOf("FS1"));
    p.Go("DATA:T49DIR");
    TDirPropsTab* tab = p.page->DirTab();
    tab->Load("DATA:T49DIR", true);
    ASSERT_TRUE(tab->Loaded());

    tab->Box(attr::ReadOnly)->setChecked(true);
    // Read-only takes the rename and delete inhibits with it: both boxes become checked and can no
    // longer be changed alone, and the server gets all three bits.
    tab->BoxClicked(attr::ReadOnly);
    EXPECT_TRUE(tab->Box(attr::RenameInhibit)->isChecked());
    EXPECT_TRUE(tab->Box(attr::DeleteInhibit)->isChecked());
    EXPECT_FALSE(tab->Box(attr::RenameInhibit)->isEnabled());
    const std::uint32_t word = p.Entry("DATA:T49DIR", SearchDirs).attributes;
    // Only the three bits are compared, so other bits in the folder's attributes do not disturb
    // the check.
    EXPECT_EQ(word & (attr::ReadOnly | attr::RenameInhibit | attr::DeleteInhibit),
              attr::ReadOnly | attr::RenameInhibit | attr::DeleteInhibit);
    tab->Box(attr::ReadOnly)->setChecked(false);
    // Clearing read-only clears the two inhibits as well and gives their boxes back to the user.
    tab->BoxClicked(attr::ReadOnly);
    EXPECT_FALSE(tab->Box(attr::RenameInhibit)->isChecked());
    EXPECT_TRUE(tab->Box(attr::RenameInhibit)->isEnabled());
    EXPECT_FALSE(p.Entry("DATA:T49DIR", SearchDirs).attributes & attr::DeleteInhibit);

    // The limit dialog's own rules, with the block size of the volume.
    int increment = 0;
    int typed = 0;
    bool noLimit = false;
    // Uses the real dialog without showing it. The captures are by reference, so each call below
    // sees the current typed and noLimit. The volume's increment is only recorded; the dialog gets
    // a fixed 4, which keeps the expected numbers independent of the block size.
    p.page->Hooks().pickMaxSize = [&](int& kb, int incrementKb) {
        increment = incrementKb;
        TMaxDirSizeDlg dialog;
        dialog.SetIncrement(4);
        dialog.SetValue(typed);
        if (noLimit)
            dialog.NoLimit();
        else
            dialog.ConfirmValue();
        kb = dialog.Value();
        return true;
    };
    // 10 is no multiple of the increment 4, so the dialog rounds it up to 12.
    typed = 10;
    tab->ChangeMaxSpace("DATA:T49DIR");
    EXPECT_GT(increment, 0);
    EXPECT_EQ(tab->Value("lbl_MaxSpace")->text(), "12");
    // 0 in the dialog is no space at all: read back as -1, shown "0".
    typed = 0;
    tab->ChangeMaxSpace("DATA:T49DIR");
    EXPECT_EQ(tab->Value("lbl_MaxSpace")->text(), "0");
    EXPECT_EQ(tab->Value("lbl_AvailSpace")->text(), "0");
    std::uint32_t limit = 0, available = 0;
    GetDirSpaceRestriction(refOf("FS1"), "DATA:T49DIR", limit, available);
    // The limit comes back unsigned; seen as a signed number it is -1, which sets no space at all
    // apart from no limit.
    EXPECT_EQ(std::int32_t(limit), -1);
    noLimit = true;
    tab->ChangeMaxSpace("DATA:T49DIR");
    EXPECT_EQ(tab->Value("lbl_MaxSpace")->text(), "No limits");
    EXPECT_EQ(tab->Value("lbl_AvailSpace")->text(), "No limits");
    EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join(" | ").toStdString();
}

TEST(DiskManPage, DirectoryPropertiesAreReadOnceASecond)
{
    makeFolder("FS1", "DATA", "T49ONCE");
    makeFolder("FS1", "DATA", "T49TWICE");
    // The clock stands at 5000 until it is advanced, so the age of a reading does not depend on
    // how fast the test runs.
    platform::ticks::TestClock clock(5000);
    Page p(refOf("FS1"));
    TDirPropsTab* tab = p.page->DirTab();
    tab->Load("DATA:T49ONCE", true);
    ASSERT_FALSE(tab->Box(attr::Hidden)->isChecked());
    // Changes the attribute on the server without telling the tab, so the box shows whether the
    // next Load really reads.
    SetEntryAttributes(ConnHandleScope(refOf("FS1")).handle(), "DATA:T49ONCE", attr::Hidden, false);
    tab->Load("DATA:T49ONCE");
    EXPECT_FALSE(tab->Box(attr::Hidden)->isChecked()); // within the second: not read
    // Moves from 5000 to 6001, just past one second after the first reading, so the same call now
    // reads again.
    clock.advance(1001);
    tab->Load("DATA:T49ONCE");
    EXPECT_TRUE(tab->Box(attr::Hidden)->isChecked());
    // Another folder and back: read at once.
    SetEntryAttributes(ConnHandleScope(refOf("FS1")).handle(), "DATA:T49ONCE", 0, false);
    // The clock does not move here. Loading another folder replaces the remembered one, so the
    // return is read because of the change of folder and not because of its age.
    tab->Load("DATA:T49TWICE");
    tab->Load("DATA:T49ONCE");
    EXPECT_FALSE(tab->Box(attr::Hidden)->isChecked());
}

TEST(DiskManPage, FileOwnerChangesTheOwnerNotTheModifier)
{
    writeFile("FS1", "DATA", "T49OWN/MINE.TXT", "m");
    const ConnRef ref = refOf("FS1");
    Page p(ref);
    p.Go("DATA:T49OWN");
    p.Select({"MINE.TXT"});
    p.page->FileTab()->Load(true);
    const TNWEntryInfo before = p.Entry("DATA:T49OWN\\MINE.TXT");
    const std::uint32_t backup = GetObjectIDByRef(ref, "BACKUP");
    ASSERT_NE(backup, 0u);
    // If BACKUP owned the file already, the comparison after the change would hold without any
    // change.
    ASSERT_NE(backup, before.creatorId);
    TOwnerRequest asked;
    // Answers in place of the owner dialog and keeps the request, whose caption and kind are
    // checked after the action.
    p.page->Hooks().pickOwner = [&](const TOwnerRequest& r) {
        asked = r;
        return TOwnerChoice{backup, false};
    };
    p.page->Action("mm_FileOwner")->trigger();
    EXPECT_EQ(asked.caption, "Change the owner");
    EXPECT_FALSE(asked.directory);
    const TNWEntryInfo after = p.Entry("DATA:T49OWN\\MINE.TXT");
    EXPECT_EQ(after.creatorId, backup);
    // Writing the owner must leave the modifier as it was read before the change.
    EXPECT_EQ(after.modifierId, before.modifierId);
    EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join(" | ").toStdString();
}

TEST(DiskManPage, DosFatNeedsNetWare5AndAsksAboutTheRestartParameter)
{
    const ConnRef apps = attach("APPS", "admin.corp");
    Page old(apps);
    old.page->UpdateDosFatButton();
    EXPECT_FALSE(old.page->Action("mm_Dosfat_c")->isEnabled());
    // Called directly, past the disabled button: the command has to check the server itself and
    // ask nothing.
    old.page->ToggleDosFat();
    EXPECT_TRUE(old.questions.isEmpty());

    Page p(refOf("FS1"));
    p.page->UpdateDosFatButton();
    EXPECT_TRUE(p.page->Action("mm_Dosfat_c")->isEnabled());
    EXPECT_FALSE(p.page->Action("mm_Dosfat_c")->isChecked());
    // No has to stop everything at the first question: the button stays up, and the parameter read
    // back from the server still has the value the question named.
    p.answer = false;
    p.page->ToggleDosFat();
    ASSERT_EQ(p.questions.size(), 1);
    EXPECT_TRUE(p.questions.first().startsWith(
        "The \"Auto Restart After Abend\" settable parameter has a value of 2.\r"));
    EXPECT_TRUE(p.questions.first().endsWith("Do you want Kalmora to change the parameter and continue?"));
    // No leaves everything as it was.
    EXPECT_FALSE(p.page->Action("mm_Dosfat_c")->isChecked());
    const auto restart = FindSetParameter(refOf("FS1"), "Auto Restart After Abend", true);
    ASSERT_TRUE(restart.has_value());
    EXPECT_EQ(restart->ValueText.trimmed(), "2");
}

TEST(DiskManPage, DosFatLoadsItsModuleAndTheVolumeIsMountedAfterTheLoad)
{
    // NW5 (5.00) carries DOSFAT.NSS without running it.
    const ConnRef nw5 = attach("NW5", "SUPERVISOR");
    ASSERT_NE(nw5, 0u);
    Page p(nw5);
    QAction* button = p.page->Action("mm_Dosfat_c");
    p.page->UpdateDosFatButton();
    ASSERT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->isChecked());
    // With Yes as the answer, one call changes the parameter, loads the module and mounts the
    // volume; the checks below follow these results one by one.
    p.page->ToggleDosFat();
    ASSERT_EQ(p.questions.size(), 1); // the restart parameter, answered Yes
    EXPECT_TRUE(IsNLMLoaded(nw5, "DOSFAT.NSS"));
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(p.errors.isEmpty()) << p.errors.join(" | ").toStdString();
    // The tree has to finish its update before the path of the newly mounted volume can be
    // selected.
    p.page->DiskView()->WaitForUpdate();
    EXPECT_TRUE(p.page->DiskView()->SelectPath("DOSFAT_C:NWSERVER")) << "the volume's folder in the tree";

    // Down: dismounted after its question; up again with the module
    // running: mounted without another load or question.
    p.page->ToggleDosFat();
    ASSERT_EQ(p.questions.size(), 2);
    EXPECT_EQ(p.questions.last(), "Are you sure you want to dismount volume \"DOSFAT_C:\"?");
    EXPECT_FALSE(button->isChecked());
    p.page->ToggleDosFat();
    EXPECT_EQ(p.questions.size(), 2);
    EXPECT_TRUE(button->isChecked());

    // Takes the module out again, as it was before the test. The button follows only after
    // UpdateDosFatButton, which looks at the server's state.
    EXPECT_EQ(UnloadNLM(nw5, "DOSFAT.NSS"), 0);
    p.page->UpdateDosFatButton();
    EXPECT_FALSE(button->isChecked());
    QString answer;
    // The Yes above let the page change this parameter on the simulated server, so it is set back
    // to 2.
    nwclient::SimRunConsoleCommand("NW5", "SET Auto Restart After Abend = 2", answer);
}

TEST(DiskManPage, DetailsPaneAndColumnsAreKeptAndTreeKeys)
{
    // Stored before the page exists, because the page takes the state of the button at its first
    // show.
    platform::RegistryKey::create(platform::RegRoot::CurrentUser, "Software\\Tovik\\Kalmora\\7.0\\Disk Manager")
        .writeString("mm_PropertiesPanel.Checked", "False");
    {
        Page p(refOf("FS1"));
        // The button up at the first show: the pane stays closed.
        EXPECT_FALSE(p.page->Action("mm_PropertiesPanel")->isChecked());
        EXPECT_FALSE(p.page->DetailsPaneOpen());
        p.page->Action("mm_PropertiesPanel")->trigger();
        EXPECT_TRUE(p.page->DetailsPaneOpen());

        // Enter opens a folder and goes to its first subfolder; Esc closes
        // the branch again.
        p.Go("SYS:");
        QTest::keyClick(p.page->DiskView(), Qt::Key_Return);
        // Which subfolder comes first depends on the demo data, so the check asks only for some
        // folder below SYS:.
        EXPECT_EQ(p.page->GetCurrentDir().left(4), "SYS:");
        EXPECT_NE(p.page->GetCurrentDir(), "SYS:");
        QTest::keyClick(p.page->DiskView(), Qt::Key_Escape);
        EXPECT_EQ(p.page->GetCurrentDir(), "SYS:");
        EXPECT_FALSE(p.page->DiskView()->isExpanded(p.page->DiskView()->SelectedNode()));
        // Gives the column a width that the second page can only know from the saved settings. The
        // first page has to be destroyed before that one is built, which the end of the block sees
        // to.
        p.page->FileView()->setColumnWidth(1, 177);
    }
    // Both are saved when the page goes.
    Page again(refOf("FS1"));
    EXPECT_TRUE(again.page->DetailsPaneOpen());
    EXPECT_EQ(again.page->FileView()->columnWidth(1), 177);
}

TEST(DiskManPage, TheFileListTakesItsOwnShellsExecutableIconsOption)
{
    // Two shells with separate options; each page below is given one of them. The first gets its
    // option before its page is built, so the page has to pick it up at creation.
    const auto shown = TKlViewPlugin::Create();
    const auto plain = TKlViewPlugin::Create();
    shown->Options().Values().showExeFileIcons = true;
    shown->OptionsChanged();
    Page withIcons(refOf("FS1"), {}, shown);
    Page without(refOf("FS1"), {}, plain);
    EXPECT_TRUE(withIcons.page->FileView()->ShowExeIcons());
    EXPECT_FALSE(without.page->FileView()->ShowExeIcons());

    // A change reaches the page of its own shell only.
    shown->Options().Values().showExeFileIcons = false;
    shown->OptionsChanged();
    plain->Options().Values().showExeFileIcons = true;
    plain->OptionsChanged();
    withIcons.page->OptionsChanged();
    EXPECT_FALSE(withIcons.page->FileView()->ShowExeIcons());
    // The page keeps the value it was last given and does not look at the shell's options by
    // itself; its own OptionsChanged brings the new value in.
    EXPECT_FALSE(without.page->FileView()->ShowExeIcons()) << "its shell's change not yet handed to it";
    without.page->OptionsChanged();
    EXPECT_TRUE(without.page->FileView()->ShowExeIcons());
}

TEST(DiskManPage, Screenshots)
{
    const QString dir = QStringLiteral(KAL_SCREENSHOT_DIR);
    // Saving a picture does not create folders, so the target folder has to be there first.
    QDir().mkpath(dir);
    {
        Page p(refOf("FS1"));
        p.Go("SYS:");
        p.page->DiskView()->expand(p.page->DiskView()->SelectedNode());
        p.page->DiskView()->WaitForUpdate();
        p.page->SetActiveInfoTab(p.page->DirTab());
        // Runs the event loop for a tenth of a second, so pending loading and painting can happen
        // before the page is grabbed.
        QTest::qWait(100);
        EXPECT_TRUE(p.page->grab().save(dir + "/diskman-fs1.png"));
    }
    const ConnRef oes = attach("OES1", "admin.corp");
    ASSERT_NE(oes, 0u);
    Page p(oes);
    // Set and applied before going to the folder, so the picture shows the page with the NetWare
    // items hidden.
    p.linux = true;
    p.page->UpdateServer();
    p.Go("SYS:");
    p.page->DiskView()->expand(p.page->DiskView()->SelectedNode());
    p.page->DiskView()->WaitForUpdate();
    p.page->SetActiveInfoTab(p.page->DirTab());
    QTest::qWait(100);
    // Only the saving is checked; no picture is compared with an earlier one.
    EXPECT_TRUE(p.page->grab().save(dir + "/diskman-oes1.png"));
}
