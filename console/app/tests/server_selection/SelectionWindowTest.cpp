// Choosing a server in the main window, against the real simulator (the
// selection scenario, the workstation's connections) and the monitor's
// stand-in over the local protocol: the selection table with the connect
// job, the agent offer and update question, the default pages, the lost
// connection, the context button.
#include "console/app/tests/LocalUpdateCheck.h"
#include "console/app/Animations.h"
#include "console/app/KLGlobals.h"
#include "console/app/KLMainForm.h"
#include "console/app/tests/PlaceholderPages.h"
#include "shell/KLConnection.h"
#include "shell/KLViewPlugin.h"
#include "shell/NavBar.h"
#include "shell/PageDescriptors.h"
#include "shell/PageNumbers.h"
#include "shell/selection/InstallNLMForm.h"
#include "shell/selection/MultiConnectDlg.h"
#include "shell/selection/ServerComboBox.h"
#include "shell/selection/tests/SelectionSim.h"
#include "shell/tests/ShellTestSupport.h"
#include "foundation/FatalError.h"
#include "foundation/MonitorConnection.h"
#include "platform/NamedEvent.h"
#include "platform/Process.h"
#include "platform/nwwire/Roles.h"
#include "testsupport/HomeMonitor.h"
#include "testsupport/TestSupport.h"
#include "ui/ConnectingDlg.h"
#include "ui/FormViewer.h"
#include "ui/TovikComboBox.h"
#include "netware/NDSNames.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <csignal>

namespace {

[[maybe_unused]] auto* environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment({QStringLiteral("--test-control")}));

using namespace seltest;

// A monitored server of the stand-in, bound to the workstation's
// connection of that name.
QJsonObject Monitored(int id, const QString& name, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("id"), id);
    extra.insert(QStringLiteral("name"), name);
    extra.insert(QStringLiteral("tree"), QStringLiteral("SEL_TREE"));
    extra.insert(QStringLiteral("state"), 3);
    extra.insert(QStringLiteral("connRef"), int(FindConnRefByServer(name, true)));
    return extra;
}

