#pragma once
// The console's main window: the navigator of page groups on the left, the
// shown page under its header strip in the middle, the information panel
// on the right, the menu bar and two tool bars on top and seven status
// panels below. Its life cycle: the first stage (FormCreate), the start-up
// against the monitor (StartUp), the first show and activation, the two
// ways it learns that the monitor has gone, and the ordered shutdown
// (FormCloseQuery). Bars and layout are built in KLMainFormBars.cpp, the
// page switching, tick and panels in KLMainFormPages.cpp.
#include "console/app/ConsoleCommandLine.h"
#include "shell/ConsoleContext.h"
#include "shell/KLShell.h"
#include "shell/PageDescriptors.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class IClientEventSubscriber;
class IKLConnection;
class IKlView;
class IRemoteObject;
class TAnimations;
class TConnectingDlg;
class TInstallNLMForm;
class TJob;
class TMultiConnectDlg;
class TServerComboBox;
class QToolButton;
class TBasePage;
class TCheckUpdateForm;
class TKlServerPropertiesDlg;
class TNLMLoadDlg;
class QDialog;
class TIntfPluginMgr;
class TIntfRegList;
class TKlPageCache;
class TxTimerEvent;
class TFormViewer;
class TKLNavBar;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QTimer;

class TKLMainForm : public QMainWindow, public IKLShellExt {
    Q_OBJECT
public:
    // The window's title and the application's.
    static const char* const Title; // "Tovik Kalmora Tools"
    // The page shown while no server is selected.
    static constexpr int NoServerPage = 0;
    // Posted to connect to the server combo's text.
    static constexpr int ConnectToComboTextEvent = 1125 + 1000;

    // The context outlives the window; the window hands it its shell.
    TKLMainForm(const TConsoleCommandLine& commandLine, TAnimations& animations, TConsoleContext& context);
    // FormDestroy: the plug-in, the manager, the registry, the page cache.
    ~TKLMainForm() override;

    // The first stage: page cache, help, update timer, plug-ins, the view
    // plug-in and the window's connection object.
    void FormCreate();
    // The second stage: the monitor connection and its closing event, the
    // options, the agent's registration. Raises what the monitor
    // connection raises.
    void StartUp();
    // The shutdown; false (and nothing done) while one runs already.
    bool FormCloseQuery();

    // The client-services proxy lost the monitor.
    void MonitorClosed(IRemoteObject& proxy);
    // An event the window subscribed to (74565, the monitor closing).
    void OnMonitorEvent(qint32 eventId);

    // --- pages and navigator ---
    // The page of that number from the cache, made through the view
    // plug-in when missing; null (and a message) without the plug-in.
    TBasePage* GetPage(int pageNo, std::shared_ptr<IKLConnection> connection);
    // Switches the shown page; 0 shows the no-connection form.
    void ShowPage(int pageNo);
    // A form full-size in place of the navigator layout; null returns.
    void ShowGlobalForm(QWidget* form);
    // The groups by the current server's kind and rights.
    void UpdateNavGroups();
    // Checked, visible and enabled states of the page actions.
    void ActionsUpdate();
    void ApplyColors();
    int CurrentPage() const { return currentPageNo_; }
    // The connection object every page works on.
    std::shared_ptr<IKLConnection> Connection() const { return connection_; }
    void UseConnection(std::shared_ptr<IKLConnection> connection) { connection_ = std::move(connection); }
    // --- server selection (KLMainFormSelect.cpp) ---
    // Selects a server by name or address: the monitor's object of it, or
    // a background search under the "Please Wait..." box.
    void ConnectToServer(const QString& name, const QString& tree);
    // Makes a monitor object the current server (null: none).
    void SetCurrentMonitor(std::shared_ptr<IKlMonitor> monitor);
    // Makes a connection reference current (0: no server).
    void SelectConnection(int connRef);
    // Re-evaluates everything that depends on the current connection.
    void ServerChanged();
    // The server commands' visibility by the monitor's state and kind.
    void UpdateServerMenus();
    // Every item directly in a bar; the file menu, the monitor item, the
    // server combo and "Select NDS Tree" stay enabled.
    void SetMenusEnabled(bool enabled);
    // The tick's check that the window still follows the current server.
    void UpdateConnectionReference();
    // The status bar's context button (empty: the connection's context).
    void UpdateContextButton(const QString& context);
    // "Change NDS Context": the context dialog for the connection.
    void ChangeNDSContext();
    // The eDirectory drop-down for the tree, under the server combo.
    void ShowMultiConnect(const QString& tree);
    // The tree names of the "Select NDS Tree" menu.
    void FillTreeList();
    // The server combo's list, refreshed when it opens.
    void ConnectToDropDown();
    // A text committed in the server combo (or picked elsewhere).
    void ConnectToChange();
    // Installs the selection's hooks: the server check of shell event 0 and
    // the tick's connection check (the program does; tests may).
    void UseServerSelection();
    void SetInstallForm(TInstallNLMForm* form);
    bool Selecting() const { return selecting_; }
    bool OfferAgent() const { return offerAgent_; }
    bool ConnectJobRunning() const;
    TServerComboBox* ServerCombo() const { return connectTo_; }
    TMultiConnectDlg* MultiConnect() const { return multiConnect_; }
    TConnectingDlg* ConnectingDialog() const;
    QToolButton* ContextButton() const;
    QString CurrentTreeName() const { return currentTree_; }
    QStringList WebConsoleLinks() const { return webConsoleLinks_; }
    // The Yes/No questions of the selection (tests replace it).
    static std::function<bool(const QString& question)> Confirm;
    // Runs when the connect job's search has ended (tests watch it).
    std::function<void()> onConnectJobEnded;
    // The form shown for page 0 (the no-connection form).
    void SetNoConnectionForm(QWidget* form) { noConnectionForm_ = form; }
    // Set while the navigator is being rebuilt: page switches do nothing.
    bool NavRestoring() const { return navRestoring_; }

