// The Opened Files page against the real simulator (the demo's FS1, 6.50,
// with its agent and HTTPS portal, and APPS, 4.11): the tree of both
// groupings through the agent's scan and the library walk, the merge by
// key, the throttled refresh, the filter texts, the details pane, and Unlock
// File by clearing and by closing through the portal.
#include "../ConnTestSupport.h"
#include "OpenFilesSupport.h"

#include "console/pages/connections/OpenFilesMaskDlg.h"
#include "console/pages/connections/OpenFilesPage.h"
#include "counters/PortalTrust.h"
#include "console/widgets/RadioGroup.h"
#include "shell/ConsoleOptions.h"
#include "shell/SendMsgBox.h"
#include "netware/ServerOperations.h"
#include "netware/client/ConnectionServices.h"
#include "foundation/FatalError.h"
#include "platform/Ticks.h"
#include "testsupport/ModalAnswer.h"
#include "testsupport/TestSupport.h"
#include "ui/TovikComboBox.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QTreeView>
#include <QTreeWidget>

using namespace openfilestest;
using namespace openfiles;

namespace {

// Runs the open-files page against the simulated servers and checks what its tree, labels,
// messages and unlock command do. Page is the setup the page tests share: it builds the form on a
// connection to the named server, replaces the logon, confirmation and error windows with
// callbacks that answer at once and record what was shown, and waits for the first load. A test
// then acts on the form, calls WaitLoaded where a load follows, and compares the rows with Texts.
// Where a file should be released or kept, Holders asks the server itself, so the tree alone is
// not taken as proof.
struct Page {
    explicit Page(const QString& server, bool grouped = false)
        : connection(std::make_shared<conntest::TFakeConnection>(int(Server(server)), server)),
          form(nullptr, nullptr, connection)
    {
        form.resize(900, 600);
        QString error;
        // The portal's certificate comes from the test CA, so this CA has to be in place before an
        // unlock goes through HTTPS.
        EXPECT_TRUE(TPortalTrustStore::SetCAFile(portaltest::env().file("test-ca.pem"), error))
            << error.toStdString();
        // The address is FS1's portal whatever server the Page was built for, so a test that
        // closes files through the portal has to use FS1.
        form.PortalLogon = [](QString& user, QString& password, QString& url) {
            user = portaltest::AdminUser;
            password = portaltest::AdminPassword;
            url = QStringLiteral("https://127.0.0.1:%1").arg(portaltest::env().sim.portalPort("FS1", true));
            return true;
        };
        // Agreeing to each question lets a command run to its end without a modal window. The
        // callbacks capture this, so a Page must stay where it was built.
        form.Confirm = [this](const QString& text) {
            questions << text;
            return true;
        };
        form.ShowError = [this](const QString& text) { errors << text; };
        form.show();
        // The grouping changes after show(), and the single wait below covers whichever load is
        // then running.
        if (grouped)
            form.GroupBy()->SetItemIndex(1);
        WaitLoaded();
    }
    // Waits up to 20 s for the list to stop loading, then delivers events still queued so that
    // labels and rows are settled. It sees only that no load is running, not that one took place,
    // so call it after the step that starts the load.
    void WaitLoaded()
    {
        EXPECT_TRUE(testsupport::waitUntil([&] { return !form.List()->IsLoading(); }, 20000));
        QCoreApplication::processEvents();
    }
    // Looks through one level only, for the exact text shown. Without a match it returns an
    // invalid index, which also stands for the root: Texts(Node("missing")) would list the top
    // level instead of nothing.
    QModelIndex Node(const QString& text, const QModelIndex& parent = {})
    {
        TNWConnList* list = form.List();
        for (int row = 0; row < list->rowCount(parent); ++row)
            if (list->Text(list->index(row, 0, parent)) == text)
                return list->index(row, 0, parent);
        return {};
    }
    // Expands the node and waits for its children.
    void Expand(const QModelIndex& node)
    {
        // A file not opened yet has just a placeholder below it. Expanding starts the load that
        // puts the real rows in its place.
        form.Tree()->expand(node);
        WaitLoaded();
    }
    // Keeps the order of the rows, so comparing the result with a list checks the sorting too.
    QStringList Texts(const QModelIndex& parent = {})
    {
        QStringList texts;
        for (int row = 0; row < form.List()->rowCount(parent); ++row)
            texts << form.List()->Text(form.List()->index(row, 0, parent));
        return texts;
    }

