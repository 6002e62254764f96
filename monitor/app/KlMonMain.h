#pragma once
// klmon's main window "Tovik Kalmora Monitor": it hosts the monitored
// servers, lives in the tray (closing it only hides it; without a tray it
// is minimised instead), and carries the menus, tool bar and tray menu
// with the commands that start the suite's other programs.
//
// The program body makes it once the settings exist, starts the
// monitoring through it (StartMonitoring) and runs the event loop; Exit
// (or the program's end) runs CloseForExit and the destructor.
#include "ui/ProgramHelp.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class IKlAdvMenu;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class TConfigStorage;
class TExecFile;
class TIntfPluginMgr;
class TIntfRegList;
class TKlMonServer;
class TKlMonitorList;
class TKlServerMonitor;
class TKlServersForm;
class TPopupMenuEx;
class TxTimerEvent;

// Ends the program's event loop and every dialog's loop inside it; the
// program body then runs the orderly end (File > Exit, signals, the end of
// the session).
void EndEventLoops();

class TKlMonMain : public QMainWindow {
    Q_OBJECT
public:
    static const char* const Caption;
    static constexpr int QuickTaskLimit = 10;

    // storage: the user settings; plugins: the interfaces the program body
    // registered by name (the advanced menu), which outlive the window;
    // hidden: started with "-Embedding".
    TKlMonMain(TConfigStorage* storage, TIntfRegList& plugins, bool hidden, QWidget* parent = nullptr);
    ~TKlMonMain() override;

    // Starts the server monitor (its start hook makes the servers form).
    void StartMonitoring(TKlServerMonitor* monitor);
    // The servers form over list, which the window's commands and status
    // bar then work on while its owner keeps it, and which gets the
    // window's hooks (show the window, add a server) with it (the monitor's
    // start hook hands the monitor's; tests hand one of their own making).
    void CreateServersForm(const std::shared_ptr<TKlMonitorList>& list);
    TKlServersForm* ServersForm() const { return serversForm_; }

    // Shows the window; force also raises it above other programs.
    void ShowMonitorWindow(bool force);
    // Exit: hide, allow the close, end the event loop.
    void Exit();
    // The local server whose clients the closing tells and awaits: the
    // server monitor's, handed over once it started.
    void SetLocalServer(std::weak_ptr<TKlMonServer> server) { localServer_ = std::move(server); }
    // The steps of the closing: clients told and awaited (at most 11 x
    // 250 ms, the window already hidden), then the servers form closed.
    void CloseForExit();
    bool ExitAllowed() const { return exitAllowed_; }

    // Where kltools, Trendbook and pgview are looked for.
    QString ProgramFolder() const { return programFolder_; }
    void SetProgramFolder(const QString& folder);

    // --- commands
    void RunKlTools();
    void RunTrendbook();
    void RunReporter();
    void RunRemoteConsole();
    void RunSshTerminal();
    void ShowPasswordManager();
    // "Options": the options window (portal certificates among its pages).
    void ShowOptions();
    void ShowMessageLog();
    void EditDefaultCounterList();
    void ShowAbout();
    void CheckForUpdates();
    void ShowHelpContents();
    // The monitor's help ("kl7", default context 100).
    TProgramHelp& Help() { return help_; }
    // Fills a quick-task menu between its fixed items (at most 10 names).
    void FillQuickTasks(QMenu* menu);
    void RefreshStatusBar();
    void UpdateCommands();

    // --- parts, for the tests
    QSystemTrayIcon* TrayIcon() const { return tray_; }
    TPopupMenuEx* TrayMenu() const { return trayMenu_; }
    QMenu* QuickTasksMenu() const { return quickTasks_; }
    QMenu* TrayQuickTasksMenu() const { return trayQuickTasks_; }
    QAction* Command(const QString& objectName) const;
    // Panels 0 and 1; 2 is the newest failure of the message log.
    QString StatusText(int panel) const;
    std::shared_ptr<IKlAdvMenu> AdvMenu() const { return advMenu_; }
    // The default counter list dialog's own ways (tests set them).
    std::function<void(QWidget* owner)> OnBeforeDialog;

Q_SIGNALS:
    void programStarted(const QString& program, const QStringList& arguments, bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildCommands();
    void BuildMenus();
    void BuildTray();
    void HideForStop();
    bool StartProgram(const QString& program, const QStringList& arguments);
    void SaveWindowPlace();
    void RestoreWindowPlace();
    // Null once the list's owner let it go.
    std::shared_ptr<TKlMonitorList> MonitorList() const { return list_.lock(); }

    TConfigStorage* storage_;
    TKlServerMonitor* monitor_ = nullptr;
    std::weak_ptr<TKlMonServer> localServer_;
    // The list of the servers form, which has the window's hooks.
    std::weak_ptr<TKlMonitorList> list_;
    bool exitAllowed_ = false;
    bool hiddenStart_;
    QString programFolder_;
    std::unique_ptr<TIntfRegList> registry_;
    std::unique_ptr<TIntfPluginMgr> pluginMgr_;
    std::shared_ptr<IKlAdvMenu> advMenu_;
    std::shared_ptr<TxTimerEvent> refreshTimer_;
    TKlServersForm* serversForm_ = nullptr;
    TExecFile* starter_;
    QSystemTrayIcon* tray_ = nullptr;
    TPopupMenuEx* trayMenu_;
    QMenu* quickTasks_ = nullptr;
    QMenu* trayQuickTasks_ = nullptr;
    QAction* trayReporter_ = nullptr;
    QLabel* status_[2] = {nullptr, nullptr};
    QLabel* problem_ = nullptr;
    TProgramHelp help_;
};