// Start is not part of SetUp because the servers, and whether the agent files are newer, differ
// from test to test. The window and the install form exist only after it.
class Selection : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterKlView(context.Plugins());
        consoletest::RegisterPlaceholderPages(context.Pages());
        // The handler and the Confirm hook below capture this fixture and outlive it unless
        // removed, so TearDown has to put both back.
        SetMessageBoxHandler([this](const QString& text, const QString&, MessageBoxKind) { boxes << text; });
        previousConfirm = TKLMainForm::Confirm;
        // Questions get the answer no unless a test sets answer to true before it selects a
        // server.
        TKLMainForm::Confirm = [this](const QString& question) {
            questions << question;
            return answer;
        };
    }
    void TearDown() override
    {
        TKLMainForm::Confirm = previousConfirm;
        // The window goes while the monitor is still connected. The message box handler is removed
        // last, so a box raised during the shutdown still lands in the list and does not block the
        // run.
        if (window) {
            window->hide();
            window.reset();
        }
        DisconnectMonitor();
        StopMonitor();
        SetMessageBoxHandler(nullptr);
    }

    // The stand-in with these servers, then the window over it.
    void Start(const QJsonArray& servers, bool newerAgentFiles = false)
    {
        catalogue = std::make_unique<AgentCatalogue>(newerAgentFiles);
        ASSERT_TRUE(monitorFolder.isValid());
        // Unknown servers are never added, and the connect job's lookup
        // takes its time, as a monitor's search would.
        QJsonObject config{{QStringLiteral("servers"), servers},
                           {QStringLiteral("refuseAdd"), true},
                           {QStringLiteral("findDelayMs"), 400}};
        // The configuration must be complete and closed before ConnectToMonitor, because the
        // connect starts the program that lies beside it.
        QFile json(monitorFolder.filePath(QStringLiteral("klmon.json")));
        ASSERT_TRUE(json.open(QIODevice::WriteOnly));
        json.write(QJsonDocument(config).toJson());
        json.close();
        ASSERT_TRUE(QFile::copy(testsupport::helperPath(QStringLiteral("klmon_double")),
                                monitorFolder.filePath(QStringLiteral("klmon"))));
        // Removes the event file an earlier monitor may have left, before a new one is started.
        QFile::remove(platform::NamedEvent::filePathFor(MonitorSyncEventName));
        ConnectToMonitor(nullptr, monitorFolder.path());
        ASSERT_TRUE(MonitorList());

        consoletest::KeepUpdateCheckLocal();
        window = std::make_unique<TKLMainForm>(TConsoleCommandLine::Parse({}), animations, context);
        window->FormCreate();
        window->UseServerSelection();
        installForm = new TInstallNLMForm(context.Shell(), window.get());
        installForm->hide();
        // The window gets the form hidden. From here on the tests recognise the agent offer by
        // this very pointer being the active form of the global viewer.
        window->SetInstallForm(installForm);
        window->resize(1100, 700);
        window->show();
        window->StartUpdateTimer();
    }
    void StopMonitor()
    {
        // The stand-in the connect started, in the test's home.
        const qint64 pid = testsupport::HomeMonitorPid(1000);
        if (pid < 0)
            return;
        QFile command(monitorFolder.filePath(QStringLiteral("klmon.command")));
        if (command.open(QIODevice::WriteOnly))
            command.write("exit");
        command.close();
        if (!platform::process::waitForExit(pid, 5000))
            ::kill(pid_t(pid), SIGKILL);
        platform::process::waitForExit(pid, 5000);
    }
    int Calls(const QString& call) const
    {
        // Counts whole lines of the log that equal the call, with case respected, so "2 fs650 add"
        // is not counted as "2 FS650 add". The log covers the whole test, so counts add up over
        // its selections. A log that cannot be opened counts as no calls.
        QFile file(monitorFolder.filePath(QStringLiteral("klmon.calls")));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return int(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')).count(call));
    }
    QString ServerName() const { return window->Connection() ? window->Connection()->GetServerName() : QString(); }
    QWidget* GlobalForm() const
    {
        // Null when no form covers the window, which is how the tests tell that there is no agent
        // offer.
        return window->findChild<TFormViewer*>(QStringLiteral("GlobalViewer"))->Active();
    }
    void Events(int ms = 100)
    {
        // Runs the event loop for the full time and does not stop early. That suits checks that
        // something did not happen, where waiting for a condition would prove nothing.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::unique_ptr<AgentCatalogue> catalogue;
    // Deleted with its contents when the fixture is destroyed, which comes after TearDown has
    // ended the program running from it.
    QTemporaryDir monitorFolder;
    TAnimations animations;
    TConsoleContext context; // outlives the window
    std::unique_ptr<TKLMainForm> window;
    // Never deleted by the fixture. It is created with the window as its owner, so it must not be
    // used after the window is reset.
    TInstallNLMForm* installForm = nullptr;
    QStringList boxes;
    QStringList questions;
    bool answer = false;
    std::function<bool(const QString&)> previousConfirm;
};

TEST_F(Selection, KnownServersSelectAtOnceTheSameNameAgainDoesNothing)
{
    Start({Monitored(1, QStringLiteral("FS650")), Monitored(2, QStringLiteral("FS312"))});
    // A known server is selected before this call returns, so the checks follow without running
    // the event loop.
    window->ConnectToServer(QStringLiteral("FS650"), QString());
    EXPECT_EQ(ServerName(), QStringLiteral("FS650"));
    ASSERT_TRUE(window->GetMonitor());
    EXPECT_EQ(window->GetMonitor()->GetName(), QStringLiteral("FS650"));
    EXPECT_EQ(window->ServerCombo()->currentText(), QStringLiteral("FS650"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tovik Kalmora Tools - FS650"));
    EXPECT_EQ(window->CurrentPage(), pageno::Connections) << "a NetWare server's default page";
    EXPECT_EQ(Calls(QStringLiteral("2 FS650 add")), 1);
    EXPECT_EQ(window->ConnectingDialog(), nullptr) << "no search was needed";
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(questions.isEmpty()) << "the agent's files are current";

    // The shown name again, and the same name in other letters: nothing.
    window->ConnectToServer(QStringLiteral("FS650"), QString());
    // Differs from the shown name only in case. The counts below prove that no second request went
    // out, neither with the shown spelling nor with the typed one.
    window->ServerCombo()->setEditText(QStringLiteral("fs650"));
    window->ConnectToChange();
    Events();
    EXPECT_EQ(Calls(QStringLiteral("2 FS650 add")), 1);
    EXPECT_EQ(Calls(QStringLiteral("2 fs650 add")), 0);

    // The combo's list: the servers the connections know, those with a
    // connection of the workstation drawn with the connection picture.
    window->ConnectToDropDown();
    TServerComboBox* combo = window->ServerCombo();
    const int fs411 = combo->findText(QStringLiteral("FS411"), Qt::MatchFixedString);
    // Fatal, because findText gives -1 for a missing name and the index is used for the picture
    // below.
    ASSERT_GE(fs411, 0);
    EXPECT_GE(combo->findText(QStringLiteral("CLERK411"), Qt::MatchFixedString), 0);
    EXPECT_EQ(combo->ImageIndexOf(fs411), 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("fs650")) << "the text typed stays";

    // A name longer than any server's is refused with the reason and the
    // range; nothing is looked for and the combo names the server again.
    const QString tooLong(300, QLatin1Char('S'));
    // 300 characters against a limit of 48. Besides the message, the test makes sure that the name
    // never reached the monitor and that the combo went back to the selected server.
    window->ServerCombo()->setEditText(tooLong);
    window->ConnectToChange();
    Events();
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "The server name has 300 characters: a server name or address takes 1 to 48 characters")});
    EXPECT_EQ(Calls(QStringLiteral("2 %1 add").arg(tooLong)), 0);
    EXPECT_EQ(ServerName(), QStringLiteral("FS650"));
    EXPECT_EQ(window->ServerCombo()->currentText(), QStringLiteral("FS650"));
    // Emptied so that this expected message is not taken for one from the selection that follows.
    boxes.clear();

    // Another known server through the combo's text.
    window->ServerCombo()->setEditText(QStringLiteral("FS312"));
    window->ConnectToChange();
    EXPECT_TRUE(testsupport::waitUntil([&] { return ServerName() == QLatin1String("FS312"); }, 5000));
    EXPECT_EQ(Calls(QStringLiteral("2 FS312 add")), 1);
}

