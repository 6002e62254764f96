// The trustee work on the disk manager page: the "Trustees" tab following
// the page, adding and deleting there with its questions, the header width
// kept across a new page, a backup of FS1's SYS:DATA restored on APPS, and
// pictures of the tab in both looks, the add-trustee dialog and the
// restrictions window.
#include "netware/filescore/tests/disk/DiskTestSupport.h"
#include "console/files/diskman/DiskManCommands.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/trustees/RightsButtons.h"
#include "console/files/trustees/TrusteeBackupDialogs.h"
#include "console/files/trustees/TrusteeCommands.h"
#include "console/files/trustees/TrusteeList.h"
#include "console/files/trustees/TrusteesForm.h"
#include "console/files/trustees/VolRestrictionsForm.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "shell/NWConn.h"
#include "shell/directory/NDSObjectwin.h"
#include "shell/directory/NWDSView.h"
#include "shell/directory/NWObjectsTree.h"
#include "shell/KLViewPlugin.h"
#include "shell/parts/ImagesModule.h"
#include "netware/DirEntries.h"
#include "testsupport/DiskPageFixture.h"
#include "testsupport/TestSupport.h"
#include "ui/HelpAssist.h"
#include "ui/HelpContextEditor.h"
#include "ui/HelpSystem.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace disktest;

namespace {

constexpr std::uint32_t AdminId = 0x01000010; // admin.corp

// The console's pictures, of its own drawing, and a shell that hands them
// out.
struct Pictures {
    // The plugin gets a bare pointer to the pictures. They are declared before it, so they exist
    // when it is made and outlast this reference to it.
    Pictures() { plugin->SetImages(&images); }
    TImagesModule images{32, QStringLiteral("/nonexistent")};
    std::shared_ptr<TKlViewPlugin> plugin = TKlViewPlugin::Create();
};

// The page with the trustee work registered, its rows showing the pictures.
struct Page : Pictures, testsupport::DiskPage {
    // Pictures is the first base, so the plugin is already built when it is passed to DiskPage,
    // and it is released only after the page is gone.
    explicit Page(ConnRef ref) : DiskPage(ref, [](TDiskManExtensions& extensions) { Join(extensions); }, plugin) {}
    static void Join(TDiskManExtensions& extensions) { RegisterTrusteeCommands(extensions); }
    // Brings the sheet to the front before asking for its form. The null check here only records a
    // failure and goes on, which is why the callers assert the pointer again before using it.
    TTrusteesForm* Tab()
    {
        page->SetActiveInfoTab(page->Sheet(QStringLiteral("RightSheet")));
        TTrusteesForm* tab = TrusteesTabOf(*page);
        EXPECT_NE(tab, nullptr);
        return tab;
    }
    // Returns true at once when no scan is running, so it cannot tell a finished scan from one
    // that has not started. Tests that need the rows wait for their count first.
    bool WaitScan(TTrusteesForm* tab)
    {
        return testsupport::waitUntil([&] { return !tab->TrusteeList->Scanner().Active(); }, 20000);
    }
};

// The path is joined from string literals at compile time, so KAL_SCREENSHOT_DIR has to be a
// quoted string. The folder is created on demand because saving a picture does not create it.
QString shotDir()
{
    const QString dir = QStringLiteral(KAL_SCREENSHOT_DIR "/trustees");
    QDir().mkpath(dir);
    return dir;
}

// The workstation's connection to the server, attached as admin.corp when
// there is none (the demo has none to APPS).
ConnRef attached(const QString& server)
{
    // A reference of 0 stands for no connection; an existing one is used as it is, whoever it is
    // logged in as.
    ConnRef ref = refOf(server);
    if (ref == 0)
        nwclient::AttachToServer(server, QStringLiteral("admin.corp"), ref);
    return ref;
}

// Asks the server rather than the list on the page, so a change that reached only the rows would
// be noticed. The -1 keeps a missing trustee apart from one that is listed with no rights, which
// gives 0.
int serverRights(const QString& server, const QString& path, std::uint32_t id)
{
    TTrusteeList trustees;
    ListTrusteesByRef(attached(server), path, trustees);
    for (const TRightsObject& t : trustees)
        if (t.ObjectID == id)
            return int(t.Rights);
    return -1;
}

} // namespace

