#pragma once
// The console's main window, as far as its life cycle goes: the first
// stage (FormCreate), the start-up against the monitor (StartUp), the
// first show and activation, the two ways it learns that the monitor has
// gone, and the ordered shutdown (FormCloseQuery). Layout, navigator,
// menus and the update tick's page work come with the window's own parts.
#include "console/app/ConsoleCommandLine.h"
#include "console/shell/KLShell.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class IClientEventSubscriber;
class IKLConnection;
class IKlView;
class IRemoteObject;
class TAnimations;
class TBasePage;
class TIntfPluginMgr;
class TIntfRegList;
class TKlPageCache;
class TxTimerEvent;

class TKLMainForm : public QMainWindow, public IKLShellExt {
    Q_OBJECT
public:
    // The window's title and the application's.
    static const char* const Title; // "Tovik Kalmora Tools"
    // The page shown while no server is selected.
    static constexpr int NoServerPage = 0;

    TKLMainForm(const TConsoleCommandLine& commandLine, TAnimations& animations);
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

    bool Closing() const { return closing_; }
    int BusyCount() const { return busy_; }
    const TConsoleCommandLine& CommandLine() const { return commandLine_; }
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

private:
    void CloseForMonitor();
    void FormShow();
    void FormActivate();
    void UpdateTimerTimer();
    void ShellEvent(std::uint8_t code, QVariant& data);
    void ShowPage(int pageNo);
    void ConnectToServer(const QString& name, const QString& tree);
    void Trace(int step, const QString& text);
    void WaitForThreads();

    TConsoleCommandLine commandLine_;
    TAnimations& animations_;
    bool closing_ = false;
    int busy_ = 0;
    bool shown_ = false;
    bool activated_ = false;
    bool showFailed_ = false;
    int infoPageKind_ = 2; // none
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
    int currentPageNo_ = -1;
    QStringList webConsoleLinks_;
    QString registryKeyName_;
    QString exportKey_;
    bool richColors_ = false;
    bool trueColors_ = false;
    std::function<void(TKLMainForm&)> formCreateExtension_;
};
