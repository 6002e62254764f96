// The main window's commands in the test's own process against the real
// simulator (the demo scenario: FS1 6.50 and LEGACY 3.12 with the
// workstation's connections), the private sshd for a Linux server's
// restart, and a stand-in terminal program on PATH.
#include "console/app/tests/LocalUpdateCheck.h"
#include "console/app/Animations.h"
#include "console/app/KLMainForm.h"
#include "console/app/ServerCommandChecks.h"
#include "testsupport/FakeMonitor.h"
#include "console/app/tests/PlaceholderPages.h"
#include "console/pages/nlm/NlmLoadDlg.h"
#include "console/pages/nlm/NlmUnloadDlg.h"
#include "console/pages/sets/DateTimeDlg.h"
#include "shell/KLViewPlugin.h"
#include "shell/PageNumbers.h"
#include "shell/SendMsgDlg.h"
#include "shell/KlAdvIntf.h"
#include "shell/health/KlServerPropertiesDlg.h"
#include "shell/tests/ShellTestSupport.h"
#include "foundation/FatalError.h"
#include "netware/NetWareServerFiles.h"
#include "netware/ServerOperations.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/ServerInfoClient.h"
#include "netware/client/ServerMgmtClient.h"
#include "testsupport/SimConsole.h"
#include "testsupport/SimEnvironment.h"
#include "testsupport/SshTestServer.h"
#include "testsupport/TestSupport.h"
#include "ui/report/preview/ReportPrinting.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QTimer>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// Runs commands of TKLMainForm without showing modal dialogs: the Commands fixture replaces the
// form's static hooks for dialogs, questions, started programs and passwords with recorders or
// canned replies. A test installs its reply first, calls the command, and then compares the
// recorded boxes, questions and program starts, or the lines that reached a simulated server's
// console. SetUp saves the hooks before replacing them and TearDown puts them back, because they
// are shared by the whole process. The simulator is shared as well, so several tests switch a
// server's state back before they end. The last test needs no window and calls the text checks
// directly.
[[maybe_unused]] auto* environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment({QStringLiteral("--test-control")}));

using consoletest::TPlaceholderPage;

ConnRef RefOf(const QString& server) { return nwclient::FindServerConnection(server); }

// A connection object bound to a real connection of the workstation.
class TServerConnection : public shelltest::TFakeConnection {
public:
    // The server must already be connected when this is built, since the reference is looked up
    // once, here. The 4.2 flag comes from the test and is not read from the server, so it has to
    // match the server named: true for FS1, false for LEGACY.
    TServerConnection(const QString& name, bool from42) : TFakeConnection(int(RefOf(name)), name), from42_(from42) {}
    bool IsAtLeast42() const override { return from42_; }

private:
    bool from42_;
};

// A monitored Linux server with its SSH data.
class TLinuxMonitor : public TFakeMonitor {
public:
    QString name = QStringLiteral("OES1");
    QString address = QStringLiteral("127.0.0.7");
    // Left empty, this stands for a monitor without SSH data, which makes the form ask through the
    // properties dialog before it does anything over SSH.
    QString sshUser;
    QString sshPassword;
    qint32 sshPort = 22;
    QString GetName() override { return name; }
    QString GetIPAddress() override { return address; }
    void GetSSHData(QString& u, QString& p, qint32& port) override
    {
        u = sshUser;
        p = sshPassword;
        port = sshPort;
    }
};

// Hands out whatever names hold at the time of the call, so a test can change the list between two
// FillTaskList calls, and notes the tasks run in order. The other methods do nothing and exist
// only to satisfy the interface.
class TQuickTasks : public IKlAdvMenu {
public:
    QStringList names;
    QStringList ran;
    void AttachMainMenu(QWidget*) override {}
    void DetachMainMenu() override {}
    QList<QAction*> GetServerActions() override { return {}; }
    void Reserved() override {}
    void GetTaskNames(QStringList& list) override { list = names; }
    void RunTask(const QString& name) override { ran << name; }
    void Options() override {}
    void Distribute() override {}
    void EditQuickTasks() override {}
    void MoreQuickTasks() override {}
    void ViewTaskLogs() override {}
    void ManageStoredConfigs(int) override {}
    void ConfigAnalyzer() override {}
};

