/*
 * Deletes server files and folder trees, through an agent process where one starts and otherwise
 * entry by entry from here. DeleteTree tries DeleteTreeWithAgent first; its fallback walk and
 * DeleteFileList both end in DeleteDirectoryFiles, where a Deletion object erases the files and
 * then, unless only files are wanted, the folder. The caller's TDeleteOptions is shared by these
 * steps: it takes the counters and the "apply to all" decisions, so an answer given in one folder
 * holds in the next. Its Progress must be set before a deletion starts.
 */
#include "netware/filescore/DeleteEngine.h"

#include "foundation/EAbort.h"
#include "foundation/Exception.h"
#include "netware/DirEntries.h"
#include "netware/FileMatch.h"
#include "netware/filescore/ChangeProcesses.h"
#include "netware/filescore/CopyJob.h"
#include "netware/filescore/DirectoryListing.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/NWErrors.h"
#include "netware/Volumes.h"
#include "netware/client/FileEntries.h"

#include <QRegularExpression>
#include <QThread>

#include <functional>

#include <cmath>
#include <memory>

namespace {

using Answer = TDeleteInteraction::Answer;

constexpr std::uint32_t Protecting = copyattr::Protecting;
constexpr std::uint32_t PurgeImmediate = 0x10000;
constexpr std::int32_t InUse = 0x898E;
constexpr std::int32_t Failure = 0x89FF;
constexpr std::int32_t ReadOnly = 0x8990;
constexpr std::int32_t NotEmpty = 0x89A0;
constexpr std::int32_t BadNameSpace = 0x89BF;

std::int32_t Erase(ConnHandle handle, const QString& path, int nameSpace)
{
    std::int32_t code = nwclient::DeleteFile(handle, 0, path, std::uint8_t(nameSpace), SearchFiles);
    if (code == BadNameSpace && nameSpace != 0)
        code = nwclient::DeleteFile(handle, 0, path, 0, SearchFiles);
    return code;
}

// Attributes written before erasing; failures are left to the erase.
void WriteAttributes(ConnHandle handle, const QString& path, std::uint32_t attributes, bool isFile)
{
    try {
        SetEntryAttributes(handle, path, attributes, isFile);
    } catch (const Exception&) {
    }
}

class Deletion {
public:
    Deletion(ConnHandle handle, TDeleteOptions& options)
        : handle_(handle), options_(options), ui_(*options.Progress), masks_(SplitFileMasks(options.Mask, false))
    {
    }

    void DeleteFile(const QString& path);
    void RemoveFolder(const QString& dirPath);
    // The mask counts only when FilesOnly is set. Otherwise the folder is to go as well, and a
    // file left behind by the mask would keep it from being empty.
    bool Wanted(const QString& name) const { return !options_.FilesOnly || MatchesMaskList(masks_, name); }

private:
    // True when the file is done, false to erase it again.
    bool Judge(std::int32_t code, const QString& path);
    Answer Ask(const QString& message, const QString& path, bool retryMode)
    {
        return ui_.Ask(message, path, retryMode, applyToAll_);
    }

