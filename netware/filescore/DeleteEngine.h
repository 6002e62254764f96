#pragma once
// Deleting server files and folder trees through the client library, with
// the questions a protected or busy file raises and the counters the
// status window shows.
#include "netware/Connections.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The window a deletion runs in and its questions. Implemented by the
// "Progress" window with the confirmation box; tests script it.
class TDeleteInteraction {
public:
    enum class Answer { Delete, Retry, Ignore, Abort, Other };
    virtual ~TDeleteInteraction() = default;
    // Handles pending events; raises EAbort once "Abort" was pressed.
    virtual void CheckAbort() = 0;
    virtual void ShowFolder(const QString& folder) = 0;
    virtual void SetProgress(int percent) = 0;
    // retryMode: "Retry" in place of "Delete"; applyToAll is the box.
    virtual Answer Ask(const QString& message, const QString& path, bool retryMode, bool& applyToAll) = 0;
    virtual void BeginChanges(const QString& folder) = 0;
    virtual void EndChanges(const QString& folder) = 0;
    // A removed file (directory false) or folder.
    virtual void NotifyRemoved(const QString& path, bool directory) = 0;
    // The agent's road: the information line in place of the bar, and the
    // wait between two polls (with the window kept responsive).
    virtual void ShowInfo(const QString& text) { (void)text; }
    virtual void Pause(int ms);
};

struct TDeleteOptions {
    QString Mask; // at most 255 characters, masks separated by ',' or ';'
    bool DeleteReadOnly = false;
    bool SkipReadOnly = false;
    bool SkipOpenFiles = false;
    bool ShowStatus = false;
    bool FilesOnly = false;
    bool PurgeDeleted = false;
    std::uint32_t SkippedFiles = 0;
    std::uint32_t SkippedDirs = 0;
    std::uint32_t DeletedFiles = 0;
    std::uint32_t DeletedDirs = 0;
    TDeleteInteraction* Progress = nullptr; // required
    QStringList FileList; // taken over by the deletion
};

// The folder path (server form, "VOL:DIR") with everything below it, or
// with FilesOnly only its files matching Mask (in every folder of it).
// Runs on the server agent when its option allows and it answers, else
// through the client library.
void DeleteTree(::ConnRef ref, const QString& path, TDeleteOptions& options);
// options.FileList: names in dirPath, or with dirPath empty full paths.
void DeleteFileList(::ConnRef ref, const QString& dirPath, TDeleteOptions& options);
// The files of one folder (or the list), then the folder itself unless
// FilesOnly. Raises "Error deleting directory\r%s" for a folder the server
// refuses for another reason than its content.
// The agent's road alone; false when its processes did not open.
bool DeleteTreeWithAgent(::ConnRef ref, const QString& path, TDeleteOptions& options);
void DeleteDirectoryFiles(ConnHandle handle, const QString& dirPath, TDeleteOptions& options);

// "Deleted Files: %d Deleted Dirs: %d Skipped Files: %d Skipped Dirs: %d".
QString DeleteCountersText(const TDeleteOptions& options);