// The server and tools menus as they would open, saved as pictures.
void MenuScreenshots(TKLMainForm& window, const QString& kind)
{
    // QPixmap::save does not create folders, so the path has to exist before the first picture is
    // written.
    QDir().mkpath(QStringLiteral(KAL_SCREENSHOT_DIR));
    for (const char* name : {"mnuServer", "mm_Server"}) {
        QMenu* menu = window.findChild<QMenu*>(QString::fromLatin1(name));
        // A failed ASSERT leaves only this helper; the calling test goes on after it.
        ASSERT_NE(menu, nullptr);
        // The menu was never popped up, so it is given its natural size before it is drawn off
        // screen.
        menu->adjustSize();
        // With kind "linux" and menu "mnuServer" the picture is named linux-mnuServer.png.
        menu->grab().save(QStringLiteral(KAL_SCREENSHOT_DIR "/%1-%2.png").arg(kind, QString::fromLatin1(name)));
    }
}

// The start is a mark taken with ConsoleSize just before the command under test, so lines left by
// earlier commands or tests on the same server stay out of the result.
QStringList ConsoleSince(const QString& server, std::uint32_t from)
{
    return testsupport::SimConsoleCommands(server, from);
}

std::uint32_t ConsoleSize(const QString& server)
{
    return testsupport::SimConsoleSize(server);
}

// Gives each test a fresh window on FS1 and empty recorders. The lambdas installed in the static
// hooks capture this fixture, so none of them may stay installed after TearDown.
class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The view and the pages go into the context first, because the window is built on that
        // context a few lines further down.
        RegisterKlView(context.Plugins());
        consoletest::RegisterPlaceholderPages(context.Pages());
        // Console lines travel as a file on the server, through the client library.
        if (!ServerFiles())
            SetServerFiles(std::make_shared<TNetWareServerFiles>());
        // Only the text of a box is kept; its title and kind are dropped. Comparisons with boxes
        // therefore also prove how many boxes came up and in which order.
        SetMessageBoxHandler([this](const QString& text, const QString&, MessageBoxKind) { boxes << text; });
        // Has to run before the assignments below, or the recorders themselves would be saved and
        // restored. The values are listed in the order in which Saved declares its members.
        saved = {TKLMainForm::StartProgram, TKLMainForm::RunDialog, TKLMainForm::AskPassword, TKLMainForm::ChooseFile,
                 TKLMainForm::Confirm, TKLMainForm::ShowServerProperties};
        TKLMainForm::Confirm = [this](const QString& question) {
            questions << question;
            return answer;
        };
        // Program and arguments land in one list, the program first. Returning true lets the
        // command carry on as if the start had worked, though nothing runs.
        TKLMainForm::StartProgram = [this](const QString& program, const QStringList& arguments) {
            started << (QStringList{program} + arguments);
            return true;
        };
        consoletest::KeepUpdateCheckLocal();
        window = std::make_unique<TKLMainForm>(TConsoleCommandLine::Parse({}), animations, context);
        window->FormCreate();
        // Every test begins on FS1 as a 4.2 or later server; a test that needs another one calls
        // Use again.
        Use(QStringLiteral("FS1"), true);
    }
    void TearDown() override
    {
        TKLMainForm::StartProgram = saved.start;
        TKLMainForm::RunDialog = saved.run;
        TKLMainForm::AskPassword = saved.password;
        TKLMainForm::ChooseFile = saved.choose;
        TKLMainForm::Confirm = saved.confirm;
        TKLMainForm::ShowServerProperties = saved.properties;
        // The window goes while the context and the box handler still exist, so a message raised
        // during its destruction is still caught and opens no real box.
        window.reset();
        SetMessageBoxHandler(nullptr);
        // Simulated faults are not tied to the fixture; one left set could fail a call in the next
        // test.
        nwclient::SimClearFaults();
    }
    void Use(const QString& server, bool from42)
    {
        // The fixture keeps its own reference, and a second call replaces the connection object
        // instead of changing the one in use.
        connection = std::make_shared<TServerConnection>(server, from42);
        window->UseConnection(connection);
    }
    // The next dialog the commands run gets this answer.
    template <class Dialog>
    void Answer(std::function<int(Dialog&)> answerWith)
    {
        // The reply is copied into the hook and stays there until the next Answer or TearDown, so
        // it also serves later dialogs. Lambdas that capture a test's locals by reference must not
        // be called after the test body ends.
        TKLMainForm::RunDialog = [this, answerWith](QDialog& dialog) {
            auto* typed = dynamic_cast<Dialog*>(&dialog);
            dialogs << dialog.metaObject()->className();
            // A dialog of another class is recorded and then rejected, so an unexpected one shows
            // up in dialogs and does not block the run waiting for a user.
            return typed ? answerWith(*typed) : int(QDialog::Rejected);
        };
    }
    QString Caption(const char* action) const { return window->FindAction(QString::fromLatin1(action))->text(); }

    // decltype keeps each member in step with its hook's type. Reordering the members would break
    // the brace list in SetUp.
    struct Saved {
        decltype(TKLMainForm::StartProgram) start;
        decltype(TKLMainForm::RunDialog) run;
        decltype(TKLMainForm::AskPassword) password;
        decltype(TKLMainForm::ChooseFile) choose;
        decltype(TKLMainForm::Confirm) confirm;
        decltype(TKLMainForm::ShowServerProperties) properties;
    } saved;
    TAnimations animations;
    // Members are destroyed in reverse order, so declaring the context and the animations before
    // the window keeps both alive until the window is gone, even without the reset in TearDown.
    TConsoleContext context; // outlives the window
    std::unique_ptr<TKLMainForm> window;
    std::shared_ptr<TServerConnection> connection;
    QStringList boxes;
    QStringList questions;
    QList<QStringList> started;
    QStringList dialogs;
    // The reply to every Confirm question; set it to false to play a user who says No.
    bool answer = true;
};

