/*
 * Watches one server: it finds the connection, logs it in, tracks the state and hands the live
 * connection to a collector whose values feed the monitored counters. Execute is the periodic
 * step; it calls Check, which reads the connection table, resolves or logs in where needed and
 * settles state_, and then collects, idles or marks the server lost. The texts that Check, the
 * setters and the getters share are copied and changed through CopyTexts and UpdateTexts, and
 * settings go to the registry as one write. IntervalSeconds tells from the state how soon the next
 * check is due.
 */
#include "monitor/polling/KlMonitor.h"

#include "foundation/Diagnostics.h"
#include "foundation/Exception.h"
#include "foundation/MessageLog.h"
#include "foundation/SmartArray.h"
#include "monitor/polling/DSTreeManager.h"
#include "monitor/polling/DefaultCounterList.h"
#include "netware/LoginManager.h"
#include "monitor/polling/ServerConnInfo.h"
#include "monitor/polling/ServerNames.h"
#include "netware/BinderyLogins.h"
#include "netware/IPAddress.h"
#include "netware/NDSAttributes.h"
#include "netware/NDSNames.h"
#include "netware/NWErrors.h"
#include "netware/ServerConnect.h"
#include "netware/ServerConnections.h"
#include "netware/ServerDateTime.h"
#include "netware/ServerOperations.h"
#include "netware/TreeLogins.h"
#include "platform/Registry.h"
#include "platform/Ticks.h"
#include "foundation/credentials/KlPassDB.h"
#include "foundation/credentials/ServerSshData.h"

#include <QtGlobal>

namespace ticks = platform::ticks;
using platform::RegRoot;
using platform::RegistryKey;
using S = TKlServerState;

namespace {

constexpr std::uint32_t ConnectionLost = 0x8819;
constexpr std::uint32_t NoConnectionToServer = 0x880F;
const QString KlMonitorSettingsLogSource = QStringLiteral("Kalmora Monitor");
// One Touch keeps a server without Monitoring collected for this long, 30 seconds, so it has to be
// repeated for a longer watch.
constexpr ticks::Tick TouchWindowMs = 30000;
constexpr ticks::Tick IdleRecheckMs = 60000;

// The debugger texts of the checks; on Linux they go to standard error
// only when KAL_MONITOR_TRACE is set, as nobody watches them otherwise.
bool Tracing()
{
    static const bool enabled = qEnvironmentVariableIsSet("KAL_MONITOR_TRACE");
    return enabled;
}
void Trace(const QString& text)
{
    if (Tracing())
        DebugOutput(text);
}

// What the owner gives a new server; the built-in ones without an owner.
TDefaultServerProperties DefaultsOf(const std::weak_ptr<IKlMonitorOwner>& owner)
{
    // The weak pointer is locked for this one call only, so asking does not prolong the owner's
    // life, and a monitor without an owner still gets usable values.
    const auto held = owner.lock();
    return held ? held->DefaultProperties() : TDefaultServerProperties{};
}
TMonitorPartFactories PartsOf(const std::weak_ptr<IKlMonitorOwner>& owner)
{
    const auto held = owner.lock();
    return held ? held->PartFactories() : TMonitorPartFactories{};
}
// The owner's database at the moment of asking; none once it is gone.
TrendDBSource OwnersTrendDB(std::weak_ptr<IKlMonitorOwner> owner)
{
    // The source captures the weak pointer, not the database, so each call asks the owner again
    // and picks up a database that was replaced or has gone.
    return [owner = std::move(owner)]() -> TrendDBPtr {
        const auto held = owner.lock();
        return held ? held->TrendDatabase() : nullptr;
    };
}
MonitorJobServerPtr OwnersJobServer(const std::weak_ptr<IKlMonitorOwner>& owner)
{
    const auto held = owner.lock();
    return held ? held->JobServer() : nullptr;
}

} // namespace

TKlMonitor::TKlMonitor(std::weak_ptr<IKlMonitorOwner> owner, qint32 id)
    : owner_(std::move(owner)), id_(id)
{
    const TMonitorPartFactories parts = PartsOf(owner_);
    collector_ = MakeServerCollector(parts, OwnersJobServer(owner_));
    counters_ = MakeMonitoredCounterList(parts, OwnersTrendDB(owner_));
    // The owner's defaults are the starting values here; LoadSettings later replaces those it
    // finds in the registry.
    const TDefaultServerProperties d = DefaultsOf(owner_);
    healthMonitoring_ = d.HealthMonitoring;
    monitoring_ = d.Monitoring;
    xmlMonitoring_ = d.XMLMonitoring;
    healthMonitoringTime_ = d.HealthMonitoringTime;
    statusCheckTime_ = d.StatusCheckTime;
    noAgent_ = d.NoKLAGENT;
    collector_->SetConnection(0);
    // The callback points back into this monitor, which is why the destructor removes it.
    collector_->SetErrorCallback([this](const QString& objectClass, const QString& text, std::uint32_t code) {
        CounterError(objectClass, text, code);
    });
}

TKlMonitor::~TKlMonitor()
{
    Trace(QStringLiteral("Destroying monitor..."));
    // Aborted before the callback goes, and both before the members are destroyed, as a running
    // collection may still report into this object.
    collector_->Abort();
    collector_->SetErrorCallback({});
}

