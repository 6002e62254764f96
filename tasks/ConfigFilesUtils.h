#pragma once
// The configuration and log files of a NetWare server as lists of entries
// "label=path": the tables of well-known files, the files a server has in
// its usual folders, turning an entry into a path to open, and existence
// tests. A path in an entry is a server path ("SYS:SYSTEM\AUTOEXEC.NCF"),
// ":" and a DOS path (a file on the server's DOS partition), or "::" and a
// file name (found in the server's startup folders). Headless; listing
// failures, a missing agent or missing console rights give fewer entries,
// never an error.
#include "netware/Connections.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TConfigFileEntry {
    QString text; // "label=path"
    bool known = false; // from a table of well-known files
};

// Sorted by text ignoring case; adding a text that is there already keeps
// the first one (so a table entry keeps its flag).
class TConfigFileList {
public:
    void Add(const QString& text, bool known = false);
    void Clear() { entries_.clear(); }
    const QList<TConfigFileEntry>& Entries() const { return entries_; }
    qsizetype Count() const { return entries_.size(); }
    bool IsEmpty() const { return entries_.isEmpty(); }

private:
    QList<TConfigFileEntry> entries_;
};

const QStringList& KnownConfigFiles();
const QStringList& KnownLogFiles();
// "C:;C:\NWSERVER".
QString StartupFolders();

// The label and the path of an entry.
QString EntryLabel(const QString& entry);
QString EntryPath(const QString& entry);

// The files of folder matching mask: upper-cased name, "=", upper-cased
// folder joined with it.
void ListServerFilesByMask(ConnRef server, TConfigFileList& list, const QString& folder, const QString& mask);
// The entries whose files exist (DOS paths "C:..." without a test); the
// ":" and "::" entries of the tables are on no volume and are skipped.
void AddKnownServerFiles(ConnRef server, TConfigFileList& list, const QStringList& entries);
// With console rights: the known configuration files (includeKnown), the
// NCF and CFG files of SYS:SYSTEM, SYS:ETC and the search paths, and the
// files of SYS:ETC without extension. onProgress runs before each folder.
void CollectServerConfigFiles(ConnRef server, TConfigFileList& list, bool includeKnown,
                              const std::function<void()>& onProgress = {});
// The known log files, the LOG and ERR files of SYS:SYSTEM, SYS:ETC, SYS:
// and the search paths.
void CollectServerLogFiles(ConnRef server, TConfigFileList& list);

// The path of an entry to open: the DOS path or bare name of ":" entries,
// else the UNC form of the server path.
QString GetKnownFilePath(ConnRef server, const QString& entry);
// "C:\..." and the like.
bool IsDosPath(const QString& path);
// The path and whether it lies on the DOS partition; startup-folder files
// are looked up through the agent.
QString ResolveKnownServerFile(ConnRef server, const QString& entry, bool& isDos);
// Console rights, and for ":" entries the agent; server paths must exist.
bool KnownServerFileExists(ConnRef server, const QString& entry);
// Whether the server path's file exists ("SYS:ETC\CONSOLE.LOG").
bool ServerFileExists(ConnRef server, const QString& path);
