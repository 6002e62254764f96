/*
 * Keeps a registry of NLMs with their files, versions and dependencies, and uses it to copy, load
 * and unload them on a server in dependency order. LoadNlm and UnloadNlm each carry an Operation
 * through the private steps. Servers above version 409 are normally driven by direct calls; older
 * ones, and loads that need confirming, go through an NCF file of console commands. The mutex
 * guards the registry and settings and is released before network calls and callbacks.
 */
#include "netware/NlmMgr.h"

#include "foundation/Exception.h"
#include "foundation/FatalError.h"
#include "netware/AgentRequests.h"
#include "netware/AgentTransport.h"
#include "netware/ServerFiles.h"
#include "netware/ServerOperations.h"
#include "platform/CodePages.h"
#include "platform/Paths.h"
#include "netware/client/ServerMgmtClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {

// Dependencies and dependents are followed this many levels deep.
constexpr int MaxDepth = 10;

// Gives a direct load or unload time to settle, keeping the main thread's
// events going.
void settle()
{
    // Waits the full delay in every case. On the main thread, event handlers run in the meantime,
    // so callers must expect other program code to run during a load or unload.
    QDeadlineTimer deadline(TNlmMgr::SettleDelayMs);
    // The instance is checked first because qApp is null without an application object.
    const bool mainThread = QCoreApplication::instance() && QThread::currentThread() == qApp->thread();
    while (!deadline.hasExpired()) {
        if (mainThread)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void showInformation(const QString& text)
{
    ShowMessageBox(text, QCoreApplication::applicationName(), MessageBoxKind::Information);
}

QString systemFolderOf(ConnRef ref)
{
    return ServerPathToUnc(GetConnServerName(ref), TNlmMgr::SystemPath());
}

// Writes the NCF lines; throws with the reason when that fails.
void writeNcf(const QString& unc, const QStringList& lines)
{
    std::shared_ptr<TServerFiles> files = ServerFiles();
    // Picks the first reason that applies: no path, no file access, or whatever the write reports.
    // Every line, the last one too, ends in CR LF.
    QString error = unc.isEmpty() ? QStringLiteral("the server's name cannot be read")
                    : files       ? files->WriteFile(unc, platform::codepages::toAnsi(lines.join(QStringLiteral("\r\n")) +
                                                                                      QStringLiteral("\r\n")))
                                  : QStringLiteral("no access to server files");
    if (!error.isEmpty())
        throw Exception(QStringLiteral("Can not create file %1: %2").arg(unc, error));
}

} // namespace

// The state of one load or unload: the version it read, and what it plans.
struct TNlmMgr::Operation {
    ConnRef ref = 0;
    // A hundred times the version number, the scale of MinServerVersion: 4.11 is 411.
    int serverVersion = 0;
    // While set, unloadNlm adds its commands to ncfLines instead of writing an NCF of its own.
    bool preparing = false;
    QStringList ncfLines;
    // What the NCF has to load, in this order; NLMs loaded by a direct call do not appear.
    QList<TNlmDescPtr> plan;
    QString systemFolder;
};

TNlmMgr::TNlmMgr() = default;

// Affects only later registrations, as AddNlm fixes the local path when it is called.
void TNlmMgr::SetNlmFolder(const QString& folder)
{
    std::lock_guard lock(mutex_);
    nlmFolder_ = folder;
}

QString TNlmMgr::NlmFolder() const
{
    std::lock_guard lock(mutex_);
    return nlmFolder_.isEmpty() ? platform::paths::programDataFolder() : nlmFolder_;
}

void TNlmMgr::AddNlm(const QString& name, const QString& fileName, const QString& extensionName, double version,
                     const QStringList& dependencies)
{
    auto desc = std::make_shared<TNlmDesc>();
    desc->Name = name.toUpper();
    desc->FileName = fileName;
    desc->ExtensionName = extensionName;
    // Rounded, not truncated, because the product can lie just below the whole number.
    desc->MinServerVersion = static_cast<int>(std::lround(version * 100));
    desc->LocalPath = QDir(NlmFolder()).filePath(fileName);
    // The local date is read once, at registration; a file replaced afterwards keeps its old date
    // here.
    QFileInfo local(desc->LocalPath);
    if (local.exists())
        desc->LocalFileDate = local.lastModified();
    desc->Dependencies = dependencies;
    // Locked only now because NlmFolder above takes the same mutex. Several entries may share a
    // name, one for each server version they are meant for.
    std::lock_guard lock(mutex_);
    descriptors_.emplace_back(name, std::move(desc));
}

TNlmDescPtr TNlmMgr::FindNlm(const QString& name, int serverVersion) const
{
    // Version 0 means "whichever version": the first matching entry is taken.
    if (serverVersion != 0)
        return FindNlmForVersion(name, serverVersion);
    QString wanted = name.toUpper();
    std::lock_guard lock(mutex_);
    for (const auto& [registered, desc] : descriptors_)
        if (registered == wanted)
            return desc;
    return nullptr;
}

// Picks the entry with the highest minimum version the server still meets. With entries for 312
// and 411, a server at 500 gets 411, one at 400 gets 312 and one at 311 gets nullptr. Entries with
// a minimum of 0 are passed over, and of two equal ones the first registered wins.
TNlmDescPtr TNlmMgr::FindNlmForVersion(const QString& name, int serverVersion) const
{
    std::lock_guard lock(mutex_);
    TNlmDescPtr best;
    for (const auto& entry : descriptors_) {
        const TNlmDescPtr& d = entry.second;
        if (d->Name.compare(name, Qt::CaseInsensitive) != 0 || d->MinServerVersion <= 0 ||
            d->MinServerVersion > serverVersion)
            continue;
        if (!best || d->MinServerVersion > best->MinServerVersion)
            best = d;
    }
    return best;
}

// False does not prove that the NLM is absent: it also comes back when no entry fits the server or
// no handle opens.
bool TNlmMgr::IsNlmLoaded(ConnRef ref, const QString& name, bool fresh, double* version) const
{
    if (version)
        *version = 0;
    int serverVersion = GetServerVersion(ref);
    if (serverVersion <= 2)
        return false;
    TNlmDescPtr desc = FindNlmForVersion(name, serverVersion);
    if (!desc)
        return false;
    agent::HandleScope h(ref);
    if (!h.isOpen())
        return false;
    // Without an extension to ask for, the file name is checked instead, and version stays 0.
    if (desc->ExtensionName.isEmpty())
        return IsNLMLoaded(ref, desc->FileName);
    agent::ExtensionVersion v;
    std::int32_t id = fresh ? agent::QueryExtension(h.handle(), desc->ExtensionName, &v)
                            : agent::FindExtension(h.handle(), desc->ExtensionName, &v);
    if (id == -1)
        return false;
    if (version)
        *version = v.major + v.minor / 100.0;
    return true;
}

void TNlmMgr::SetConfirmDependencies(bool value)
{
    std::lock_guard lock(mutex_);
    confirmDependencies_ = value;
}

bool TNlmMgr::ConfirmDependencies() const
{
    std::lock_guard lock(mutex_);
    return confirmDependencies_;
}

void TNlmMgr::SetConfirmCallback(ConfirmCallback callback)
{
    std::lock_guard lock(mutex_);
    onConfirm_ = std::move(callback);
}

TNlmMgr::ConfirmCallback TNlmMgr::confirmCallback() const
{
    std::lock_guard lock(mutex_);
    return onConfirm_;
}

// Needs both the setting and a callback. It steers prepareNlm away from direct loading, so that
// the user can be asked before the loads run.
bool TNlmMgr::confirmationWanted() const
{
    std::lock_guard lock(mutex_);
    return confirmDependencies_ && onConfirm_;
}

QString TNlmMgr::NcfFileName(const QString& prefix)
{
    QString program = QCoreApplication::instance()
                          ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toUpper()
                          : QString();
    if (program.isEmpty())
        program = QStringLiteral("PROGRAM");
    // Cut to eight characters to fit a DOS 8.3 name: "LD" and "PROGRAM" give LDPROGRA.NCF. The
    // prefix keeps the load and unload files apart.
    return (prefix + program).left(8) + QStringLiteral(".NCF");
}

void TNlmMgr::getDependencies(const QString& name, int serverVersion, Levels& list, int depth) const
{
    // The depth limit is also what ends the recursion when dependencies form a circle.
    if (depth > MaxDepth)
        return;
    TNlmDescPtr desc = FindNlmForVersion(name, serverVersion);
    if (!desc)
        return;
    for (const QString& dep : desc->Dependencies) {
        // An NLM reached by several paths is listed once for each, with its depth; deepestFirst
        // sorts that out.
        list << std::pair{dep, depth};
        getDependencies(dep, serverVersion, list, depth + 1);
    }
}

// The reverse walk of getDependencies: tries every registered name and keeps those whose entry for
// this server version lists the NLM.
void TNlmMgr::getDependents(const QString& name, int serverVersion, Levels& list, int depth) const
{
    if (depth > MaxDepth)
        return;
    QStringList names;
    {
        // Only the names are copied under the lock, since FindNlmForVersion below takes it again.
        std::lock_guard lock(mutex_);
        for (const auto& entry : descriptors_)
            names << entry.first;
    }
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();
    for (const QString& n : names) {
        TNlmDescPtr d = FindNlmForVersion(n, serverVersion);
        if (!d || !d->Dependencies.contains(name, Qt::CaseInsensitive))
            continue;
        list << std::pair{d->Name, depth};
        getDependents(d->Name, serverVersion, list, depth + 1);
    }
}

namespace {

// Deepest first, each name once at its deepest level: what an NLM needs is
// loaded before it, and what needs an NLM is unloaded before it.
QStringList deepestFirst(QList<std::pair<QString, int>> list)
{
    // If A needs B and C, and B needs C, the list is B at 1, C at 2, C at 1, and the result C, B.
    // The stable sort keeps the order of discovery within a level.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList names;
    for (const auto& [name, depth] : list)
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    return names;
}

} // namespace

bool TNlmMgr::needsCopy(const TNlmDesc& desc, const QString& systemFolder) const
{
    std::shared_ptr<TServerFiles> files = ServerFiles();
    QDateTime serverDate = files ? files->FileDate(systemFolder + u'\\' + desc.FileName) : QDateTime();
    // A missing file, an unreadable date and lack of file access all count as "copy it".
    if (!serverDate.isValid())
        return true;
    // Only the days are compared, so a local file newer by hours on the same date is not copied.
    // Without a local date the server's file stays.
    return desc.LocalFileDate.isValid() && serverDate.date() < desc.LocalFileDate.date();
}

bool TNlmMgr::isNlmLoadedNow(const Operation& op, const QString& name) const
{
    // A queued unload runs only with the NCF, so the NLM is still in memory now; counting it as
    // gone makes prepareNlm plan the load of its new copy.
    if (op.preparing)
        for (const QString& line : op.ncfLines)
            if (line.contains(QLatin1String("Unload ")) && line.contains(name, Qt::CaseInsensitive))
                return false;
    return IsNlmLoaded(op.ref, name, true);
}

// Brings one NLM up to date and, if load is set, loads or plans it. A name without an entry for
// this server version is skipped silently.
void TNlmMgr::prepareNlm(Operation& op, const QString& name, bool load)
{
    TNlmDescPtr desc = FindNlm(name, op.serverVersion);
    if (!desc)
        return;
    if (needsCopy(*desc, op.systemFolder)) {
        // The running copy, and what depends on it, is unloaded before its file is replaced. Where
        // unloading goes through an NCF, this only queues the commands.
        if (IsNlmLoaded(op.ref, name, true))
            unloadNlm(op, name);
        CopyNlmToServer(*desc, op.systemFolder);
    }
    if (isNlmLoadedNow(op, name) || !load)
        return;
    if (op.serverVersion > 409 && !confirmationWanted()) {
        agent::HandleScope h(op.ref);
        if (h.isOpen())
            nwclient::SMLoadNLM(h.handle(), SystemPath() + u'\\' + desc->FileName);
        settle();
    } else {
        op.plan << desc;
    }
}

// Returns 1 only when the NCF was run successfully. 0 is not necessarily a failure: it also stands
// for direct loads, NLMs already running and a file left for the console. Throws when the NCF
// cannot be written.
int TNlmMgr::LoadNlm(ConnRef ref, const QString& name, bool load, bool keepNcf)
{
    if (ref == 0)
        return 0;
    Operation op;
    op.ref = ref;
    op.serverVersion = GetServerVersion(ref);
    if (op.serverVersion <= 2)
        return 0;
    op.systemFolder = systemFolderOf(ref);
    const QString ncfName = NcfFileName(QStringLiteral("LD"));
    const QString ncfPath = op.systemFolder + u'\\' + ncfName;

    op.preparing = true;
    // The write test of the system folder comes before anything is copied.
    writeNcf(op.systemFolder.isEmpty() ? QString() : ncfPath, {QStringLiteral("; Test of disk access")});
    Levels deps;
    getDependencies(name, op.serverVersion, deps, 1);
    for (const QString& dep : deepestFirst(deps))
        prepareNlm(op, dep, load);
    // The NLM itself comes last, after everything it needs.
    prepareNlm(op, name, load);
    op.preparing = false;

    // With load unset the work ends after the copying; an empty plan means that nothing is left
    // for an NCF to load.
    if (!load || op.plan.isEmpty())
        return 0;
    // Unload lines that preparing left (old servers, an NLM to be replaced
    // while it runs) come first, so the new copy is the one that loads.
    QStringList lines = op.ncfLines.filter(QStringLiteral("Unload "));
    QStringList files;
    for (const TNlmDescPtr& d : op.plan) {
        lines << QStringLiteral("Load ") + d->FileName;
        files << d->FileName;
    }
    // The commands are only kept in memory for the caller; the NCF on the server still holds the
    // test line.
    if (keepNcf) {
        ncfLines_ = lines;
        return 0;
    }
    writeNcf(ncfPath, lines);
    ncfLines_.clear();
    if (!agent::HasConsoleRightsOn(ref) || !agent::HasServerMgmtRightsOn(ref))
        return 0; // the NCF stays on the server for the console
    bool proceed = true;
    // The callback is a copy taken under the lock and called without it, so it may use this
    // manager itself. Leaving proceed alone means yes.
    if (ConfirmCallback callback = confirmCallback(); callback && ConfirmDependencies())
        callback(*this, files.join(QStringLiteral(", ")), proceed);
    // A refusal stops only the execution; the NCF has been written by then and remains on the
    // server.
    if (!proceed)
        return 0;
    if (ExecuteNcfFile(ref, ncfName) == 0)
        return 1;
    if (op.serverVersion > 409)
        showInformation(QStringLiteral("Error executing remote NCF command.\rPlease enter %1 command on server "
                                       "console.\rThe command will load all necessary NLMs")
                            .arg(ncfName));
    else
        showInformation(QStringLiteral("This system doesn't support remote loading.\rPlease enter %1 command on "
                                       "server console.\rThe command will load all necessary NLMs")
                            .arg(ncfName));
    return 0;
}

// Handles one NLM: below version 410 it is added to plan for an NCF, from 410 on it is unloaded at
// once and plan stays as it was.
void TNlmMgr::prepareUnload(Operation& op, const QString& name, QList<TNlmDescPtr>& plan)
{
    TNlmDescPtr desc = FindNlm(name, op.serverVersion);
    if (!desc || !IsNlmLoaded(op.ref, name, true))
        return;
    if (op.serverVersion < 410) {
        plan << desc;
        return;
    }
    agent::HandleScope h(op.ref);
    if (h.isOpen() && nwclient::CheckServerMgmtRights(h.handle()) == 0)
        nwclient::SMUnloadNLM(h.handle(), desc->Name);
    settle();
}

void TNlmMgr::unloadNlm(Operation& op, const QString& name)
{
    Levels dependents;
    getDependents(name, op.serverVersion, dependents, 1);
    QList<TNlmDescPtr> plan;
    for (const QString& d : deepestFirst(dependents))
        prepareUnload(op, d, plan);
    // The NLM itself follows its dependents, which would otherwise still be using it.
    prepareUnload(op, name, plan);
    // Also the normal end on newer servers, where the direct calls have done the work.
    if (plan.isEmpty())
        return;
    // These commands must run before the loads, so they go into the one NCF that LoadNlm writes.
    if (op.preparing) {
        for (const TNlmDescPtr& d : plan)
            op.ncfLines << QStringLiteral("Unload ") + d->Name;
        return;
    }
    QString ncfName = NcfFileName(QStringLiteral("UL"));
    QStringList lines;
    for (const TNlmDescPtr& d : plan)
        lines << QStringLiteral("Unload ") + d->FileName;
    writeNcf(op.systemFolder.isEmpty() ? QString() : op.systemFolder + u'\\' + ncfName, lines);
    // Without both rights the NCF is written but not run, and no message appears; the message is
    // for a failed execution.
    if (agent::HasConsoleRightsOn(op.ref) && agent::HasServerMgmtRightsOn(op.ref) &&
        ExecuteNcfFile(op.ref, ncfName) != 0)
        showInformation(QStringLiteral("This system does not support remote unloading.\rPlease enter %1 command on "
                                       "server console.\rThis command will unload all necessary NLMs")
                            .arg(ncfName));
}

void TNlmMgr::UnloadNlm(ConnRef ref, const QString& name)
{
    // preparing stays false, so unloadNlm writes and runs its own NCF where one is needed.
    Operation op;
    op.ref = ref;
    op.serverVersion = GetServerVersion(ref);
    if (op.serverVersion <= 2)
        return;
    op.systemFolder = systemFolderOf(ref);
    unloadNlm(op, name);
}

// True when a load would have something to copy: the NLM or one of its dependencies is missing on
// the server or older than the local file. Changes nothing there.
bool TNlmMgr::HasNlmFiles(ConnRef ref, const QString& name) const
{
    int serverVersion = GetServerVersion(ref);
    if (serverVersion <= 2)
        return false;
    QString systemFolder = systemFolderOf(ref);
    Levels deps;
    getDependencies(name, serverVersion, deps, 1);
    // getDependencies leaves out the NLM itself, so it is added here.
    deps.prepend(std::pair{name, 0});
    for (const auto& [dep, depth] : deps)
        if (TNlmDescPtr d = FindNlmForVersion(dep, serverVersion); d && needsCopy(*d, systemFolder))
            return true;
    return false;
}

TNlmMgr& NlmMgr()
{
    static TNlmMgr manager;
    return manager;
}