TEST_F(Commands, LoadExecuteOpensOnItsSheetAndBuildsTheCommandLine)
{
    // From the menu on "Commands"; from the NLM page's events on "NLM",
    // event 11 with the module's name in place.
    QList<int> pages;
    QStringList names;
    // Rejecting ends the command before anything is sent, so this part looks only at how the
    // dialog was opened.
    Answer<TNLMLoadDlg>([&](TNLMLoadDlg& d) {
        pages << d.ActivePage();
        names << d.NlmName()->currentText();
        return int(QDialog::Rejected);
    });
    window->FindAction(QStringLiteral("mm_LoadExecute"))->trigger();
    QVariant none;
    window->ShellEvent(10, none);
    QVariant name(QStringLiteral("MONITOR.NLM"));
    window->ShellEvent(11, name);
    EXPECT_EQ(pages, (QList<int>{TNLMLoadDlg::CommandsPage, TNLMLoadDlg::NlmPage, TNLMLoadDlg::NlmPage}));
    // The third opening is the one made by event 11. value() gives an empty string when the entry
    // is absent, so a missing dialog fails the check without an index error.
    EXPECT_EQ(names.value(2), QStringLiteral("MONITOR.NLM"));

    // One way of filling in the dialog and the single box it must lead to. Lines within a message
    // are parted by a carriage return. For example, folder \\LEGACY\SYS\PUBLIC with module NOSUCH
    // is reported for LEGACY, not for the window's FS1, as SYS:PUBLIC\NOSUCH followed by the blank
    // that comes before the empty parameters.
    struct Case {
        const char* what;
        int page;
        const char* browse; // null: left at the initial folder
        const char* name;
        const char* parameters;
        const char* message;
    };
    // The server's completion code says why a load failed; a folder
    // that names no server gives none.
    const Case cases[] = {
        {"initial folder: name, one blank, parameters", TNLMLoadDlg::NlmPage, nullptr, "NOSUCH", "-v 2",
         "FS1: Unable to load module\rNOSUCH -v 2\rInvalid access or hardware error (89FF)"},
        {"empty parameters keep the blank", TNLMLoadDlg::NlmPage, nullptr, "NOSUCH", "",
         "FS1: Unable to load module\rNOSUCH \rInvalid access or hardware error (89FF)"},
        {"a file browsed on another server", TNLMLoadDlg::NlmPage, "\\\\LEGACY\\SYS\\PUBLIC", "NOSUCH", "",
         "LEGACY: Unable to load module\rSYS:PUBLIC\\NOSUCH \rInvalid access or hardware error (89FF)"},
        {"an unparsable folder", TNLMLoadDlg::NlmPage, "no server here", "NOSUCH", "",
         "FS1: Unable to load module\rNOSUCH "},
        {"NCF path", TNLMLoadDlg::NcfPage, "\\\\FS1\\SYS\\ETC", "NOSUCH.NCF", "",
         "FS1: Unable to execute file\rSYS:ETC\\NOSUCH.NCF"},
        {"a line break in the parameters", TNLMLoadDlg::NlmPage, nullptr, "NOSUCH", "x\rLOAD EVIL",
         "The module name and its parameters must be one line of text"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        const std::uint32_t before = ConsoleSize(QStringLiteral("FS1"));
        Answer<TNLMLoadDlg>([&](TNLMLoadDlg& d) {
            d.SetActivePage(TNLMLoadDlg::Page(c.page));
            // Without a folder in the case the dialog keeps the one it opened with, which leads to
            // FS1 and a bare module name.
            if (c.browse)
                d.BrowseFolder = QString::fromLatin1(c.browse);
            (c.page == TNLMLoadDlg::NcfPage ? d.NcfName() : d.NlmName())->setEditText(QString::fromLatin1(c.name));
            d.NlmParams()->setText(QString::fromLatin1(c.parameters));
            return int(QDialog::Accepted);
        });
        window->ShowLoadDialog(true, QString());
        EXPECT_EQ(boxes, QStringList{QString::fromLatin1(c.message)}) << c.what;
        // Matters for the line break case: had "x\rLOAD EVIL" been passed on, its second half
        // could have run as a command of its own. The mark taken before the dialog limits the
        // search to this case.
        EXPECT_TRUE(ConsoleSince(QStringLiteral("FS1"), before).filter(QStringLiteral("EVIL")).isEmpty()) << c.what;
    }

    // Console lines, and the message when they cannot run.
    boxes.clear();
    const std::uint32_t before = ConsoleSize(QStringLiteral("FS1"));
    Answer<TNLMLoadDlg>([&](TNLMLoadDlg& d) {
        d.SetActivePage(TNLMLoadDlg::CommandsPage);
        d.CmdMemo()->setPlainText(QStringLiteral("ECHO ONE\nECHO TWO"));
        return int(QDialog::Accepted);
    });
    window->ShowLoadDialog(true, QString());
    // The filter drops whatever else the console logs while the lines run; the comparison still
    // demands both commands, once each and in the order typed.
    EXPECT_EQ(ConsoleSince(QStringLiteral("FS1"), before).filter(QStringLiteral("ECHO")),
              (QStringList{"ECHO ONE", "ECHO TWO"}));
    // From here the simulator answers the request to run an NCF file with 89FF. The reply
    // installed above is still in place, so the next call sends the same two lines, and the box
    // names the temporary KLSYS_TMP.NCF they are run from.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::ExecuteNcfFile, 0x89FF, 0, false), 0);
    window->ShowLoadDialog(true, QString());
    EXPECT_EQ(boxes.value(0), QStringLiteral("FS1: Unable to execute file\rKLSYS_TMP.NCF"));
}

TEST_F(Commands, TaskListsSendMessageAndTheUnloadFailure)
{
    auto tasks = std::make_shared<TQuickTasks>();
    window->SetAdvancedMenu(tasks);
    QMenu* list = window->findChild<QMenu*>(QStringLiteral("mm_TasksList"));
    QAction* more = window->FindAction(QStringLiteral("mm_MoreQuickTasks"));
    // Twelve names overflow the menu: ten are listed and the item for more is enabled. Exactly ten
    // fit, so that item must be disabled again, which also shows that a refill replaces the old
    // entries.
    for (int count : {12, 10}) {
        tasks->names.clear();
        for (int i = 1; i <= count; ++i)
            tasks->names << QStringLiteral("Task %1").arg(i);
        window->FillTaskList();
        EXPECT_EQ(list->actions().size(), 10) << count;
        EXPECT_EQ(more->isEnabled(), count > 10) << count;
    }
    // After the second pass the last entry is "Task 10", so triggering it checks that an entry
    // runs the task of its own name.
    list->actions().last()->trigger();
    EXPECT_EQ(tasks->ran, QStringList{QStringLiteral("Task 10")});

    // On the connections page its own command; on another page the dialog.
    Answer<TSendMsgDlg>([](TSendMsgDlg&) { return int(QDialog::Rejected); });
    window->ShowPage(pageno::Connections);
    auto* connections = window->findChild<TPlaceholderPage*>(QStringLiteral("Page2"));
    ASSERT_NE(connections, nullptr);
    // Makes the placeholder page accept commands, so the form hands the action to the page and
    // opens no dialog; the empty dialogs list below proves the second half.
    connections->handlesCommands = true;
    window->FindAction(QStringLiteral("SendMessageAction"))->trigger();
    EXPECT_TRUE(connections->calls.contains(QStringLiteral("ExecuteCommand 1101")));
    EXPECT_TRUE(dialogs.isEmpty());
    window->ShowPage(pageno::DiskManager);
    window->FindAction(QStringLiteral("SendMessageAction"))->trigger();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("TSendMsgDlg")});

    // A module that is not loaded cannot be unloaded.
    Answer<TNLMUnloadDlg>([](TNLMUnloadDlg& d) {
        // The blanks around the name test the trimming: the message must show NOSUCH without them.
        d.NlmCombo()->setEditText(QStringLiteral("  NOSUCH  "));
        return int(QDialog::Accepted);
    });
    window->UnloadNlm();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Unable to unload module\rNOSUCH")});
}

