// The main window's commands: the file, tools, server and help menus and
// the tool-bar buttons that act on the current server.
#include "console/app/KLMainForm.h"
#include "counters/PortalTrust.h"

#include "console/app/ServerCommandChecks.h"
#include "console/pages/nlm/NlmLoadDlg.h"
#include "console/pages/nlm/NlmUnloadDlg.h"
#include "console/pages/sets/DateTimeDlg.h"
#include "netware/setparams/SetCommandFile.h"
#include "shell/BasePage.h"
#include "shell/ConsoleOptions.h"
#include "shell/KLConnection.h"
#include "shell/PageNumbers.h"
#include "shell/SendMsgBox.h"
#include "shell/SendMsgDlg.h"
#include "shell/KlAdvIntf.h"
#include "shell/health/KlServerPropertiesDlg.h"
#include "shell/selection/RemoteConsole.h"
#include "shell/update/CheckUpdateForm.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"
#include "foundation/KlMonitor.h"
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteKlClient.h"
#include "netware/ConnectionActions.h"
#include "netware/NWErrors.h"
#include "netware/RProcRequester.h"
#include "netware/ServerOperations.h"
#include "platform/Registry.h"
#include "netware/client/ServerControlClient.h"
#include "netware/client/ServerFiles.h"
#include "netware/client/ServerInfoClient.h"
#include "ui/CommonAboutDlg.h"
#include "ui/GoToWeb.h"
#include "ui/HelpContextEditor.h"
#include "ui/ProgramHelp.h"
#include "ui/report/preview/ReportPrinting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

// RunLoadDialogResult puts this name in its message when typed console lines fail, in the place
// where the NCF page would name the user's own file.
const QString TmpNcfName = QStringLiteral("KLSYS_TMP.NCF");
// FillTaskList lists at most this many names. With exactly 10 tasks mm_MoreQuickTasks stays
// disabled; the eleventh enables it.
constexpr int QuickTasksListed = 10;

// Brackets network work by scope, so the end call is made on an early return or an exception too.
// Give the object a name: an unnamed temporary would end the activity in the same statement.
struct Activity {
    Activity() { BeginNetworkActivity(); }
    ~Activity() { EndNetworkActivity(); }
};

void Error(const QString& text) { ShowMessageBox(text, QString::fromLatin1(TKLMainForm::Title), MessageBoxKind::Error); }
void Inform(const QString& text)
{
    ShowMessageBox(text, QString::fromLatin1(TKLMainForm::Title), MessageBoxKind::Information);
}

// Formats the low 16 bits as four upper-case hex digits, padded with zeros: 5 gives 0005 and -1
// gives FFFF. The cast to unsigned comes first so that a negative code is masked as its bit
// pattern.
QString CodeText(std::int32_t code)
{
    return QStringLiteral("%1").arg(std::uint32_t(code) & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper();
}

// For operations that return a bare code; callers pass a non-zero one and then stop, since nothing
// here ends the operation for them.
void OperationFailed(std::int32_t code)
{
    Error(QStringLiteral("Operation not performed due to the error\rError number %1").arg(CodeText(code)));
}

// The result is null both when there is no plug-in and when the plug-in does not offer this
// interface, so callers must test it. It shares ownership, which keeps the plug-in object alive
// for the length of the call made through it.
std::shared_ptr<IKlAdvMenu> AdvancedMenu(const std::shared_ptr<IInterface>& intf)
{
    return std::dynamic_pointer_cast<IKlAdvMenu>(intf);
}

// The web pages of the help menu: settings under the console's key, these
// addresses when unset.
QString WebSetting(const QString& key, const QString& name, const QString& fallback)
{
    // A registry error counts as an unset value: the exception is swallowed and the fallback
    // returned, so a help command still has an address to open.
    try {
        if (auto links = platform::RegistryKey::open(platform::RegRoot::CurrentUser, key + QStringLiteral("\\Links")))
            return links->readString(name, fallback);
    } catch (const std::exception&) {
    }
    return fallback;
}

// An empty address is still passed to Execute, but its failure is not reported, since the message
// would have no address to name.
void OpenWeb(const QString& url)
{
    TGoToWeb web;
    web.Url = url;
    if (!web.Execute() && !url.isEmpty())
        Error(QStringLiteral("Unable to open %1").arg(url));
}

} // namespace

// This and the other static function objects are the points where the window leaves its own code:
// programs, modal dialogs, password prompts and file choosers. Commands call them by name at run
// time, so assigning another function changes every command that uses it.
std::function<bool(const QString& program, const QStringList& arguments)> TKLMainForm::StartProgram =
    [](const QString& program, const QStringList& arguments) { return StartProcess(program, arguments); };