// PLANS starts with two rows, the folder and jsmith, and admin.corp is added to it twice: once to
// be taken back by Undo, once to be deleted. The server is read after each change, and the test
// ends with admin.corp no longer a trustee there.
TEST(TrusteesPage, TheTabFollowsThePageAddsDeletesAndUndoes)
{
    Page p(refOf("FS1"));
    p.Go("SYS:DATA\\PROJECTS\\PLANS");
    TTrusteesForm* tab = p.Tab();
    ASSERT_TRUE(tab);
    // Waiting for the rows first makes sure that the scan has begun; only then does its end mean
    // that the list is complete.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->TrusteeList->Count() >= 2; }, 20000));
    ASSERT_TRUE(p.WaitScan(tab));
    EXPECT_EQ(tab->ShortPath(), "SYS:DATA\\PROJECTS\\PLANS");

    // Add through the page's command: the dialog offers the listed paths.
    QStringList offered;
    // Stands in for the user at the dialog. Returning false adds nothing, so the handler can look
    // at the offered paths and the preset rights 0x41 without touching the server.
    tab->OnAddDialog = [&](TAddRightDlg& dlg) {
        for (int i = 0; i < dlg.cbPath->count(); ++i)
            offered << dlg.cbPath->itemText(i);
        EXPECT_EQ(dlg.Rights->Rights(), 0x41);
        return false;
    };
    p.page->Action(QStringLiteral("pm_AddDirTrustee"))->trigger();
    // Checked straight after the trigger, so the handler must have been called before trigger()
    // returns. The folder is offered once although it has a trustee row as well, whose path is the
    // same.
    EXPECT_EQ(offered, (QStringList{"SYS:DATA\\PROJECTS\\PLANS"}));
    tab->AddTrusteeFor("SYS:DATA\\PROJECTS\\PLANS", ".admin.corp", 0x41);
    EXPECT_EQ(serverRights("FS1", "SYS:DATA\\PROJECTS\\PLANS", AdminId), 0x41);
    EXPECT_TRUE(tab->btn_Undo->isEnabled());
    tab->btn_Undo->trigger();
    EXPECT_EQ(serverRights("FS1", "SYS:DATA\\PROJECTS\\PLANS", AdminId), -1);
    EXPECT_EQ(tab->TrusteeList->Count(), 2);

    // One selected row goes without a question, two ask once.
    QStringList questions;
    // Answers no to each question, so a deletion that asks must leave the rows as they are.
    tab->OnConfirm = [&](const QString& q) {
        questions << q;
        return false;
    };
    tab->AddTrusteeFor("SYS:DATA\\PROJECTS\\PLANS", ".admin.corp", 0x01);
    ASSERT_EQ(tab->TrusteeList->Count(), 3);
    // Row 0 is the folder, so rows 1 and 2 are the two trustees, in whatever order the new one was
    // put in.
    tab->TrusteeList->selectionModel()->select(tab->TrusteeList->model()->index(1, 0), QItemSelectionModel::Select);
    tab->TrusteeList->selectionModel()->select(tab->TrusteeList->model()->index(2, 0), QItemSelectionModel::Select);
    tab->DeleteTrustees();
    EXPECT_EQ(questions, (QStringList{"Do you want remove trustees for selected objects?"}));
    EXPECT_EQ(tab->TrusteeList->Count(), 3);
    // The row is looked up rather than assumed, because the place of the added trustee is not
    // fixed here; deleting the wrong row would take jsmith from the tree that other tests read.
    const int adminRow = tab->TrusteeList->FindTrustee("SYS:DATA\\PROJECTS\\PLANS", AdminId);
    tab->TrusteeList->clearSelection();
    tab->TrusteeList->selectionModel()->select(tab->TrusteeList->model()->index(adminRow, 0), QItemSelectionModel::Select);
    tab->DeleteTrustees();
    // Still the one question from before. Had the single row asked too, the handler would have
    // said no and admin.corp would still be on the server.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(serverRights("FS1", "SYS:DATA\\PROJECTS\\PLANS", AdminId), -1);

    // Pictures of both looks.
    tab->resize(700, 300);
    tab->sbt_Outlined->setChecked(true);
    // Lets the pending layout and paint work of the new look run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab->grab().save(shotDir() + "/trustees-tab-outlined.png"));
    tab->sbt_Outlined->setChecked(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab->grab().save(shotDir() + "/trustees-tab-simple.png"));
    tab->sbt_Outlined->setChecked(true);
}