    // --- tick, status bar, activity, information panel ---
    void UpdateTimerTimer();
    // Starts the update timer entry (the first activation does).
    void StartUpdateTimer();
    int UpdateSpeed() const;
    bool UpdateTimerEnabled() const;
    void UpdateStatusBar(int connections, int utilization, int usedMemory);
    QString UserName() const { return userName_; }
    void SetUserName(const QString& name) { userName_ = name; }
    void SetActivity(bool on);
    int ActivityCount() const;
    // Kind 0 the health page, 1 trends (none), 2 nothing.
    void SetInfoPage(int kind);
    // The "Health Monitor" page; it must be an IInfoPage.
    void SetHealthPage(QWidget* page) { healthPage_ = page; }
    // The shell event handler.
    void ShellEvent(std::uint8_t code, QVariant& data);
    // Application exceptions: the timer paused while the box shows.
    void AppException(std::exception_ptr exception);
    // The window's settings under "Main Form".
    void SaveFormState();
    void RestoreFormState();
    void SaveNavigatorState();
    void RestoreNavigatorState();

    // Hooks that later parts fill: the server check (event 0), the load
    // dialog (10, 11), the date and time dialog (15), following the current
    // server on the tick.
    std::function<void(bool force)> onCheckServer;
    std::function<void(bool withSender, const QString& moduleName)> onShowLoadDialog;
    std::function<void()> onShowDateTimeDialog;
    std::function<void()> onUpdateConnectionReference;
    // Whether a printer is installed (tests replace it).
    static std::function<bool()> PrinterInstalled;

    // --- commands (KLMainFormCommands.cpp) ---
    // How programs are started (detached, an argument list); tests watch.
    static std::function<bool(const QString& program, const QStringList& arguments)> StartProgram;
    // How the commands run their dialogs (exec); tests answer them.
    static std::function<int(QDialog& dialog)> RunDialog;
    // The remote console's password question; false when cancelled.
    static std::function<bool(const QString& label, QString& password)> AskPassword;
    // The parameter files' open and save dialogs; empty when cancelled.
    static std::function<QString(const QString& title, const QString& filter, const QString& proposed, bool save)>
        ChooseFile;
    // The broadcast's message box; empty when cancelled.
    static std::function<QString(const QString& comment)> SendMessageBox;
    // The monitoring properties on their SSH page; false when cancelled.
    static std::function<bool(TKlServerPropertiesDlg& dialog, const std::shared_ptr<IKlMonitor>& monitor)> ShowServerProperties;
    void OpenNewWindow();
    void PrintSetup();
    void RemoteConsole();
    // Loads the remote console modules with the password asked for.
    bool AskRemoteConsolePassword(const QString& nlmName, int connRef, bool agentConsole);
    void SshTerminal();
    // The SSH login of the current Linux server; an empty user opens the
    // monitoring properties on their SSH page (false when cancelled).
    bool GetSshLogin(QString& user, QString& password, int& port, QString& name, QString& address);
    void FillTaskList();
    void SendMessage();
    void SendMessageTo();
    void BroadcastMessage();
    // "Load/Execute...": withSender opens on "Commands", else on "NLM".
    void ShowLoadDialog(bool withSender, const QString& moduleName);
    void UnloadNlm();
    // The captions and states of "Login Status" and "TTS Status".
    void UpdateLoginTtsItems();
    void SwitchLogin();
    void SwitchTts();
    void RestartOrShutdown(bool restart);
    void SetServerDateTime();
    void LoadParameters();
    void SaveParameters();
    void CheckForUpdates(bool automatic);
    // Stands in for the advanced-menu plug-in (tests).
    void SetAdvancedMenu(std::shared_ptr<IInterface> menu) { advancedMenu_ = std::move(menu); }
    // Runs on every update form before its check starts (tests).
    void SetPrepareUpdateForm(std::function<void(TCheckUpdateForm&)> prepare) { prepareUpdateForm_ = std::move(prepare); }
    TCheckUpdateForm* FirstActivationCheck() const;

