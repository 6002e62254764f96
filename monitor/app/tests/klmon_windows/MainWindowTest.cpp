// klmon's main window in this process over the real monitor list, the real
// local server and a real client on loopback; programs are stubs that
// write their arguments.
#include "ServersFixture.h"

#include "shell/IntfRegistry.h"
#include "shell/health/HealthInfoForm.h"
#include "shell/health/KlServerPropertiesDlg.h"
#include "shell/KlAdvMenu.h"
#include "foundation/KlMonClient.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/ObjDataSet.h"
#include "foundation/RemoteClient.h"
#include "foundation/RemoteKlClient.h"
#include "foundation/ServerPort.h"
#include "monitor/app/KlAddServer.h"
#include "monitor/app/KlDataModule.h"
#include "monitor/app/KlMonMain.h"
#include "monitor/app/KlMonProgram.h"
#include "monitor/app/KlServersForm.h"
#include "monitor/app/ServersHealthDetails.h"
#include "monitor/core/KlMonServer.h"
#include "monitor/core/SrvKlClient.h"
#include "ui/ConnectingDlg.h"
#include "ui/GridView.h"
#include "ui/PopupMenuEx.h"
#include "shell/options/SettingsDlg.h"
#include "monitor/core/KlServerMonitor.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace klmonwin;

namespace {

// Quick tasks as the console would offer them.
class FakeAdvMenu : public IKlAdvMenu {
public:
    // Set by a test before it fills a menu; GetTaskNames hands out a copy.
    QStringList names;
    // Names exactly as RunTask received them, in call order, so a test can see what the window
    // passed on.
    QStringList ran;
    void GetTaskNames(QStringList& out) override { out = names; }
    void RunTask(const QString& name) override { ran.append(name); }
    void Distribute() override {}
    void EditQuickTasks() override {}
    void MoreQuickTasks() override {}
    void ViewTaskLogs() override {}
    void ManageStoredConfigs(int) override {}
    void ConfigAnalyzer() override {}
    void AttachMainMenu(QWidget*) override {}
    void DetachMainMenu() override {}
    QList<QAction*> GetServerActions() override { return {}; }
    void Reserved() override {}
    void Options() override {}
};

// A table of the window's plug-ins whose advanced menu is menu.
void RegisterFakeAdvMenu(TIntfRegList& plugins, const std::shared_ptr<FakeAdvMenu>& menu)
{
    // The factory captures the shared pointer, which keeps the fake alive as long as the table
    // holds the factory. It hands out the same object each time, so a test can set names and read
    // ran through its own pointer.
    plugins.RegisterFactory(KlAdvMenuName, [menu](TIntfRegList&, const QString&, std::shared_ptr<IInterface>& intf) {
        intf = menu;
    });
}

// Runs work on a thread of its own while the main thread keeps serving.
template <class F>
void OffMainThread(F work)
{
    // Atomic because the worker sets it while the main thread polls it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    // Runs what the worker's calls queue for the main thread. If the main thread simply joined, a
    // call needing an answer from it would wait for a thread that is itself waiting.
    testsupport::waitUntil([&] {
        MainThreadDispatcher::RunQueued();
        return done.load();
    }, 20000);
    // The join must come before returning, because the worker uses done and work from this stack
    // frame.
    worker.join();
}

// One local server lives for the whole suite, while each test gets its own window, program stubs
// and two servers, FS1 and OES1. A test that stops the server has to start a new one before it
// ends.
class MainWindow : public ServersFixture {
protected:
    static void SetUpTestSuite()
    {
        // Stored before the server starts, so that it comes up on a loopback port that was free a
        // moment ago.
        WriteServerPort(KlMonServerPortKey, testsupport::freeLoopbackPort());
        StartServer();
    }
    static void TearDownTestSuite()
    {
        server->Stop();
        server.reset();
    }
    // Makes a new server object each time, so it serves both the suite's start and a replacement
    // after a test has stopped the old one.
    static void StartServer()
    {
        server = std::make_shared<TKlMonServer>();
        ASSERT_TRUE(server->Start());
    }