    // Declared ahead of form because members are built in this order: the form's constructor needs
    // the finished connection, and the form is destroyed first.
    std::shared_ptr<conntest::TFakeConnection> connection;
    TOpenFilesForm form;
    // In the order shown, so questions[1] is the second thing a command asked.
    QStringList questions, errors;
};

} // namespace

TEST(OpenFilesPage, BothGroupingsOnBothRoadsCountFiles)
{
    for (bool agent : {true, false}) {
        // Has to be set before a Page is built, as the constructor already runs the first load.
        nwswitches::scanOpenFilesThroughAgent = agent;
        Page flat("FS1");
        EXPECT_EQ(flat.Texts(), (QStringList{ReportDos, Admin})) << agent;
        // Counts files, not holders: the report is held by one connection and NWADMIN.EXE by two,
        // and the header still says 2.
        EXPECT_EQ(flat.form.HeaderLabel()->text(), " Opened files (2)");
        const QModelIndex admin = flat.Node(Admin);
        EXPECT_TRUE(flat.form.List()->HasPlaceholder(admin));
        flat.Expand(admin);
        const QStringList users = flat.Texts(admin);
        ASSERT_EQ(users.size(), 2);
        EXPECT_TRUE(users[0].startsWith("  1: jsmith.sales.corp (Read)")) << users[0].toStdString();
        EXPECT_TRUE(users[1].startsWith("  2: mkeller.it.corp (Read)")) << users[1].toStdString();

        Page grouped("FS1", true);
        EXPECT_EQ(grouped.Texts(), (QStringList{"DATA:SALES", "SYS:PUBLIC"}));
        EXPECT_EQ(grouped.form.HeaderLabel()->text(), " Opened files (2)");
        grouped.Expand(grouped.Node("SYS:PUBLIC"));
        // Under a directory the row shows the bare file name. FilePath has to give back the full
        // path, which the commands need to address the file.
        EXPECT_EQ(grouped.Texts(grouped.Node("SYS:PUBLIC")), QStringList{"NWADMIN.EXE"});
        const QModelIndex file = grouped.Node("NWADMIN.EXE", grouped.Node("SYS:PUBLIC"));
        EXPECT_EQ(grouped.form.List()->FilePath(file), Admin);
        grouped.Expand(file);
        EXPECT_EQ(grouped.Texts(file).size(), 2);

        // With the server's own files, under the server's connection 0.
        grouped.form.IncludeServerFiles()->setChecked(true);
        grouped.WaitLoaded();
        QStringList dirs = grouped.Texts();
        // Sorted here, so this comparison fixes which directories appear but not their order,
        // unlike the one before the server's files were included.
        dirs.sort();
        EXPECT_EQ(dirs, (QStringList{"DATA:SALES", "SYS:PUBLIC", "SYS:SYSTEM", "SYS:_NETWARE"}));
        EXPECT_EQ(grouped.form.HeaderLabel()->text(), " Opened files (4)");
    }
    // The switch is global and would otherwise stay false for the tests that run after this one.
    nwswitches::scanOpenFilesThroughAgent = true;
}

