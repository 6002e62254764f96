#pragma once
// The NLM manager: the catalogue of the suite's own NLMs (the agent
// KLAGENT, the console-automation NLM TAVOR, the scheduler ZELM) with the
// server versions they apply to, their NCP-extension services and their
// dependencies. It tells whether an NLM runs on a server, copies newer
// files to the server's SYS:SYSTEM, and loads or unloads an NLM together
// with the NLMs it needs or that need it: directly through the library's
// server-management calls on newer servers, through generated NCF files
// otherwise (or when the user is asked first).
//
// Every operation reads the server's version itself and keeps it for its
// own lookups, so that scanner threads asking IsNlmLoaded never see the
// version of another operation. The catalogue is guarded by a lock;
// loading and unloading run on the main thread (they may show message
// boxes). Server files are reached through ServerFiles() (ServerFiles.h).
#include "netware/Connections.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One catalogue entry.
struct TNlmDesc {
    QString Name; // upper case, "KLAGENT"
    QString FileName; // "KLAGENT.NLM"
    QString ExtensionName; // the service it registers; empty when none
    int MinServerVersion = 0; // major * 100 + minor
    QDateTime LocalFileDate; // of the program folder's copy; invalid when missing
    QString LocalPath; // the program folder's copy
    QStringList Dependencies; // module names
};

using TNlmDescPtr = std::shared_ptr<const TNlmDesc>;

class TNlmMgr {
public:
    // Asked before a generated NCF loads NLMs: the planned file names
    // joined by ", "; clearing proceed leaves the NCF unexecuted. The
    // caller's own data travels in the function object.
    using ConfirmCallback = std::function<void(TNlmMgr& sender, const QString& nlmFiles, bool& proceed)>;

    TNlmMgr();

    // Registers an entry; Version is the lowest server version it applies
    // to (4.11). Entries may share a name (builds for different versions).
    void AddNlm(const QString& name, const QString& fileName, const QString& extensionName, double version,
                const QStringList& dependencies = {});

    // With a server version, the entry FindNlmForVersion chooses; with 0,
    // the entry registered under exactly the upper-cased name.
    TNlmDescPtr FindNlm(const QString& name, int serverVersion) const;
    // Among the entries of that name (ignoring case), the one with the
    // highest minimum version above 0 and not above serverVersion; the
    // first registered of equal versions; null when none applies.
    TNlmDescPtr FindNlmForVersion(const QString& name, int serverVersion) const;

    // Whether the NLM runs: through its service when it has one (fresh
    // asks the library instead of the cache; version then gets the
    // service's major + minor / 100), else in the server's module list.
    bool IsNlmLoaded(ConnRef ref, const QString& name, bool fresh, double* version = nullptr) const;
    // 1 when a generated load NCF ran successfully, 0 otherwise. Throws
    // when the system folder cannot be written (the first thing it tries)
    // or an NLM cannot be copied. With keepNcf the planned NCF lines are
    // left in NcfLines() and nothing runs.
    int LoadNlm(ConnRef ref, const QString& name, bool load = true, bool keepNcf = false);
    // Unloads the NLM and the registered NLMs that need it.
    void UnloadNlm(ConnRef ref, const QString& name);
    // True when the server's copy of the NLM or one of its dependencies
    // is missing or older than the program folder's.
    bool HasNlmFiles(ConnRef ref, const QString& name) const;

    void SetConfirmDependencies(bool value);
    bool ConfirmDependencies() const;
    void SetConfirmCallback(ConfirmCallback callback);

    QStringList NcfLines() const { return ncfLines_; }
    static QString SystemPath() { return QStringLiteral("SYS:SYSTEM"); }
    // The folder the NLM files ship in: the program data folder unless set
    // (before the entries are added).
    void SetNlmFolder(const QString& folder);
    QString NlmFolder() const;
    // prefix + the running program's name, cut to 8 characters, + ".NCF"
    // ("LDKLTOOL.NCF" for the console).
    static QString NcfFileName(const QString& prefix);
    // How long a direct load or unload is given to settle.
    static constexpr int SettleDelayMs = 500;

private:
    struct Operation;
    // Module names with the level they were found on.
    using Levels = QList<std::pair<QString, int>>;

    void getDependencies(const QString& name, int serverVersion, Levels& list, int depth) const;
    void getDependents(const QString& name, int serverVersion, Levels& list, int depth) const;
    void prepareNlm(Operation& op, const QString& name, bool load);
    void prepareUnload(Operation& op, const QString& name, QList<TNlmDescPtr>& plan);
    void unloadNlm(Operation& op, const QString& name);
    bool isNlmLoadedNow(const Operation& op, const QString& name) const;
    bool needsCopy(const TNlmDesc& desc, const QString& systemFolder) const;
    bool confirmationWanted() const;
    ConfirmCallback confirmCallback() const;

    mutable std::mutex mutex_;
    std::vector<std::pair<QString, TNlmDescPtr>> descriptors_; // registered name, entry
    bool confirmDependencies_ = true;
    ConfirmCallback onConfirm_;
    QString nlmFolder_;
    QStringList ncfLines_;
};

// The process's NLM manager.
TNlmMgr& NlmMgr();
