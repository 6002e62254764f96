/*
 * Builds sorted lists of a server's configuration and log files and resolves their "label=path"
 * entries. The collectors first add entries from the well-known tables, then scan the usual
 * folders by mask, then the search paths reported by the agent; everything goes through
 * TConfigFileList::Add, which drops repeats. The remaining functions take one entry and use the
 * colons at the start of its path to tell volume files from files on the DOS partition, which
 * decides whether a UNC path or the agent is used.
 */
#include "tasks/ConfigFilesUtils.h"

#include "netware/AgentRequests.h"
#include "netware/DirEntries.h"
#include "netware/filescore/DirectoryListing.h"
#include "netware/ServerPaths.h"
#include "netware/ServerRights.h"

#include <algorithm>

void TConfigFileList::Add(const QString& text, bool known)
{
    // The binary search relies on the list being sorted by this same comparison, so inserting at
    // the found position keeps it valid. The path is part of the text: equal file names in two
    // folders are two entries.
    auto at = std::lower_bound(entries_.begin(), entries_.end(), text, [](const TConfigFileEntry& e, const QString& t) {
        return e.text.compare(t, Qt::CaseInsensitive) < 0;
    });
    if (at != entries_.end() && at->text.compare(text, Qt::CaseInsensitive) == 0)
        return;
    entries_.insert(at, TConfigFileEntry{text, known});
}

const QStringList& KnownConfigFiles()
{
    // The start of the path selects the treatment: "SYS:..." is a volume path, ":C:\..." a DOS
    // path, and "::" a bare name to be looked up in the startup folders.
    static const QStringList files = {
        QStringLiteral("Autoexec.ncf=SYS:SYSTEM\\AUTOEXEC.NCF"), QStringLiteral("Bootconf.sys=SYS:LOGIN\\BOOTCONF.SYS"),
        QStringLiteral("Server autoexec.bat=:C:\\AUTOEXEC.BAT"), QStringLiteral("Server config.sys=:C:\\CONFIG.SYS"),
        QStringLiteral("Startup.ncf=::STARTUP.NCF"),        QStringLiteral("Bindery login script=SYS:PUBLIC\\NET$LOG.DAT"),
    };
    return files;
}

const QStringList& KnownLogFiles()
{
    static const QStringList files = {
        QStringLiteral("Console log=SYS:ETC\\CONSOLE.LOG"),         QStringLiteral("TTS errors=SYS:TTS$LOG.ERR"),
        QStringLiteral("System errors=SYS:SYSTEM\\SYS$LOG.ERR"),    QStringLiteral("Bootstrap errors=SYS:SYSTEM\\BOOT$LOG.ERR"),
        QStringLiteral("Server abend errors=SYS:SYSTEM\\ABEND.LOG"),
    };
    return files;
}

QString StartupFolders()
{
    return QStringLiteral("C:;C:\\NWSERVER");
}

QString EntryLabel(const QString& entry)
{
    // The first '=' separates, so a path may itself contain one. An entry without '=' serves as
    // both label and path.
    qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? entry : entry.left(eq);
}

QString EntryPath(const QString& entry)
{
    qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? entry : entry.mid(eq + 1);
}

