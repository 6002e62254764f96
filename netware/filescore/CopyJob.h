#pragma once
// One copy or move: what to copy, where to, and the answers given so far
// to the questions it raises (TCopyJob), and what the engine needs from the
// window it runs in (TCopyInteraction).
//
// Paths: a server end is "FS1/VOL:DIR\SUB" (the server name, '/', a server
// path); a path beginning with '/' is a local folder. FileList names are
// relative to Source, or full "VOL:DIR\NAME" paths when Source is the
// server name and '/' alone.
#include "netware/Connections.h"
#include "netware/ServerPaths.h" // JoinServerPath, ExtractParentPath

#include <QString>
#include <QStringList>
#include <cstdint>

// How a conflict question is answered: No without asking, ask, Yes
// without asking.
enum class TAnswerState : std::uint8_t { No = 0, Ask = 1, Yes = 2 };

// What the file-change notifications of a copy report.
enum class TCopyChange { Added = 0, Removed = 1 };

// The progress window and the questions of a running copy. Implemented by
// the copy progress window; tests script it.
class TCopyInteraction {
public:
    enum class Answer { Yes, No, Abort, Retry, Ignore, Ok };
    virtual ~TCopyInteraction() = default;

    // Handles pending events; raises EAbort once "Abort" was pressed.
    virtual void CheckAbort() = 0;
    virtual void ShowScanning(const QString& directory) = 0;
    virtual void ShowCopying() = 0;
    virtual void ShowFiles(const QString& from, const QString& to) = 0;
    virtual void SetTotalProgress(int percent) = 0;
    virtual void SetFileProgress(qint64 done, qint64 size) = 0;
    // The conflict question: Yes, No or Abort; applyToAll is the box's state.
    virtual Answer Confirm(const QString& message, const QString& path, bool& applyToAll) = 0;
    // A failed file: Abort, Retry or Ignore.
    virtual Answer FileError(const QString& text) = 0;
    // A failure that ends a list or a step: Ok or Abort.
    virtual Answer Failure(const QString& text) = 0;
    // Changes made, for the open file views.
    virtual void BeginChanges(const QString& folder) = 0;
    virtual void EndChanges(const QString& folder) = 0;
    virtual void NotifyChange(TCopyChange kind, const QString& path) = 0;
    // The work has ended; the window closes.
    virtual void Finish() = 0;
};

struct TCopyJob {
    QString Source;
    QString Masks;
    QString NamePattern;
    QString Dest;
    ConnHandle SourceConn = 0;
    ::ConnRef Connection = 0; // the server of the window that started the job
    // -1: no attribute choice, the source's attributes are copied.
    std::int32_t SetAttributes = -1;
    std::int32_t KeepMask = 0;
    TAnswerState OverwriteExisting = TAnswerState::Ask;
    TAnswerState OverwriteReadOnly = TAnswerState::Ask;
    TAnswerState OverwriteNewer = TAnswerState::Ask; // kept for the dialog only
    TAnswerState DirReadOnly = TAnswerState::Ask;
    bool Move = false;
    bool CopyTrustees = false;
    // Off: attributes are written, dates and owners are not.
    bool CopyProperties = true;
    bool Flatten = false;
    bool DosNames = false;
    bool ShowTotal = true;
    bool NameSpaceDecided = false;
    bool IncludeSubdirs = false;
    TCopyInteraction* Progress = nullptr;
    QStringList FileList;
};

void InitCopyJob(::ConnRef ref, TCopyJob& job);

// The attribute bits the copy dialog offers.
namespace copyattr {
constexpr std::uint32_t ReadOnly = 0x1;
constexpr std::uint32_t RenameInhibit = 0x20000;
constexpr std::uint32_t DeleteInhibit = 0x40000;
constexpr std::uint32_t ImmediateCompress = 0x2000000;
constexpr std::uint32_t DontCompress = 0x8000000;
// Read-only, Transactional, Delete Inhibit: what protects a file.
constexpr std::uint32_t Protecting = 0x41001;
} // namespace copyattr

// A job path split into its server ("" for a local path) and the rest
// ("VOL:DIR" or the local path).
struct TJobPath {
    QString server;
    QString path;
    bool isLocal() const { return server.isEmpty(); }
};
TJobPath SplitJobPath(const QString& text);

// The UNC form "\\FS1\VOL\DIR\NAME" of a server and a server path.
QString ServerUncPath(const QString& server, const QString& path);
// The part after the last ':' or '\' (or '/').
QString LastPathPart(const QString& path);

// The client library's path parser: server, volume, a connection handle
// (0 when the user has none) and the directory; a path it rejects gives
// empty server and volume and the whole path as directory.
void ParseServerPath(const QString& path, QString& server, QString& volume, ConnHandle& handle, QString& dirPath);
void GetPathServer(const QString& path, ConnHandle& handle, QString& server);
// Plain files of a local folder whose names match the masks (',' or ';').
QStringList ListLocalFiles(const QString& dir, const QString& masks);
// Subfolders of a local folder, without "." and "..".
QStringList ListLocalSubdirs(const QString& dir);

// What the copy dialog does with a directory's destination: unless
// contentsOnly, a destination that exists gets the source's own name
// appended, so the copy lands in a new subfolder.
QString DirectoryCopyDestination(const QString& source, const QString& dest, bool contentsOnly, bool destExists);