TEST_F(Commands, LoginAndTtsCaptionsFollowTheServer)
{
    // 6.50: logins switch; TTS is not switched from 4.2 on.
    window->UpdateLoginTtsItems();
    // The caption names what a click will do, not the present state: "Disable" is shown while
    // logins are allowed. The ampersand marks the shortcut letter.
    EXPECT_EQ(Caption("mm_LoginStatus"), QStringLiteral("Disable &login"));
    EXPECT_FALSE(window->FindAction(QStringLiteral("mm_TTSStatus"))->isEnabled());
    window->SwitchLogin();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Login to server FS1 is now disabled")});
    EXPECT_EQ(Caption("mm_LoginStatus"), QStringLiteral("Enable &login"));
    // Starts as true, so the false expected below can only come from the server's reply. It
    // confirms that the switch reached the server and did not merely change the caption.
    bool enabled = true;
    {
        ConnHandleScope scope(RefOf(QStringLiteral("FS1")));
        ASSERT_EQ(nwclient::GetLoginStatus(scope.handle(), enabled), 0);
    }
    EXPECT_FALSE(enabled);
    // Besides testing the way back, this leaves FS1 open for logins for the tests that share the
    // simulator.
    window->SwitchLogin();
    EXPECT_EQ(boxes.value(1), QStringLiteral("Login to server FS1 is now enabled"));

    // 3.12: TTS runs and switches.
    boxes.clear();
    Use(QStringLiteral("LEGACY"), false);
    window->UpdateLoginTtsItems();
    EXPECT_TRUE(window->FindAction(QStringLiteral("mm_TTSStatus"))->isEnabled());
    EXPECT_EQ(Caption("mm_TTSStatus"), QStringLiteral("Disable &TTS"));
    window->SwitchTts();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("TTS system on LEGACY is now disabled")});
    EXPECT_EQ(Caption("mm_TTSStatus"), QStringLiteral("Enable &TTS"));
    // The second switch checks the reverse direction and leaves TTS on LEGACY running as it was
    // found.
    window->SwitchTts();
    EXPECT_EQ(Caption("mm_TTSStatus"), QStringLiteral("Disable &TTS"));

    // The menu pictures are to show a 6.50 server, so the window returns to FS1 and its items are
    // refreshed first.
    Use(QStringLiteral("FS1"), true);
    window->UpdateLoginTtsItems();
    MenuScreenshots(*window, QStringLiteral("netware"));

    // A refusal is reported with its code.
    boxes.clear();
    // The simulator now refuses the change with 89C6, and the box must show that code in
    // hexadecimal. TearDown removes the refusal.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::SetLoginStatus, 0x89C6, 0, false), 0);
    window->SwitchLogin();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Operation not performed due to the error\rError number 89C6")});
}