namespace {

// The folder and the name of a server path, split at its last '\' (or
// after the volume's ':').
void SplitServerPath(const QString& path, QString& dir, QString& name)
{
    qsizetype at = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')));
    // The colon stays with the folder but a backslash does not: "SYS:TTS$LOG.ERR" gives "SYS:",
    // while "SYS:ETC\CONSOLE.LOG" gives "SYS:ETC". With neither separator the folder is empty.
    dir = at < 0 ? QString() : path.left(path[at] == QLatin1Char(':') ? at + 1 : at);
    name = path.mid(at + 1);
}

// "SYS:\JAVA\" -> "SYS:JAVA": a backslash after the volume's colon and a
// trailing one go.
QString NormalizeSearchPath(QString path)
{
    qsizetype colon = path.indexOf(QLatin1Char(':'));
    // A colon at index 1 belongs to a DOS drive, whose backslash must stay for "C:\NWSERVER" to
    // remain a rooted path.
    if (colon >= 2 && colon + 1 < path.size() && path[colon + 1] == QLatin1Char('\\'))
        path.remove(colon + 1, 1);
    if (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path;
}

QStringList SearchPaths(ConnRef server)
{
    QStringList paths;
    if (auto found = AgentGetSearchPaths(server))
        for (const TSearchPath& p : *found)
            paths << NormalizeSearchPath(p.Path);
    return paths;
}

bool IsStandardFolder(const QString& path)
{
    // The collectors have scanned these two folders before they reach the search paths. The
    // comparison is case-sensitive; another spelling only costs a second scan, since Add ignores
    // the repeats.
    return path == QLatin1String("SYS:SYSTEM") || path == QLatin1String("SYS:ETC");
}

} // namespace

bool ServerFileExists(ConnRef server, const QString& path)
{
    QString dir, name;
    SplitServerPath(path.toUpper(), dir, name);
    // A path lacking a folder or a name is answered with false, without a request to the server.
    return !dir.isEmpty() && !name.isEmpty() && EntryExistsByRef(server, dir, name);
}

void ListServerFilesByMask(ConnRef server, TConfigFileList& list, const QString& folder, const QString& mask)
{
    QStringList names;
    try {
        ListServerDirectory(server, mask, folder, names);
    } catch (const std::exception&) {
        return; // an unreadable folder adds nothing
    }
    for (const QString& n : names) {
        QString name = n.toUpper();
        list.Add(name + QLatin1Char('=') + JoinServerPath(folder.toUpper(), name));
    }
}

void AddKnownServerFiles(ConnRef server, TConfigFileList& list, const QStringList& entries)
{
    for (const QString& entry : entries) {
        QString path = EntryPath(entry).toUpper();
        // A path on drive C: cannot be looked up on a volume, so it is accepted untested.
        if (!path.startsWith(QLatin1String("C:")) && !ServerFileExists(server, path))
            continue;
        QString dir, name;
        SplitServerPath(path, dir, name);
        // The table's label gives way to the file name, the form the mask scans also produce:
        // "Console log=SYS:ETC\CONSOLE.LOG" becomes "CONSOLE.LOG=SYS:ETC\CONSOLE.LOG". That lets
        // Add recognise a file found both ways.
        list.Add(name + QLatin1Char('=') + path, true);
    }
}

void CollectServerConfigFiles(ConnRef server, TConfigFileList& list, bool includeKnown,
                              const std::function<void()>& onProgress)
{
    if (!HasConsoleRights(server))
        return;
    // Must come before the scans: Add keeps the first of two equal texts, so a scan running
    // earlier would leave a well-known file without its flag.
    if (includeKnown)
        AddKnownServerFiles(server, list, KnownConfigFiles());
    // Progress is reported per folder and mask, so SYS:ETC alone calls onProgress three times.
    auto listWithProgress = [&](const QString& folder, const QString& mask) {
        if (onProgress)
            onProgress();
        ListServerFilesByMask(server, list, folder, mask);
    };
    listWithProgress(QStringLiteral("SYS:SYSTEM"), QStringLiteral("*.NCF"));
    listWithProgress(QStringLiteral("SYS:ETC"), QStringLiteral("*.NCF"));
    listWithProgress(QStringLiteral("SYS:SYSTEM"), QStringLiteral("*.CFG"));
    listWithProgress(QStringLiteral("SYS:ETC"), QStringLiteral("*.CFG"));
    listWithProgress(QStringLiteral("SYS:ETC"), QStringLiteral("*."));
    for (const QString& path : SearchPaths(server)) {
        if (path.isEmpty() || path.indexOf(QLatin1Char(':')) == 1 || IsStandardFolder(path))
            continue;
        listWithProgress(path, QStringLiteral("*.NCF"));
        listWithProgress(path, QStringLiteral("*.CFG"));
    }
}

void CollectServerLogFiles(ConnRef server, TConfigFileList& list)
{
    // Comes first for the same reason as in CollectServerConfigFiles; no console rights are asked
    // for here.
    AddKnownServerFiles(server, list, KnownLogFiles());
    ListServerFilesByMask(server, list, QStringLiteral("SYS:SYSTEM"), QStringLiteral("*.LOG"));
    ListServerFilesByMask(server, list, QStringLiteral("SYS:ETC"), QStringLiteral("*.LOG"));
    ListServerFilesByMask(server, list, QStringLiteral("SYS:"), QStringLiteral("*.LOG"));
    ListServerFilesByMask(server, list, QStringLiteral("SYS:"), QStringLiteral("*.ERR"));
    for (const QString& path : SearchPaths(server)) {
        // DOS folders list nothing through the volume scan.
        if (path.isEmpty() || IsStandardFolder(path) || path.indexOf(QLatin1Char(':')) == 1)
            continue;
        ListServerFilesByMask(server, list, path, QStringLiteral("*.LOG"));
        ListServerFilesByMask(server, list, path, QStringLiteral("*.ERR"));
    }
}

QString GetKnownFilePath(ConnRef server, const QString& entry)
{
    QString path = EntryPath(entry);
    if (path.startsWith(QLatin1Char(':'))) {
        qsizetype n = 0;
        // One colon or two are dropped alike: ":C:\CONFIG.SYS" gives "C:\CONFIG.SYS" and
        // "::STARTUP.NCF" gives "STARTUP.NCF".
        while (n < path.size() && path[n] == QLatin1Char(':'))
            ++n;
        return path.mid(n);
    }
    return GetUNCPathByRef(server, path);
}

bool IsDosPath(const QString& path)
{
    return path.size() >= 3 && path.mid(1, 2) == QLatin1String(":\\");
}

QString ResolveKnownServerFile(ConnRef server, const QString& entry, bool& isDos)
{
    // Tested before "=:", which such an entry contains as well. The agent looks for the bare name
    // in the startup folders; if it finds nothing, the bare name is returned, still marked as DOS.
    if (entry.contains(QLatin1String("=::"))) {
        QString name = GetKnownFilePath(server, entry);
        QString found = AgentQueryValue(server, name, StartupFolders());
        isDos = true;
        return found.isEmpty() ? name : found;
    }
    isDos = entry.contains(QLatin1String("=:")) || IsDosPath(EntryPath(entry));
    return GetKnownFilePath(server, entry);
}

bool KnownServerFileExists(ConnRef server, const QString& entry)
{
    if (!HasConsoleRights(server))
        return false;
    // Matches "=::" too. For these entries true means only that the agent is available; the file
    // itself is not looked for.
    bool onDos = entry.indexOf(QLatin1String("=:"), 1) >= 0;
    if (onDos)
        return IsAgentAvailable(server);
    return ServerFileExists(server, EntryPath(entry));
}
