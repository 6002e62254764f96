// The selection's pieces against the real simulator: the agent install
// page and the installer, the remote console's roads, the eDirectory
// drop-down and the context dialog.
#include "shell/selection/tests/SelectionSim.h"

#include "testsupport/FakeMonitor.h"
#include "netware/setparams/NcfSetLines.h"
#include "shell/KLConnection.h"
#include "shell/KLViewPlugin.h"
#include "shell/directory/NWObjectsTree.h"
#include "shell/selection/AgentInstaller.h"
#include "shell/selection/InstallNLMForm.h"
#include "shell/selection/MultiConnectDlg.h"
#include "shell/selection/RemoteConsole.h"
#include "shell/selection/SetCxDlg.h"
#include "foundation/Exception.h"
#include "netware/AgentRequests.h"
#include "netware/NDSAttributes.h"
#include "netware/ServerOperations.h"
#include "netware/ServerPaths.h"
#include "netware/client/DriveTable.h"
#include "platform/nwwire/Records.h"
#include "platform/nwwire/Roles.h"
#include "ui/TovikComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the object, and the variable exists only to make the call happen at namespace
// scope.
[[maybe_unused]] auto* environment =
    ::testing::AddGlobalTestEnvironment(new testsupport::SimEnvironment({QStringLiteral("--test-control")}));

using namespace seltest;

// Keeps each value passed to SetNoAgent, so a test can check the number of calls as well as the
// value. The name is what the install page shows in its header.
class TRecordingMonitor : public TFakeMonitor {
public:
    QString GetName() override { return name; }
    void SetNoAgent(bool value) override { noAgent << value; }
    QString name = QStringLiteral("FS411");
    QList<bool> noAgent;
};

// Stands in for the main window and notes the calls in order. Comparing the complete list also
// shows that CheckServer was not called. The monitor is created with the window, so tests can read
// its record after the page has used it.
class TRecordingWindow : public IKLShellExt {
public:
    void CheckServer(bool) override { calls << QStringLiteral("CheckServer"); }
    void RefreshServer() override { calls << QStringLiteral("RefreshServer"); }
    bool IsLinuxServer() const override { return false; }
    bool GetLogonTexts(QString&, QString&) const override { return false; }
    std::shared_ptr<IKlMonitor> GetMonitor() const override { return monitor; }
    std::shared_ptr<TRecordingMonitor> monitor = std::make_shared<TRecordingMonitor>();
    QStringList calls;
};

// Gives each test a fresh plugin wired to the recording window and to the real
// InstallAgentOnServer. The plugin holds the address of a member, and the confirm callback
// captures the fixture, so both links are cut in TearDown before the members are destroyed.
class InstallPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = TKlViewPlugin::Create();
        plugin->SetMainWindow(&window);
        plugin->SetAgentInstaller([](int ref, bool autoexec) { InstallAgentOnServer(ConnRef(ref), autoexec); });
        // A question about the dependent NLMs, as a console would ask it:
        // the page must not let it come up.
        NlmMgr().SetConfirmCallback([this](TNlmMgr&, const QString& files, bool& proceed) {
            // Refuses as well as records: if the page let the question through, the load would be
            // declined and prompts would no longer be empty.
            prompts << files;
            proceed = false;
        });
    }
    void TearDown() override
    {
        // The manager is reached through a global function and outlives this test, so a callback
        // left in place would later run on a destroyed fixture.
        NlmMgr().SetConfirmCallback(nullptr);
        plugin->SetMainWindow(nullptr);
        plugin.reset();
    }

    AgentCatalogue catalogue;
    TRecordingWindow window;
    std::shared_ptr<TKlViewPlugin> plugin;
    QStringList prompts;
};