    void SetUp() override
    {
        // The base comes first because it sets up the list used below. The fake menu must be in
        // the table before the window is built from it.
        ServersFixture::SetUp();
        RegisterFakeAdvMenu(plugins, advMenu);
        // The local server's objects answer over the test's list.
        AddMonitorObjectClasses(server->ObjectRegister(), list);
        fs1 = Add("FS1");
        oes1 = Add("OES1");
        // The last argument is false for a normal start; the embedding test passes true.
        window = std::make_unique<TKlMonMain>(&data.UserConfigStorage, plugins, false);
        window->SetLocalServer(server);
        window->SetProgramFolder(stubs.Folder());
        window->CreateServersForm(list);
        // One Tick by hand brings the form up to date with the two servers before the test body
        // runs.
        window->ServersForm()->Tick();
    }
    void TearDown() override
    {
        // The window goes first, while the list it shows and the base fixture's objects still
        // exist.
        window.reset();
        ServersFixture::TearDown();
    }
    void Select(const QList<KlMonitorPtr>& servers)
    {
        QList<qint32> ids;
        for (const auto& s : servers)
            ids.append(s->GetId());
        window->ServersForm()->SelectIds(ids);
    }

    // The suite's local server, as the server monitor hands it to the window.
    inline static std::shared_ptr<TKlMonServer> server;
    TKlDataModule data;
    // Stub programs in a folder of their own. There is no pgview among them, which the reporter
    // test relies on.
    StubPrograms stubs{{QStringLiteral("kltools"), QStringLiteral("Trendbook")}};
    KlMonitorPtr fs1, oes1;
    std::shared_ptr<FakeAdvMenu> advMenu = std::make_shared<FakeAdvMenu>();
    TIntfRegList plugins; // outlives the window
    // Declared last so that it is destroyed first even without TearDown; it holds a pointer into
    // data and uses plugins.
    std::unique_ptr<TKlMonMain> window;
};

} // namespace

TEST(KlmonWindowStart, EmbeddingInAnyCaseShowsNoWindowAndTheTrayWhereOneExists)
{
    // The switch is recognised whatever its case. The window below gets the outcome as its last
    // argument and does not read the command line here.
    EXPECT_TRUE(IsEmbeddingStart({"klmon", "-eMBEDDING"}));
    TKlDataModule data;
    TIntfRegList plugins;
    TKlMonMain window(&data.UserConfigStorage, plugins, true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.AdvMenu(), nullptr); // nothing registered, no menu
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tovik Kalmora Monitor"));
    // Compares against what the desktop offers, so the test holds both with and without a system
    // tray.
    EXPECT_EQ(window.TrayIcon() != nullptr, QSystemTrayIcon::isSystemTrayAvailable());
    if (window.TrayIcon()) {
        EXPECT_TRUE(window.TrayIcon()->isVisible());
        EXPECT_EQ(window.TrayIcon()->toolTip(), QStringLiteral("Tovik Kalmora"));
    }
    EXPECT_TRUE(window.TrayMenu()->HasSideBar());
    // The trailing blanks belong to the menu text and are compared too.
    EXPECT_EQ(window.TrayMenu()->defaultAction()->text(), QStringLiteral("Kalmora Monitor       "));
}

// Closing the window is not the same as exiting: ExitAllowed stays false and the server goes on
// answering.
TEST_F(MainWindow, CloseOnlyHidesWhileAClientStillGetsValues)
{
    window->show();
    window->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->ExitAllowed());
    // Into the tray, or minimised where there is none.
    EXPECT_TRUE(!window->isVisible() || window->isMinimized());
    QStringList names;
    // The client works on a thread of its own because the main thread must stay free to serve its
    // requests. It is local to the lambda, so it is gone before the next test.
    OffMainThread([&] {
        auto client = CreateMonitorClient();
        ASSERT_TRUE(client && client->Connect());
        auto services = TRemoteKlClient::Create(client, {});
        services->GetServerNames(names);
    });
    // Two names for the two servers SetUp added. The next check looks only for "FS1" inside the
    // text, so it does not depend on how a name is decorated.
    EXPECT_EQ(names.size(), 2);
    EXPECT_TRUE(names.join(QLatin1Char(',')).contains(QStringLiteral("FS1")));
}

