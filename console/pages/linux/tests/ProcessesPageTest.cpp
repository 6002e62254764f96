// Page 7 against the monitor's real local server and data lists: Kill's
// rules, the details of the focused process, "Owned by", the saved
// settings and following another server.
#include "RecordingLists.h"
#include "console/pages/linux/LinuxFilters.h"
#include "console/pages/linux/LinuxListLink.h"
#include "console/pages/linux/OESOpenFilesPage.h"
#include "console/pages/linux/OESProcessesPage.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "console/pages/linux/RootPasswordDialog.h"
#include "console/widgets/RadioGroup.h"
#include "foundation/ObjDataSet.h"
#include "foundation/TimerEvents.h"
#include "testsupport/TestSupport.h"
#include "ui/GridView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

using linuxtest::TRecordingMonitor;
using linuxtest::TServerLists;

namespace {

// Holds one page wired to the recording monitor, with the dialogs replaced by hooks that write
// into fields. The hooks read serverId, client, confirm and typedPassword when they are called, so
// a test changes these between steps without building the page again. The page is declared after
// the monitor and the client and is therefore destroyed before them.
struct ProcessesFixture {
    ProcessesFixture()
    {
        // The user of server 1 is "alice" unless a test sets another, so 10 is her own process, 11
        // is root's and 12 belongs to a third account.
        TServerLists& one = monitor.Lists(1);
        // CPU time is kept in days, so 59.0 / 86400 is 59 seconds; memory is in kilobytes, so 1536
        // is shown as "1.5 M".
        one.AddProcess(10, QStringLiteral("sleep"), QStringLiteral("alice"), 1536, 59.0 / 86400);
        one.AddProcess(11, QStringLiteral("cron"), QStringLiteral("root"), 800);
        one.AddProcess(12, QStringLiteral("bash"), QStringLiteral("bob"));
        // A file's size is in bytes, unlike a process's memory: the same 1536 is shown as "1.5 K"
        // here.
        one.AddFile(1, 10, QStringLiteral("sleep"), QStringLiteral("alice"), QStringLiteral("/home/alice/log"),
                    QStringLiteral("REG"), 3, 1536);
        // Also "REG" and of process 10, but with a negative descriptor; the details test expects a
        // single regular file, so this row has to be filtered out.
        one.AddFile(2, 10, QStringLiteral("sleep"), QStringLiteral("alice"), QStringLiteral("/usr/lib/libc.so"),
                    QStringLiteral("REG"), -8);
        // State 1 and protocol 0 are what the sockets tab has to show as "LISTENING" and "TCP".
        one.AddFile(3, 10, QStringLiteral("sleep"), QStringLiteral("alice"), QStringLiteral("127.0.0.1:4000"),
                    QStringLiteral("IPv4"), 4, -1, 1, 0);
        // Belongs to process 12 and would turn up among the files of 10 if the filter lost the
        // process number.
        one.AddFile(4, 12, QStringLiteral("bash"), QStringLiteral("bob"), QStringLiteral("/home/bob/x"),
                    QStringLiteral("REG"), 5);
        // Server 2 shares no process number with server 1, so a row left over from the other
        // server can be told at once.
        TServerLists& two = monitor.Lists(2);
        two.user = QStringLiteral("bob");
        two.AddProcess(20, QStringLiteral("httpd"), QStringLiteral("bob"));
        two.AddProcess(21, QStringLiteral("named"), QStringLiteral("named"));
        two.AddFile(7, 20, QStringLiteral("httpd"), QStringLiteral("bob"), QStringLiteral("/var/www"),
                    QStringLiteral("REG"), 6);
        Make();
    }
    // Stands apart from the constructor so that a test can drop the page and build a second one
    // over the same monitor and saved settings. The hooks are set before show(), because the first
    // showing already fills the lists from the link and the current server.
    void Make()
    {
        page = std::make_unique<TOESProcessesPage>(nullptr, nullptr, nullptr);
        page->MonitorLink = [this] { return std::shared_ptr<IRemoteClient>(client); };
        page->CurrentMonitor = [this] { return TRecordingMonitor::Monitor(client, serverId); };
        page->Confirm = [this](const QString& q) {
            questions << q;
            return confirm;
        };
        page->ShowInfo = [this](const QString& m) { infos << m; };
        page->ShowError = [this](const QString& m) { errors << m; };
        // An empty typedPassword plays the cancelled dialog: the hook counts the question but
        // returns false.
        page->AskPassword = [this](QString& password) {
            ++passwordAsked;
            password = typedPassword;
            return !typedPassword.isEmpty();
        };
        page->resize(900, 600);
        page->show();
        QCoreApplication::processEvents();
    }
    QList<int> Pids() const
    {
        // Record numbers run from 1 to RecordCount(). The result is sorted, so a test compares
        // which processes are there and not the order the page holds them in.
        QList<int> pids;
        for (int recNo = 1; recNo <= page->ProcessData().RecordCount(); ++recNo)
            pids << page->ProcessData().FieldValue(recNo, QStringLiteral("ProcessID")).toInt();
        std::sort(pids.begin(), pids.end());
        return pids;
    }
    QStringList CallsOf(const QString& call)
    {
        // The ": " before the name ties the match to the start of a call, as in "Process.1: Kill
        // ID=12 RootPasswd="; a longer call name with the same beginning would match too.
        QStringList found;
        for (const QString& c : monitor.Calls())
            if (c.contains(QStringLiteral(": ") + call))
                found << c;
        return found;
    }