TEST_F(Selection, TheConnectJobSearchesUnderThePleaseWaitBoxAndRefusesASecondSelection)
{
    QJsonObject pending{{QStringLiteral("pending"), true}};
    // OLD411 is marked pending, so the first add does not settle the selection and the window has
    // to start its connect job. The job's find takes the 400 ms set in Start, which leaves time to
    // look at the box.
    Start({Monitored(1, QStringLiteral("OLD411"), pending), Monitored(2, QStringLiteral("FS312"))});
    int jobEnds = 0;
    window->onConnectJobEnded = [&] { ++jobEnds; };
    bool looked = false;
    QTimer poll;
    // ConnectToServer does not return while the box is open, so the check has to come from a timer
    // served by the box's own event loop. At one tick every 20 ms there are many chances within
    // the 400 ms search.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Inside the box's loop, while the job searches.
        TConnectingDlg* box = window->ConnectingDialog();
        if (!box || !box->isVisible() || looked)
            return;
        // Set before the nested ConnectToServer, so a tick arriving during that call, or during
        // the later search for NOSUCH, does not repeat the checks.
        looked = true;
        EXPECT_EQ(box->Text(), QStringLiteral("Searching for server: OLD411"));
        EXPECT_TRUE(window->Selecting());
        EXPECT_TRUE(window->ConnectJobRunning());
        window->ConnectToServer(QStringLiteral("FS312"), QString());
    });
    poll.start(20);
    window->ConnectToServer(QStringLiteral("OLD411"), QString());
    EXPECT_TRUE(looked);
    EXPECT_EQ(jobEnds, 1);
    EXPECT_EQ(window->ConnectingDialog(), nullptr) << "the job's end closed the box";
    EXPECT_FALSE(window->ConnectJobRunning());
    // The requests in order are add, find and add again: the first add leaves the server pending,
    // the job looks it up, and the second add completes the selection.
    EXPECT_EQ(Calls(QStringLiteral("2 OLD411 add")), 2) << "once before the job, once after";
    EXPECT_EQ(Calls(QStringLiteral("2 OLD411 find")), 1) << "the job's own lookup";
    EXPECT_EQ(Calls(QStringLiteral("2 FS312 add")), 0) << "the second selection was refused";
    EXPECT_EQ(ServerName(), QStringLiteral("OLD411"));
    EXPECT_TRUE(boxes.isEmpty());

    // Not known and not found: the message; the server shown stays.
    window->ConnectToServer(QStringLiteral("NOSUCH"), QString());
    EXPECT_EQ(jobEnds, 2);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Can't find server: NOSUCH")});
    EXPECT_EQ(Calls(QStringLiteral("2 NOSUCH find")), 1);
    EXPECT_EQ(ServerName(), QStringLiteral("OLD411"));
    ASSERT_TRUE(window->GetMonitor());
    EXPECT_EQ(window->GetMonitor()->GetName(), QStringLiteral("OLD411"));
}