// The first page lives in a block of its own, so it is destroyed before the second is built and
// the width can reach the second only through something that outlasts a page.
TEST(TrusteesPage, AddingWithNoRowOffersTheShortPathAndTheHeaderWidthStays)
{
    {
        Page p(refOf("FS1"));
        p.Go("SYS:DATA\\QUIET");
        TTrusteesForm* tab = p.Tab();
        ASSERT_TRUE(tab);
        // The scan is stopped and waited for before the rows are cleared; one still running could
        // put rows back, and the dialog would then have listed paths to offer instead of the short
        // path.
        tab->TrusteeList->StopScan();
        ASSERT_TRUE(p.WaitScan(tab));
        tab->TrusteeList->ClearItems();
        TAddRightDlg dlg(p.plugin.get());
        tab->PrepareAddDialog(dlg);
        ASSERT_EQ(dlg.cbPath->count(), 1);
        EXPECT_EQ(dlg.cbPath->currentText(), "SYS:DATA\\QUIET");
        dlg.resize(420, 420);
        EXPECT_TRUE(dlg.grab().save(shotDir() + "/add-trustee-dialog.png"));
        tab->RHeader->resizeSection(0, 321);
    }
    Page again(refOf("FS1"));
    TTrusteesForm* tab = again.Tab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->RHeader->sectionSize(0), 321);
    // The header and the list keep their columns separately, so the restored width is checked in
    // both.
    EXPECT_EQ(tab->TrusteeList->ColumnWidth(0), 321);
    // Sets another width before the page goes, since the 321 would otherwise carry over to pages
    // opened later.
    tab->RHeader->resizeSection(0, 250);
}

// Takes a backup of a tree on one server to a file and restores it on another, without opening a
// page. The file lies in a temporary folder that is removed with its object at the end of the
// test.
TEST(TrusteesPage, ABackupOfFs1RestoredOnApps)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("data.xml");
    TBackupTrusteesDlg backup;
    backup.edBackupFile->setText(file);
    backup.edStartFrom->setText("FS1/SYS:DATA");
    ASSERT_TRUE(backup.RunBackup()) << backup.LastError().toStdString();

    TRestoreTrusteesDlg restore;
    // The target is the volume root, while the file records SYS:DATA as its origin. The rights are
    // then found below SYS:DATA on APPS, so the recorded location counts and not just the prepared
    // one.
    restore.Prepare(attached("APPS"), "SYS:");
    restore.edBackupFile->setText(file);
    EXPECT_EQ(restore.RecordedLocation(), "SYS:DATA");
    QStringList questions;
    // Answers yes, so an unexpected question does not stop the restore; it is recorded and fails
    // the check that follows.
    restore.OnQuestion = [&](const QString& q) {
        questions << q;
        return true;
    };
    restore.RunRestore();
    EXPECT_TRUE(questions.isEmpty()) << questions.join(" | ").toStdString();
    EXPECT_EQ(serverRights("APPS", "SYS:DATA\\PROJECTS\\PLANS", 0x01000011), 0xDB); // jsmith.sales.corp
    ConnHandle h = 0;
    ASSERT_EQ(nwclient::OpenConnByReference(attached("APPS"), 1, 0, h), 0);
    TNWEntryInfo info{};
    // Reads the folder itself, since its mask is no part of a trustee list. PROJECTS has the mask
    // 0x41 on FS1, unlike the 0x1fb of its neighbours, so finding it here shows that the restore
    // writes masks as well as trustees.
    ASSERT_EQ(ReadEntryInfo(h, "SYS:DATA\\PROJECTS", info, 0x0800, SearchDirs), 0);
    nwclient::CloseConn(h);
    EXPECT_EQ(info.inheritedRightsMask, 0x41);
}