TEST(OpenFilesPage, MergesKeepNodesByKeyAndConnectionsByNumber)
{
    Page page("FS1");
    TNWConnList* list = page.form.List();
    // A QPersistentModelIndex follows its row when others are added, removed or moved, and turns
    // invalid when the row itself is removed. That makes isValid() the test of whether a merge
    // kept a node or built it anew.
    const QPersistentModelIndex admin = page.Node(Admin);
    page.Expand(admin);
    ASSERT_EQ(list->rowCount(admin), 2);
    EXPECT_FALSE(list->HasPlaceholder(admin));
    const QPersistentModelIndex one = list->index(0, 0, admin);
    const QPersistentModelIndex two = list->index(1, 0, admin);
    // The same number with another text is the same node.
    list->MergeChildren(admin, {{"  1: JSMITH [RW] Lock", Connection, "1"}, {"  3: BACKUP [R] Share", Connection, "3"}});
    // Key "1" is in both lists, so its row stays and takes the new text. Key "2" is missing from
    // the new list and its row goes, while "3" is added.
    EXPECT_TRUE(one.isValid());
    EXPECT_FALSE(two.isValid());
    EXPECT_EQ(list->Text(one), "  1: JSMITH [RW] Lock");
    EXPECT_EQ(page.Texts(admin), (QStringList{"  1: JSMITH [RW] Lock", "  3: BACKUP [R] Share"}));
    // A new order at the top keeps the expanded file and what is below it.
    list->MergeChildren({}, {{"SYS:0.DBF", File}, {Admin, File}, {ReportDos, File}});
    // ReportDos moves from row 0 to row 2 and a new file takes row 0. These entries carry no third
    // value, and Admin is still recognised as the same file.
    EXPECT_EQ(page.Texts(), (QStringList{"SYS:0.DBF", Admin, ReportDos}));
    EXPECT_TRUE(admin.isValid());
    EXPECT_TRUE(list->IsExpanded(admin));
    EXPECT_TRUE(page.form.Tree()->isExpanded(admin));
    EXPECT_TRUE(one.isValid());
    // A file added by a merge gets a placeholder as well, so that it can be expanded.
    EXPECT_TRUE(list->HasPlaceholder(page.Node("SYS:0.DBF")));
    // A background reload puts the server's rows back, the file still open.
    page.form.Refresh(false);
    page.WaitLoaded();
    EXPECT_EQ(page.Texts(), (QStringList{ReportDos, Admin}));
    EXPECT_TRUE(one.isValid());
    // The reload undoes both made-up merges: connection 3 is gone, connection 2 is back, and
    // connection 1 is still the node it was, with the server's text again.
    EXPECT_EQ(page.Texts(admin).size(), 2);
    EXPECT_TRUE(page.Texts(admin)[0].startsWith("  1: jsmith.sales.corp (Read)"));
    EXPECT_EQ(ConnectionNumberOf("  12: X"), 12);
    // Both a prefix that is no number and a missing colon give -1. Zero would not do as the
    // failure value, since connection 0 is the server's own.
    EXPECT_EQ(ConnectionNumberOf("??: X"), -1);
    EXPECT_EQ(ConnectionNumberOf("no colon"), -1);
}

TEST(OpenFilesPage, PeriodicRefreshWaitsThreeTimesTheLastLoad)
{
    // Set up before the Page so that its first load is already timed by this clock, and destroyed
    // after it. Time then moves only when the test says so.
    platform::ticks::TestClock clock(1000);
    Page page("FS1");
    // A load of 2 s.
    page.form.Refresh(false);
    // Refresh has to mark the list as loading before it returns; the clock can then be moved while
    // the load is under way.
    ASSERT_TRUE(page.form.List()->IsLoading());
    clock.advance(2000);
    page.WaitLoaded();
    EXPECT_EQ(page.form.LastLoadDuration(), 2000u);
    // The wait is measured from the start of the last load, not its end. With a load of 2000 ms
    // the limit is 6000: at start + 6000 a periodic refresh is still dropped and leaves LastStart
    // alone, and at start + 6001 it runs.
    const std::uint32_t start = page.form.Gate().LastStart();
    clock.set(start + 6000);
    page.form.Refresh(true);
    EXPECT_FALSE(page.form.List()->IsLoading());
    EXPECT_EQ(page.form.Gate().LastStart(), start);
    clock.set(start + 6001);
    page.form.Refresh(true);
    EXPECT_TRUE(page.form.List()->IsLoading());
    page.WaitLoaded();
    // A user's refresh does not wait.
    clock.advance(10);
    page.form.Refresh(false);
    EXPECT_TRUE(page.form.List()->IsLoading());
    page.WaitLoaded();
    // Across the counter's wrap.
    clock.set(0xFFFFFF00u);
    page.form.Refresh(false);
    clock.set(0x100u); // 512 ms later
    page.WaitLoaded();
    // The load starts 0x100 ticks before the 32-bit counter wraps and ends 0x100 after it.
    // Unsigned subtraction gives 0x100 - 0xFFFFFF00 = 0x200, where a signed or wider difference
    // would be negative.
    EXPECT_EQ(page.form.LastLoadDuration(), 0x200u);
}