std::function<int(QDialog& dialog)> TKLMainForm::RunDialog = [](QDialog& dialog) { return dialog.exec(); };
// The password argument is overwritten even when the user cancels, so a caller must look at the
// returned flag before using the text. An accepted but empty entry returns true;
// AskRemoteConsolePassword rejects that itself.
std::function<bool(const QString& label, QString& password)> TKLMainForm::AskPassword =
    [](const QString& label, QString& password) {
        bool ok = false;
        password = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("Enter Password"), label,
                                         QLineEdit::Password, QString(), &ok);
        return ok;
    };
// Returns an empty string on cancel, which callers take as the sign to stop. The proposed path is
// split in two: its folder opens the dialog and its file name is preselected. A bare name such as
// FS1.NCF has the path ".", so the dialog then starts in the working directory.
std::function<QString(const QString& title, const QString& filter, const QString& proposed, bool save)>
    TKLMainForm::ChooseFile = [](const QString& title, const QString& filter, const QString& proposed, bool save) {
        QFileDialog dialog(QApplication::activeWindow(), title, QFileInfo(proposed).path(), filter);
        // A name typed without an extension gets this one when saving, so "params" becomes
        // "params.NCF".
        dialog.setDefaultSuffix(QStringLiteral("NCF"));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving must accept a name that does not exist yet, while loading insists on an existing
        // file.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.selectFile(QFileInfo(proposed).fileName());
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                        : QString();
    };