    TKLNavBar* NavBar() const { return navBar_; }
    QAction* FindAction(const QString& name) const;
    bool Closing() const { return closing_; }
    int BusyCount() const { return busy_; }
    const TConsoleCommandLine& CommandLine() const { return commandLine_; }
    TConsoleContext& Context() const { return context_; }
    // Whether FormShow failed (the application is ending then).
    bool ShowFailed() const { return showFailed_; }
    // Runs inside FormCreate after its own steps (the program's tests
    // inject failures there).
    void SetFormCreateExtension(std::function<void(TKLMainForm&)> extension)
    {
        formCreateExtension_ = std::move(extension);
    }

    // --- IKLShellExt ---
    void CheckServer(bool force) override;
    void RefreshServer() override;
    bool IsLinuxServer() const override;
    bool GetLogonTexts(QString& userName, QString& password) const override;
    std::shared_ptr<IKlMonitor> GetMonitor() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseForMonitor();
    void FormShow();
    void FormActivate();
    void BuildLayout();
    void BuildBars();
    void BuildStatusBar();
    void BindCommands();
    void RunLoadDialogResult(TNLMLoadDlg& dialog, const QString& initialFolder);
    int CurrentConnRef() const;
    QString CurrentServerName() const;
    void ApplyHeaderColors(QWidget* header);
    void OptionsChanged();
    void UpdatePrintAction();
    void SetUpdateSpeed(int tag);
    void UpdateToolBarVisibility();
    void StatusPanelClicked(int panel);
    void NavActiveGroupChanged(int group);
    void PlaceNavigationPanel(TBasePage* page);
    void Trace(int step, const QString& text);
    void WaitForThreads();

    TConsoleCommandLine commandLine_;
    TAnimations& animations_;
    TConsoleContext& context_;
    bool closing_ = false;
    int busy_ = 0;
    bool shown_ = false;
    bool activated_ = false;
    bool showFailed_ = false;
    int infoPageKind_ = 2; // none
    bool navRestoring_ = false;
    bool switchingPage_ = false;
    bool inTick_ = false;
    bool tickGuard_ = false;
    std::uint32_t lastPageUpdate_ = 0;
    QString userName_;
    QPointer<QWidget> noConnectionForm_;
    QPointer<QWidget> healthPage_;
    // Layout.
    QStackedWidget* mainPages_ = nullptr;
    QWidget* globalPage_ = nullptr;
    QWidget* navigatorPage_ = nullptr;
    TFormViewer* globalViewer_ = nullptr;
    TKLNavBar* navBar_ = nullptr;
    QWidget* leftPane_ = nullptr;
    QWidget* rightPanel_ = nullptr;
    QWidget* headerStrip_ = nullptr;
    TFormViewer* headerViewer_ = nullptr;
    TFormViewer* pagePanel_ = nullptr;
    QWidget* infoPanel_ = nullptr;
    QTabWidget* infoTab_ = nullptr;
    TFormViewer* infoViewer_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QList<QLabel*> statusPanels_;
    // Bars.
    QToolBar* mainBar_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* animator_ = nullptr;
    QTimer* animatorTimer_ = nullptr;
    std::function<void()> stepAnimator_;
    QMenu* updateSpeedMenu_ = nullptr;
    QList<QAction*> pageActions_;
    // The pages the navigator offers, by group index (as registered when
    // the window was made).
    QList<TPageDescriptor> navigatorPages_;
    std::unique_ptr<TKlPageCache> pageCache_;
    std::unique_ptr<TIntfRegList> registry_;
    std::unique_ptr<TIntfPluginMgr> pluginMgr_;
    std::shared_ptr<IKlView> viewPlugin_;
    std::shared_ptr<IInterface> advancedMenu_;
    std::shared_ptr<IKLConnection> connection_;
    std::shared_ptr<TxTimerEvent> updateTimer_;
    std::shared_ptr<IClientEventSubscriber> monitorSubscriber_;
    std::shared_ptr<IKlMonitor> monitor_;
    QPointer<TBasePage> currentPage_;
    int currentPageNo_ = 0;
    bool useSlp_ = false;
    QStringList webConsoleLinks_;
    QString registryKeyName_;
    QString exportKey_;
    bool richColors_ = false;
    bool trueColors_ = false;
    std::function<void(TKLMainForm&)> formCreateExtension_;
    std::function<void(bool)> previousBracket_;
    // Server selection.
    void ConnectJobTerminated(const QString& name, const QString& tree, int found);
    void BuildSelectionActions();
    QString ServerComboText() const;
    TServerComboBox* connectTo_ = nullptr;
    QPointer<QWidget> installForm_; // a TInstallNLMForm
    QPointer<QWidget> connectingDialog_; // a TConnectingDlg
    TMultiConnectDlg* multiConnect_ = nullptr;
    std::shared_ptr<TJob> connectJob_;
    bool selecting_ = false;
    bool offerAgent_ = false;
    QString currentTree_;
    // Commands.
    bool loginEnabled_ = false;
    bool ttsOn_ = false;
    QString lastParameterFile_;
    std::function<void(TCheckUpdateForm&)> prepareUpdateForm_;
    QPointer<TCheckUpdateForm> firstCheck_;
};
