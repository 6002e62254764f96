#pragma once
// TKlViewPlugin: the one object between the main window and the pages. It
// is the page factory and connection maker for the main window (IKlView),
// and the shell for pages, dialogs and plug-ins (IKLShell); it answers for
// the main window's IKLShellExt. Found by the name "KL View" (exactly), which
// the program body registers with RegisterKlView. Main thread.
#include "shell/ConsoleOptions.h"
#include "shell/KLShell.h"
#include "shell/KLViewIntf.h"
#include "shell/OptionGlobals.h"

#include <functional>
#include <memory>

class TIntfRegList;

class TKlViewPlugin : public IKlView, public IKLShell, public std::enable_shared_from_this<TKlViewPlugin> {
public:
    static const char* const kName; // "KL View"

    // Use Create: the plug-in must be held by a shared_ptr.
    struct Private {};
    explicit TKlViewPlugin(Private);
    ~TKlViewPlugin() override;
    // Makes the plug-in (its holder keeps it alive: the main window's
    // context for the console) and switches on the access layer's
    // connection listings.
    static std::shared_ptr<TKlViewPlugin> Create();

    // --- IKlView ---
    TViewEvent GetOnViewEvent() const override { return onViewEvent_; }
    void SetOnViewEvent(TViewEvent handler) override { onViewEvent_ = std::move(handler); }
    std::shared_ptr<IKLConnection> NewConnection(int connRef) override;
    std::shared_ptr<IKLConnection> GetOwnConnection() const override { return ownConnection_; }
    void SetPages(const TPageDescriptors* pages) override { pages_ = pages; }
    TBasePage* CreatePage(int pageNo, QWidget* owner, std::shared_ptr<IKLConnection> connection) override;
    void FreePage(TBasePage*& page) override;
    void SetMainWindow(IInterface* window) override;

    // --- IKLShell ---
    std::shared_ptr<IKLConnection> GetConnection() const override;
    QString GetRegistryKey() const override;
    TConsoleOptions& Options() override { return options_ ? *options_ : ownOptions_; }
    TOptionGlobals& OptionGlobals() override { return optionGlobals_ ? *optionGlobals_ : ownOptionGlobals_; }
    const TImagesModule* Images() const override { return images_; }
    void OptionsChanged() override;
    void EnableUpdates(bool enabled) override;
    bool IsShellActive() const override { return true; }
    bool HasConsoleRights() const override;
    bool HasManagementRights() const override;
    void SetStatusCounters(int connections, int utilization, int usedMemory) override;
    void SendEvent7(int value) override;
    void SendEvent8() override;
    void SendEvent12(int value) override;
    void SendEvent6() override;
    void SendEvent5() override;
    void RequestServerCheck() override;
    QString ChangeBinderyContext(int connRef) override;
    void MergeBar(const QString& barName, QObject* component) override;
    void UnmergeBar(const QString& barName, QObject* component) override;
    void SendEvent2() override;
    void UpdatePrintAction() override;
    TShellEvent GetOnShellEvent() const override { return onShellEvent_; }
    void SetOnShellEvent(TShellEvent handler) override { onShellEvent_ = std::move(handler); }
    void InstallAgent(bool addToAutoexec) override;
    void AddCounterToMonitor(const QString& counterPath, bool perSec) override;
    void SendEvent4() override;
    void ShowLoadDialog() override;
    void ShowLoadDialogFor(const QString& moduleName) override;
    void ShowDateTimeDialog() override;

    // The main window's face (null before SetMainWindow and after shutdown).
    IKLShellExt* MainWindow() const { return mainWindow_; }

    // Where the options come from: the main window hands over its
    // context's; unset (or null), the plug-in's own defaults.
    void SetOptions(TConsoleOptions* options) { options_ = options; }
    // Where OptionsChanged copies them to, the same way.
    void SetOptionGlobals(TOptionGlobals* globals) { optionGlobals_ = globals; }
    // The pictures the pages and dialogs show; unset, none.
    void SetImages(const TImagesModule* images) { images_ = images; }
    // The dialogs and the agent loader the shell runs; they come with the
    // parts that build them. Without them the bindery context is empty and
    // the agent is not loaded, though the server view is still refreshed.
    using BinderyContextDialog = std::function<QString(int connRef)>;
    using AgentInstaller = std::function<void(int connRef, bool addToAutoexec)>;
    void SetBinderyContextDialog(BinderyContextDialog dialog) { binderyDialog_ = std::move(dialog); }
    void SetAgentInstaller(AgentInstaller installer) { agentInstaller_ = std::move(installer); }

private:
    void Send(std::uint8_t code, QVariant data = {});

    TShellEvent onShellEvent_;
    std::shared_ptr<IKLConnection> ownConnection_;
    std::shared_ptr<IKLConnection> creatingConnection_;
    TViewEvent onViewEvent_;
    IKLShellExt* mainWindow_ = nullptr;
    const TPageDescriptors* pages_ = nullptr;
    TConsoleOptions* options_ = nullptr;
    TConsoleOptions ownOptions_;
    TOptionGlobals* optionGlobals_ = nullptr;
    TOptionGlobals ownOptionGlobals_;
    const TImagesModule* images_ = nullptr;
    BinderyContextDialog binderyDialog_;
    AgentInstaller agentInstaller_;
};

// Registers "KL View" in the run's table; the program body calls it before
// the main window is made. Its factory hands out one plug-in for that exact
// name (null for any other): the one it made before while that lives, a new
// one once its holders (a console context) let it go. Each table's factory
// keeps its own plug-in.
void RegisterKlView(TIntfRegList& table);
