#pragma once
// What pages, dialogs and plug-ins use to reach the console's shell
// (IKLShell), and what the main window offers them (IKLShellExt).
//
// Most shell operations are notifications: each sends one numbered shell
// event to the single handler the main window installs; without a handler
// the event is dropped. The data of each event is listed with its code.
#include "shell/Interface.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>

class IKLConnection;
class IKlMonitor;
class QObject;
class TConsoleOptions;
class TImagesModule;
struct TOptionGlobals;

namespace shellevent {
enum Code : std::uint8_t {
    ServerCheck = 0, // RequestServerCheck; no data
    OptionsChanged = 1, // no data
    Event2 = 2, // no data
    UpdatePrintAction = 3, // no data
    Event4 = 4, // no data
    Event5 = 5, // no data
    Event6 = 6, // no data
    Event7 = 7, // int
    Event8 = 8, // no data
    EnableUpdates = 9, // bool
    ShowLoadDialog = 10, // no data
    ShowLoadDialogFor = 11, // QString module name
    Event12 = 12, // int
    MergeBar = 13, // QVariantList{QString bar name, QObject* component}
    UnmergeBar = 14, // QVariantList{QString bar name, QObject* component}
    ShowDateTimeDialog = 15, // no data
    StatusCounters = 16, // QVariantList{int connections, int utilization, int used memory}
};
} // namespace shellevent

// The handler of shell events; data may be changed by the handler.
using TShellEvent = std::function<void(std::uint8_t code, QVariant& data)>;

class IKLShell : public virtual IInterface {
public:
    // The connection of the page being built, else the shell's own.
    virtual std::shared_ptr<IKLConnection> GetConnection() const = 0;
    // "Software\Tovik\Kalmora\7.0".
    virtual QString GetRegistryKey() const = 0;
    // The console's stored options, as the options window edits them.
    virtual TConsoleOptions& Options() = 0;
    // The values pages read, copied from the options by OptionsChanged.
    virtual TOptionGlobals& OptionGlobals() = 0;
    // The program's pictures; null shows none.
    virtual const TImagesModule* Images() const = 0;
    // Copies the options pages take into OptionGlobals, then event 1.
    virtual void OptionsChanged() = 0;
    virtual void EnableUpdates(bool enabled) = 0; // event 9
    virtual bool IsShellActive() const = 0; // always true
    virtual bool HasConsoleRights() const = 0;
    // Console rights and server-management rights.
    virtual bool HasManagementRights() const = 0;
    virtual void SetStatusCounters(int connections, int utilization, int usedMemory) = 0; // event 16
    virtual void SendEvent7(int value) = 0;
    virtual void SendEvent8() = 0;
    virtual void SendEvent12(int value) = 0;
    virtual void SendEvent6() = 0;
    virtual void SendEvent5() = 0;
    virtual void RequestServerCheck() = 0; // event 0
    // Runs the "Change bindery context" dialog for the connection; the
    // context chosen (empty when none was).
    virtual QString ChangeBinderyContext(int connRef) = 0;
    virtual void MergeBar(const QString& barName, QObject* component) = 0; // event 13
    virtual void UnmergeBar(const QString& barName, QObject* component) = 0; // event 14
    virtual void SendEvent2() = 0;
    virtual void UpdatePrintAction() = 0; // event 3
    virtual TShellEvent GetOnShellEvent() const = 0;
    virtual void SetOnShellEvent(TShellEvent handler) = 0;
    // Loads the server agent on the current server, optionally adding it
    // to the server's AUTOEXEC.NCF; the server view is refreshed after.
    virtual void InstallAgent(bool addToAutoexec) = 0;
    // Hands the counter of the current server to the view event.
    virtual void AddCounterToMonitor(const QString& counterPath, bool perSec) = 0;
    virtual void SendEvent4() = 0;
    virtual void ShowLoadDialog() = 0; // event 10
    virtual void ShowLoadDialogFor(const QString& moduleName) = 0; // event 11
    virtual void ShowDateTimeDialog() = 0; // event 15
};

// Offered by the main window; pages reach it through ShellExt() below.
class IKLShellExt : public virtual IInterface {
public:
    virtual void CheckServer(bool force) = 0;
    virtual void RefreshServer() = 0;
    virtual bool IsLinuxServer() const = 0;
    // The logon texts the monitor keeps for the current server; false, both
    // empty, when no server is current.
    virtual bool GetLogonTexts(QString& userName, QString& password) const = 0;
    // The current server's monitor object (null when none).
    virtual std::shared_ptr<IKlMonitor> GetMonitor() const = 0;
};

// The main window behind a shell, answered by the view plug-in; null
// before the window is handed over and after shutdown.
IKLShellExt* ShellExt(const IKLShell* shell);

// Where the console's export dialogs keep their check boxes: the shell's
// registry key followed by "\Export"; empty (nothing kept) without a shell.
QString ExportOptionsKey(IKLShell* shell);