TEST_F(Selection, TheAgentOfferComesOncePerSelection)
{
    Start({Monitored(1, QStringLiteral("FS411")), Monitored(2, QStringLiteral("FS650")),
           Monitored(3, QStringLiteral("CLERK411"))});
    window->ConnectToServer(QStringLiteral("FS411"), QString());
    EXPECT_EQ(GlobalForm(), installForm) << "the install page fills the window";
    // The offer for this selection has been made already, so a direct call declines to make
    // another.
    EXPECT_FALSE(window->OfferAgent());
    EXPECT_TRUE(installForm->Header()->text().startsWith(QStringLiteral("Server: FS411\r")));
    // While the install page is up, the server menu and the context button are off. The File menu
    // and the server combo stay usable, so the user can still go to another server.
    EXPECT_FALSE(window->findChild<QMenu*>(QStringLiteral("mnuServer"))->menuAction()->isEnabled());
    EXPECT_TRUE(window->findChild<QMenu*>(QStringLiteral("mm_File"))->menuAction()->isEnabled());
    EXPECT_TRUE(window->ServerCombo()->isEnabled());
    EXPECT_FALSE(window->ContextButton()->isEnabled());

    // A server check of the same selection neither offers again nor
    // refreshes the server.
    context.Shell()->RequestServerCheck();
    EXPECT_EQ(GlobalForm(), installForm);
    EXPECT_FALSE(window->OfferAgent());

    window->ConnectToServer(QStringLiteral("FS650"), QString());
    EXPECT_EQ(GlobalForm(), nullptr);
    EXPECT_EQ(window->CurrentPage(), pageno::Connections);
    EXPECT_TRUE(window->findChild<QMenu*>(QStringLiteral("mnuServer"))->menuAction()->isEnabled());
    window->ConnectToServer(QStringLiteral("FS411"), QString());
    EXPECT_EQ(GlobalForm(), installForm) << "another server and back offers again";

    // Without console rights there is no offer, and the NLM list is greyed.
    window->ConnectToServer(QStringLiteral("CLERK411"), QString());
    EXPECT_EQ(GlobalForm(), nullptr);
    EXPECT_FALSE(window->Connection()->HasConsoleRights());
    EXPECT_TRUE(window->NavBar()->GroupGreyed(window->NavBar()->FindGroupByTag(pageno::NlmList)));
    EXPECT_FALSE(window->FindAction(QStringLiteral("mm_Broadcast"))->isEnabled());
}