// Compares the texts word for word, then follows the choice of never loading the agent. That
// choice disables the AUTOEXEC box, records true on the monitor and refreshes the window; going
// back to loading enables the box again.
TEST_F(InstallPage, ItsTextsAndTheNeverLoadChoice)
{
    TInstallNLMForm form(plugin);
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbLibInfo"))->text(),
              QStringLiteral("This module is needed to access local servers file and to gather some statistics (i.e. "
                             "opened file). The module also performs various operations on server side "
                             "(i.e.searching, scanning connections, file statistics). "));
    EXPECT_EQ(form.LoadButton()->text(), QStringLiteral("Load KLAGENT.NLM"));
    EXPECT_EQ(form.AutoexecBox()->text(), QStringLiteral("Add the module to AUTOEXEC.NCF"));
    EXPECT_EQ(form.NeverButton()->text(), QStringLiteral("Never load KLAGENT.NLM on this server"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lbNeverNote"))->text(),
              QStringLiteral("Select this option if don't like to load KLAGENT.NLM on this server so program will "
                             "not be asking about it."));
    EXPECT_EQ(form.ContinueButton()->text(), QStringLiteral("Continue..."));
    EXPECT_GE(form.minimumWidth(), 495);
    EXPECT_GE(form.minimumHeight(), 370);
    EXPECT_TRUE(form.LoadButton()->isChecked());

    // The header is read after the page is shown, with the server name supplied by the recording
    // monitor.
    form.ShowPage(form.InstallSheet());
    EXPECT_EQ(form.Header()->text(), QStringLiteral("Server: FS411\rKalmora needs to install support module."));

    form.NeverButton()->setChecked(true);
    EXPECT_FALSE(form.AutoexecBox()->isEnabled());
    form.Continue();
    // A list with one element: the setting must be written exactly once.
    EXPECT_EQ(window.monitor->noAgent, QList<bool>{true});
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("RefreshServer")});
    form.LoadButton()->setChecked(true);
    EXPECT_TRUE(form.AutoexecBox()->isEnabled());
}

// Runs the complete installation against the simulator: load the agent, add its line to
// AUTOEXEC.NCF, keep a backup. The file starts read-only, so the installer has to get past the
// attribute and leave it set afterwards.
TEST_F(InstallPage, LoadingPutsTheAgentOnTheServerWithOneLoadLineInAReadOnlyAutoexec)
{
    const ConnRef ref = Connection(QStringLiteral("FS411"));
    plugin->GetOwnConnection()->SetConnRef(int(ref));
    // The agent must not be running yet, otherwise the later check that it is loaded would prove
    // nothing.
    ASSERT_FALSE(NlmMgr().IsNlmLoaded(ref, QStringLiteral("KLAGENT"), true));
    const QString autoexec = AutoexecNcfPath(ref);
    ASSERT_EQ(autoexec, QStringLiteral("\\\\FS411\\SYS\\SYSTEM\\AUTOEXEC.NCF"));
    ASSERT_EQ(nwclient::SetServerEntryAttributes(autoexec, nwwire::attr::ReadOnly), 0);
    // Read before the installation, as the reference for the AUTOEXEC.BAK comparison.
    const QString before = ReadServerText(autoexec);

    TInstallNLMForm form(plugin);
    form.AutoexecBox()->setChecked(true);
    form.Continue();
    EXPECT_TRUE(prompts.isEmpty()) << "the dependent NLMs are loaded without a question";
    // Choosing to load writes false, which replaces an earlier choice of never loading on this
    // server.
    EXPECT_EQ(window.monitor->noAgent, QList<bool>{false});
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("RefreshServer")});
    EXPECT_TRUE(NlmMgr().IsNlmLoaded(ref, QStringLiteral("KLAGENT"), true)) << "its services appear";
    EXPECT_TRUE(NCPExtensionExists(ref, QStringLiteral("TOVIK:CSE6")));

    const QString after = ReadServerText(autoexec);
    // Counts the word in the whole file regardless of case, so a second line in another spelling
    // would be noticed too.
    EXPECT_EQ(after.count(QStringLiteral("LOAD"), Qt::CaseInsensitive), 1) << after.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("LOAD KLAGENT.NLM"))) << after.toStdString();
    // An existing command must still be there after the new line was added.
    EXPECT_TRUE(after.contains(QStringLiteral("MOUNT ALL")));
    EXPECT_EQ(ReadServerText(QStringLiteral("\\\\FS411\\SYS\\SYSTEM\\AUTOEXEC.BAK")), before);
    EXPECT_TRUE(Attributes(autoexec) & nwwire::attr::ReadOnly) << "the file stays read-only";

    // Once more: still one line.
    InstallAgentOnServer(ref, true);
    // The second call goes directly to the installer, past the page, with the agent already
    // running and its line already present.
    EXPECT_EQ(ReadServerText(autoexec).count(QStringLiteral("LOAD"), Qt::CaseInsensitive), 1) << ReadServerText(autoexec).toStdString();
}