// CloseForExit blocks while a client is connected, so the state during the wait can only be seen
// from a timer that fires inside it.
TEST_F(MainWindow, ExitWithAClientThatStaysHidesAtOnceAndStillEnds)
{
    auto client = CreateMonitorClient();
    OffMainThread([&] { ASSERT_TRUE(client && client->Connect()); });
    window->show();
    bool hiddenDuringWait = false;
    bool clientThere = false;
    // Fires 300 ms into the wait. If CloseForExit returned sooner, neither flag would be set and
    // the check for a hidden window would fail.
    QTimer::singleShot(300, [&] {
        hiddenDuringWait = !window->isVisible();
        clientThere = server->ConnectionCount() > 0;
    });
    QElapsedTimer clock;
    clock.start();
    window->CloseForExit();
    EXPECT_TRUE(window->ExitAllowed());
    EXPECT_TRUE(hiddenDuringWait);
    // While the client stays the wait runs its 11 rounds, and no longer.
    if (clientThere && server->ConnectionCount() > 0)
        EXPECT_GE(clock.elapsed(), 2500);
    // The upper limit holds with or without the client: a client that never leaves cannot hold up
    // the exit for good.
    EXPECT_LT(clock.elapsed(), 10000);
    // The servers form is destroyed by the exit, so nothing after this may use it.
    EXPECT_EQ(window->ServersForm(), nullptr);
    client.reset();
    // The local server no longer takes clients: the next tests get a new one.
    server->Stop();
    StartServer();
}

// With one server selected its name becomes the single argument; with two selected the program
// starts without arguments. Trendbook gets none in either case tested here.
TEST_F(MainWindow, KlToolsGetsTheServerNameOnlyWithOneServerSelected)
{
    Select({fs1});
    window->RunKlTools();
    QStringList arguments;
    // The stub is a separate process, so its arguments are waited for and not read straight after
    // the start.
    ASSERT_TRUE(stubs.WaitArgs(QStringLiteral("kltools"), arguments));
    EXPECT_EQ(arguments, QStringList{QStringLiteral("FS1")});
    Select({fs1, oes1});
    window->RunKlTools();
    ASSERT_TRUE(stubs.WaitArgs(QStringLiteral("kltools"), arguments));
    EXPECT_TRUE(arguments.isEmpty());
    window->RunTrendbook();
    ASSERT_TRUE(stubs.WaitArgs(QStringLiteral("Trendbook"), arguments));
    EXPECT_TRUE(arguments.isEmpty());

    // Remote Console for NetWare, SSH Terminal for Linux.
    oes1->SetIsLinux(true); // as its stored settings say
    Select({fs1});
    // The visibility of the commands is brought up to date here, so the test calls it after each
    // selection and does not wait for it to happen by itself.
    window->UpdateCommands();
    EXPECT_TRUE(window->Command(QStringLiteral("acnRemoteConsole"))->isVisible());
    EXPECT_FALSE(window->Command(QStringLiteral("acnSshTerminal"))->isVisible());
    Select({oes1});
    window->UpdateCommands();
    EXPECT_FALSE(window->Command(QStringLiteral("acnRemoteConsole"))->isVisible());
    EXPECT_TRUE(window->Command(QStringLiteral("acnSshTerminal"))->isVisible());
    window->RefreshStatusBar();
    EXPECT_EQ(window->StatusText(0), QStringLiteral("Servers: 2"));
}

TEST_F(MainWindow, NoReporterNoTrayItemAndQuickTasksListTen)
{
    QAction* trayReporter = window->findChild<QAction*>(QStringLiteral("trayReporter"));
    ASSERT_NE(trayReporter, nullptr);
    // The folder from SetUp holds only kltools and Trendbook, so the reporter's item stays hidden.
    EXPECT_FALSE(trayReporter->isVisible());
    StubPrograms withReporter({QStringLiteral("pgview")});
    // Setting the folder is enough to look for the program again; the item appears without a new
    // window.
    window->SetProgramFolder(withReporter.Folder());
    EXPECT_TRUE(trayReporter->isVisible());

    ASSERT_NE(window->AdvMenu(), nullptr);
    // Both sides of the limit: 11 names list ten and enable the "more" command, 10 names list ten
    // and disable it. Going down from 11 also shows that a refill drops old entries and turns the
    // command off again.
    for (int count : {11, 10}) {
        advMenu->names.clear();
        for (int i = 1; i <= count; ++i)
            advMenu->names.append(QStringLiteral("Task &%1").arg(i));
        for (QMenu* menu : {window->QuickTasksMenu(), window->TrayQuickTasksMenu()}) {
            window->FillQuickTasks(menu);
            QStringList listed;
            for (QAction* a : menu->actions())
                if (a->text().startsWith(QStringLiteral("Task")))
                    listed.append(a->text());
            EXPECT_EQ(listed.size(), 10) << count;
            EXPECT_EQ(window->Command(QStringLiteral("acnMoreQuickTasks"))->isEnabled(), count > 10);
            // The text "(Tasks)" must not remain once real tasks are listed.
            for (QAction* a : menu->actions())
                EXPECT_NE(a->text(), QStringLiteral("(Tasks)"));
        }
    }
    for (QAction* a : window->QuickTasksMenu()->actions())
        if (a->text() == QStringLiteral("Task &3"))
            a->trigger();
    // The mnemonic mark is taken out before the task is run: the entry "Task &3" calls RunTask
    // with "Task 3".
    EXPECT_EQ(advMenu->ran, QStringList{QStringLiteral("Task 3")});
    Shot(*window, QStringLiteral("main-window"));
}