TEST_F(Commands, DateAndTimeParametersRestartAndDown)
{
    const ConnRef fs1 = RefOf(QStringLiteral("FS1"));
    // Reads the clock from the server itself, so the checks do not depend on what the dialog or
    // the window believes. It uses EXPECT because ASSERT cannot be used in a lambda that returns a
    // value.
    auto serverNow = [&] {
        ConnHandleScope scope(fs1);
        nwclient::ServerDateTimeRecord r;
        EXPECT_EQ(nwclient::GetServerDateTime(scope.handle(), r), 0);
        // The record counts years from 1900, so a stored 131 means 2031.
        return QDateTime(QDate(1900 + r.year, r.month, r.day), QTime(r.hour, r.minute, r.second));
    };
    // Only the date: the server keeps its time of day.
    const QDateTime before = serverNow();
    Answer<TDateTimeDlg>([](TDateTimeDlg& d) {
        d.DateEdit()->setDate(QDate(2031, 5, 6));
        // The hook stands in for running the dialog, so nobody presses OK; accept() is called by
        // hand to make the dialog do its own work on closing.
        d.accept();
        return int(QDialog::Accepted);
    });
    window->SetServerDateTime();
    const QDateTime moved = serverNow();
    EXPECT_EQ(moved.date(), QDate(2031, 5, 6));
    // The server's clock runs on between the two readings, so up to five seconds of difference
    // count as the same time of day.
    EXPECT_LE(std::abs(moved.time().secsTo(before.time())), 5) << moved.toString().toStdString();
    Answer<TDateTimeDlg>([](TDateTimeDlg& d) {
        // Also brings the simulated server back from 2031 to today's date.
        d.DateEdit()->setDate(QDate::currentDate());
        d.TimeEdit()->setTime(QTime(3, 4, 5));
        d.accept();
        return int(QDialog::Accepted);
    });
    window->SetServerDateTime();
    EXPECT_LE(std::abs(serverNow().time().secsTo(QTime(3, 4, 5))), 5);

    // Parameters saved to a file, then loaded back as console lines.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("FS1.NCF"));
    QStringList proposed;
    // One reply serves both the save and the load, so LoadParameters reads the very file that
    // SaveParameters wrote.
    TKLMainForm::ChooseFile = [&](const QString&, const QString&, const QString& name, bool) {
        proposed << name;
        return file;
    };
    window->SaveParameters();
    EXPECT_TRUE(proposed.value(0).endsWith(QStringLiteral("FS1.NCF")));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(saved.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Without at least one SET line in the file, the count comparison after loading would hold
    // with zero on both sides and prove nothing.
    ASSERT_FALSE(lines.filter(QRegularExpression(QStringLiteral("^SET "), QRegularExpression::CaseInsensitiveOption)).isEmpty());
    const std::uint32_t size = ConsoleSize(QStringLiteral("FS1"));
    window->LoadParameters();
    // Compares counts and not texts, and accepts more lines than the file has.
    EXPECT_GE(ConsoleSince(QStringLiteral("FS1"), size).filter(QRegularExpression(QStringLiteral("^SET "), QRegularExpression::CaseInsensitiveOption)).size(),
              lines.filter(QRegularExpression(QStringLiteral("^SET "), QRegularExpression::CaseInsensitiveOption)).size());

    // Restart and down after the question; No does nothing.
    answer = false;
    std::uint32_t mark = ConsoleSize(QStringLiteral("FS1"));
    window->RestartOrShutdown(true);
    // An unchanged console size shows that answering No sent no line at all.
    EXPECT_EQ(ConsoleSize(QStringLiteral("FS1")), mark);
    answer = true;
    window->RestartOrShutdown(true);
    EXPECT_EQ(ConsoleSince(QStringLiteral("FS1"), mark).filter(QStringLiteral("Restart server")).size(), 1);
    EXPECT_TRUE(questions.value(1).endsWith(QStringLiteral("Are you sure you want to restart server?")));
    mark = ConsoleSize(QStringLiteral("FS1"));
    window->RestartOrShutdown(false);
    // The whole list is compared, so DOWN must be the only line sent: no parameter behind it and
    // no second command.
    EXPECT_EQ(ConsoleSince(QStringLiteral("FS1"), mark), QStringList{QStringLiteral("DOWN")}) << "without force";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(Commands, LinuxServersGoThroughSshAndTheTerminalGetsAnArgumentList)
{
    auto monitor = std::make_shared<TLinuxMonitor>();
    monitor->isLinux = true;
    monitor->state = 3;
    window->SetCurrentMonitor(monitor);
    ASSERT_TRUE(window->IsLinuxServer());
    EXPECT_TRUE(window->FindAction(QStringLiteral("SSHTerminalAction"))->isVisible());
    EXPECT_FALSE(window->FindAction(QStringLiteral("mm_LoadExecute"))->isVisible());
    for (const char* windowsOnly : {"mm_NDSManager", "mm_NWAdmin", "mm_ConsoleOne"})
        EXPECT_FALSE(window->FindAction(QString::fromLatin1(windowsOnly))->isVisible()) << windowsOnly;
    MenuScreenshots(*window, QStringLiteral("linux"));

    // No SSH data: the properties dialog; Cancel ends the command.
    int propertiesShown = 0;
    // Returning false plays Cancel. Restart and terminal must each ask once, which makes two, and
    // then stop without a box or a started program.
    TKLMainForm::ShowServerProperties = [&](TKlServerPropertiesDlg&, const std::shared_ptr<IKlMonitor>&) {
        ++propertiesShown;
        return false;
    };
    window->RestartOrShutdown(true);
    window->SshTerminal();
    EXPECT_EQ(propertiesShown, 2);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(started.isEmpty());

    // The terminal through a stand-in on PATH, which writes its arguments.
    QTemporaryDir bin;
    const QString argsFile = bin.filePath(QStringLiteral("args"));
    {
        QFile script(bin.filePath(QStringLiteral("x-terminal-emulator")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes one argument per line, so an argument containing a blank would still show as one.
        // The text goes to a .tmp file that is then renamed, so once the final name exists its
        // content is complete and the wait below cannot read half a list.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                         .arg(argsFile)
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    // Puts the real starter back in place of the recorder, since this part needs the program to
    // run.
    TKLMainForm::StartProgram = saved.start;
    monitor->sshUser = QStringLiteral("admin");
    monitor->sshPort = 2222;
    window->SshTerminal();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(argsFile); }, 5000));
    QFile written(argsFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The double dash ends ssh's options, so the user and address after it cannot be read as one.
    // Each word is an argument of its own, with no shell line to split.
    EXPECT_EQ(QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"-e", "ssh", "-p", "2222", "--", "admin@127.0.0.7"}));
    // Removed so that the file's absence at the end shows that none of the refused calls started
    // the terminal.
    QFile::remove(argsFile);
    // A leading dash would look like an option, and a blank or a line break would make more than
    // one word. Each must be refused with the same message.
    for (const char* user : {"-oProxyCommand=x", "two words", "line\nbreak"}) {
        boxes.clear();
        monitor->sshUser = QString::fromLatin1(user);
        window->SshTerminal();
        EXPECT_EQ(boxes, QStringList{QStringLiteral("The SSH user name or address of OES1 is not valid")}) << user;
    }
    monitor->sshUser = QStringLiteral("admin");
    // The user name is valid again, so this refusal can only come from the address.
    monitor->address = QStringLiteral("-x");
    window->SshTerminal();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(argsFile)) << "nothing refused was started";
    qputenv("PATH", path);
}