// Checks the order around an error: the monitor's setting is written, the window is refreshed even
// though loading fails, and the exception still reaches the caller of Continue.
TEST_F(InstallPage, AFailingLoadWritesTheSettingAndPassesItsErrorOn)
{
    // The server refuses every file the manager would write.
    const ConnRef ref = Connection(QStringLiteral("FS411"));
    plugin->GetOwnConnection()->SetConnRef(int(ref));
    // The fault applies to opening files on FS411. It is set after the connection exists, so it
    // strikes the installation itself.
    ASSERT_EQ(nwclient::SimSetFault(nwwire::Role::OpenFile, 0x8994, 0, false, 0, QStringLiteral("FS411")), 0);
    TInstallNLMForm form(plugin);
    EXPECT_THROW(form.Continue(), Exception);
    // Removed before the final query, and so that later tests do not inherit it.
    nwclient::SimClearFaults();
    EXPECT_EQ(window.monitor->noAgent, QList<bool>{false});
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("RefreshServer")}) << "refreshed after the failure too";
    EXPECT_FALSE(NlmMgr().IsNlmLoaded(ref, QStringLiteral("KLAGENT"), true));
}

// --- the remote console ------------------------------------------------------------

struct StartRecord {
    // One entry for each start, with the program and its argument list kept apart. The starter
    // captures this object, so the record has to outlive the hooks that hold it.
    QList<std::pair<QString, QStringList>> starts;
    ProcessStarter starter()
    {
        return [this](const QString& program, const QStringList& arguments) {
            starts.append({program, arguments});
            // Because of this result RunRemoteConsole returns false even when it did try to start
            // something, so the tests look at starts to tell the cases apart.
            return false; // the program of the server cannot run here
        };
    }
};