    ConnHandle handle_;
    TDeleteOptions& options_;
    TDeleteInteraction& ui_;
    QStringList masks_;
    // Handed to each question of this object, so its state carries over from one to the next. A
    // new Deletion starts with false; what must outlast it is written to options_.
    bool applyToAll_ = false;
};

// Success comes through here as well, so DeleteFile has a single exit test. True means only that
// the loop ends, not that the file was erased: skipped files and files already gone give true too.
// False always follows an answer to a question.
bool Deletion::Judge(std::int32_t code, const QString& path)
{
    switch (code) {
    case 0:
        return true;
    case InUse:
    case Failure: {
        if (options_.SkipOpenFiles) {
            ++options_.SkippedFiles;
            return true;
        }
        TNWEntryInfo info{};
        // Failure is also returned for an entry that no longer exists, so it is looked up first; a
        // vanished file counts neither as deleted nor as skipped. InUse goes straight to the
        // question.
        if (code == Failure && GetEntryInfo(handle_, path, info, SearchFiles) != 0)
            return true; // gone already
        switch (Ask(QStringLiteral("Unable to delete file because file is in use"), path, true)) {
        case Answer::Retry:
            return false;
        case Answer::Ignore:
            ++options_.SkippedFiles;
            if (applyToAll_)
                options_.SkipOpenFiles = true;
            return true;
        case Answer::Abort:
            Abort();
        default:
            return true;
        }
    }
    case ReadOnly: {
        if (options_.SkipReadOnly) {
            ++options_.SkippedFiles;
            return true;
        }
        switch (Ask(QStringLiteral("Unable to delete \"read-only\" file"), path, false)) {
        case Answer::Delete: {
            TNWEntryInfo info{};
            GetEntryInfo(handle_, path, info, SearchFiles);
            // The file is erased again after this, so the protecting bits must go first: 0x41021
            // becomes 0x20, the other attributes staying as they are.
            WriteAttributes(handle_, path, info.attributes & ~Protecting, true);
            if (applyToAll_)
                options_.DeleteReadOnly = true;
            return false;
        }
        case Answer::Ignore:
            ++options_.SkippedFiles;
            if (applyToAll_)
                options_.SkipReadOnly = true;
            return true;
        case Answer::Abort:
            Abort();
        default:
            return true;
        }
    }
    default:
        switch (Ask(QStringLiteral("Error deleting file: %1").arg(QString::number(std::uint32_t(code), 16).toUpper()),
                    path, true)) {
        case Answer::Retry:
            return false;
        case Answer::Abort:
            Abort();
        default:
            return true;
        }
    }
}

void Deletion::DeleteFile(const QString& path)
{
    // Both options work through attributes, which have to be written while the entry still exists.
    if (options_.DeleteReadOnly || options_.PurgeDeleted) {
        TNWEntryInfo info{};
        if (GetEntryInfo(handle_, path, info, SearchFiles) == 0) {
            std::uint32_t attributes = info.attributes;
            if (options_.DeleteReadOnly)
                attributes &= ~Protecting;
            if (options_.PurgeDeleted)
                attributes |= PurgeImmediate;
            if (attributes != info.attributes)
                WriteAttributes(handle_, path, attributes, true);
        }
    }
    const int nameSpace = GetPathNameSpace(handle_, path);
    for (;;) {
        const std::int32_t code = Erase(handle_, path, nameSpace);
        if (code == 0) {
            ++options_.DeletedFiles;
            ui_.NotifyRemoved(path, false);
        }
        if (Judge(code, path))
            return;
    }
}

void Deletion::RemoveFolder(const QString& dirPath)
{
    const int nameSpace = GetPathNameSpace(handle_, dirPath);
    if (options_.DeleteReadOnly || options_.PurgeDeleted) {
        // The folder's own attributes without its protection (and marked
        // for purging), so that nothing of it is kept.
        TNWEntryInfo info{};
        if (GetEntryInfo(handle_, dirPath, info, SearchDirs) == 0) {
            std::uint32_t attributes = info.attributes & ~0x10u;
            if (options_.DeleteReadOnly)
                attributes &= ~Protecting;
            if (options_.PurgeDeleted)
                attributes |= PurgeImmediate;
            WriteAttributes(handle_, dirPath, attributes, false);
        }
    }
    std::int32_t code = nwclient::RemoveDirectory(handle_, 0, dirPath, std::uint8_t(nameSpace));
    if (code == ReadOnly) {
        // Cleared once and tried once more.
        WriteAttributes(handle_, dirPath, 0, false);
        code = nwclient::RemoveDirectory(handle_, 0, dirPath, std::uint8_t(nameSpace));
    }
    if (code == 0) {
        ++options_.DeletedDirs;
        ui_.NotifyRemoved(dirPath, true);
        return;
    }
    // Counted before CheckNWError, so the count stands even if that raises. NotEmpty stays silent:
    // files that were skipped are an ordinary reason for a folder to remain.
    ++options_.SkippedDirs;
    if (code == NotEmpty)
        return;
    CheckNWError(QStringLiteral("Error deleting directory\r%1").arg(dirPath), code);
}

// Pairs BeginChanges with EndChanges on every way out of the scope, including an exception. An
// empty folder name makes it do nothing, which the outer bracket relies on when the list holds
// full paths.
struct ChangesBracket {
    TDeleteInteraction& ui;
    QString folder;
    ChangesBracket(TDeleteInteraction& u, const QString& f) : ui(u), folder(f)
    {
        if (!folder.isEmpty())
            ui.BeginChanges(folder);
    }
    ~ChangesBracket()
    {
        if (!folder.isEmpty())
            ui.EndChanges(folder);
    }
};

} // namespace