TEST_F(MainWindow, RemoteRequestsShowTheWindowAndOpenAdd)
{
    bool addShown = false;
    // Takes the place of the add dialog, so nothing modal opens. Returning false ends the request
    // without adding a server.
    window->ServersForm()->AddPrompt = [&addShown](QWidget*, TKlServersForm::AddChoice&) {
        addShown = true;
        return false;
    };
    EXPECT_FALSE(window->isVisible());
    // The client stays connected while its one-way requests travel.
    std::shared_ptr<IRemoteClientEx> client;
    // Declared out here so that both outlive the first worker thread and the second request can
    // use them.
    std::shared_ptr<TRemoteKlClient> services;
    OffMainThread([&] {
        client = CreateMonitorClient();
        ASSERT_TRUE(client && client->Connect());
        services = TRemoteKlClient::Create(client, {});
        services->ShowMonitorWindow();
    });
    // A one-way request returns before the window has acted on it, so the result is polled for and
    // not checked at once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return window->isVisible(); }, 3000));
    // Hidden again so that the second request has to show the window by itself.
    window->hide();
    OffMainThread([&] { services->ShowAddServer(0, 0); });
    EXPECT_TRUE(testsupport::waitUntil([&] { return addShown; }, 3000));
    EXPECT_TRUE(window->isVisible());
    // Released off the main thread, which goes on serving while the connection closes. The
    // services go before the client they were created on.
    OffMainThread([&] {
        services.reset();
        client.reset();
    });
}

TEST_F(MainWindow, AServerAddedThroughTheDialogIsLoggedIn)
{
    // SetUp has already added FS1; it is taken out so that the dialog can add it under the same
    // name, and the Tick below lets the form drop its row.
    list->RemoveServer(fs1->GetId());
    window->show();
    TKlServersForm* form = window->ServersForm();
    form->Tick();
    QString waitText;
    // This handler and the next are armed before AddServer, which does not return until both the
    // dialog and the search are over.
    WhenModal<TKlAddServer>([](TKlAddServer* dialog) {
        Shot(*dialog, QStringLiteral("add-server"));
        dialog->cbxServerName()->setEditText(QStringLiteral("FS1"));
        dialog->accept();
    });
    QWidget* waitOwner = nullptr;
    // Only reads the wait window and leaves it open, because it closes by itself when the search
    // ends. The owner is stored as a pointer and only compared later.
    When([] { return qobject_cast<TConnectingDlg*>(QApplication::activeModalWidget()) != nullptr; },
         [&waitText, &waitOwner] {
             auto* wait = qobject_cast<TConnectingDlg*>(QApplication::activeModalWidget());
             waitText = wait->Text();
             waitOwner = wait->parentWidget();
         });
    form->AddServer();
    EXPECT_EQ(waitText, QStringLiteral("Searching for server: FS1"));
    EXPECT_EQ(waitOwner, window.get()) << "the wait is centred on the main window";
    form->Tick();
    const KlMonitorPtr added = list->FindServer(QStringLiteral("FS1"), 0);
    ASSERT_NE(added, nullptr);
    bool found = false;
    // Records are numbered from 1, so the loop runs up to and including RecordCount.
    for (int r = 1; r <= form->DataSet()->RecordCount(); ++r)
        if (form->DataSet()->FieldValue(r, QStringLiteral("Name")).toString() == QStringLiteral("FS1")) {
            EXPECT_EQ(form->DataSet()->FieldValue(r, QStringLiteral("StringState")).toString(),
                      QStringLiteral("Logged-in"));
            found = true;
        }
    // Without this, a missing row would go unnoticed, since the state check inside the loop would
    // never have run.
    EXPECT_TRUE(found);
}