TEST_F(Selection, AnOlderAgentIsUpdatedOnAYesAndTheFailedRightsQueryAsksNothing)
{
    // The second argument makes the catalogue's agent files newer than the servers' copies: 7.0.4
    // against the 7.0.1 found on OLD411 below.
    Start({Monitored(1, QStringLiteral("OLD411")), Monitored(2, QStringLiteral("FS650"))}, true);
    const ConnRef old = Connection(QStringLiteral("OLD411"));
    const QString serverCopy = QStringLiteral("\\\\OLD411\\SYS\\SYSTEM\\KLAGENT.NLM");
    // Checks the starting point, so that finding 7.0.4 later proves that the file was really
    // replaced.
    ASSERT_TRUE(ReadServerText(serverCopy).contains(QStringLiteral("Version=7.0.1")));
    // Has to be set before the selection, because the question is asked and answered inside
    // ConnectToServer.
    answer = true;
    window->ConnectToServer(QStringLiteral("OLD411"), QString());
    EXPECT_EQ(questions, QStringList{QStringLiteral("Kalmora Agent NLM residing on OLD411 is missing or older then "
                                                    "current\rDo you want to update and reload the NLM?")});
    EXPECT_TRUE(ReadServerText(serverCopy).contains(QStringLiteral("Version=7.0.4"))) << "the newer copy is there";
    EXPECT_TRUE(NlmMgr().IsNlmLoaded(old, QStringLiteral("KLAGENT"), true)) << "the running agent runs again";
    context.Shell()->RequestServerCheck();
    EXPECT_EQ(questions.size(), 1) << "asked once per selection";

    // FS650's copy counts as older too, but its rights cannot be read.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::EffectiveRights, 0x899C, 0, false, 0, QStringLiteral("FS650")), 0);
    window->ConnectToServer(QStringLiteral("FS650"), QString());
    EXPECT_EQ(ServerName(), QStringLiteral("FS650"));
    EXPECT_EQ(questions.size(), 1) << "no question when the rights read -65536";
    // The simulator is shared by all tests of the program, so a fault left in place would reach
    // the next one. The checks before it are not fatal, so a failed one still gets here.
    nwclient::SimClearFaults();
}

TEST_F(Selection, DefaultPagesAndPageZeroAfterALostConnection)
{
    Start({Monitored(1, QStringLiteral("FS650"), {{QStringLiteral("isLinux"), true}}),
           Monitored(2, QStringLiteral("FS312"), {{QStringLiteral("noAgent"), true}})});
    window->ConnectToServer(QStringLiteral("FS650"), QString());
    EXPECT_TRUE(window->IsLinuxServer());
    EXPECT_EQ(window->CurrentPage(), pageno::DiskManager) << "a Linux server's default page";
    EXPECT_TRUE(questions.isEmpty()) << "no agent on a Linux server";

    // FS312 is not a Linux server, and its kind opens on Connections when no page is shown yet.
    // Staying on the disk manager shows that the default page does not replace one already open.
    window->ConnectToServer(QStringLiteral("FS312"), QString());
    EXPECT_EQ(window->CurrentPage(), pageno::DiskManager) << "a page shown stays";
    // Taken before the detach, because the window's connection gives 0 once the loss is noticed. A
    // value of 0 here would mean there was nothing to detach.
    const ConnRef ref = ConnRef(window->Connection()->GetConnRef());
    ASSERT_NE(ref, 0u);
    ASSERT_EQ(nwclient::DetachFromServer(ref), 0);
    // Calls the timer's handler directly, so the test neither waits for a tick nor depends on the
    // interval.
    window->UpdateTimerTimer();
    EXPECT_EQ(window->CurrentPage(), TKLMainForm::NoServerPage) << "the next tick shows page 0";
    EXPECT_EQ(window->Connection()->GetConnRef(), 0);
}