// Takes one set of hooks through the stages in sequence: an old server, a refusal, a consent
// without a drive, and finally a mapped drive. Each stage relies on the modules and drives left by
// the one before, so the order cannot be changed.
TEST(RemoteConsole, ModulesAreAskedForFrom42AndTheProgramComesFromTheMappedSysDrive)
{
    AgentCatalogue catalogue;
    const ConnRef fs312 = Connection(QStringLiteral("FS312"));
    const ConnRef fs411 = Connection(QStringLiteral("FS411"));
    // Only the 3.12 server gets a drive here. FS411 stays unmapped until its own stage.
    ASSERT_TRUE(MapDrive(fs312, 'F', QStringLiteral("SYS:")));

    QStringList questions;
    QStringList loads;
    // Captured by reference, so the same hook can first say No and later Yes.
    bool answer = false;
    StartRecord record;
    TRemoteConsoleHooks hooks;
    hooks.ask = [&](const QString& question) {
        questions << question;
        return answer;
    };
    hooks.loadModule = [&](const QString& module, int ref, bool agentConsole) {
        loads << module;
        EXPECT_FALSE(agentConsole);
        // Really loads the module on the simulated server and turns the zero result code into
        // success, so the later stages find it running.
        return LoadNLM(ConnRef(ref), module) == 0;
    };
    hooks.start = record.starter();

    // 3.12: never asked; SYS:PUBLIC has no program, so SYS:SYSTEM's is
    // started, with the server as an argument of its own.
    EXPECT_FALSE(RunRemoteConsole(QStringLiteral("FS312"), hooks));
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_EQ(record.starts.size(), 1);
    EXPECT_EQ(record.starts[0].first, QStringLiteral("F:\\SYSTEM\\RCONSOLE.EXE"));
    EXPECT_EQ(record.starts[0].second, QStringList{QStringLiteral("FS312")});

    // 4.11 without REMOTE.NLM: asked; No ends there.
    ASSERT_FALSE(IsNLMLoaded(fs411, QStringLiteral("REMOTE.NLM")));
    EXPECT_FALSE(RunRemoteConsole(QStringLiteral("FS411"), hooks));
    EXPECT_EQ(questions, QStringList{QStringLiteral(
                             "To run remote console REMOTE.NLM must be loaded on server.\rDo you want to load it now?")});
    EXPECT_TRUE(loads.isEmpty());
    // Still the single start of the 3.12 server: a refusal must not launch anything.
    EXPECT_EQ(record.starts.size(), 1);

    // Yes: both modules load; without a drive of its SYS: there is no console.
    answer = true;
    EXPECT_FALSE(RunRemoteConsole(QStringLiteral("FS411"), hooks));
    // The hook is called for REMOTE.NLM alone, yet RSPX.NLM has to be running afterwards as well.
    EXPECT_EQ(loads, QStringList{QStringLiteral("REMOTE.NLM")});
    EXPECT_TRUE(IsNLMLoaded(fs411, QStringLiteral("REMOTE.NLM")));
    EXPECT_TRUE(IsNLMLoaded(fs411, QStringLiteral("RSPX.NLM")));
    EXPECT_EQ(record.starts.size(), 1) << "no SYS: drive, no program";

    ASSERT_TRUE(MapDrive(fs411, 'G', QStringLiteral("SYS:")));
    EXPECT_FALSE(RunRemoteConsole(QStringLiteral("FS411"), hooks));
    // The two questions are those of the No and the Yes stage. A third would mean that the running
    // modules were not noticed.
    EXPECT_EQ(questions.size(), 2) << "the modules run now: no question";
    ASSERT_EQ(record.starts.size(), 2);
    // Here the program is found in SYS:PUBLIC, so SYS:SYSTEM is not used as it was for the 3.12
    // server.
    EXPECT_EQ(record.starts[1].first, QStringLiteral("G:\\PUBLIC\\RCONSOLE.EXE"));
    EXPECT_EQ(record.starts[1].second, QStringList{QStringLiteral("FS411")});

    // Without a callback a server that needs the modules gets none.
    ASSERT_EQ(UnloadNLM(fs411, QStringLiteral("RSPX.NLM")), 0);
    // With both modules gone the server needs them again, which is the state the empty hooks below
    // have to meet.
    ASSERT_EQ(UnloadNLM(fs411, QStringLiteral("REMOTE.NLM")), 0);
    EXPECT_FALSE(RunRemoteConsole(QStringLiteral("FS411"), TRemoteConsoleHooks{}));
    // An unknown server name ends in false even with a complete set of hooks.
    EXPECT_FALSE(RunRemoteConsole(QStringLiteral("NOSUCH"), hooks));
}