TEST(OpenFilesPage, FilterTextsAndTheMaskDialog)
{
    for (const char* text : {"<no filter>", "", "   "})
        EXPECT_EQ(OpenFilesMask(text), "*.*") << text;
    // Blanks around the text are cut, but a list of masks stays one string with its comma.
    EXPECT_EQ(OpenFilesMask(" *.DBF,*.XML "), "*.DBF,*.XML");

    Page page("FS1");
    // Setting the text is enough to reload the list, with no call to Refresh. Of the two open
    // files only NWADMIN.EXE matches.
    page.form.FilterCombo()->setCurrentText("*.EXE");
    page.WaitLoaded();
    EXPECT_EQ(page.Texts(), QStringList{Admin});
    EXPECT_EQ(page.form.findChild<QLabel*>("flt_OpenFilesLabel")->text(), "*.EXE");

    TOpenFilesMaskDlg dlg;
    QStringList masks = TOpenFilesForm::DefaultFilters;
    int index = 0;
    // Runner takes the place of the modal loop: it gets the dialog, works its controls and returns
    // the result code that Execute acts on.
    dlg.Runner = [](TOpenFilesMaskDlg& d) {
        d.FilterList()->setCurrentRow(0);
        EXPECT_FALSE(d.DeleteButton()->isEnabled()); // "<no filter>" stays
        d.FilterList()->setCurrentRow(1);
        EXPECT_TRUE(d.DeleteButton()->isEnabled());
        d.DeleteSelected(); // "*.DBF"
        d.FilterList()->setCurrentRow(1); // now "*.XML"
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(dlg.Execute(masks, index));
    // With "*.DBF" deleted, "*.XML" moves up from row 2 to row 1, so the index returned refers to
    // the shortened list and not to the one passed in.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(masks.size(), TOpenFilesForm::DefaultFilters.size() - 1);
    EXPECT_EQ(masks[1], "*.XML");
    dlg.Runner = [](TOpenFilesMaskDlg&) { return int(QDialog::Rejected); };
    QStringList kept = masks;
    EXPECT_FALSE(dlg.Execute(kept, index));
    // Cancelling overwrites the index with -1 but leaves the masks alone, so a caller must check
    // the result before using the index.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(kept, masks);
}

TEST(OpenFilesPage, DetailsPaneShowsSpaceAndLocks)
{
    EXPECT_EQ(SpaceUsedText(-1), "0");
    // The argument counts blocks of 4096 bytes: 3 * 4096 = 12,288 and 300000 * 4096 =
    // 1,228,800,000. A negative count is shown as 0.
    EXPECT_EQ(SpaceUsedText(3), "12,288");
    EXPECT_EQ(SpaceUsedText(300000), "1,228,800,000");
    Page page("FS1");
    page.form.Tree()->setCurrentIndex(page.Node(ReportDos));
    EXPECT_EQ(page.form.FileLabel()->text(), ReportDos);
    // The path label is filled as soon as the row is selected, but the locks may arrive later,
    // hence the wait. ASSERT stops the test here because topLevelItem(0) is read next.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.form.LocksView()->topLevelItemCount() > 0; }, 10000));
    const QTreeWidgetItem* lock = page.form.LocksView()->topLevelItem(0);
    EXPECT_EQ(lock->text(1), "1"); // connection
    EXPECT_EQ(lock->text(2), "3"); // task
    EXPECT_FALSE(page.form.SizeLabel()->text().isEmpty());
    page.Expand(page.Node(ReportDos));
#ifdef KAL_SCREENSHOT_DIR
    QDir().mkpath(KAL_SCREENSHOT_DIR);
    page.form.grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/opened-files-page.png"));
#endif
}

TEST(OpenFilesPage, UnlockByServerVersionAndOptions)
{
    TOptionValues options;
    // Below version 5.0 the answer is to clear without asking, whatever the options say. From 5.0
    // on the clear option comes first and also suppresses the question; without it the file is
    // closed, and only then does the ask option count.
    const struct {
        bool atLeast50, clear, ask;
        TUnlockMode mode;
        bool asked;
    } table[] = {
        {false, false, true, TUnlockMode::Clear, false},
        {false, true, false, TUnlockMode::Clear, false},
        {true, true, true, TUnlockMode::Clear, false},
        {true, false, true, TUnlockMode::Close, true},
        {true, false, false, TUnlockMode::Close, false},
    };
    for (const auto& c : table) {
        options.clearConnLockingFile = c.clear;
        options.askForCloseFileOp = c.ask;
        // Starts as the opposite of the expected value, so the comparison passes only if
        // UnlockModeFor really wrote to it.
        bool ask = !c.asked;
        EXPECT_EQ(UnlockModeFor(c.atLeast50, options, ask), c.mode);
        EXPECT_EQ(ask, c.asked);
    }

    // Each page below starts from the stored defaults: neither clearing nor
    // closing chosen, the operation asked.
    // APPS runs 4.11: clearing, asked neither the operation nor the portal.
    const QString readme = QStringLiteral("APPS:GROUPWISE\\README.TXT");
    {
        Page apps("APPS");
        int dialogs = 0;
        apps.form.ChooseOperation = [&](const QString&, bool) {
            ++dialogs;
            return TCloseOperationChoice{};
        };
        apps.form.Tree()->setCurrentIndex(apps.Node(readme));
        apps.form.UnlockSelected();
        EXPECT_EQ(dialogs, 0);
        EXPECT_EQ(apps.questions, QStringList{"Do you want to clear all connections locking file:\r" + readme});
        EXPECT_TRUE(apps.errors.isEmpty()) << apps.errors.join('|').toStdString();
        apps.WaitLoaded();
        // The question named all connections, so after clearing them the server must list no
        // holder. The README was the only open file, which leaves the tree empty.
        EXPECT_TRUE(Holders("APPS", readme).isEmpty());
        EXPECT_TRUE(apps.Texts().isEmpty());
    }

    // FS1 runs 6.50: the options ask; "close" with "Don't show this window
    // again" is stored, the portal closes the file for connection 2, and
    // the next unlock asks no more.
    Page fs1("FS1");
    QStringList asked;
    fs1.form.ChooseOperation = [&](const QString& question, bool forConnection) {
        asked << question;
        // A connection row is selected, not the file row, so the choice concerns that one
        // connection.
        EXPECT_TRUE(forConnection);
        return TCloseOperationChoice{true, false, true};
    };
    SetLockPages("FS1", "links", "none");
    const QModelIndex admin = fs1.Node(Admin);
    fs1.Expand(admin);
    // Row 1 below the file is connection 2; connection 1 must keep the file open.
    fs1.form.Tree()->setCurrentIndex(fs1.form.List()->index(1, 0, admin));
    fs1.form.UnlockSelected();
    EXPECT_EQ(asked, QStringList{"Choose operation to unlock file " + Admin});
    ASSERT_EQ(fs1.questions.size(), 1);
    EXPECT_TRUE(fs1.questions[0].startsWith("Do you want to close file \"" + Admin + "\" for connection:\r2: mkeller.it.corp"))
        << fs1.questions[0].toStdString();
    EXPECT_TRUE(fs1.errors.isEmpty()) << fs1.errors.join('|').toStdString();
    EXPECT_EQ(Holders("FS1", Admin), QList<int>{1});
    EXPECT_FALSE(fs1.form.Options().Values().askForCloseFileOp);
    EXPECT_TRUE(fs1.form.Options().Values().closeFileForConns);
    // A second options object reads the settings back from storage, which shows that the choice
    // was saved and not merely kept in the form.
    TConsoleOptions stored;
    stored.LoadSettings();
    EXPECT_FALSE(stored.Values().askForCloseFileOp);
    EXPECT_TRUE(stored.Values().closeFileForConns);
    fs1.WaitLoaded();
    // The file is looked up again because a plain QModelIndex such as admin must not be used after
    // the model has reloaded.
    fs1.Expand(fs1.Node(Admin));
    EXPECT_EQ(fs1.Texts(fs1.Node(Admin)).size(), 1);

    // The whole file, without the dialog now; a kept lock is reported.
    SetLockPages("FS1", "links", "keep");
    fs1.form.Tree()->setCurrentIndex(fs1.Node(Admin));
    fs1.form.UnlockSelected();
    // Still the one entry from the first unlock: the stored choice now decides, and with the file
    // row selected the question speaks of all connections.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(fs1.questions.last(), "Do you want to close file \"" + Admin + "\" for all connections locking it?");
    ASSERT_EQ(fs1.errors.size(), 1);
    EXPECT_EQ(fs1.errors[0], "Unable to close file \"" + Admin + "\"\rThe portal still lists the file as open");
    // The fault is set in the simulator and outlives this page, so it is taken back for later
    // tests.
    SetLockPages("FS1", "links", "none");
}

TEST(OpenFilesPage, AConnectionWithoutANumberIsRefusedBeforeAnythingIsSent)
{
    Page page("FS1");
    // Clearing needs neither the portal nor the choice of operation, so nothing but the unreadable
    // number can stop the unlock.
    page.form.Options().Values().clearConnLockingFile = true;
    const QModelIndex admin = page.Node(Admin);
    page.Expand(admin);
    // Changes the tree only. The server still has connections 1 and 2 on the file, which the last
    // check relies on.
    page.form.List()->MergeChildren(admin, {{"??: SOMEONE [R] Share", Connection, "??"}});
    page.form.Tree()->setCurrentIndex(page.form.List()->index(0, 0, admin));
    page.form.UnlockSelected();
    // The refusal has to come before the confirmation, so no question may have been recorded.
    EXPECT_TRUE(page.questions.isEmpty());
    EXPECT_EQ(page.errors, QStringList{"Unable to read the connection number of \"??: SOMEONE [R] Share\""});
    EXPECT_EQ(Holders("FS1", Admin), (QList<int>{1, 2}));
}

TEST(OpenFilesPage, MessagesGoToTheFullPathOfAGroupedFile)
{
    Page page("FS1", true);
    const QModelIndex dir = page.Node("SYS:PUBLIC");
    page.Expand(dir);
    page.form.Tree()->setCurrentIndex(page.Node("NWADMIN.EXE", dir));
    QString prompt;
    {
        // The box the command opens, filled in and sent.
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<TSendMsgBox*>(modal);
            if (!box) {
                ADD_FAILURE() << "not the send-message box: " << modal->metaObject()->className();
                // An unexpected dialog has to be closed as well, or the command would stay in its
                // modal loop and the test would hang.
                static_cast<QDialog*>(modal)->reject();
                return;
            }
            prompt = box->CommentText()->text();
            box->MsgText()->setEditText("Please close NWADMIN");
            box->accept();
        });
        // Returns only when the box has closed, so the answer must be set up before this call.
        page.form.SendMessageToSelected();
    }
    // The selected row reads just NWADMIN.EXE; the prompt has to name volume and directory too.
    EXPECT_EQ(prompt, "All connections locking file:\r" + Admin);
    for (int number : {1, 2}) {
        QStringList inbox;
        // Reads each holder's inbox in the simulator. Exactly one message is expected, so a double
        // send fails as well.
        ASSERT_EQ(nwclient::SimReadInbox("FS1", number, inbox), 0);
        ASSERT_EQ(inbox.size(), 1) << number;
        EXPECT_TRUE(inbox[0].endsWith("Please close NWADMIN")) << inbox[0].toStdString();
    }
}