// Checks the picture of each row before saving the window. At least one row is required first, as
// the loop over an empty list would pass without comparing anything.
TEST(TrusteesPage, RestrictionsWindowPicture)
{
    Pictures pictures;
    TVolRestrictionsForm form(pictures.plugin.get());
    form.Execute(refOf("FS1"), "SYS", true);
    form.resize(520, 420);
    form.show();
    QCoreApplication::processEvents();
    ASSERT_GE(form.RestrList->topLevelItemCount(), 1);
    // Each row shows its object's picture: the users of the demo, a User's.
    const QImage user = pictures.images.ObjectImages.pixmap(5).toImage();
    // Two QImages of different formats are never equal, even with the same pixels, so the icon is
    // converted to the format of the expected picture before the comparison.
    for (int r = 0; r < form.RestrList->topLevelItemCount(); ++r)
        EXPECT_EQ(form.RestrList->topLevelItem(r)->icon(0).pixmap(16, 16).toImage().convertToFormat(user.format()), user)
            << r;
    EXPECT_TRUE(form.grab().save(shotDir() + "/restrictions-window.png"));
}

// Rows that arrive while the look changes must end up with the text of the look chosen last. Each
// round starts a new scan, switches the look while it runs, settles on one look and then checks
// each row; the first round ends in the simple look, the second in the outlined one.
TEST(TrusteesPage, ShowOutlinedToggledDuringAScan)
{
    Page p(refOf("FS1"));
    p.Go("SYS:DATA");
    TTrusteesForm* tab = p.Tab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(p.WaitScan(tab));
    // The three buttons are noted here and put back at the end, so that the test leaves the
    // settings as it found them.
    const bool down = tab->sbt_InheritedDown->isChecked(), files = tab->sbt_IncludeFiles->isChecked();
    const bool outlined = tab->sbt_Outlined->isChecked();
    tab->sbt_InheritedDown->setChecked(true);
    tab->sbt_IncludeFiles->setChecked(true);
    tab->sbt_Outlined->setChecked(true);
    TNWTrusteeList* list = tab->TrusteeList;

    // The whole tree again, the look switched before its first row and
    // back and forth while the rows come in.
    for (const bool last : {false, true}) {
        tab->RefreshRights();
        // Without a running scan the loop below would do nothing and the test would pass without
        // trying its case.
        ASSERT_TRUE(list->Scanner().Active());
        tab->sbt_Outlined->toggle();
        int switches = 0;
        // The limit keeps the switching finite on a long scan; the rest of it is then waited for
        // without further changes.
        while (list->Scanner().Active() && switches < 50) {
            // Processing events lets waiting rows in, and repaint() draws at once instead of
            // queueing, so the list is really painted in each state between two switches.
            QCoreApplication::processEvents();
            list->viewport()->repaint();
            tab->sbt_Outlined->setChecked(!tab->sbt_Outlined->isChecked());
            ++switches;
        }
        ASSERT_TRUE(p.WaitScan(tab));
        // How often the look was switched depends on the speed of the scan, so the final one is
        // set outright.
        tab->sbt_Outlined->setChecked(last);
        QCoreApplication::processEvents();
        ASSERT_GE(list->Count(), 6);
        EXPECT_EQ(list->DisplayMode(), last ? ttdIndent : ttdSimple);
        for (int r = 0; r < list->Count(); ++r) {
            const TListNode* node = list->ItemNode(r);
            const bool trustee = node->Kind == tnkTrustee;
            // The condition groups as "(last || trustee) ? name : path". The outlined look shows
            // the bare name, such as PLANS, as the indent gives its place; the simple look shows a
            // folder or file with its path, SYS:DATA\PROJECTS\PLANS. A trustee shows its name in
            // both.
            EXPECT_EQ(list->RowText(r), last || trustee ? node->Name : list->ItemPath(r)) << r;
        }
        EXPECT_FALSE(list->grab().isNull());
    }
    tab->sbt_InheritedDown->setChecked(down);
    tab->sbt_IncludeFiles->setChecked(files);
    tab->sbt_Outlined->setChecked(outlined);
    EXPECT_TRUE(p.warnings.isEmpty() && p.errors.isEmpty()) << p.Messages();
}