// An empty portal address fails before anything is started. Otherwise the address goes to xdg-open
// as one argument. The result of that call is ignored because the recording starter reports false
// anyway.
TEST(RemoteConsole, TheWebConsoleNeedsAPortalAndProgramsStartWithArgumentLists)
{
    StartRecord record;
    EXPECT_FALSE(RunRemoteConsoleForServer(QStringLiteral("FS650"), QString(), record.starter()));
    EXPECT_TRUE(record.starts.isEmpty());
    RunRemoteConsoleForServer(QStringLiteral("FS650"), QStringLiteral("https://127.0.1.65:8009/portal"),
                              record.starter());
    ASSERT_EQ(record.starts.size(), 1);
    EXPECT_EQ(record.starts[0].first, QStringLiteral("xdg-open"));
    EXPECT_EQ(record.starts[0].second, QStringList{QStringLiteral("https://127.0.1.65:8009/portal")});

    // The program does not exist, so the start must be reported as failed, whatever characters the
    // argument holds.
    EXPECT_FALSE(StartProcess(QStringLiteral("/nonexistent/RCONSOLE.EXE"), {QStringLiteral("FS1; rm -rf /")}));
    // Succeeds with an argument that contains a space, which an argument list carries as one item
    // without quoting.
    EXPECT_TRUE(StartProcess(QStringLiteral("true"), {QStringLiteral("FS 1")}));
}

// --- the eDirectory drop-down and the context dialog ---------------------------------

TEST(MultiConnect, EnterChoosesAServerAndNothingOnAContainer)
{
    QWidget window;
    // The parent's size enters the AllowedSize calculation at the end, as does the position given
    // to the drop-down below.
    window.resize(800, 600);
    window.show();
    TMultiConnectDlg drop(&window, nullptr);
    QStringList chosen;
    // Each selection appends an entry, even an empty one, so the list separates "called without a
    // server" from "not called".
    drop.SetOnSelect([&](TMultiConnectDlg& d) { chosen << d.SelectedServer(); });
    drop.move(10, 30);
    drop.resize(260, 300);
    drop.ShowTree(QStringLiteral("SEL_TREE"), QStringLiteral("it.corp"));
    drop.show();
    EXPECT_EQ(drop.GetTreeName(), QStringLiteral("SEL_TREE"));
    TNWObjectsTree* tree = drop.ServersTree();
    ASSERT_NE(tree->SelectedNode(), nullptr);
    // ShowTree has already selected the context passed to it, so Enter can be tried on a container
    // without any navigation.
    EXPECT_EQ(tree->PathOf(tree->SelectedNode()).toLower(), QStringLiteral(".it.corp"));

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key synchronously, so the result can be checked on the next line
    // without running the event loop.
    QApplication::sendEvent(tree, &enter);
    EXPECT_FALSE(drop.isVisible()) << "Enter hides it";
    EXPECT_EQ(chosen, QStringList{QString()}) << "a container chooses no server";

    // Enter has hidden the drop-down, so it is shown again before the next key.
    drop.show();
    tree->SelectPath(QStringLiteral(".OLD411.it.corp"));
    ASSERT_NE(tree->SelectedNode(), nullptr);
    EXPECT_EQ(tree->SelectedNode()->kind, TMultiConnectDlg::ServerKind);
    QApplication::sendEvent(tree, &enter);
    // value(1) gives an empty string if the second entry is missing, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(chosen.value(1).toUpper(), QStringLiteral(".OLD411.IT.CORP"));
    // The chosen path must be usable as it stands: together with the tree name it resolves to the
    // server's address.
    EXPECT_EQ(GetServerTCPAddress(QStringLiteral("SEL_TREE"), chosen.value(1)), QStringLiteral("127.0.1.42"));

    drop.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(tree, &escape);
    EXPECT_FALSE(drop.isVisible());
    EXPECT_EQ(chosen.size(), 2) << "Escape chooses nothing";

    // The tree's own node stays open; the window stays inside its parent.
    const QModelIndex top = tree->Model()->index(0, 0);
    ASSERT_EQ(top.data(TNWObjectsModel::KindRole).toInt(), TMultiConnectDlg::TreeKind);
    tree->collapse(top);
    // The collapse request must have no lasting effect on the top node, while the check above
    // makes sure that this is the tree's own node.
    EXPECT_TRUE(tree->isExpanded(top));
    // The drop-down stands at (10, 30) in a parent of 800 by 600, so a request for 5000 is cut to
    // 790 wide and to 569 minus BottomGap high.
    EXPECT_EQ(drop.AllowedSize(QSize(5000, 5000)), QSize(800 - 10, 600 - TMultiConnectDlg::BottomGap - 1 - 30));
}

