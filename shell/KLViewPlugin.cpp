/*
 * Acts both as the shell that pages call and as the maker of those pages. CreatePage finds a
 * factory by page number and holds the page's connection as the current one during the build; at
 * other times the plug-in's own connection answers. Shell notifications end in Send, which calls
 * the one installed handler directly. RegisterKlView publishes the plug-in by name. The main
 * window is not owned, so SetMainWindow(nullptr) must be called before the window goes.
 */
#include "shell/KLViewPlugin.h"

#include "shell/BasePage.h"
#include "shell/ConsoleOptions.h"
#include "shell/IntfRegistry.h"
#include "shell/NWConn.h"
#include "shell/OptionGlobals.h"
#include "shell/PageDescriptors.h"
#include "netware/Connections.h"
#include "ui/BusyCursor.h"

#include <QVariantList>

const char* const TKlViewPlugin::kName = "KL View";

namespace {

// The connection of the page being built, for the length of the build (also
// when it fails); a page built inside another's build gives the outer one
// back afterwards.
class CreatingScope {
public:
    // Moves the outer connection aside before the new one takes the slot. When a page on A builds
    // one on B, the slot holds A, then B, then A again.
    CreatingScope(std::shared_ptr<IKLConnection>& slot, std::shared_ptr<IKLConnection> connection)
        : slot_(slot), outer_(std::move(slot))
    {
        slot_ = std::move(connection);
    }
    ~CreatingScope() { slot_ = std::move(outer_); }
    CreatingScope(const CreatingScope&) = delete;
    CreatingScope& operator=(const CreatingScope&) = delete;

private:
    std::shared_ptr<IKLConnection>& slot_;
    std::shared_ptr<IKLConnection> outer_;
};

// The variant carries a bare pointer and does not own the component, which must live until the
// handler is done with it.
QVariant objectData(const QString& name, QObject* component)
{
    return QVariantList{name, QVariant::fromValue(component)};
}

} // namespace

IKLShellExt* ShellExt(const IKLShell* shell)
{
    // The window is known to this class alone, so a null shell or one of another class gives null.
    const auto* plugin = dynamic_cast<const TKlViewPlugin*>(shell);
    return plugin ? plugin->MainWindow() : nullptr;
}

QString ExportOptionsKey(IKLShell* shell)
{
    return shell ? shell->Options().StorageKey() + QStringLiteral("\\Export") : QString();
}

TKlViewPlugin::TKlViewPlugin(Private) {}

TKlViewPlugin::~TKlViewPlugin() = default;

std::shared_ptr<TKlViewPlugin> TKlViewPlugin::Create()
{
    auto plugin = std::make_shared<TKlViewPlugin>(Private{});
    // Bound to no server at first, so GetConnection has an object to return from the start.
    plugin->ownConnection_ = plugin->NewConnection(-1);
    nwswitches::listUnauthenticatedConnections = true;
    nwswitches::listConnectionsWithoutUser = true;
    nwswitches::showNetworkAddresses = true;
    return plugin;
}

std::shared_ptr<IKLConnection> TKlViewPlugin::NewConnection(int connRef)
{
    return std::make_shared<TNWConn>(connRef);
}

TBasePage* TKlViewPlugin::CreatePage(int pageNo, QWidget* owner, std::shared_ptr<IKLConnection> connection)
{
    // Set before the factory runs, so a page that asks the shell for its connection while being
    // built gets its own. A null connection makes GetConnection fall back to the plug-in's.
    CreatingScope scope(creatingConnection_, std::move(connection));
    const TPageDescriptor* descriptor = pages_ ? pages_->Find(pageNo) : nullptr;
    if (!descriptor)
        return nullptr;
    // shared_from_this needs the plug-in to be held by a shared_ptr, which Create sees to.
    TBasePage* page = descriptor->factory(owner, GetConnection(), shared_from_this());
    if (!page)
        return nullptr;
    const std::shared_ptr<IKLConnection> current = GetConnection();
    page->SetConnection(current);
    page->setWindowTitle(current ? current->GetServerName() : QString());
    // Comes after the connection and title are set, and still within the scope, so the shell
    // answers with this page's connection during activation too.
    page->Activate();
    return page;
}

void TKlViewPlugin::FreePage(TBasePage*& page)
{
    if (!page)
        return;
    TBasePage* going = page;
    // Cleared before the page is stopped, so a repeated call through the same variable does
    // nothing.
    page = nullptr;
    // Pages live and die on the main thread: a call from elsewhere is
    // handed over and waited for.
    if (!IsMainThread()) {
        // The lambda is mutable because FreePage clears the pointer it is given, here the lambda's
        // copy. The inner call runs on the main thread and so passes this branch.
        MainThreadDispatcher::Call([this, going]() mutable { FreePage(going); });
        return;
    }
    // Stopping comes first, so that results queued while the page stops are dropped below as well.
    going->Stop();
    // Results still queued for it are dropped; the page itself goes when
    // the main thread's event loop next runs (or with its owner).
    PostGuard(going).Drop();
    // The page stays alive until its deferred deletion, so it is hidden at once. The delay also
    // lets a page be freed from one of its own handlers.
    going->hide();
    going->deleteLater();
}

void TKlViewPlugin::SetMainWindow(IInterface* window)
{
    // A window that lacks IKLShellExt leaves null here but keeps the handlers, since the test
    // below looks at the argument and not at the cast.
    mainWindow_ = dynamic_cast<IKLShellExt*>(window);
    if (!window) {
        // The handlers name the window that is going: nothing may reach it.
        onShellEvent_ = nullptr;
        onViewEvent_ = nullptr;
    }
}