QString TKlMonitor::ServersKeyPath() { return QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Servers\\"); }

TKlMonitor::Texts TKlMonitor::CopyTexts() const
{
    // One copy under the lock gives values that belong together, such as a user with its own
    // password; getters called one after another may straddle a change.
    std::lock_guard hold(textLock_);
    return texts_;
}

void TKlMonitor::SetName(const QString& name)
{
    UpdateTexts([&](Texts& t) { t.name = name; });
}
void TKlMonitor::SetTree(const QString& tree)
{
    UpdateTexts([&](Texts& t) { t.tree = tree; });
}
void TKlMonitor::SetAddress(const QString& address)
{
    UpdateTexts([&](Texts& t) { t.address = address; });
}
void TKlMonitor::SetIsLinux(bool linux) { linux_ = linux; }

QString TKlMonitor::GetName() { return CopyTexts().name; }
QString TKlMonitor::GetNdsName() { return CopyTexts().ndsName; }
QString TKlMonitor::GetNdsTree() { return CopyTexts().tree; }
QString TKlMonitor::GetIPAddress() { return CopyTexts().address; }
QString TKlMonitor::GetLogonUserName() { return CopyTexts().loginUser; }
QString TKlMonitor::GetLogonPassword() { return CopyTexts().loginPassword; }
QString TKlMonitor::GetInfo() { return CopyTexts().info; }
QString TKlMonitor::Protocol() { return CopyTexts().protocol; }
QString TKlMonitor::LoggedUser() { return CopyTexts().loggedUser; }
QString TKlMonitor::ConnType() { return CopyTexts().connType; }

QString TKlMonitor::GetPortalURL()
{
    const Texts t = CopyTexts();
    // The answer is kept until DetectLinux or ApplyConnInfo clears it, because its form depends on
    // linux_ and on the connection; an empty result is not kept, so the next call tries again.
    if (!t.portalURL.isEmpty())
        return t.portalURL;
    QString url;
    if (linux_) {
        // The server object's network address, on the portal's port.
        const QString address = t.address;
        if (IsIPAddressText(address))
            url = QStringLiteral("https://%1:8009").arg(address);
    } else if (!t.tree.isEmpty() && !t.ndsName.isEmpty()) {
        url = ::GetPortalURL(t.tree, t.ndsName, true);
    }
    if (!url.isEmpty())
        UpdateTexts([&](Texts& now) { now.portalURL = url; });
    return url;
}

void TKlMonitor::GetMonitoredCounters(QStringList& list) { list = counters_->Paths(); }

bool TKlMonitor::AddMonitoredCounter(const QString& path)
{
    if (path.isEmpty() || !counters_->Add(path))
        return false;
    try {
        SettingsChanged();
    } catch (...) {
        counters_->Remove(path); // not kept, so not answered as kept
        throw;
    }
    return true;
}

void TKlMonitor::RemoveMonitoredCounter(const QString& path)
{
    counters_->Remove(path);
    SettingsChanged();
}

void TKlMonitor::MoveMonitoredCounter(const QString& path, qint32 index)
{
    counters_->Exchange(path, index);
    SettingsChanged();
}

void TKlMonitor::SetHealthMonitoring(bool value)
{
    healthMonitoring_ = value;
    SettingsChanged();
}

void TKlMonitor::SetMonitoring(bool value)
{
    monitoring_ = value;
    SettingsChanged();
}

void TKlMonitor::SetXMLMonitoring(bool value)
{
    xmlMonitoring_ = value;
    SettingsChanged();
}

void TKlMonitor::SetHealthMonitoringTime(qint32 seconds)
{
    healthMonitoringTime_ = seconds;
    SettingsChanged();
}

void TKlMonitor::SetStatusCheckTime(qint32 seconds)
{
    statusCheckTime_ = seconds;
    SettingsChanged();
}

void TKlMonitor::SetNoAgent(bool value)
{
    noAgent_ = value;
    SettingsChanged();
}

void TKlMonitor::SettingsChanged()
{
    // Until stored_ is set, changes stay in memory, so the setters and AddMonitoredCounter can be
    // used without writing to the registry.
    if (stored_)
        SaveSettings();
}
bool TKlMonitor::GetCounterHistory(const QString& path, quint8 kind, std::unique_ptr<TDynSmartArray>& history)
{
    return counters_->GetHistory(path, kind, history);
}
bool TKlMonitor::GetCounterLastValue(const QString& path, qint64& value) { return counters_->LastValue(path, value); }
void TKlMonitor::GetCounterSummaries(QStringList& list) { counters_->Summaries(list); }

qint64 TKlMonitor::GetCounterValue(const QString& path)
{
    // -1 stands for "no value", and LiveValue passes it on as -1.
    qint64 value = -1;
    QDateTime time;
    if (!collector_->GetValue(path, value, time))
        return -1;
    return value;
}

bool TKlMonitor::GetHealthItems(QStringList& list)
{
    list.clear();
    return collector_->GetNlmLoadList(list);
}

bool TKlMonitor::GetPortalPage(const QString& path, QString& text)
{
    text.clear();
    // Page paths are joined to the server's address: one that does not
    // start with a single "/" could name another host.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")))
        return false;
    return collector_->GetPortalPage(path, text);
}

QDateTime TKlMonitor::GetConnectedTime()
{
    const Texts t = CopyTexts();
    if (!t.connectTime.isValid() || !t.serverClock.isValid())
        return {};
    // The server's clock as last read, moved on by the local time since: a clock of 10:00:00 read
    // at local 10:02:00 gives 10:00:30 when asked at local 10:02:30. Only the difference of local
    // times counts, so the two machines need not agree.
    return t.serverClock.addMSecs(t.connectTime.msecsTo(QDateTime::currentDateTime()));
}

void TKlMonitor::GetSSHData(QString& user, QString& password, qint32& port)
{
    const Texts t = CopyTexts();
    user = t.sshUser;
    password = t.sshPassword;
    port = sshPort_;
}

void TKlMonitor::SetSSHData(const QString& user, const QString& password, qint32 port)
{
    // The old values are taken before anything changes, as a failed save has to put back the
    // login, the port and the write permission together.
    const Texts before = CopyTexts();
    const qint32 portBefore = sshPort_;
    const bool writableBefore = sshWritable_;
    UpdateTexts([&](Texts& t) {
        t.sshUser = user;
        t.sshPassword = password;
    });
    // Ports 1 to 65535 are kept; 0, -1 or 70000 become 22.
    sshPort_ = port > 0 && port <= 65535 ? port : 22;
    // SaveSettings writes the login only when both flags are set, so they come first. This also
    // ends the hold that LoadSshData puts on a stored login it could not read.
    sshWritable_ = true;
    sshSet_ = true;
    try {
        SaveSettings();
    } catch (...) {
        // Not stored, so the login in use stays the stored one.
        UpdateTexts([&](Texts& t) {
            t.sshUser = before.sshUser;
            t.sshPassword = before.sshPassword;
        });
        sshPort_ = portBefore;
        sshWritable_ = writableBefore;
        throw;
    }
}

QString TKlMonitor::GetSSHAddress()
{
    const Texts t = CopyTexts();
    return t.sshAddress.isEmpty() ? t.address : t.sshAddress;
}

void TKlMonitor::SetSSHAddress(const QString& address)
{
    const QString text = address.trimmed();
    if (!credentials::IsSshAddressText(text))
        throw std::invalid_argument(
            QStringLiteral("\"%1\" is no host name or address (1 to 255 letters, digits, '.', '-', ':' or '_')")
                .arg(text)
                .toStdString());
    const QString before = CopyTexts().sshAddress;
    UpdateTexts([&](Texts& t) { t.sshAddress = text; });
    try {
        SaveSettings();
    } catch (...) {
        UpdateTexts([&](Texts& t) { t.sshAddress = before; });
        throw;
    }
}

void TKlMonitor::GetLinuxCounterInstances(const QString& path, QStringList& list)
{
    list.clear();
    collector_->GetLinuxInstances(path, list);
}

bool TKlMonitor::IsCollectorReady() { return !linux_ || collector_->CollectorReady(); }

QString TKlMonitor::GetCollectorStatusText() { return linux_ ? collector_->CollectorStatusText() : QString(); }

// Setting the lowest bit keeps the value from being 0, which Execute reads as "never touched"; it
// moves the time by one tick at most.
void TKlMonitor::Touch() { lastTouch_ = ticks::now() | 1; }

qint32 TKlMonitor::HealthProblems()
{
    const S s = StateValue();
    // -1 means that health is not known or not wanted. The answer depends on the stored state, so
    // Check has to set state_ before it calls this.
    if ((s == S::scsOK || IsWorkingState(s)) && healthMonitoring_)
        return collector_->HealthProblemCount();
    return -1;
}

void TKlMonitor::AddDefaultCounters()
{
    const bool linux = linux_;
    QStringList defaults;
    GetDefaultCounterList(defaults);
    // The prefix has to match the kind of server: "OES.Swap|% Used" goes to a Linux server only,
    // "Server|% Utilization" to the others only.
    for (const QString& path : defaults)
        if (path.startsWith(QLatin1String("OES.")) == linux)
            AddMonitoredCounter(path);
}

// Keeps the low 32 bits: -1 stays -1, and 4294967297 (2^32 + 1) becomes 1.
qint32 TKlMonitor::LiveValue(const QString& path) { return qint32(quint32(quint64(GetCounterValue(path)))); }
qint32 TKlMonitor::Requests() { return linux_ ? -1 : LiveValue(QStringLiteral("Server|NumOfNCPRequests/sec")); }
qint32 TKlMonitor::Connections() { return linux_ ? -1 : LiveValue(QStringLiteral("Connections|Total")); }
qint32 TKlMonitor::Utilization() { return LiveValue(QStringLiteral("Server|% Utilization")); }

bool TKlMonitor::CachePasswords()
{
    const auto owner = Owner();
    return owner && owner->GetCachePasswords();
}

void TKlMonitor::DropConnection()
{
    // Both go together, or the collector would go on using a connection that Check has given up.
    connection_ = 0;
    collector_->SetConnection(0);
}

void TKlMonitor::CounterError(const QString& objectClass, const QString& text, std::uint32_t code)
{
    // Other codes leave the state alone; these three mark the whole server as disconnected, and
    // the next Check starts from that state.
    if (code != 0x8819 && code != 0x88FF && code != 0x89FF)
        return;
    state_ = quint8(S::scsDisconnected);
    Trace(QStringLiteral("Counter Error: %1 %2 (%3)").arg(objectClass, text).arg(code, 0, 16));
}

void TKlMonitor::DetectLinux()
{
    // Asked once as long as linuxProbed_ stays set, and not at all when Linux is already known. It
    // needs connection_, so ApplyConnInfo assigns that before it has the clock read.
    if (linux_ || linuxProbed_)
        return;
    linuxProbed_ = true;
    // The server's own description tells Linux/OES from NetWare.
    linux_ = IsServerIdle(connection_);
    UpdateTexts([](Texts& t) { t.portalURL.clear(); });
}

void TKlMonitor::RefreshTreeLogin()
{
    if (!CachePasswords())
        return;
    const QString tree = GetNdsTree();
    QString user, context, password;
    if (!LookupTreeCredentials(tree, user, context, password))
        return;
    // User "admin" with context "sales.org" becomes "admin.sales.org"; without a context the user
    // stays as stored.
    const QString full = context.isEmpty() ? user : user + QLatin1Char('.') + context;
    UpdateTexts([&](Texts& t) {
        t.loginUser = full;
        t.loginPassword = password;
    });
}

bool TKlMonitor::PromptLogin(const QString& userWithContext, const QString& tree, const QString& serverName)
{
    QString name, context;
    SplitObjectContext(userWithContext, name, context);
    QString enteredTree = tree, password;
    const auto owner = Owner();
    // Cancelling, or having no owner to ask, returns before any text is changed, so the earlier
    // login stays in place.
    if (!owner || !owner->LoginManager().QueryCredentials(enteredTree, name, context, password, serverName))
        return false;
    UpdateTexts([&](Texts& t) {
        t.loginPassword = password;
        t.loginUser = name + QLatin1Char('.') + context;
        t.tree = enteredTree;
    });
    // Stored under the tree that was entered, which may differ from the one proposed.
    if (CachePasswords())
        StoreCredentials(enteredTree, name, context, password);
    return true;
}

void TKlMonitor::ApplyConnInfo(const TNWServerConnInfo& info, S& s, bool loggedInNow)
{
    // Kept from before the assignment below, as a cached portal address is dropped when the
    // connection changes.
    const ConnRef previous = connection_;
    UpdateTexts([&](Texts& t) {
        // The name becomes the server's key and trend folder: a reported
        // name that could not be one is not taken.
        if (IsPlainServerName(info.serverName))
            t.name = info.serverName;
        // An empty field keeps the old text; loggedUser further down is taken even when empty, so
        // that a logout shows.
        if (!info.tree.isEmpty())
            t.tree = info.tree;
        if (!info.protocol.isEmpty())
            t.protocol = info.protocol;
        if (!info.connectionType.isEmpty())
            t.connType = info.connectionType;
        if (!info.info.isEmpty())
            t.info = info.info;
        if (!info.ipAddress.isEmpty())
            t.address = info.ipAddress;
        t.loggedUser = info.loggedUser;
        if (info.connection != previous)
            t.portalURL.clear();
    });
    connection_ = info.connection;
    if (info.connection != 0) {
        const QString dn = GetServerDN(info.connection);
        UpdateTexts([&](Texts& t) { t.ndsName = dn; });
    }
    // Level 0 gives scsDisconnected, 1 gives scsOK and any other scsAuthenticated. The last must
    // still pass a reading of the server's clock: a ConnectionLost answer there turns it into
    // scsConnectionLost.
    s = info.level == 0 ? S::scsDisconnected : info.level == 1 ? S::scsOK : S::scsAuthenticated;
    if (s == S::scsAuthenticated)
        s = LoggedInByClock(info.connection);
    if (s != S::scsAuthenticated)
        UpdateTexts([](Texts& t) { t.portalURL.clear(); });
    // After a new login the collector gets the connection here; in an ordinary round Execute
    // passes it on after Check has succeeded.
    if (loggedInNow) {
        RefreshTreeLogin();
        collector_->SetConnection(connection_);
    }
}

std::int32_t TKlMonitor::ReadServerClock(std::uint32_t connection)
{
    std::uint32_t value1 = 0, value2 = 0;
    QDateTime clock;
    const std::int32_t code = GetServerDateTime(connection, value1, value2, clock);
    if (code == 0) {
        const QDateTime now = QDateTime::currentDateTime();
        // Both times are stored in one update because GetConnectedTime needs the pair; a failed
        // read leaves the former pair in place.
        UpdateTexts([&](Texts& t) {
            t.serverClock = clock;
            t.connectTime = now;
        });
    }
    return code;
}

S TKlMonitor::LoggedInByClock(std::uint32_t connection)
{
    const std::int32_t code = ReadServerClock(connection);
    if (code == 0)
        DetectLinux();
    return std::uint32_t(code) == ConnectionLost ? S::scsConnectionLost : S::scsAuthenticated;
}

bool TKlMonitor::ServerAnswers()
{
    const std::int32_t code = ReadServerClock(connection_);
    // Codes other than these are answers of the server: it is there.
    return code == 0 || (std::uint32_t(code) != ConnectionLost && std::uint32_t(code) != NoConnectionToServer);
}

QString TKlMonitor::BinderyLoginFailure() const { return CopyTexts().binderyFailure; }

QString TKlMonitor::CheckFailure() const { return CopyTexts().checkFailure; }

// The first reason that applies wins: a bindery refusal, then a missing connection, then a failed
// tree login, and "did not answer" for what is left.
QString TKlMonitor::FailureOf(S s, const QString& connectionError, bool promptCancelled) const
{
    if (IsWorkingState(s))
        return {};
    const Texts t = CopyTexts();
    if (!t.binderyFailure.isEmpty())
        return t.binderyFailure;
    // The client's message holds its error on a line of its own; a reason
    // is one line (a log line, a line of kal_monitor_setup).
    const QString oneLine = QString(connectionError).replace(u'\r', QStringLiteral(" - "));
    if (connection_ == 0)
        return oneLine.isEmpty() ? tr("%1 was not found").arg(t.name) : tr("%1 was not found: %2").arg(t.name, oneLine);
    if (s == S::scsInvalidPassword) {
        if (promptCancelled)
            return tr("The login to tree %1 was cancelled").arg(t.tree);
        if (!t.loginMessage.isEmpty())
            return tr("The login to tree %1 failed: %2").arg(t.tree, t.loginMessage);
        return tr("No working login of tree %1 is stored").arg(t.tree);
    }
    return tr("%1 did not answer").arg(t.name);
}

S TKlMonitor::BinderyRefused(const QString& reason)
{
    // The state returned here makes Check(false) stop at its first line, so a refused login is not
    // sent again every round but waits for a check with prompt.
    UpdateTexts([&](Texts& t) { t.binderyFailure = reason; });
    Trace(QStringLiteral("%1: %2").arg(GetName(), reason));
    return S::scsInvalidPassword;
}

S TKlMonitor::BinderyLoggedIn(const QString& user)
{
    // The old failure is cleared because FailureOf would report it ahead of the other reasons.
    UpdateTexts([&](Texts& t) {
        t.binderyFailure.clear();
        t.connType = QStringLiteral("BINDERY");
        t.loggedUser = user;
    });
    const S s = LoggedInByClock(connection_);
    collector_->SetConnection(connection_);
    return s;
}

bool TKlMonitor::HasOnlyBinderyLogin(const QString& tree)
{
    // True only when passwords are cached, the tree has no stored login and the server has one
    // under its bindery key; Check then takes the bindery way even though the server is in a tree.
    if (!CachePasswords())
        return false;
    const auto owner = Owner();
    if (owner && owner->HasTreeCredentials(tree))
        return false;
    QString user, context, password;
    return LookupTreeCredentials(BinderyLoginKey(GetName()), user, context, password);
}

S TKlMonitor::CheckBinderyLogin(bool prompt, const TNWServerConnInfo& info, S s)
{
    // Without a connection there is nothing to log in to, so the state is handed back unchanged.
    if (connection_ == 0 || s == S::scsDisconnected || s == S::scsUnknown)
        return s;
    const QString server = GetName();
    const bool loggedIn = info.connectionType == QLatin1String("BINDERY");
    // A working server whose connection is still logged in stays so.
    if (loggedIn && IsWorkingState(StateValue()))
        return BinderyLoggedIn(GetConnUserName(connection_));
    QString user, context, password;
    const QString key = BinderyLoginKey(server);
    const bool stored = CachePasswords() && LookupTreeCredentials(key, user, context, password);
    if (stored) {
        // The connection already belongs to the stored user, so no second login is sent. Names
        // compare ignoring case, since the dialog's user is stored in upper case.
        if (loggedIn && GetConnUserName(connection_).compare(user, Qt::CaseInsensitive) == 0)
            return BinderyLoggedIn(user);
        const std::int32_t code = LoginToBindery(connection_, user, password);
        if (code == 0)
            return BinderyLoggedIn(user.toUpper());
        // With prompt a refused stored login falls through to the dialog; without it the round
        // ends here.
        if (!prompt)
            return BinderyRefused(tr("The stored login of %1 was refused: %2").arg(server, NWErrorText(code)));
    } else if (!prompt) {
        // Somebody else's login of the workstation serves as it is; with
        // nobody logged in there is nothing to watch with.
        if (loggedIn)
            return BinderyLoggedIn(GetConnUserName(connection_));
        return BinderyRefused(tr("No login is stored for %1").arg(server));
    }
    QString enteredUser, enteredPassword;
    const auto owner = Owner();
    if (!owner || !owner->LoginManager().QueryBinderyCredentials(server, enteredUser, enteredPassword))
        return BinderyRefused(tr("The login to %1 was cancelled").arg(server));
    // The dialog's check logged the workstation's connection in; this
    // connection is the one watched, so it logs in here too.
    const std::int32_t code = LoginToBindery(connection_, enteredUser, enteredPassword);
    if (code != 0)
        return BinderyRefused(tr("The login to %1 was refused: %2").arg(server, NWErrorText(code)));
    UpdateTexts([&](Texts& t) {
        t.loginUser = enteredUser.toUpper();
        t.loginPassword = enteredPassword;
    });
    if (CachePasswords()) {
        try {
            StoreCredentials(key, enteredUser.toUpper(), QString(), enteredPassword);
        } catch (const std::exception& e) {
            return BinderyRefused(tr("The login of %1 was not stored: %2").arg(server, ExceptionMessage(e)));
        }
    }
    return BinderyLoggedIn(enteredUser.toUpper());
}

bool TKlMonitor::Check(bool prompt)
{
    // Only a check with prompt can leave this state. The test stands before the lock, so a
    // periodic round does not wait for a check in progress just to do nothing.
    if (StateValue() == S::scsInvalidPassword && !prompt)
        return false;
    std::lock_guard oneAtATime(checkLock_);
    const Texts before = CopyTexts();
    if (Tracing()) // every server each second: the text is made only when it goes somewhere
        Trace(QStringLiteral("Checking... %1").arg(before.name));
    TNWServerConnInfo info;
    ClearServerConnInfo(info);
    info.connection = connection_;
    info.tree = before.tree;
    info.serverName = before.name;
    info.transportAddress = before.address;
    TNWClientConnInfo client;
    int level = 0;
    bool leftEarly = false;
    bool promptCancelled = false;
    QString connectionError;
    S s = StateValue();
    try {
        level = ReadServerConnInfo(info, client);
        // A lost server keeps its state while it is sought again.
        if (connection_ == 0 && s != S::scsConnectionLost)
            s = S::scsUnknown;
        // The connection table outlives a server that stopped answering:
        // a working server is asked itself, by reading its clock.
        const bool lostNow = IsWorkingState(s) && !ServerAnswers();
        if (lostNow) {
            // The loss is only recorded in this round: lostNow counts as settled and the
            // connection is dropped. The next round finds scsConnectionLost with connection_ 0 and
            // lostNow false, so seekLost is true and the server is resolved again.
            s = S::scsConnectionLost;
            DropConnection();
        }
        // Step 4: a working server whose connection went away, and the
        // occasional refresh of an idle one.
        if (s == S::scsAuthenticated) {
            if (level == 0)
                DropConnection();
            else if (!monitoring_ && ticks::elapsedSince(lastCheck_) > IdleRecheckMs)
                ApplyConnInfo(info, s, false);
        }
        // A lost server without its connection is sought again.
        const bool seekLost = s == S::scsConnectionLost && connection_ == 0 && !lostNow;
        // Settled means that no connection is resolved and no login tried in this round. Apart
        // from a fresh loss, the states listed need stored tree credentials to count, so a server
        // without them goes through the steps below each time.
        const bool settled = lostNow || (!seekLost &&
                                         (IsWorkingState(s) || s == S::scsInvalidPassword || s == S::scsConnectionLost) &&
                                         Owner() && Owner()->HasTreeCredentials(GetNdsTree()));
        bool loggedIn = false;
        bool connect = false;
        if (!settled) {
            // Step 6: find or open the connection and take what it tells.
            TNWServerConnInfo resolved = info;
            ResolveServerConnection(resolved);
            connectionError = resolved.errorText;
            // Only a connection that was found replaces the earlier information; otherwise s stays
            // as it was and errorText explains the failure.
            if (resolved.connection != 0) {
                info = resolved;
                ApplyConnInfo(info, s, false);
            }
            // A server outside any tree (its connection names none, whatever
            // tree the caller expected) logs in to its own bindery instead;
            // so does one with a bindery login stored for it and none for
            // its tree (a tree that cannot be logged in to).
            const bool bindery = connection_ != 0 && info.level > 0 &&
                                 (GetConnTreeName(connection_).isEmpty() || HasOnlyBinderyLogin(GetConnTreeName(connection_)));
            if (bindery) {
                UpdateTexts([](Texts& t) { t.tree.clear(); });
                s = CheckBinderyLogin(prompt, info, s);
            } else if (s == S::scsOK || s == S::scsAuthenticated || s == S::scsConnectionLost) {
                // Working stored credentials lead a connection in scsOK to the login and leave one
                // already logged in as it is. Otherwise a prompting check asks the user; without
                // prompt a lost server still tries to connect, and one that is logged in depends
                // on the login kept in memory.
                const QString tree = GetNdsTree();
                const auto owner = Owner();
                if (CachePasswords() && owner && owner->HasTreeCredentials(tree) &&
                    owner->TreeManager().CredentialsWork(tree)) {
                    if (s == S::scsOK) {
                        connect = true;
                    } else {
                        RefreshTreeLogin();
                        leftEarly = true;
                    }
                } else if (prompt) {
                    if (!tree.isEmpty())
                        LogoutOfTree(tree);
                    if (PromptLogin(QString(), tree, GetName())) {
                        connect = true;
                    } else {
                        s = S::scsInvalidPassword;
                        promptCancelled = true;
                        leftEarly = true;
                    }
                } else if (s == S::scsConnectionLost) {
                    connect = true;
                } else {
                    if (s == S::scsAuthenticated) {
                        // When passwords are not cached, the login entered earlier is held in the
                        // texts, so that one is tried; if it fails, the state stops further
                        // unprompted checks.
                        const Texts t = CopyTexts();
                        const bool keptWorks =
                            !CachePasswords() && !t.loginUser.isEmpty() && LoginToTree(t.tree, t.loginUser, t.loginPassword);
                        if (!keptWorks)
                            s = S::scsInvalidPassword;
                    }
                    if (s == S::scsOK)
                        connect = true;
                    else
                        leftEarly = true;
                }
            } else {
                connect = true;
            }
        }
        if (connect && !leftEarly) {
            // Step 8: log the connection in to the tree.
            ConnRef conn = connection_;
            const Texts t = CopyTexts();
            if (conn == 0)
                conn = FindConnRefByServer(t.name, false);
            if (conn != 0) {
                UpdateTexts([](Texts& now) { now.loginMessage.clear(); });
                QString message;
                int code = 0;
                const auto owner = Owner();
                if (owner) {
                    // Held for writing around the whole login, which lets one monitor at a time
                    // log in through this manager. TDSTrees::Login takes the same lock again on
                    // this thread, so the lock has to allow nested writes.
                    TReadWriteSync& lock = owner->TreeManager().IndexLock();
                    lock.BeginWrite();
                    try {
                        loggedIn = owner->TreeManager().Login(t.tree, t.name, t.address, conn, message, code);
                    } catch (...) {
                        // Released by hand, as otherwise an exception would leave other monitors
                        // waiting for the lock.
                        lock.EndWrite();
                        throw;
                    }
                    lock.EndWrite();
                }
                UpdateTexts([&](Texts& now) { now.loginMessage = message; });
                // These two codes lead to a second way, by the server's name with PromptLogin as
                // the callback. Failed does not, and that is also what the tree connection answers
                // while its lock-out lasts.
                if (!loggedIn && (code == treelogin::NoCredentials || code == treelogin::LockedOut)) {
                    Trace(QStringLiteral("Invalid password or no password to: %1  %2").arg(t.name, message));
                    try {
                        ConnRef opened = 0;
                        QString serverText;
                        ConnectToServerByName(
                            0, t.name, opened, true, 0, true,
                            [this](int, const QString& user, const QString& tree, const QString& server) {
                                return PromptLogin(user, tree, server);
                            },
                            serverText);
                        if (opened != 0)
                            conn = opened;
                        // A text from the call counts as the sign of success; an empty one leaves
                        // the monitor not logged in.
                        loggedIn = !serverText.isEmpty();
                    } catch (const std::exception&) {
                        // the state tells
                    }
                }
                // Taken over whatever the login came to, so the tests below and FailureOf see the
                // connection that was found.
                connection_ = conn;
            }
            // Step 9: what the login came to.
            if (connection_ != 0) {
                // The connection is there but the login was not accepted, which differs from
                // having no connection at all: that case, further down, gives scsDisconnected.
                if (s == S::scsOK && !loggedIn) {
                    s = S::scsInvalidPassword;
                    Trace(QStringLiteral("Invalid password!"));
                } else if (loggedIn) {
                    // Read afresh, because level, user and tree may have changed with the login;
                    // GetNdsTree is asked again as PromptLogin may have set another tree.
                    TNWServerConnInfo again;
                    ClearServerConnInfo(again);
                    again.connection = connection_;
                    again.tree = GetNdsTree();
                    again.serverName = GetName();
                    again.transportAddress = GetIPAddress();
                    ResolveServerConnection(again);
                    ApplyConnInfo(again, s, true);
                }
            } else if (s == S::scsOK && !loggedIn) {
                s = S::scsDisconnected;
            }
        }
    } catch (const std::exception& e) {
        // The round still ends in the normal way: s keeps the value it had reached, and FailureOf
        // uses the text when there is no connection.
        Trace(QStringLiteral("Check: %1").arg(QString::fromUtf8(e.what())));
        connectionError = QString::fromUtf8(e.what());
    }
    const QString failure = FailureOf(s, connectionError, promptCancelled);
    UpdateTexts([&](Texts& t) { t.checkFailure = failure; });
    // Step 10.
    if (IsWorkingState(s)) {
        // Stored first for HealthProblems, which reads the state. Three problems then give
        // scsHealthWarning, while 0 or -1 gives scsAuthenticated, so a warning goes away once the
        // problems do.
        state_ = quint8(s);
        s = HealthProblems() > 0 ? S::scsHealthWarning : S::scsAuthenticated;
    }
    state_ = quint8(s);
    lastCheck_ = ticks::now() | 1; // 0 means "no check yet"
    if (!leftEarly && Tracing())
        Trace(QStringLiteral("%1 state - %2").arg(GetName()).arg(quint8(s), 0, 16));
    return IsWorkingState(s);
}

void TKlMonitor::Execute()
{
    if (Check(false)) {
        const bool watched = monitoring_ || (lastTouch_ != 0 && !ticks::hasElapsed(lastTouch_, TouchWindowMs));
        if (watched) {
            collector_->SetConnection(connection_);
            collector_->Collect(*this);
        } else {
            collector_->GoIdle();
        }
        // Sampled after the collector has run, so the monitored counters can take this round's
        // values; this happens for an idle server as well.
        counters_->Sample(*this);
    } else {
        MarkLost();
    }
}

void TKlMonitor::Abort() { collector_->Abort(); }

int TKlMonitor::IntervalSeconds()
{
    const S s = StateValue();
    // A server that is fine or not yet checked is due each second, a lost one every 30 and any
    // other, such as one with a wrong password, every 60.
    if (s == S::scsOK || IsWorkingState(s) || lastCheck_ == 0)
        return 1;
    if (s == S::scsConnectionLost)
        return 30;
    return 60;
}

bool TKlMonitor::LoadSettings(const QString& keyPath)
{
    bool loaded = false;
    try {
        const auto key = RegistryKey::open(RegRoot::CurrentUser, keyPath);
        if (!key) {
            // No key means a new server: it starts with the default counters and the constructor's
            // properties, and this counts as loaded.
            counters_->Clear();
            AddDefaultCounters();
            return true;
        }
        if (!key->valueExists(QStringLiteral("Id")))
            return false; // a key without its id is not one of ours
        id_ = key->readInteger(QStringLiteral("Id"));
        const QString tree = key->readString(QStringLiteral("Tree"), QString());
        const QString ndsName = key->readString(QStringLiteral("NdsName"), QString());
        const QString address = key->readString(QStringLiteral("Address"), QString());
        UpdateTexts([&](Texts& t) {
            t.tree = tree;
            t.ndsName = ndsName;
            t.address = address;
        });
        // In order; the first missing value ends the reading.
        struct Flag {
            const char* name;
            std::atomic<bool>* target;
        };
        const Flag flags[] = {{"Monitoring", &monitoring_}, {"HealthMonitoring", &healthMonitoring_},
                              {"XMLMonitoring", &xmlMonitoring_}};
        bool complete = true;
        for (const Flag& f : flags) {
            if (!key->valueExists(QLatin1String(f.name))) {
                complete = false;
                break;
            }
            *f.target = key->readInteger(QLatin1String(f.name)) != 0;
        }
        // A gap among the first three ends it for the rest too: without "HealthMonitoring" neither
        // "XMLMonitoring" nor "Linux" is read, and these members keep the values they had.
        if (complete) {
            const char* rest[] = {"HealthMonitoringTime", "StatusCheckTime", "NoKLAGENT", "Linux"};
            for (const char* name : rest) {
                if (!key->valueExists(QLatin1String(name)))
                    break;
                const qint32 v = key->readInteger(QLatin1String(name));
                const QLatin1String n(name);
                if (n == QLatin1String("HealthMonitoringTime"))
                    healthMonitoringTime_ = v;
                else if (n == QLatin1String("StatusCheckTime"))
                    statusCheckTime_ = v;
                else if (n == QLatin1String("NoKLAGENT"))
                    noAgent_ = v != 0;
                else
                    linux_ = v != 0;
            }
        }
        // Asked only when the value exists, so a server without a stored SSH login does not cause
        // a warning in the log.
        if (key->valueExists(QStringLiteral("SSHData")))
            LoadSshData();
        // A stored text that is no valid address is not taken over, so GetSSHAddress can still
        // fall back to the server's own.
        if (const QString sshAddress = key->readString(QStringLiteral("SSHAddress"), QString());
            credentials::IsSshAddressText(sshAddress))
            UpdateTexts([&](Texts& t) { t.sshAddress = sshAddress; });
        if (const auto trends = key->openSubKey(QStringLiteral("Trends")))
            counters_->LoadFrom(*trends);
        loaded = true;
    } catch (const std::exception& e) {
        // A damaged key keeps what was read, and is not written over.
        LogMessage(tmsWarning, KlMonitorSettingsLogSource,
                   QStringLiteral("The settings of %1 cannot be read completely (%2); they are not saved over.")
                       .arg(GetName(), QString::fromUtf8(e.what())));
    }
    return loaded;
}

void TKlMonitor::LoadSshData()
{
    const QString name = GetName();
    QString why;
    try {
        // An empty result and an exception end alike: nothing is taken over and saving of the
        // login is blocked, so SaveSettings leaves the stored one alone.
        if (const auto ssh = credentials::ReadServerSshData(name)) {
            UpdateTexts([&](Texts& t) {
                t.sshUser = ssh->User;
                t.sshPassword = ssh->Password;
            });
            sshPort_ = ssh->Port;
            sshSet_ = true;
            return;
        }
        why = QStringLiteral("it does not open with the credential key");
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    // Kept for a key that opens it again; only a login set anew replaces it.
    sshWritable_ = false;
    LogMessage(tmsWarning, KlMonitorSettingsLogSource,
               QStringLiteral("The SSH login of %1 cannot be read: %2. It is kept as it is until a new one is set.")
                   .arg(name, why));
}

void TKlMonitor::SaveSettings()
{
    const Texts t = CopyTexts();
    // Without a name the path would be the Servers key itself, and the values would land beside
    // the servers' own keys.
    if (t.name.isEmpty())
        return;
    // All values at once: a crash never leaves half a key (the counter
    // list deleted and not yet written again, say).
    platform::Registry::writeTogether(RegRoot::CurrentUser, [&] {
        auto key = RegistryKey::create(RegRoot::CurrentUser, ServersKeyPath() + t.name);
        key.writeInteger(QStringLiteral("Id"), id_);
        key.writeString(QStringLiteral("NdsName"), t.ndsName);
        key.writeString(QStringLiteral("Tree"), t.tree);
        key.writeString(QStringLiteral("Address"), t.address);
        key.writeInteger(QStringLiteral("Monitoring"), monitoring_ ? 1 : 0);
        key.writeInteger(QStringLiteral("HealthMonitoring"), healthMonitoring_ ? 1 : 0);
        key.writeInteger(QStringLiteral("XMLMonitoring"), xmlMonitoring_ ? 1 : 0);
        key.writeInteger(QStringLiteral("HealthMonitoringTime"), healthMonitoringTime_);
        key.writeInteger(QStringLiteral("StatusCheckTime"), statusCheckTime_);
        key.writeInteger(QStringLiteral("NoKLAGENT"), noAgent_ ? 1 : 0);
        key.writeInteger(QStringLiteral("Linux"), linux_ ? 1 : 0);
        // Skipped when there is no login to write or the stored one could not be read, which would
        // otherwise be overwritten with what memory holds.
        if (sshWritable_ && sshSet_)
            credentials::WriteServerSshData(t.name, {t.sshUser, t.sshPassword, QString(), sshPort_});
        if (t.sshAddress.isEmpty())
            key.deleteValue(QStringLiteral("SSHAddress"));
        else
            key.writeString(QStringLiteral("SSHAddress"), t.sshAddress);
        // The old tree is deleted first, so that counters removed since the last save do not come
        // back at the next load.
        key.deleteSubKeyTree(QStringLiteral("Trends"));
        auto trends = key.createSubKey(QStringLiteral("Trends"));
        counters_->SaveTo(trends);
    });
}