    TRecordingMonitor monitor;
    std::shared_ptr<IRemoteClientEx> client = monitor.NewClient();
    qint32 serverId = 1;
    std::unique_ptr<TOESProcessesPage> page;
    QStringList questions, infos, errors;
    bool confirm = true;
    QString typedPassword;
    int passwordAsked = 0;
};

// Runs all cases on one page and one monitor. Answer() leaves the records alone on "Kill", so 10,
// 11 and 12 are still listed for every case, and each case must set the monitor's answers and
// clear what the hooks gathered.
TEST(OESProcessesPage, KillAsksForRootsPasswordOnlyWhenTheAccountMayNotKill)
{
    ProcessesFixture f;
    ASSERT_EQ(f.Pids(), (QList<int>{10, 11, 12}));
    EXPECT_FALSE(f.page->CanPrint());
    struct Case {
        const char* name;
        const char* account;
        qint32 pid;
        bool confirm;
        const char* typed;      // what the password dialog gives; "" cancels
        qint32 callResult;      // the monitor's result for "Kill"
        const char* answer;     // the monitor's reply text
        bool asked;
        const char* sent;       // the "Kill" call, "" for none
        const char* info;
        const char* error;      // how the error begins
    };
    // Root and the owner go without a password; others are asked. For "another's asks", alice
    // focuses root's 11, the hook gives "s3cret" and the call carries it; for "cancel" the typed
    // text is "", so the hook returns false and no call goes out. "Alice" against "alice" is asked
    // too, although the "Owned by" filter ignores case.
    const Case cases[] = {
        {"root kills another's", "root", 12, true, "", 0, "", false, "ID=12 RootPasswd=", "Process terminated.", ""},
        {"the owner kills", "alice", 10, true, "", 0, "", false, "ID=10 RootPasswd=", "Process terminated.", ""},
        {"another's asks", "alice", 11, true, "s3cret", 0, "", true, "ID=11 RootPasswd=s3cret",
         "Process terminated.", ""},
        {"names compare exactly", "Alice", 10, true, "pw", 0, "", true, "ID=10 RootPasswd=pw", "Process terminated.",
         ""},
        {"cancel sends nothing", "alice", 12, true, "", 0, "", true, "", "", ""},
        {"no sends nothing", "root", 12, false, "", 0, "", false, "", "", ""},
        {"refused", "alice", 11, true, "wrong", 0, "su: Authentication failure", true, "ID=11 RootPasswd=wrong", "",
         "Couldn't kill process\nsu: Authentication failure"},
        {"the call fails", "root", 11, true, "", -32768, "", false, "ID=11 RootPasswd=", "",
         "Couldn't kill process\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TServerLists& lists = f.monitor.Lists(1);
        lists.user = QLatin1String(c.account);
        lists.killAnswer = QLatin1String(c.answer);
        lists.killResult = c.callResult;
        f.confirm = c.confirm;
        f.typedPassword = QLatin1String(c.typed);
        f.passwordAsked = 0;
        f.questions.clear();
        f.infos.clear();
        f.errors.clear();
        // The account was changed without a Refresh, so the case passes only when the page learns
        // the new name by itself before it decides on the password.
        ASSERT_TRUE(f.page->FocusProcess(c.pid));
        // Kill stays enabled for another's process as well; the right to kill is settled by the
        // password question.
        EXPECT_TRUE(f.page->KillAction()->isEnabled());
        f.monitor.ClearCalls();
        f.page->KillProcess();
        EXPECT_EQ(f.questions, QStringList{QStringLiteral("Do you want to kill selected process?")});
        EXPECT_EQ(f.passwordAsked, c.asked ? 1 : 0);
        const QStringList kills = f.CallsOf(QStringLiteral("Kill"));
        // The first character decides: a "" in the table is a zero byte and means that no call is
        // expected.
        const QStringList expected = *c.sent ? QStringList{QStringLiteral("Process.1: Kill ") + QLatin1String(c.sent)}
                                             : QStringList();
        EXPECT_EQ(kills, expected);
        EXPECT_EQ(f.infos, *c.info ? QStringList{QLatin1String(c.info)} : QStringList());
        ASSERT_EQ(f.errors.size(), *c.error ? 1 : 0);
        if (*c.error) {
            EXPECT_TRUE(f.errors[0].startsWith(QLatin1String(c.error))) << f.errors[0].toStdString();
        }
    }

    // The root password goes to the monitor only over the local link.
    f.client = f.monitor.NewClient(QStringLiteral("localhost"));
    // The server is the same; the client differs in the host name it was made with, and the
    // Refresh makes the page take it up through MonitorLink.
    f.page->Refresh(true);
    ASSERT_TRUE(f.page->FocusProcess(11));
    // The last case left "root" as the account and confirm true; as alice the page needs a
    // password for root's 11.
    f.monitor.Lists(1).user = QStringLiteral("alice");
    f.typedPassword = QStringLiteral("s3cret");
    f.errors.clear();
    f.monitor.ClearCalls();
    f.page->KillProcess();
    EXPECT_TRUE(f.CallsOf(QStringLiteral("Kill")).isEmpty());
    ASSERT_EQ(f.errors.size(), 1);
    EXPECT_TRUE(f.errors[0].startsWith(QStringLiteral("Couldn't kill process\n")));
}

TEST(OESProcessesPage, DetailsOfTheFocusedProcessOnly)
{
    ProcessesFixture f;
    f.monitor.Lists(1).processInfo = {QStringLiteral("/usr/bin/sleep"), QStringLiteral("/home/alice"),
                                      QStringLiteral("/"), QStringLiteral("sleep 300")};
    ASSERT_TRUE(f.page->InfoTimer());
    EXPECT_EQ(f.page->InfoTimer()->GetName(), QStringLiteral("Process Info Update"));
    EXPECT_EQ(f.page->InfoTimer()->GetInterval(), 500);
    EXPECT_TRUE(f.page->InfoTimer()->GetEnabled());
    const auto info = [&](int row) { return f.page->InfoGrid()->item(row, 0)->text(); };
    // True once UpdateProcessInfo() has taken the answer; the call that finds the answer there
    // ends the pending state, and with nothing pending the next call sends a new request.
    const auto answered = [&] {
        f.page->UpdateProcessInfo();
        return !f.page->InfoRequestPending();
    };

    // The display texts of the row.
    ASSERT_TRUE(f.page->FocusProcess(10));
    // The grid's index is mapped back to the source row so that the page's column constants apply
    // whatever the view sorts or groups.
    const QModelIndex row = f.page->Grid()->SourceIndexOf(f.page->Grid()->currentIndex());
    EXPECT_EQ(row.siblingAtColumn(TOESProcessesPage::cCpuTime).data().toString(), QStringLiteral("59 sec"));
    EXPECT_EQ(row.siblingAtColumn(TOESProcessesPage::cMemory).data().toString(), QStringLiteral("1.5 M"));

    // One request at a time, shown for its process.
    f.monitor.ClearCalls();
    f.page->UpdateProcessInfo();
    EXPECT_TRUE(f.page->InfoRequestPending());
    ASSERT_TRUE(testsupport::waitUntil(answered));
    EXPECT_EQ(info(0), QStringLiteral("/usr/bin/sleep"));
    EXPECT_EQ(info(1), QStringLiteral("/home/alice"));
    EXPECT_EQ(info(2), QStringLiteral("/"));
    EXPECT_EQ(info(3), QStringLiteral("sleep 300"));
    for (const QString& call : f.CallsOf(QStringLiteral("GetProcessInfo")))
        EXPECT_EQ(call, QStringLiteral("Process.1: GetProcessInfo ID=10"));

    // Another process focused while the answer travels: the answer is
    // dropped and the rows stay empty until the new process's comes.
    f.page->UpdateProcessInfo();
    ASSERT_TRUE(f.page->InfoRequestPending());
    ASSERT_TRUE(f.page->FocusProcess(12));
    EXPECT_EQ(info(3), QString());
    f.monitor.Lists(1).processInfo.clear(); // the monitor cannot read it
    // The cleared list makes the monitor answer "not read", so "sleep 300" in row 3 could come
    // only from the dropped answer for process 10.
    ASSERT_TRUE(testsupport::waitUntil(answered));
    EXPECT_EQ(info(3), QString());
    EXPECT_EQ(f.page->ShownProcessId(), 12);

    // Its regular files, then its sockets, through the monitor's filter.
    ASSERT_TRUE(f.page->FocusProcess(10));
    f.page->DetailsPages()->setCurrentIndex(TOESProcessesPage::dFiles);
    EXPECT_EQ(f.page->FilesList().Filter(), ProcessFilesFilter(10));
    // One of the four files remains: the second has descriptor -8, the third is a socket and the
    // fourth belongs to process 12.
    ASSERT_EQ(f.page->FilesGrid()->SourceModel()->rowCount(), 1);
    const QAbstractItemModel* files = f.page->FilesGrid()->SourceModel();
    EXPECT_EQ(files->index(0, TOESProcessesPage::fName).data().toString(), QStringLiteral("/home/alice/log"));
    EXPECT_EQ(files->index(0, TOESProcessesPage::fSize).data().toString(), QStringLiteral("1.5 K"));
    EXPECT_EQ(files->index(0, TOESProcessesPage::fDescriptor).data().toString(), QStringLiteral("3"));
    f.page->DetailsPages()->setCurrentIndex(TOESProcessesPage::dSockets);
    // The files grid gives up its model when its tab is left.
    EXPECT_EQ(f.page->FilesGrid()->SourceModel(), nullptr);
    const QAbstractItemModel* sockets = f.page->SocketsGrid()->SourceModel();
    ASSERT_TRUE(sockets);
    ASSERT_EQ(sockets->rowCount(), 1);
    EXPECT_EQ(sockets->headerData(TOESProcessesPage::fName, Qt::Horizontal).toString(),
              QStringLiteral("Connection Name"));
    EXPECT_EQ(sockets->index(0, TOESProcessesPage::fProtocol).data().toString(), QStringLiteral("TCP"));
    EXPECT_EQ(sockets->index(0, TOESProcessesPage::fConnState).data().toString(), QStringLiteral("LISTENING"));
    // Another process detaches both grids.
    ASSERT_TRUE(f.page->FocusProcess(11));
    EXPECT_EQ(f.page->SocketsGrid()->SourceModel(), nullptr);

    f.page->hide();
    EXPECT_FALSE(f.page->InfoTimer()->GetEnabled());
}

TEST(OESProcessesPage, OwnedByGroupingDetailedAndTheirSettings)
{
    auto f = std::make_unique<ProcessesFixture>();
    // Refers to the first page; after the reset near the end of the test, go through f->page.
    TOESProcessesPage& page = *f->page;
    EXPECT_EQ(page.OwnedByMe()->text(), QStringLiteral("Owned by alice"));
    page.OwnedByMe()->setChecked(true);
    // Both sides are in capitals, so the monitor compares the names without regard to case.
    EXPECT_EQ(page.ProcessList().Filter(), QStringLiteral("Select * where UpCase(User) = \"ALICE\""));
    EXPECT_EQ(f->Pids(), QList<int>{10});
    page.OwnedByMe()->setChecked(false);
    EXPECT_EQ(f->Pids(), (QList<int>{10, 11, 12}));

    // A name that cannot be quoted turns "Owned by" off and says why.
    f->monitor.Lists(1).user = QStringLiteral("o'ne\"il");
    // Going to server 2 and back makes the page bind server 1 afresh and ask for the changed name.
    f->serverId = 2;
    page.Refresh(true);
    f->serverId = 1;
    page.Refresh(true);
    EXPECT_EQ(page.UserName(), QStringLiteral("o'ne\"il"));
    // The name holds both kinds of quotes, so neither can enclose it in the filter; the box must
    // spring back and leave the list unfiltered.
    page.OwnedByMe()->setChecked(true);
    EXPECT_FALSE(page.OwnedByMe()->isChecked());
    ASSERT_EQ(f->errors.size(), 1);
    EXPECT_EQ(f->errors[0], UnquotableUserText(QStringLiteral("o'ne\"il")));
    EXPECT_EQ(page.ProcessList().Filter(), QString());

    EXPECT_FALSE(page.Grid()->IsColumnVisible(TOESProcessesPage::cVirtual));
    page.ShowDetails()->setChecked(true);
    for (int column : {TOESProcessesPage::cMemUse, TOESProcessesPage::cVirtual, TOESProcessesPage::cPageFaults,
                       TOESProcessesPage::cState, TOESProcessesPage::cGroup, TOESProcessesPage::cTerminal})
        EXPECT_TRUE(page.Grid()->IsColumnVisible(column)) << column;
    page.GroupBy()->SetItemIndex(2);
    EXPECT_EQ(page.Grid()->GroupColumns(), QList<int>{TOESProcessesPage::cUser});
    page.GroupBy()->SetItemIndex(1);
    EXPECT_EQ(page.Grid()->GroupColumns(), QList<int>{TOESProcessesPage::cExecutable});

    // Kept under "OESProcesses" when the page goes, back at the next first showing.
    f->page.reset();
    f->Make();
    EXPECT_EQ(f->page->GroupBy()->ItemIndex(), 1);
    EXPECT_TRUE(f->page->ShowDetails()->isChecked());
    EXPECT_EQ(f->page->Grid()->GroupColumns(), QList<int>{TOESProcessesPage::cExecutable});
}

TEST(OESProcessesPage, AnotherServerBringsItsOwnListsAndTheOldOnesHearNothing)
{
    ProcessesFixture f;
    f.page->OwnedByMe()->setChecked(true);
    EXPECT_EQ(f.Pids(), QList<int>{10});
    ASSERT_TRUE(f.page->FocusProcess(10));
    f.page->UpdateProcessInfo(); // a request for the old server still travelling

    // What was sent before the switch has arrived (the page has not taken
    // the answer to its request yet).
    ASSERT_TRUE(testsupport::waitUntil([&] { return !f.page->ProcessList().RefreshPending(); }));
    // Waits on the monitor's record, since UpdateProcessInfo() would take the answer and end the
    // pending state the next line needs.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !f.CallsOf(QStringLiteral("GetProcessInfo")).isEmpty(); }));
    ASSERT_TRUE(f.page->InfoRequestPending());
    f.serverId = 2;
    // Cleared only after the old calls are in the record; one arriving later would fail the check
    // for ".1:" below.
    f.monitor.ClearCalls();
    f.page->Refresh(true);
    EXPECT_EQ(f.page->BoundId(), 2);
    EXPECT_EQ(f.page->OwnedByMe()->text(), QStringLiteral("Owned by bob"));
    EXPECT_EQ(f.page->ProcessList().Filter(), QStringLiteral("Select * where UpCase(User) = \"BOB\""));
    EXPECT_EQ(f.Pids(), QList<int>{20});
    EXPECT_FALSE(f.page->InfoRequestPending());
    ASSERT_TRUE(f.page->FocusProcess(20));
    f.page->KillProcess();
    EXPECT_EQ(f.CallsOf(QStringLiteral("Kill")), QStringList{QStringLiteral("Process.2: Kill ID=20 RootPasswd=")});
    f.page->DetailsPages()->setCurrentIndex(TOESProcessesPage::dFiles);
    EXPECT_EQ(f.page->FilesGrid()->SourceModel()->rowCount(), 1);
    f.page->Refresh(true);
    // The records begin with "Process.1:" or "OpenedFiles.1:", so ".1:" catches a call to either
    // list of the old server.
    for (const QString& call : f.monitor.Calls())
        EXPECT_FALSE(call.contains(QStringLiteral(".1:"))) << call.toStdString();
    EXPECT_FALSE(f.page->FocusProcess(10));

    // No current server: no lists, no rows, nothing to kill.
    f.page->CurrentMonitor = [] { return std::shared_ptr<IKlMonitor>(); };
    f.page->Refresh(true);
    EXPECT_EQ(f.page->BoundId(), -1);
    EXPECT_EQ(f.page->ProcessData().RecordCount(), 0);
    EXPECT_FALSE(f.page->KillAction()->isEnabled());
}

TEST(RootPasswordDialog, MaskedOkOnlyWithTextAndNothingKept)
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    for (const bool accept : {true, false}) {
        // The dialog blocks AskRootPassword() in its own event loop, so the steps are queued
        // beforehand and run inside that loop.
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<TRootPasswordDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Enter Root Password"));
            EXPECT_EQ(dialog->Edit()->echoMode(), QLineEdit::Password);
            EXPECT_FALSE(dialog->OkButton()->isEnabled());
            dialog->Edit()->setText(QStringLiteral("hunter2"));
            EXPECT_TRUE(dialog->OkButton()->isEnabled());
            if (accept)
                dialog->OkButton()->click();
            else
                dialog->reject();
        });
        // The old text shows that a cancelled dialog empties the caller's string and doesn't leave
        // it as it was.
        QString password = QStringLiteral("stale");
        EXPECT_EQ(AskRootPassword(&owner, password), accept);
        EXPECT_EQ(password, accept ? QStringLiteral("hunter2") : QString());
    }
}

} // namespace