std::shared_ptr<IKLConnection> TKlViewPlugin::GetConnection() const
{
    return creatingConnection_ ? creatingConnection_ : ownConnection_;
}

QString TKlViewPlugin::GetRegistryKey() const
{
    // Options handed to the plug-in come first; its own set stands in when there are none.
    return options_ ? options_->StorageKey() : ownOptions_.StorageKey();
}

void TKlViewPlugin::OptionsChanged()
{
    // The values are copied before the event goes out, so whoever reacts to it already reads the
    // new ones.
    const TOptionValues& values = Options().Values();
    TOptionGlobals& globals = OptionGlobals();
    globals.startupSearchPath = values.startupSearchPath;
    globals.showHiddenSets = values.showHiddenSets;
    globals.showNss = values.showNss;
    globals.showExeFileIcons = values.showExeFileIcons;
    globals.restoreCreatorOnSalvage = values.restoreCreatorOnSalvage;
    Send(shellevent::OptionsChanged);
}

void TKlViewPlugin::EnableUpdates(bool enabled)
{
    Send(shellevent::EnableUpdates, enabled);
}

bool TKlViewPlugin::HasConsoleRights() const
{
    const auto connection = GetConnection();
    return connection && connection->HasConsoleRights();
}

bool TKlViewPlugin::HasManagementRights() const
{
    const auto connection = GetConnection();
    // Without console rights the question about server management is not asked.
    return connection && connection->HasConsoleRights() && connection->HasServerMgmtRights();
}

void TKlViewPlugin::SetStatusCounters(int connections, int utilization, int usedMemory)
{
    Send(shellevent::StatusCounters, QVariantList{connections, utilization, usedMemory});
}

void TKlViewPlugin::SendEvent7(int value)
{
    Send(shellevent::Event7, value);
}

void TKlViewPlugin::SendEvent8()
{
    Send(shellevent::Event8);
}

void TKlViewPlugin::SendEvent12(int value)
{
    Send(shellevent::Event12, value);
}

void TKlViewPlugin::SendEvent6()
{
    Send(shellevent::Event6);
}

void TKlViewPlugin::SendEvent5()
{
    Send(shellevent::Event5);
}

void TKlViewPlugin::RequestServerCheck()
{
    Send(shellevent::ServerCheck);
}

QString TKlViewPlugin::ChangeBinderyContext(int connRef)
{
    return binderyDialog_ ? binderyDialog_(connRef) : QString();
}

void TKlViewPlugin::MergeBar(const QString& barName, QObject* component)
{
    Send(shellevent::MergeBar, objectData(barName, component));
}

void TKlViewPlugin::UnmergeBar(const QString& barName, QObject* component)
{
    Send(shellevent::UnmergeBar, objectData(barName, component));
}

void TKlViewPlugin::SendEvent2()
{
    Send(shellevent::Event2);
}

void TKlViewPlugin::UpdatePrintAction()
{
    Send(shellevent::UpdatePrintAction);
}

void TKlViewPlugin::InstallAgent(bool addToAutoexec)
{
    // Declared before the busy cursor and so destroyed after it: the refresh comes last, on every
    // path, even when no agent was installed or the installer threw. RefreshServer must not throw,
    // being called from a destructor.
    struct RefreshAtEnd {
        const TKlViewPlugin* plugin;
        ~RefreshAtEnd()
        {
            if (IKLShellExt* window = plugin->MainWindow())
                window->RefreshServer();
        }
    } refresh{this};
    BusyCursor busy;
    const auto connection = GetConnection();
    if (agentInstaller_ && connection && connection->GetConnRef() != 0)
        agentInstaller_(connection->GetConnRef(), addToAutoexec);
}

void TKlViewPlugin::AddCounterToMonitor(const QString& counterPath, bool perSec)
{
    if (!onViewEvent_)
        return;
    const auto connection = GetConnection();
    onViewEvent_(connection ? connection->GetServerName() : QString(), counterPath, perSec);
}

void TKlViewPlugin::SendEvent4()
{
    Send(shellevent::Event4);
}

void TKlViewPlugin::ShowLoadDialog()
{
    Send(shellevent::ShowLoadDialog);
}

void TKlViewPlugin::ShowLoadDialogFor(const QString& moduleName)
{
    Send(shellevent::ShowLoadDialogFor, moduleName);
}

void TKlViewPlugin::ShowDateTimeDialog()
{
    Send(shellevent::ShowDateTimeDialog);
}

// The data is taken by value, so what the handler changes in it does not reach the caller. The
// handler runs before Send returns.
void TKlViewPlugin::Send(std::uint8_t code, QVariant data)
{
    // A copy: the handler may replace itself.
    const TShellEvent handler = onShellEvent_;
    if (handler)
        handler(code, data);
}

void RegisterKlView(TIntfRegList& table)
{
    // The factory does not keep the plug-in alive: whoever asked holds it.
    auto made = std::make_shared<std::weak_ptr<TKlViewPlugin>>();
    table.RegisterFactory(QString::fromLatin1(TKlViewPlugin::kName),
                 [made](TIntfRegList&, const QString& name, std::shared_ptr<IInterface>& intf) {
                     intf = nullptr;
                     if (name != QLatin1String(TKlViewPlugin::kName))
                         return;
                     std::shared_ptr<TKlViewPlugin> plugin = made->lock();
                     if (!plugin) {
                         plugin = TKlViewPlugin::Create();
                         *made = plugin;
                     }
                     // The asker gets an IInterface and reaches IKlView or IKLShell from it by a
                     // dynamic cast.
                     intf = std::static_pointer_cast<IKlView>(plugin);
                 });
}