TEST_F(Selection, TheContextButtonShowsTheConnectionsContext)
{
    Start({Monitored(1, QStringLiteral("FS650")), Monitored(2, QStringLiteral("FS312"), {{QStringLiteral("noAgent"), true}})});
    QToolButton* button = window->ContextButton();
    window->ConnectToServer(QStringLiteral("FS312"), QString());
    // The button's text begins with a space before the context, here and in the checks below.
    EXPECT_EQ(button->text(), QStringLiteral(" BINDERY"));
    EXPECT_EQ(button->property("ImageKind").toInt(), 7);

    window->ConnectToServer(QStringLiteral("FS650"), QString());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral(" corp"));
    EXPECT_EQ(window->CurrentTreeName(), QStringLiteral("SEL_TREE"));
    EXPECT_NE(button->property("ImageKind").toInt(), -1);
    window->UpdateContextButton(QStringLiteral("[root]"));
    EXPECT_EQ(button->property("ImageKind").toInt(), 1);
    // The literal has 29 characters and the added x makes it 30, which is too long for the button.
    // The text becomes a space, the first 25 characters, "zurich.branches.corp.extr", and three
    // dots.
    const QString thirty = QStringLiteral("zurich.branches.corp.extra.ou");
    window->UpdateContextButton(thirty + QLatin1Char('x'));
    EXPECT_EQ(button->text(), QLatin1Char(' ') + thirty.left(25) + QStringLiteral("..."));
    EXPECT_EQ(button->property("ImageKind").toInt(), -1) << "no such container";
    EXPECT_TRUE(window->FindAction(QStringLiteral("mm_ChangeNDSContext"))->isEnabled());

    // "Change NDS Context": a container of the tree becomes the context.
    QString dialogTitle;
    // The timer is set before ChangeNDSContext because that call returns only when its modal
    // dialog has closed. The dialog's own loop fires the timer, which fills in the context and
    // accepts.
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialogTitle = dialog->windowTitle();
        dialog->findChild<TTovikComboBox*>(QStringLiteral("ContextCombo"))->setEditText(QStringLiteral("it.corp"));
        dialog->accept();
    });
    window->ChangeNDSContext();
    EXPECT_EQ(dialogTitle, QStringLiteral("Change NDS context"));
    // Compared in lower case, since only the name matters here and not the case in which it comes
    // back.
    EXPECT_EQ(DefaultNDSContext().toLower(), QStringLiteral("it.corp"));
    EXPECT_EQ(button->text().toLower(), QStringLiteral(" it.corp"));
    // The same steps with a container that does not exist. The dialog accepts the text, and the
    // refusal comes as a message box that leaves the default context alone.
    QTimer::singleShot(200, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<TTovikComboBox*>(QStringLiteral("ContextCombo"))->setEditText(QStringLiteral("nowhere.corp"));
        dialog->accept();
    });
    window->ChangeNDSContext();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Invalid Directory Services Context")});
    EXPECT_EQ(DefaultNDSContext().toLower(), QStringLiteral("it.corp")) << "the context stays";

    // "Select NDS Tree": the trees the connection knows, and the drop-down
    // under the combo.
    window->FillTreeList();
    QStringList trees;
    for (QAction* item : window->findChild<QMenu*>(QStringLiteral("NDSTrees"))->actions())
        trees << item->text();
    EXPECT_EQ(trees, QStringList{QStringLiteral("SEL_TREE")});
    window->ShowMultiConnect(QStringLiteral("SEL_TREE"));
    TMultiConnectDlg* drop = window->MultiConnect();
    ASSERT_NE(drop, nullptr);
    EXPECT_TRUE(drop->isVisible());
    // The expected place is the combo's lower left corner, given in the window's own coordinates
    // and not in those of the screen.
    EXPECT_EQ(drop->pos(), window->ServerCombo()->mapTo(window.get(), QPoint(0, window->ServerCombo()->height())));
    EXPECT_GE(drop->width(), 200);
    EXPECT_EQ(drop->GetTreeName(), QStringLiteral("SEL_TREE"));
    // The tool tip holds the link the action leads to. If it differs, the failure message lists
    // all the web console links the window knows.
    EXPECT_EQ(window->FindAction(QStringLiteral("mm_iMonitor"))->toolTip(), QStringLiteral("http://127.0.1.65:8008/nds"))
        << window->WebConsoleLinks().join(QLatin1Char(' ')).toStdString();
}

} // namespace