void DeleteDirectoryFiles(ConnHandle handle, const QString& dirPath, TDeleteOptions& options)
{
    // Tested before the Deletion is made, because its constructor dereferences Progress.
    if (!options.Progress)
        throw Exception(QStringLiteral("The deletion has no progress window"));
    Deletion deletion(handle, options);
    TDeleteInteraction& ui = *options.Progress;
    ChangesBracket outer(ui, dirPath);
    if (!dirPath.isEmpty())
        ui.ShowFolder(dirPath);
    ui.SetProgress(0);
    QStringList names;
    if (!options.FileList.isEmpty()) {
        // The list is used up here: clear() gives the moved-from member a definite empty state, so
        // a later call with the same options lists its own folder instead.
        names = std::move(options.FileList);
        options.FileList.clear();
        names.sort(Qt::CaseInsensitive);
    } else if (!dirPath.isEmpty()) {
        ListDirectory(handle, QStringLiteral("*"), dirPath, false, names);
    }
    std::unique_ptr<ChangesBracket> inner;
    QString openFolder;
    for (int i = 0; i < names.size(); ++i) {
        const QString path = dirPath.isEmpty() ? names[i] : JoinServerPath(dirPath, names[i]);
        if (dirPath.isEmpty()) {
            const QString folder = ExtractParentPath(path);
            if (folder.compare(openFolder, Qt::CaseInsensitive) != 0) {
                // The old bracket is closed first. Assigning alone would construct the new one
                // before destroying the old, and BeginChanges for the new folder would come before
                // EndChanges for the last.
                inner.reset();
                inner = std::make_unique<ChangesBracket>(ui, folder);
                openFolder = folder;
            }
        }
        ui.CheckAbort();
        // Based on the files already passed: the first of three shows 0, the third 67.
        ui.SetProgress(int(std::lround(i * 100.0 / names.size())));
        // What follows the parent may still start with a backslash, as in "\A.TXT"; it is removed
        // so that the mask sees "A.TXT".
        const QString name = path.mid(ExtractParentPath(path).size()).remove(QRegularExpression(QStringLiteral("^\\\\")));
        if (!deletion.Wanted(name))
            continue;
        deletion.DeleteFile(path);
    }
    inner.reset();
    if (!options.FilesOnly && !dirPath.isEmpty())
        deletion.RemoveFolder(dirPath);
}

void TDeleteInteraction::Pause(int ms)
{
    CheckAbort();
    QThread::msleep(ms);
}