TEST_F(Commands, RebootAsAnUnprivilegedUserIsJudgedByItsExitStatus)
{
    SshTestServer& ssh = SshTestServer::Get();
    // The restart below is really sent to the machine behind this sshd. It must be an account that
    // lacks the right to reboot, so root is skipped along with a server that is not running or has
    // no password.
    if (!ssh.Running() || ssh.Password().isEmpty() || ssh.UserName() == QLatin1String("root"))
        GTEST_SKIP() << "needs the private sshd with an unprivileged password user: "
                     << (ssh.Running() ? ssh.PasswordWhy() : ssh.Why()).toStdString();
    QString failure;
    // The command's own exit status decides, not the text it prints.
    EXPECT_TRUE(RunServerPowerCommand(ssh.Host(), ssh.Port(), ssh.UserName(), ssh.Password(),
                                      QStringLiteral("echo going down"), failure))
        << failure.toStdString();
    auto monitor = std::make_shared<TLinuxMonitor>();
    monitor->isLinux = true;
    monitor->state = 3;
    monitor->address = ssh.Host();
    monitor->sshUser = ssh.UserName();
    monitor->sshPassword = ssh.Password();
    monitor->sshPort = ssh.Port();
    window->SetCurrentMonitor(monitor);
    window->RestartOrShutdown(true);
    // An ASSERT, because the next line reads the first box. Only the start of its text is
    // compared, as the rest is not fixed here.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Error executing command: "))) << boxes[0].toStdString();
}