// "Add Trustee Right" through the dialog's object browser on FS1: the
// class filter and "Show all NDS objects", the rights row with its buttons
// and Alt keys, two users picked (one new, one a trustee there already),
// then Undo; a name that resolves to nothing.
TEST(TrusteesPage, AddingThroughTheObjectBrowser)
{
    Page p(refOf("FS1"));
    p.Go("SYS:DATA\\PROJECTS\\PLANS");
    TTrusteesForm* tab = p.Tab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->TrusteeList->Count() >= 2; }, 20000));
    ASSERT_TRUE(p.WaitScan(tab));
    const QString plans = "SYS:DATA\\PROJECTS\\PLANS";
    constexpr std::uint32_t JsmithId = 0x01000011, JmuellerId = 0x01000014;
    // The later checks compare against this starting value, so the test stops here if an earlier
    // one left jsmith changed.
    ASSERT_EQ(serverRights("FS1", plans, JsmithId), 0xDB);
    QStringList errors;
    tab->OnError = [&](const QString& t) { errors << t; };

    QStringList filtered, all, again;
    bool showAllVisible = false;
    QList<int> rights;
    tab->OnAddDialog = [&](TAddRightDlg& dlg) {
        dlg.resize(460, 480);
        dlg.show();
        // Read after show(), because isVisible() is false for a child of a window that is not
        // shown, whatever its own setting.
        showAllVisible = dlg.CB_ShowAllNDSObjects->isVisible();
        TNDSObjectwin* browser = dlg.DSObjects;
        // A new context or filter lists the objects again in the background, so the names are
        // taken only once that scan is over.
        auto listed = [&] {
            testsupport::waitUntil([&] { return !browser->ObjectsView()->IsScanning(); }, 20000);
            return browser->ObjectsView()->ItemNames();
        };
        browser->ObjectsTree()->SetDSContext("sales.corp");
        filtered = listed();
        dlg.CB_ShowAllNDSObjects->setChecked(true);
        all = listed();
        dlg.CB_ShowAllNDSObjects->setChecked(false);
        again = listed();
        browser->ObjectsView()->SelectByName("Jsmith");
        // The second call adds to the selection instead of replacing it: both users have the new
        // rights afterwards.
        browser->ObjectsView()->SelectByName("Jmueller");
        // Alt+W, "None...", "All...", Alt+E, and Alt+S (Supervisor has no key).
        rights << dlg.Rights->Rights();
        QTest::keyClick(&dlg, Qt::Key_W, Qt::AltModifier);
        rights << dlg.Rights->Rights();
        dlg.Btn_DelTrustee->click();
        rights << dlg.Rights->Rights();
        dlg.Btn_AddTrustee->click();
        rights << dlg.Rights->Rights();
        QTest::keyClick(&dlg, Qt::Key_E, Qt::AltModifier);
        QTest::keyClick(&dlg, Qt::Key_S, Qt::AltModifier);
        rights << dlg.Rights->Rights();
        EXPECT_TRUE(dlg.grab().save(shotDir() + "/add-trustee-browser.png"));
        // Accepts the dialog, so the selected users are added with the rights left by the last
        // key.
        return true;
    };
    p.page->Action(QStringLiteral("pm_AddDirTrustee"))->trigger();

    EXPECT_TRUE(showAllVisible) << "a directory tree";
    EXPECT_TRUE(filtered.contains("Jsmith")) << filtered.join(" ").toStdString();
    EXPECT_TRUE(filtered.contains("Jmueller"));
    EXPECT_FALSE(filtered.contains("Laserjet-2f")) << "a printer is no trustee class";
    EXPECT_FALSE(filtered.contains("Queue-2f"));
    EXPECT_TRUE(all.contains("Laserjet-2f")) << all.join(" ").toStdString();
    EXPECT_TRUE(all.contains("Queue-2f"));
    EXPECT_EQ(again, filtered);
    // 0x41 is the preset; Alt+W adds 0x02 and gives 0x43, the two buttons give 0 and 0xFB, and
    // Alt+E takes 0x10 away and gives 0xEB. Alt+S comes before the last reading and changes
    // nothing; had it set the Supervisor bit, 0x100, the value would be 0x1EB.
    EXPECT_EQ(rights, (QList<int>{0x41, 0x43, 0, 0xFB, 0xEB}));

    // The new rights replace the old ones and are not merged with them: 0xDB combined with 0xEB
    // would give 0xFB.
    EXPECT_EQ(serverRights("FS1", plans, JsmithId), 0xEB);
    EXPECT_EQ(serverRights("FS1", plans, JmuellerId), 0xEB);
    // The folder, jsmith and jmueller: a trustee that was listed already keeps its one row.
    ASSERT_EQ(tab->TrusteeList->Count(), 3);
    EXPECT_NE(tab->TrusteeList->FindTrustee(plans, JmuellerId), -1);
    EXPECT_TRUE(tab->btn_Undo->isEnabled());
    // One Undo takes back the whole addition, giving jsmith the former rights and removing
    // jmueller, who was no trustee before.
    tab->btn_Undo->trigger();
    EXPECT_EQ(serverRights("FS1", plans, JsmithId), 0xDB);
    EXPECT_EQ(serverRights("FS1", plans, JmuellerId), -1);
    EXPECT_EQ(tab->TrusteeList->Count(), 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();

    tab->AddTrusteeFor(plans, ".nobody.corp", 0x41);
    // The list was empty until now, so this is the one message. The carriage return separates the
    // text from the name, which is quoted as it was entered, leading dot included.
    EXPECT_EQ(errors, QStringList{"Invalid identifier\r.nobody.corp"});
    EXPECT_EQ(tab->TrusteeList->Count(), 2);
}