TEST_F(MainWindow, HealthDetailsShowEveryServerPositionedOnTheOneDoubleClicked)
{
    // Every server's monitor keeps the same health page: one good row, one
    // red one, each with its detail page.
    {
        // The lock is held because the servers' monitors use this state too, and the block gives
        // it back before the form ticks.
        std::lock_guard hold(parts.state->lock);
        parts.state->pages[QStringLiteral("/NWHealth")] = QStringLiteral(
            "<HTML><BODY><TABLE>"
            "<TR><TH>Info</TH><TH>Description</TH><TH>Status</TH><TH>Current</TH><TH>Peak</TH><TH>Max</TH></TR>"
            "<TR><TD><A HREF=\"/NWHealth/info/1\">i</A></TD><TD>Work To Do Response Time</TD><TD>Good</TD>"
            "<TD><FONT COLOR=\"GREEN\">1</FONT></TD><TD>3</TD><TD>10</TD></TR>"
            "<TR><TD><A HREF=\"/NWHealth/info/2\">i</A></TD><TD>Available Memory</TD><TD>Bad</TD>"
            "<TD><FONT COLOR=\"RED\">12</FONT></TD><TD>12</TD><TD>100</TD></TR>"
            "</TABLE></BODY></HTML>");
        // Only the first row's detail page gets a text, the one expected in the memo further down.
        parts.state->pages[QStringLiteral("/NWHealth/info/1")] =
            QStringLiteral("<HTML><BODY><H1>Work To Do</H1><P>Requests wait 1 ms.</P></BODY></HTML>");
    }
    parts.state->healthProblems = 1;
    window->show();
    TKlServersForm* form = window->ServersForm();
    // The list itself has not changed, only what the monitors report, so the form is marked
    // changed for the Tick to take it up.
    form->MarkChanged();
    form->Tick();
    QListWidgetItem* oes1Item = nullptr;
    // The item is found by the server name kept in its data, so the order of the list does not
    // matter.
    for (int i = 0; i < form->HealthList()->count(); ++i)
        if (form->HealthList()->item(i)->data(Qt::UserRole + 1).toString() == QStringLiteral("OES1"))
            oes1Item = form->HealthList()->item(i);
    ASSERT_NE(oes1Item, nullptr);

    bool shown = false;
    WhenModal<THealthInfoForm>([&](THealthInfoForm* details) {
        shown = true;
        EXPECT_EQ(details->windowTitle(), QStringLiteral("Health Details - FS1, OES1"));
        EXPECT_EQ(details->ViewTabs()->currentIndex(), THealthInfoForm::StatusTab);
        EXPECT_TRUE(details->HealthGrid()->IsColumnVisible(THealthInfoForm::Server));
        // Two servers with two rows each make four: the good row is listed along with the red one.
        EXPECT_EQ(details->VisibleRecords().size(), 4) << "two rows of each server";
        // The grid may order its rows differently from the model, so the current index is mapped
        // back before a model column is read from it.
        const QModelIndex current = details->HealthGrid()->SourceIndexOf(details->HealthGrid()->currentIndex());
        EXPECT_EQ(current.siblingAtColumn(THealthInfoForm::Server).data().toString(), QStringLiteral("OES1"));
        // The selection lands on OES1's first row, the good one, and its title and detail page are
        // shown. The leading blank is part of the label text.
        EXPECT_EQ(details->Header()->text(), QStringLiteral(" Work To Do Response Time"));
        EXPECT_TRUE(details->InfoMemo()->toPlainText().contains(QStringLiteral("Requests wait 1 ms.")))
            << details->InfoMemo()->toPlainText().toStdString();
        details->resize(720, 420);
        Shot(*details, QStringLiteral("klmon-health-details"));
        details->reject();
    });
    // The rectangle is in viewport coordinates, which is why the clicks go to the viewport and not
    // to the list widget.
    const QRect itemRect = form->HealthList()->visualItemRect(oes1Item);
    // A double-click is a click and a second press, as the view sees it.
    QTest::mouseClick(form->HealthList()->viewport(), Qt::LeftButton, {}, itemRect.center());
    QTest::mouseDClick(form->HealthList()->viewport(), Qt::LeftButton, {}, itemRect.center());
    // The dialog is modal, so its handler has finished by now. If it never opened, the checks
    // inside would not have run and only this line would tell.
    EXPECT_TRUE(shown);

    // "see details...": the same servers, no row chosen.
    shown = false;
    WhenModal<THealthInfoForm>([&](THealthInfoForm* details) {
        shown = true;
        EXPECT_FALSE(details->HealthGrid()->currentIndex().isValid());
        EXPECT_TRUE(details->Header()->text().isEmpty());
        details->reject();
    });
    auto* seeDetails = form->findChild<QLabel*>(QStringLiteral("SeeDetails"));
    ASSERT_NE(seeDetails, nullptr);
    // The signal is raised directly, which spares the test from finding the link's place inside
    // the label.
    Q_EMIT seeDetails->linkActivated(QStringLiteral("#"));
    EXPECT_TRUE(shown);

    // A server whose page cannot be read is left out rather than shown empty.
    {
        std::lock_guard hold(parts.state->lock);
        parts.state->pages[QStringLiteral("/NWHealth")] = QStringLiteral("<HTML><BODY>no table</BODY></HTML>");
    }
    // Built without a dialog. Both servers read the same page, which now has no table, so both are
    // left out and nothing remains.
    TServersHealthPages none({fs1, oes1});
    EXPECT_TRUE(none.Pages().isEmpty());
}