// Returns false only when the search process did not start, and DeleteTree then does the work
// itself. Once started, the result is true even if an error ends the loop, so the tree is not
// walked a second time.
bool DeleteTreeWithAgent(::ConnRef ref, const QString& path, TDeleteOptions& options)
{
    TDelFilesProcess search(ref, path, options);
    if (!search.IsStarted())
        return false;
    TDeleteInteraction& ui = *options.Progress;
    TDelRProc& deletion = search.Deletion();
    const auto store = [&] {
        deletion.ReadCounters();
        options.SkippedFiles = deletion.SkippedFiles();
        options.SkippedDirs = deletion.SkippedDirs();
        options.DeletedFiles = deletion.DeletedFiles();
        options.DeletedDirs = deletion.DeletedDirs();
    };
    // The counters reach the options also when the run is aborted.
    struct StoreAtEnd {
        std::function<void()> store;
        // atEnd is declared after search, so it is destroyed first and the counters are read while
        // the process object still exists.
        ~StoreAtEnd() { store(); }
    } atEnd{store};
    while (search.QueryProgress() && search.LastError() == 0) {
        ui.CheckAbort();
        ui.ShowFolder(search.GetCurrentPath());
        if (search.QuestionCode() != 0) {
            search.QueryProgress();
            QString file = search.GetCurrentPath() + u'\\' + deletion.GetCurrentFile();
            {
                // The question shows the long form of the name, or the DOS form when no connection
                // opens. The scope ends before the user is asked, so it does not last through the
                // wait.
                ConnHandleScope conn(ref);
                if (conn.isOpen())
                    file = DosPathToLongPath(conn.handle(), file);
            }
            const QString message = search.QuestionCode() == 6
                                        ? QStringLiteral("Unable to delete file")
                                        : QStringLiteral("Unable to delete file because file is in use");
            // Starts as false for each question, since the choice travels in the reply: with the
            // box ticked Delete sends 20 instead of 19, and Ignore 18 instead of 17.
            bool applyToAll = false;
            switch (ui.Ask(message, file, false, applyToAll)) {
            case Answer::Delete: search.Answer(applyToAll ? 20 : 19, false); break;
            case Answer::Ignore: search.Answer(applyToAll ? 18 : 17, false); break;
            case Answer::Abort: throw EAbort();
            default: return true;
            }
        }
        store();
        ui.ShowInfo(DeleteCountersText(options));
        ui.Pause(300);
    }
    return true;
}

void DeleteTree(::ConnRef ref, const QString& path, TDeleteOptions& options)
{
    if (DeleteTreeWithAgent(ref, path, options)) {
        // The agent reports no entries: the views learn of the folder
        // once it is gone as a whole.
        if (!options.FilesOnly && options.DeletedDirs > 0 && options.SkippedFiles == 0 && options.SkippedDirs == 0)
            options.Progress->NotifyRemoved(path, true);
        return;
    }
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return;
    // When folders go too, each is removed right after its own files, so subfolders have to come
    // before their parent; otherwise the parent is refused as not empty and counted as skipped.
    WalkDirectoryTree(conn.handle(), path, [&](ConnHandle handle, const QString& directory) {
        DeleteDirectoryFiles(handle, directory, options);
    });
}

// Names in FileList are relative to dirPath, or full paths when dirPath is empty. With an empty
// FileList and a dirPath, the files of that folder that match the mask are deleted.
void DeleteFileList(::ConnRef ref, const QString& dirPath, TDeleteOptions& options)
{
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return;
    const bool savedFilesOnly = options.FilesOnly;
    // A list of files never removes the folder it came from.
    options.FilesOnly = true;
    struct Restore {
        TDeleteOptions& o;
        bool v;
        ~Restore() { o.FilesOnly = v; }
    } restore{options, savedFilesOnly};
    // Setting FilesOnly has just turned the mask on in Wanted. A caller that had it off gets "*",
    // so that the listed files are not filtered out; Mask keeps this value afterwards.
    if (!savedFilesOnly)
        options.Mask = QStringLiteral("*");
    DeleteDirectoryFiles(conn.handle(), dirPath, options);
}

QString DeleteCountersText(const TDeleteOptions& options)
{
    return QStringLiteral("Deleted Files: %1 Deleted Dirs: %2 Skipped Files: %3 Skipped Dirs: %4")
        .arg(options.DeletedFiles)
        .arg(options.DeletedDirs)
        .arg(options.SkippedFiles)
        .arg(options.SkippedDirs);
}