namespace {

TEST(LinuxPageDescriptors, PagesSevenAndEightServeLinuxServersOnly)
{
    TPageDescriptors pages;
    RegisterOESProcessesPage(pages);
    RegisterOESOpenFilesPage(pages);
    struct Case {
        int pageNo;
        const char* caption;
        const char* objectName;
    };
    for (const Case& c : {Case{pageno::LinuxProcesses, "Processes", "OESProcessesPage"},
                          Case{pageno::LinuxOpenFiles, "Opened...", "OESOpenFilesPage"}}) {
        const TPageDescriptor* d = pages.Find(c.pageNo);
        ASSERT_TRUE(d) << c.pageNo;
        EXPECT_EQ(d->caption, QLatin1String(c.caption));
        EXPECT_TRUE(d->Serves(ServerKind::Linux));
        EXPECT_FALSE(d->Serves(ServerKind::NetWare));
        std::unique_ptr<TBasePage> page(d->factory(nullptr, nullptr, nullptr));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->objectName(), QLatin1String(c.objectName));
        EXPECT_FALSE(page->CanPrint());
        // Page controls are numbered from 0 without a gap: two exist and the third request gives
        // null.
        EXPECT_TRUE(page->GetPageControl(0));
        EXPECT_TRUE(page->GetPageControl(1));
        EXPECT_FALSE(page->GetPageControl(2));
    }
}

} // namespace