TEST_F(MainWindow, PropertiesOpenTheMonitoringPropertiesOfTheSelectedServer)
{
    Select({fs1});
    window->UpdateCommands();
    QString shown;
    // Starts as true, so the check for false can pass only if a dialog was really asked.
    bool sshPage = true;
    // Queued before the trigger because the trigger blocks in the modal dialog; the lambda then
    // runs in an event loop of that dialog and waits up to five seconds for it.
    QTimer::singleShot(0, [&] {
        testsupport::waitUntil([&] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        if (auto* dialog = qobject_cast<TKlServerPropertiesDlg*>(QApplication::activeModalWidget())) {
            // A dialog without an object name is noted as "dialog", so an empty text can only mean
            // that none appeared.
            shown = dialog->objectName().isEmpty() ? QStringLiteral("dialog") : dialog->objectName();
            sshPage = dialog->HasSSHPage();
            dialog->reject();
        }
    });
    window->ServersForm()->Action(QStringLiteral("acnProperties"))->trigger();
    EXPECT_FALSE(shown.isEmpty()) << "no properties dialog";
    EXPECT_FALSE(sshPage) << "a NetWare server has no SSH page";
}

// Tools > Options in klmon's window: the trends folder and the defaults of
// new servers changed there are what klmon reads.
TEST_F(MainWindow, OptionsChangeTheTrendsFolderAndTheDefaultsOfNewServers)
{
    QTemporaryDir place;
    const QString trends = QDir(place.path()).filePath(QStringLiteral("Trends"));
    bool answered = false;
    QTimer::singleShot(0, [&] {
        testsupport::waitUntil([] { return qobject_cast<TSettingsDlg*>(QApplication::activeModalWidget()) != nullptr; },
                               5000);
        // The wait may have run out, so the window is fetched again. If it is missing, answered
        // stays false and the assert after the trigger reports it.
        auto* dialog = qobject_cast<TSettingsDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* folder = dialog->findChild<QLineEdit*>(QStringLiteral("TrendsPath"));
        auto* statusTime = dialog->findChild<QSpinBox*>(QStringLiteral("edNLMMonitoringTime"));
        auto* health = dialog->findChild<QCheckBox*>(QStringLiteral("cbHealthMonitoring"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OKBtn"));
        // Rejecting closes the dialog when a field is missing; otherwise the trigger would not
        // return and the test would hang.
        if (!folder || !statusTime || !health || !ok) {
            dialog->reject();
            return;
        }
        folder->setText(trends);
        statusTime->setValue(17);
        health->setChecked(false);
        answered = true;
        ok->click();
    });
    window->findChild<QAction*>(QStringLiteral("acnOptions"))->trigger();
    ASSERT_TRUE(answered) << "no options window with its fields";

    // Both paths are cleaned so that a trailing slash or doubled separators do not count as a
    // difference.
    EXPECT_EQ(QDir::cleanPath(TKlServerMonitor::GetTrendsPath(&data.UserConfigStorage)), QDir::cleanPath(trends));
    // Read from the list after OK, so it shows that the running list took over the new defaults
    // without being created again.
    const TDefaultServerProperties defaults = list->DefaultProperties();
    EXPECT_EQ(defaults.StatusCheckTime, 17);
    EXPECT_FALSE(defaults.HealthMonitoring);
    // A server added from now on takes them.
    KlMonitorPtr apps = Add("APPS");
    ASSERT_TRUE(apps);
    // The added server carries 17 and no health monitoring, the values just entered, so the
    // defaults are applied when a server is added.
    EXPECT_EQ(apps->GetStatusCheckTime(), 17);
    EXPECT_FALSE(apps->GetHealthMonitoring());
}