// Walks the model recursively and checks the order among the children of each parent separately,
// since order across levels means nothing.
TEST(MultiConnect, ListsContainersBeforeServersEachByCaption)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    TMultiConnectDlg drop(&window, nullptr);
    drop.resize(260, 300);
    drop.ShowTree(QStringLiteral("SEL_TREE"), QStringLiteral("it.corp"));
    TNWObjectsModel* model = drop.ServersTree()->Model();
    int orderedLevels = 0;
    // A std::function, because the lambda calls itself by name.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        QList<std::pair<bool, QString>> keys;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex child = model->index(row, 0, parent);
            const int kind = child.data(TNWObjectsModel::KindRole).toInt();
            // Placeholder rows are no real objects and would disturb the order. For the others the
            // pair compares its flag first, and false sorts before true, so containers precede
            // servers and captions decide within each group.
            if (kind != TNWObjectsModel::PlaceholderKind)
                keys << std::pair{kind == TMultiConnectDlg::ServerKind, child.data().toString().toLower()};
            walk(child);
        }
        // Comparing neighbours is enough, as an ordered step between each pair makes the whole
        // level ordered.
        for (int i = 1; i < keys.size(); ++i)
            EXPECT_LE(keys[i - 1], keys[i]) << keys[i - 1].second.toStdString() << " before " << keys[i].second.toStdString();
        // A level with fewer than two objects is ordered by nature and does not count as evidence.
        orderedLevels += keys.size() > 1 ? 1 : 0;
    };
    walk({});
    EXPECT_GT(orderedLevels, 0) << "no level with two objects was read";
}

// Uses two dialogs with the same registry key. The first follows the tree's selection and then
// accepts a typed text; the second must find that text without having been told about it.
TEST(ContextDialog, PicksContainersShowsRootForTheTopAndKeepsItsHistory)
{
    AgentCatalogue catalogue; // server files for the tree's handle
    const ConnRef fs411 = Connection(QStringLiteral("FS411"));
    const QString key = QStringLiteral("Software\\Tovik\\Kalmora\\7.0");
    {
        // The scope ends the first dialog, so the second one can get the entry only from what
        // accept stored.
        TSetCxDlg dialog(key, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Change NDS context"));
        dialog.SetConnRef(fs411);
        TNWObjectsTree* tree = dialog.Tree();
        tree->SelectPath(QStringLiteral("it.corp.[Root]"));
        ASSERT_NE(tree->SelectedNode(), nullptr);
        // The path was requested with "[Root]" at its end, but the combo shows the tree's own form
        // with a leading dot.
        EXPECT_EQ(dialog.ContextText().toLower(), QStringLiteral(".it.corp"));
        // Moves to the top node, whose empty path SelectionChanged replaces by a visible text.
        tree->setCurrentIndex(tree->Model()->index(0, 0));
        ASSERT_NE(tree->SelectedNode(), nullptr);
        EXPECT_EQ(tree->PathOf(tree->SelectedNode()), QString());
        EXPECT_EQ(dialog.ContextText(), QStringLiteral("[Root]")) << "the top has the empty path";
        // Overrides the text that came from the tree, so the stored entry proves that the combo
        // counts and not the selected node.
        dialog.SetContextText(QStringLiteral("branches.corp"));
        dialog.accept();
    }
    TSetCxDlg again(key, nullptr);
    // At least one, because the store may already hold other entries. The assertion also protects
    // the read of item 0, where the newest choice must stand.
    ASSERT_GE(again.ContextCombo()->count(), 1);
    EXPECT_EQ(again.ContextCombo()->itemText(0), QStringLiteral("branches.corp"));
    EXPECT_EQ(again.ContextCombo()->HistoryLen(), 20);
}

} // namespace