TEST(OpenFilesPage, ClosingLoadsThePortalModuleFirst)
{
    const ConnRef fs1 = Server("FS1");
    // The modules that need the portal go first.
    for (const char* needsPortal : {"NIRMAN.NLM", "TCPSTATS.NLM", "SVCCOST.NLM", "NDSIMON.NLM"})
        UnloadNLM(fs1, QLatin1String(needsPortal));
    ASSERT_EQ(UnloadNLM(fs1, "PORTAL.NLM"), 0);
    // Without this the test could pass with the module loaded all along and the second question
    // never needed.
    ASSERT_FALSE(IsNLMLoaded(fs1, "PORTAL.NLM"));
    Page page("FS1");
    // A reference into the form's own options. With these values UnlockModeFor gives Close without
    // asking, which leads straight to the portal.
    TOptionValues& options = page.form.Options().Values();
    options.clearConnLockingFile = false;
    options.closeFileForConns = true;
    options.askForCloseFileOp = false;
    page.form.Tree()->setCurrentIndex(page.Node(ReportDos));
    page.form.UnlockSelected();
    // The first question confirms the close, the second offers to load the module. Confirm agrees
    // to both.
    ASSERT_EQ(page.questions.size(), 2);
    EXPECT_EQ(page.questions[1], "In order to close selected file NLM execution Novell PORTAL.NLM must bee loaded.\r"
                                 "Do you want to load PORTAL.NLM?");
    EXPECT_TRUE(IsNLMLoaded(fs1, "PORTAL.NLM"));
    EXPECT_TRUE(page.errors.isEmpty()) << page.errors.join('|').toStdString();
    // The tree shows the DOS name and the server is asked by the long one: both names mean the
    // same file.
    EXPECT_TRUE(Holders("FS1", Report).isEmpty());
    page.WaitLoaded();
    EXPECT_EQ(page.Texts(), QStringList{Admin});
    EXPECT_EQ(page.form.HeaderLabel()->text(), " Opened files (1)");
}