// Ties the actions, looked up by name, to the methods below. An action that is not found is
// skipped without notice, so a renamed action loses its command silently. It should run once per
// window: a second run would connect each handler again and a click would then act twice.
void TKLMainForm::BindCommands()
{
    // The window is the context object of the connection, so Qt drops the connection when the
    // window is destroyed and the captured pointer is not used after that.
    auto bind = [this](const char* name, auto handler) {
        if (QAction* action = FindAction(QString::fromLatin1(name)))
            connect(action, &QAction::triggered, this, handler);
    };
    bind("mm_OpenNewWindow", [this] { OpenNewWindow(); });
    bind("mm_PrintSetup", [this] { PrintSetup(); });
    bind("RemoteConsoleAction", [this] { RemoteConsole(); });
    bind("SSHTerminalAction", [this] { SshTerminal(); });
    bind("mm_Monitor", [] {
        if (const auto services = MonitorList())
            services->ShowMonitorWindow();
    });
    bind("mmPerformance", [] {
        StartProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/pgview"), {});
    });
    // The reports command is shown only if the pgview program lies beside the console's
    // executable. This is tested once, at binding; a program added later appears in a newly opened
    // window.
    if (QAction* reports = FindAction(QStringLiteral("mmPerformance")))
        reports->setVisible(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/pgview")));

    // The advanced menu's commands, each only with the plug-in.
    auto advanced = [this](const char* name, std::function<void(IKlAdvMenu&)> call) {
        if (QAction* action = FindAction(QString::fromLatin1(name)))
            connect(action, &QAction::triggered, this, [this, call] {
                if (const auto menu = AdvancedMenu(advancedMenu_))
                    call(*menu);
            });
    };
    advanced("mm_ConfigAnalyzer", [](IKlAdvMenu& m) { m.ConfigAnalyzer(); });
    advanced("mm_ManageConfigs", [](IKlAdvMenu& m) { m.ManageStoredConfigs(0); });
    advanced("mm_Options", [](IKlAdvMenu& m) { m.Options(); });
    advanced("mm_Distribute", [](IKlAdvMenu& m) { m.Distribute(); });
    advanced("mm_EditQuickTasks", [](IKlAdvMenu& m) { m.EditQuickTasks(); });
    advanced("mm_MoreQuickTasks", [](IKlAdvMenu& m) { m.MoreQuickTasks(); });
    advanced("mm_ViewTaskLogs", [](IKlAdvMenu& m) { m.ViewTaskLogs(); });
    // The task list is rebuilt each time the menu opens, so changes to the quick tasks show up
    // without further notice to the window.
    if (auto* tasks = findChild<QMenu*>(QStringLiteral("mm_TasksList")))
        connect(tasks, &QMenu::aboutToShow, this, [this] { FillTaskList(); });

    bind("SendMessageAction", [this] { SendMessage(); });
    // Two actions share this handler, as the two broadcast actions below do; a change to either
    // method affects both entries.
    bind("mm_SendMessageTo", [this] { SendMessageTo(); });
    bind("mm_SendToSelected", [this] { SendMessageTo(); });
    bind("mm_Broadcast", [this] { BroadcastMessage(); });
    bind("mm_SendToEveryone", [this] { BroadcastMessage(); });
    bind("mm_LoadExecute", [this] { ShowLoadDialog(true, QString()); });
    bind("mm_UnloadNLM", [this] { UnloadNlm(); });
    bind("mm_LoginStatus", [this] { SwitchLogin(); });
    bind("mm_TTSStatus", [this] { SwitchTts(); });
    bind("mm_Restart", [this] { RestartOrShutdown(true); });
    bind("mm_Shutdown", [this] { RestartOrShutdown(false); });
    bind("mm_SetDateTime", [this] { SetServerDateTime(); });
    // With no current connection the shell gets reference 0, the same value CurrentConnRef gives.
    bind("mm_BinderyContext", [this] {
        if (const auto shell = context_.Shell())
            shell->ChangeBinderyContext(connection_ ? connection_->GetConnRef() : 0);
    });
    bind("mm_ParamsLoad", [this] { LoadParameters(); });
    bind("mm_ParamsSave", [this] { SaveParameters(); });
    // The address is taken from the action's tool tip at the moment of the click, so whatever sets
    // the tool tip also decides which page opens. Changing it to a descriptive hint would break
    // the command.
    for (const char* name : {"mm_RemoteManager", "mm_iMonitor"})
        if (QAction* action = FindAction(QString::fromLatin1(name)))
            connect(action, &QAction::triggered, this, [action] { OpenWeb(action->toolTip()); });
    // Windows programs on the server's volume: they cannot run here.
    for (const char* name : {"mm_NDSManager", "mm_NWAdmin", "mm_ConsoleOne"})
        if (QAction* action = FindAction(QString::fromLatin1(name)))
            action->setVisible(false);

    bind("mm_Contents", [this] { Context().Help().Manager().ShowTableOfContents(); });
    bind("mm_WhatsThis", [this] { Context().Help().Assist().GetWhatsThis().StartMode(); });
    bind("mm_HomePage", [this] {
        OpenWeb(WebSetting(registryKeyName_, QStringLiteral("HomePage"), QStringLiteral("https://www.tovik.com/")));
    });
    bind("mm_NovellUpdates", [this] {
        OpenWeb(WebSetting(registryKeyName_, QStringLiteral("Updates"), QStringLiteral("https://download.novell.com/")));
    });
    bind("mm_MinimumPatchList", [this] {
        OpenWeb(WebSetting(registryKeyName_, QStringLiteral("MinimumPatchList"),
                           QStringLiteral("https://support.novell.com/patches.html")));
    });
    // False marks a check the user asked for; CheckForUpdates then deletes the form before it
    // returns.
    bind("mm_CheckUpdates", [this] { CheckForUpdates(false); });
    bind("mm_About", [this] {
        TCommonAboutDlg about(this);
        RunDialog(about);
    });

    // ShellEvent in the page-handling code reaches these dialogs through the two callbacks,
    // passing false for withSender so that the dialog opens on the module page.
    onShowLoadDialog = [this](bool withSender, const QString& moduleName) { ShowLoadDialog(withSender, moduleName); };
    onShowDateTimeDialog = [this] { SetServerDateTime(); };
}

// Returns 0 when no server is current, and CurrentServerName then returns an empty string.
// Commands rely on the pair instead of testing the connection each time.
int TKLMainForm::CurrentConnRef() const { return connection_ ? connection_->GetConnRef() : 0; }

QString TKLMainForm::CurrentServerName() const { return connection_ ? connection_->GetServerName() : QString(); }

// --- file --------------------------------------------------------------------

void TKLMainForm::OpenNewWindow()
{
    // The state is saved before the second process starts, so that it can read the present layout
    // and options. A failed save is reported but does not stop the new window. The current
    // server's name goes along as the first argument and may be empty.
    try {
        SaveFormState();
        SaveNavigatorState();
        context_.Options().SaveSettings();
    } catch (const std::exception& e) {
        Error(ExceptionMessage(e));
    }
    StartProgram(QCoreApplication::applicationFilePath(), {CurrentServerName(), QStringLiteral("/S")});
}

// Works on the shared printer object itself, so accepted changes last beyond this dialog and apply
// to later printing.
void TKLMainForm::PrintSetup()
{
    // The console's printer: without an installed one the set-up is that of
    // the PDF output, which the print preview writes.
    QPageSetupDialog dialog(&CurrentPrinter(), this);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    RunDialog(dialog);
}

// --- tools --------------------------------------------------------------------

void TKLMainForm::RemoteConsole()
{
    // Two ways are tried in order. The server's portal address, empty without a monitor, goes with
    // the first attempt; only if that reports false are the hooks set up for the second. The user
    // sees an error only when both have failed.
    const QString name = CurrentServerName();
    const QString portal = monitor_ ? monitor_->GetPortalURL() : QString();
    if (RunRemoteConsoleForServer(name, portal, StartProgram))
        return;
    TRemoteConsoleHooks hooks;
    // The second attempt calls back through this hook when it needs the remote console module on
    // the server; the prompt and the load commands are in AskRemoteConsolePassword.
    hooks.loadModule = [this](const QString& nlmName, int connRef, bool agentConsole) {
        return AskRemoteConsolePassword(nlmName, connRef, agentConsole);
    };
    hooks.ask = Confirm;
    hooks.start = StartProgram;
    if (!RunRemoteConsole(name, hooks))
        Error(QStringLiteral("No remote console can be run for server %1").arg(name));
}

// Asks until it gets a usable password or the user cancels, then loads the two remote console
// modules with it. The result is true only if the server accepted the command lines; cancelling
// gives false, as a failed load does.
bool TKLMainForm::AskRemoteConsolePassword(const QString& nlmName, int connRef, bool)
{
    const QString label = QStringLiteral("Enter password for ") + nlmName + QLatin1Char(':');
    QString password;
    for (;;) {
        if (!AskPassword(label, password))
            return false;
        // Trimming comes before the empty test, so a password of blanks only is refused like an
        // empty one.
        password = password.trimmed();
        if (password.isEmpty()) {
            ShowMessageBox(QStringLiteral("You have to enter non-empty password"), QString::fromLatin1(Title),
                           MessageBoxKind::Warning);
            continue;
        }
        // The password travels as a console line: a line break would run
        // whatever follows it as a further command.
        if (HoldsControlCharacter(password)) {
            Error(QStringLiteral("The password must not hold control characters"));
            continue;
        }
        break;
    }
    // Activity starts only after the prompt, so the indicator does not run while the user is still
    // typing.
    Activity activity;
    return ExecuteConsoleCommands(ConnRef(connRef), {QStringLiteral("Load Remote ") + password,
                                                     QStringLiteral("Load Rspx")}) == 0;
}

// Fills all five outputs from the monitor's SSH data and returns false if there is no monitor or
// the user cancels the properties dialog. The outputs may be partly written in that case, so
// callers must not use them. Shared by the terminal and by the Linux restart and shutdown.
bool TKLMainForm::GetSshLogin(QString& user, QString& password, int& port, QString& name, QString& address)
{
    if (!monitor_)
        return false;
    qint32 sshPort = 0;
    monitor_->GetSSHData(user, password, sshPort);
    // An empty user name means no login has been stored yet. The properties dialog lets the user
    // enter one, and the data is then read again, because the dialog writes to the monitor and not
    // to these variables.
    if (user.isEmpty()) {
        TKlServerPropertiesDlg dialog(this);
        if (!ShowServerProperties(dialog, monitor_))
            return false;
        monitor_->GetSSHData(user, password, sshPort);
    }
    port = sshPort;
    name = monitor_->GetName();
    address = monitor_->GetSSHAddress();
    return true;
}

std::function<bool(TKlServerPropertiesDlg& dialog, const std::shared_ptr<IKlMonitor>& monitor)> TKLMainForm::ShowServerProperties =
    [](TKlServerPropertiesDlg& dialog, const IKlMonitorPtr& monitor) { return ShowServerPropertiesDlg(dialog, monitor, true); };

// Starts the system's terminal with an ssh command line for the current server. The double dash
// ends ssh's options, so the word after it is taken as the destination whatever its first
// character. A port of 0 or less becomes 22: a stored 0 runs "ssh -p 22 -- user@address".
void TKLMainForm::SshTerminal()
{
    QString user, password, name, address;
    int port = 0;
    if (!GetSshLogin(user, password, port, name, address))
        return;
    // Both words become part of a command line, so they are checked before it is built. The
    // message names the server and leaves the rejected text out.
    if (!IsSafeSshWord(user) || !IsSafeSshWord(address)) {
        Error(QStringLiteral("The SSH user name or address of %1 is not valid").arg(name));
        return;
    }
    // The terminal's ssh asks the password and checks the host key itself.
    const QStringList arguments{QStringLiteral("-e"), QStringLiteral("ssh"), QStringLiteral("-p"),
                                QString::number(port > 0 ? port : 22), QStringLiteral("--"),
                                user + QLatin1Char('@') + address};
    if (!StartProgram(QStringLiteral("x-terminal-emulator"), arguments))
        Error(QStringLiteral("Unable to start the terminal program x-terminal-emulator"));
}

// Replaces the whole menu, so entries from an earlier opening do not pile up. Without the plug-in
// the list stays empty and the "more" command is disabled.
void TKLMainForm::FillTaskList()
{
    auto* tasks = findChild<QMenu*>(QStringLiteral("mm_TasksList"));
    if (!tasks)
        return;
    tasks->clear();
    QStringList names;
    const auto menu = AdvancedMenu(advancedMenu_);
    if (menu)
        menu->GetTaskNames(names);
    // The mid call copes with shorter lists: 3 names give 3 entries, 14 names give the first 10.
    for (const QString& name : names.mid(0, QuickTasksListed)) {
        QAction* item = tasks->addAction(name);
        // The name is captured by value, since the loop's list is gone when the entry is chosen.
        // The plug-in is looked up again then, as it may have gone in the meantime.
        connect(item, &QAction::triggered, this, [this, name] {
            if (const auto m = AdvancedMenu(advancedMenu_))
                m->RunTask(name);
        });
    }
    if (QAction* more = FindAction(QStringLiteral("mm_MoreQuickTasks")))
        more->setEnabled(names.size() > QuickTasksListed);
}

// --- server ----------------------------------------------------------------------

void TKLMainForm::SendMessage()
{
    constexpr int SendMessageCommand = 1101;
    // The connections and opened-files pages get the first chance, through their own command. If
    // the page returns false, or another page is in front, the general recipients dialog opens
    // instead.
    if ((currentPageNo_ == pageno::Connections || currentPageNo_ == pageno::OpenedFiles) && currentPage_ &&
        currentPage_->ExecuteCommand(SendMessageCommand))
        return;
    SendMessageTo();
}

void TKLMainForm::SendMessageTo()
{
    try {
        // The recipients are loaded before the dialog runs, so an exception from that step is
        // reported here and no dialog appears.
        TSendMsgDlg dialog(this);
        dialog.LoadRecipients(std::uint32_t(CurrentConnRef()));
        if (RunDialog(dialog) == QDialog::Accepted)
            dialog.SendToSelected(std::uint32_t(CurrentConnRef()));
    } catch (const std::exception& e) {
        Error(ExceptionMessage(e));
    }
}

void TKLMainForm::BroadcastMessage()
{
    const QString server = CurrentServerName();
    const QString message =
        SendMessageBox(QStringLiteral("All users connected to server: %1").arg(server));
    // An empty text, whether from a cancelled box or an empty entry, sends nothing.
    if (message.isEmpty())
        return;
    Activity activity;
    SendBroadcastMessage(ConnRef(CurrentConnRef()), server, message, 1);
}

std::function<QString(const QString& comment)> TKLMainForm::SendMessageBox = [](const QString& comment) {
    return ShowSendMessageBox(comment, QApplication::activeWindow());
};

// Chooses the dialog's first page, runs it, and leaves the work to RunLoadDialogResult. withSender
// opens the page for typed console commands; otherwise the module page opens with the cursor in
// the name.
void TKLMainForm::ShowLoadDialog(bool withSender, const QString& moduleName)
{
    try {
        const int ref = CurrentConnRef();
        const QString server = CurrentServerName();
        TNLMLoadDlg dialog(ref, this);
        dialog.ServerFolder = QStringLiteral("SYS:SYSTEM");
        // For server FS1 this is \\FS1\SYS\SYSTEM. The same string is handed to
        // RunLoadDialogResult, which compares it with the folder at the end to learn whether the
        // user browsed elsewhere.
        const QString initialFolder = QStringLiteral("\\\\") + server + QStringLiteral("\\SYS\\SYSTEM");
        dialog.BrowseFolder = initialFolder;
        if (withSender) {
            dialog.SetActivePage(TNLMLoadDlg::CommandsPage);
        } else {
            dialog.SetActivePage(TNLMLoadDlg::NlmPage);
            dialog.NlmName()->setFocus();
        }
        // A given module name overrides the page chosen above. As the name is already filled in,
        // the cursor goes to the parameters.
        if (!moduleName.isEmpty()) {
            dialog.NlmName()->setEditText(moduleName);
            dialog.SetActivePage(TNLMLoadDlg::NlmPage);
            dialog.NlmParams()->setFocus();
        }
        if (RunDialog(dialog) != QDialog::Accepted)
            return;
        RunLoadDialogResult(dialog, initialFolder);
        // A loaded module changes the module list, so that page is read again if it is in front.
        // This also happens after a reported failure.
        if (currentPageNo_ == pageno::NlmList && currentPage_)
            currentPage_->ReloadData();
    } catch (const std::exception& e) {
        Error(ExceptionMessage(e));
    }
}

// Carries out whichever dialog page was active at the end: typed console lines, a module, or a
// command file. Reads the current server again itself and does nothing if no handle can be opened
// for it.
void TKLMainForm::RunLoadDialogResult(TNLMLoadDlg& dialog, const QString& initialFolder)
{
    const ConnRef ref = ConnRef(CurrentConnRef());
    const QString server = CurrentServerName();
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return;
    // The typed commands go to the current server, so this page is handled before the browse
    // folder is considered.
    if (dialog.ActivePage() == TNLMLoadDlg::CommandsPage) {
        const QStringList lines = dialog.CmdMemo()->toPlainText().split(QLatin1Char('\n'));
        Activity activity;
        if (ExecuteConsoleCommands(ref, lines) != 0)
            Error(QStringLiteral("%1: Unable to execute file\r%2").arg(server, TmpNcfName));
        return;
    }
    // The target: the current server while the browse folder is the one
    // the dialog started with, else the server of the folder browsed to.
    QString prefix;
    QString targetName = server;
    ConnRef target = ref;
    if (dialog.BrowseFolder != initialFolder) {
        nwclient::ServerLocation where;
        if (nwclient::ParseServerPath(dialog.BrowseFolder, ref, where) == 0) {
            // A parsed volume SYS and path SYSTEM give the prefix "SYS:SYSTEM\", so the module
            // TEST.NLM is loaded as "SYS:SYSTEM\TEST.NLM". If the folder was not changed the
            // prefix stays empty and the server gets the bare name.
            prefix = where.volume + QLatin1Char(':') + where.path;
            if (!prefix.endsWith(QLatin1Char('\\')))
                prefix += QLatin1Char('\\');
            target = where.ref;
            targetName = where.server;
        } else {
            // Reference 0 marks a folder that could not be resolved. Both branches below test for
            // it and report failure instead of falling back to the current server.
            target = 0;
        }
    }
    if (dialog.ActivePage() == TNLMLoadDlg::NlmPage) {
        const QString name = dialog.NlmName()->currentText().trimmed();
        const QString parameters = dialog.NlmParams()->text();
        // The name and parameters are joined into one console line, so a line break inside either
        // would split it into several commands.
        if (HoldsLineBreak(name) || HoldsLineBreak(parameters)) {
            Error(QStringLiteral("The module name and its parameters must be one line of text"));
            return;
        }
        const QString commandLine = prefix + name + QLatin1Char(' ') + parameters;
        Activity activity;
        // The server's completion code says why it refused.
        const std::int32_t code = target == 0 ? 0 : LoadNLM(target, commandLine);
        // An unresolved folder leaves the code at 0, so the message then ends after the command
        // line; a refusal by the server adds its error text as a third line.
        if (target == 0 || code != 0)
            Error(QStringLiteral("%1: Unable to load module\r%2").arg(targetName, commandLine) +
                  (code != 0 ? QStringLiteral("\r") + NWErrorText(code) : QString()));
        return;
    }
    const QString name = dialog.NcfName()->currentText().trimmed();
    if (HoldsLineBreak(name)) {
        Error(QStringLiteral("The file name must be one line of text"));
        return;
    }
    const QString path = prefix + name;
    Activity activity;
    if (target == 0 || ExecuteNCFFile(target, path) != 0)
        Error(QStringLiteral("%1: Unable to execute file\r%2").arg(targetName, path));
}

// Unloads the chosen module on the current server. The name may be typed as well as picked, which
// is why it is trimmed and checked for being empty or holding a line break.
void TKLMainForm::UnloadNlm()
{
    const ConnRef ref = ConnRef(CurrentConnRef());
    TNLMUnloadDlg dialog(int(ref), this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.NlmCombo()->currentText().trimmed();
    if (name.isEmpty())
        return;
    if (HoldsLineBreak(name)) {
        Error(QStringLiteral("The module name must be one line of text"));
        return;
    }
    Activity activity;
    // A module that reports success but still runs was not unloaded either.
    if (UnloadNLM(ref, name) != 0 || IsNLMLoaded(ref, name))
        Error(QStringLiteral("Unable to unload module\r%1").arg(name));
    if (currentPageNo_ == pageno::NlmList && currentPage_)
        currentPage_->ReloadData();
}

// Reads the login and TTS states from the server, stores them in loginEnabled_ and ttsOn_, and
// words each menu item as the opposite action. SwitchLogin and SwitchTts decide by these stored
// values, so this must run after a change of server. Without a connection, or on a Linux server,
// texts and values stay as they were.
void TKLMainForm::UpdateLoginTtsItems()
{
    QAction* login = FindAction(QStringLiteral("mm_LoginStatus"));
    QAction* tts = FindAction(QStringLiteral("mm_TTSStatus"));
    const ConnRef ref = ConnRef(CurrentConnRef());
    if (ref == 0 || IsLinuxServer())
        return;
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return;
    bool enabled = false;
    // If the query fails, the stored state and the text are both left alone, so the two still
    // agree.
    if (nwclient::GetLoginStatus(scope.handle(), enabled) == 0) {
        loginEnabled_ = enabled;
        if (login)
            login->setText(enabled ? QStringLiteral("Disable &login") : QStringLiteral("Enable &login"));
    }
    const std::int32_t answer = nwclient::TTSIsAvailable(scope.handle());
    const bool from42 = connection_ && connection_->IsAtLeast42();
    if (tts) {
        // An answer of 0 disables the item and leaves its text and ttsOn_ untouched. On servers of
        // version 4.2 and later the item is disabled too, but its text still shows the state.
        tts->setEnabled(answer != 0 && !from42);
        if (answer != 0) {
            ttsOn_ = answer == nwclient::TtsAvailable;
            tts->setText(ttsOn_ ? QStringLiteral("Disable &TTS") : QStringLiteral("Enable &TTS"));
        }
    }
}

void TKLMainForm::SwitchLogin()
{
    const ConnRef ref = ConnRef(CurrentConnRef());
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return;
    // loginEnabled_ holds the state before the switch, here and in the message below: true means
    // login was on and has just been disabled. The refresh must therefore come last, since it
    // overwrites the value.
    const std::int32_t code = loginEnabled_ ? nwclient::DisableFileServerLogin(scope.handle())
                                            : nwclient::EnableFileServerLogin(scope.handle());
    if (code != 0) {
        OperationFailed(code);
        return;
    }
    Inform((loginEnabled_ ? QStringLiteral("Login to server %1 is now disabled")
                          : QStringLiteral("Login to server %1 is now enabled"))
               .arg(CurrentServerName()));
    UpdateLoginTtsItems();
}

void TKLMainForm::SwitchTts()
{
    const ConnRef ref = ConnRef(CurrentConnRef());
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return;
    // Works like SwitchLogin: ttsOn_ keeps the old state until the refresh at the end, and both
    // the choice of call and the message depend on that.
    const std::int32_t code = ttsOn_ ? nwclient::DisableTTS(scope.handle()) : nwclient::EnableTTS(scope.handle());
    if (code != 0) {
        OperationFailed(code);
        return;
    }
    Inform((ttsOn_ ? QStringLiteral("TTS system on %1 is now disabled") : QStringLiteral("TTS system on %1 is now enabled"))
               .arg(CurrentServerName()));
    UpdateLoginTtsItems();
}

// Asks once, then takes one of three ways: an SSH command for Linux, a console command for a
// NetWare restart, or a direct client call for a NetWare shutdown. Each way reports its own
// failure.
void TKLMainForm::RestartOrShutdown(bool restart)
{
    const QString question =
        restart ? QStringLiteral("The operation will clear all connections and close all opened files!\rAre you sure you "
                                 "want to restart server?")
                : QStringLiteral("The operation will clear all connections and close all opened files!\rAre you sure you "
                                 "want to down the server?");
    // With no Confirm function set the answer counts as no, so the server is not touched without a
    // question having been put.
    if (!Confirm || !Confirm(question))
        return;
    if (IsLinuxServer()) {
        QString user, password, name, address;
        int port = 0;
        if (!GetSshLogin(user, password, port, name, address))
            return;
        QString failure;
        if (!RunServerPowerCommand(address, port, user, password,
                                   restart ? QStringLiteral("reboot") : QStringLiteral("shutdown -h 0"), failure))
            Error(QStringLiteral("Error executing command: %1").arg(failure));
        return;
    }
    const ConnRef ref = ConnRef(CurrentConnRef());
    Activity activity;
    if (restart) {
        if (ExecuteConsoleCommands(ref, {QStringLiteral("Restart server")}) != 0)
            Error(QStringLiteral("Can't execute server command"));
        return;
    }
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return;
    if (const std::int32_t code = nwclient::DownFileServer(scope.handle(), false); code != 0)
        OperationFailed(code);
}

// Shows the server's clock in a dialog and writes back what the user chose. The handle stays open
// while the dialog is up, because the same scope serves the second reading and the write.
void TKLMainForm::SetServerDateTime()
{
    const ConnRef ref = ConnRef(CurrentConnRef());
    ConnHandleScope scope(ref);
    if (!scope.isOpen())
        return;
    nwclient::ServerDateTimeRecord now;
    if (const std::int32_t code = nwclient::GetServerDateTime(scope.handle(), now); code != 0) {
        OperationFailed(code);
        return;
    }
    TDateTimeDlg dialog(this);
    dialog.Fill({now.year, now.month, now.day, now.hour, now.minute, now.second});
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const TServerDateTime chosen = dialog.Result();
    nwclient::ServerDateTimeRecord value{chosen.Year, chosen.Month, chosen.Day, chosen.Hour, chosen.Minute,
                                         chosen.Second, 0};
    // The dialog may have stood open for minutes. If it opened at 10:00:00 and is accepted at
    // 10:05:00 with only the date altered, writing its time back would set the clock five minutes
    // behind.
    if (!dialog.TimeChanged()) {
        // Only the date changes: the time of day as the server has it now.
        nwclient::ServerDateTimeRecord again;
        // If this second reading fails, the time shown in the dialog is kept and the date is still
        // set.
        if (nwclient::GetServerDateTime(scope.handle(), again) == 0) {
            value.hour = again.hour;
            value.minute = again.minute;
            value.second = again.second;
        }
    }
    if (const std::int32_t code = nwclient::SetServerDateTime(scope.handle(), value); code != 0)
        OperationFailed(code);
}

// Reads a command file from this computer and runs its lines on the current server's console, so
// the file need not be on the server. SaveParameters can write such a file.
void TKLMainForm::LoadParameters()
{
    QString file = ChooseFile(QStringLiteral("Load server parameters"),
                              QStringLiteral("NetWare Command Files (*.NCF *.ncf);;All files (*)"), lastParameterFile_,
                              false);
    if (file.isEmpty())
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        Error(QStringLiteral("Unable to read %1").arg(file));
        return;
    }
    // Latin-1 maps each byte to one character, so the decoding cannot fail whatever the file
    // holds.
    const QStringList lines = QString::fromLatin1(in.readAll()).split(QLatin1Char('\n'));
    Activity activity;
    if (ExecuteConsoleCommands(ConnRef(CurrentConnRef()), lines) != 0)
        Error(QStringLiteral("%1: Unable to execute file\r%2").arg(CurrentServerName(), file));
}

void TKLMainForm::SaveParameters()
{
    // The proposed name follows the current server while the folder follows the last save: after
    // saving /home/a/FS1.NCF, server FS2 is offered /home/a/FS2.NCF.
    const QString proposed = lastParameterFile_.isEmpty()
                                 ? CurrentServerName() + QStringLiteral(".NCF")
                                 : QFileInfo(lastParameterFile_).path() + QLatin1Char('/') + CurrentServerName() +
                                       QStringLiteral(".NCF");
    const QString file = ChooseFile(QStringLiteral("Save current server parameters"),
                                    QStringLiteral("NetWare Command File (*.NCF *.ncf);;All files (*)"), proposed, true);
    if (file.isEmpty())
        return;
    // Remembered before the file is written, so even a failed save leads the next dialog, for
    // loading or saving, to the same folder.
    lastParameterFile_ = file;
    try {
        Activity activity;
        SaveSetCommands(ConnRef(CurrentConnRef()), file);
    } catch (const std::exception& e) {
        Error(ExceptionMessage(e));
    }
}

// --- help ------------------------------------------------------------------------

void TKLMainForm::CheckForUpdates(bool automatic)
{
    // The window is the form's parent, so Qt deletes a form that is still alive when the window
    // goes. This covers the automatic check, whose form is left standing when this method returns.
    auto* form = new TCheckUpdateForm(registryKeyName_, this);
    // An update folder on a site's own portal is trusted as the portals are.
    form->SetCAFile(TPortalTrustStore::CAFile());
    TConsoleOptions& options = context_.Options();
    form->SetAutoCheck(options.Values().checkUpdates);
    // The callback may run after this method has returned, so it refers to the context's options
    // and not to a local copy. The change is saved at once.
    form->OnAutoCheckChange = [&options](bool on) {
        options.Values().checkUpdates = on;
        options.SaveSettings();
    };
    // An optional hook that can adjust the form; it runs after the set-up above, so it can
    // override it, and before the check begins.
    if (prepareUpdateForm_)
        prepareUpdateForm_(*form);
    // For a manual check the form is deleted right after this call, so the call must not return
    // while the form is still in use.
    StartUpdateCheck(form, QStringLiteral("kl7cse"), automatic);
    if (!automatic)
        delete form;
}

TCheckUpdateForm* TKLMainForm::FirstActivationCheck() const { return firstCheck_.data(); }