// "Show all NDS objects" is offered for a directory tree only.
TEST(TrusteesPage, ABinderyServerOffersNoDirectoryClasses)
{
    nwclient::ConnRef legacy = 0;
    ASSERT_EQ(nwclient::AttachToServer("LEGACY", "SUPERVISOR", legacy), 0);
    // Both kinds of server go through the same steps with a fresh dialog each, so the option
    // cannot keep its state from one to the other. The reference is set before the dialog is
    // shown, and the visibility is read after that.
    for (const auto& [ref, offered] : {std::pair{ConnRef(legacy), false}, std::pair{refOf("FS1"), true}}) {
        TAddRightDlg dlg(nullptr);
        dlg.DSObjects->SetConnRef(ref);
        dlg.show();
        EXPECT_EQ(dlg.CB_ShowAllNDSObjects->isVisible(), offered) << ref;
    }
}

// A control may have a context of its own, apart from its window's: the dialog gives 64910, its
// check box 64920 and its rights row 64020. The table holds plain pointers, so the windows are
// declared before it and live through the loop.
TEST(TrusteesPage, HelpContextsOfTheWindows)
{
    THelpManager help;
    THelpAssist assist(help, {}, QString());
    TAddRightDlg addTrustee(nullptr);
    TVolRestrictionsForm restrictions(nullptr);
    TAddRestrDlg addRestriction(nullptr);
    TChangeRestrDlg changeRestriction;
    struct Case {
        const char* what;
        QObject* component;
        int context;
    } cases[] = {
        {"add-trustee dialog", &addTrustee, 64910},
        {"its \"Show all NDS objects\"", addTrustee.CB_ShowAllNDSObjects, 64920},
        {"its rights row", addTrustee.Rights, 64020},
        {"restrictions window", &restrictions, 100001},
        {"add restriction", &addRestriction, 100074},
        {"change restrictions", &changeRestriction, 100075},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assist.GetContext(c.component), c.context) << c.what;
}