TEST_F(Commands, OpenNewWindowPrintSetupAndTheRemoteConsolePassword)
{
    window->OpenNewWindow();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], (QStringList{QCoreApplication::applicationFilePath(), "FS1", "/S"}));

    // Print Setup sets up the console's printer, PDF without an installed
    // one: landscape chosen there holds for the next print.
    QPrinter& printer = CurrentPrinter();
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    const QPageLayout before = printer.pageLayout();
    QString caption;
    Answer<QPageSetupDialog>([&](QPageSetupDialog& dialog) {
        caption = dialog.windowTitle();
        // Same address, not just equal settings: the dialog must work on the printer that later
        // printing uses.
        EXPECT_EQ(dialog.printer(), &printer);
        // The real dialog runs; landscape is chosen in it and confirmed.
        QTimer::singleShot(0, &dialog, [&dialog] {
            // Scheduled before exec() and run once the dialog's event loop turns. The ampersand is
            // stripped because the button's text may carry a shortcut mark, as in "L&andscape".
            for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
                if (button->text().remove(QLatin1Char('&')) == QStringLiteral("Landscape"))
                    button->click();
            dialog.accept();
        });
        return dialog.exec();
    });
    window->PrintSetup();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("QPageSetupDialog")});
    EXPECT_EQ(caption, QStringLiteral("Print Setup"));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
    // The printer outlives this test, so the earlier layout is put back.
    printer.setPageLayout(before);

    // A password with a line break is refused and never reaches the console.
    boxes.clear();
    // Three tries in one call: the first is refused for its control characters, the second is
    // empty once trimmed, and the third is accepted as "good". Each refusal shows one box and asks
    // again.
    QStringList typed{QStringLiteral("pw\r\nLOAD EVIL"), QStringLiteral("  "), QStringLiteral(" good ")};
    QStringList labels;
    TKLMainForm::AskPassword = [&](const QString& label, QString& password) {
        labels << label;
        // No entries left means the user cancels, which also keeps the repeated question from
        // going on for ever.
        if (typed.isEmpty())
            return false;
        password = typed.takeFirst();
        return true;
    };
    const std::uint32_t mark = ConsoleSize(QStringLiteral("FS1"));
    window->AskRemoteConsolePassword(QStringLiteral("REMOTE"), int(RefOf(QStringLiteral("FS1"))), false);
    EXPECT_EQ(labels.value(0), QStringLiteral("Enter password for REMOTE:"));
    EXPECT_EQ(boxes, (QStringList{"The password must not hold control characters",
                                  "You have to enter non-empty password"}));
    const QStringList ran = ConsoleSince(QStringLiteral("FS1"), mark);
    EXPECT_EQ(ran.filter(QStringLiteral("EVIL")).size(), 0);
    EXPECT_EQ(ran.filter(QStringLiteral("Load Remote good"), Qt::CaseInsensitive).size(), 1) << ran.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ran.filter(QStringLiteral("Load Rspx"), Qt::CaseInsensitive).size(), 1);
    // All entries were used up above, so the first question is cancelled and the call must report
    // false.
    EXPECT_FALSE(window->AskRemoteConsolePassword(QStringLiteral("REMOTE"), int(RefOf(QStringLiteral("FS1"))), false))
        << "cancelled";
}

TEST(ServerCommandChecks, WordsForSshAndConsoleLines)
{
    struct Case {
        const char* text;
        bool safeSsh, lineBreak, control;
    };
    // The three checks differ on purpose: a tab is a control character but no line break, carriage
    // return and line feed are both, and 0x7F counts as a control character too. An empty text
    // holds neither, yet it is not a usable SSH word.
    for (const Case& c : {Case{"admin", true, false, false}, Case{"127.0.0.7", true, false, false},
                          Case{"-oProxyCommand=x", false, false, false}, Case{"a b", false, false, false},
                          Case{"a\tb", false, false, true}, Case{"a\rb", false, true, true},
                          Case{"a\nb", false, true, true}, Case{"", false, false, false},
                          Case{"x\x7f", false, false, true}}) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(IsSafeSshWord(text), c.safeSsh) << c.text;
        EXPECT_EQ(HoldsLineBreak(text), c.lineBreak) << c.text;
        EXPECT_EQ(HoldsControlCharacter(text), c.control) << c.text;
    }
}

} // namespace
