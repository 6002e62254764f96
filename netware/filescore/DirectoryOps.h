#pragma once
// Small directory operations many commands share: subdirectories of a
// server folder (listed, probed, walked), and a new folder with a free
// default name. Handles come from the client library; the ...ByRef and
// ConnRef forms open one for the call and do nothing when it cannot be
// opened.
#include "netware/Connections.h"
#include "netware/DirEntries.h"

#include <QString>
#include <QStringList>
#include <functional>

// The text after the last '.' (one in the first position counts); "" when
// there is none.
QString ExtractExtension(const QString& name);
// The server's "no time" value 3166 (0x0C5E) is kept as 0.
inline std::uint16_t FilterTime(std::uint16_t time)
{
    return time == 0x0C5E ? 0 : time;
}

// The folder handle and name space an entry scan reads names in.
struct FolderScan {
    std::uint8_t dirHandle = 0;
    std::uint8_t nameSpace = 0;
};
// Scans the entries of path that match pattern, in the folder's own name
// space (long names where the volume has them); each goes to take, which
// returns false to stop. The ending code (0x89FF after the last entry), or
// -1 when the folder cannot be reached.
using FolderEntryTaker = std::function<bool(const TNWEntryInfo& entry, const FolderScan& scan)>;
std::int32_t ScanFolder(ConnHandle handle, const QString& path, std::uint16_t searchAttrs, const QString& pattern,
                        std::uint32_t infoMask, const FolderEntryTaker& take);

// Subdirectory names of path, sorted ignoring case; with convert the names
// are what the user sees (they are already text here, so convert only
// keeps the interface of the callers).
QStringList GetSubdirectories(ConnHandle handle, const QString& path, bool convert);
// Adds the names (or path + name with fullPaths) to list, through the
// agent when the directory-contents option allows it. Raises TNWException
// "Error getting file list" for a scan that ends with anything but "no
// more entries"; a folder that cannot be reached lists nothing.
void ListSubdirectories(ConnHandle handle, const QString& path, QStringList& list, bool fullPaths);
// One scan step: true when the folder has a subdirectory; false when it
// cannot be reached.
bool HasSubdirectories(ConnHandle handle, const QString& path);

// What the walk asks when a folder's callback fails: OK goes on, Abort
// ends the walk. The interface installs a message box; without one the
// walk goes on.
enum class WalkAnswer { Ok, Abort };
using WalkErrorQuestion = std::function<WalkAnswer(const QString& message)>;
WalkErrorQuestion SetWalkErrorQuestion(WalkErrorQuestion question);

// Calls callback for every folder of the tree, each after its
// subdirectories, the start folder last. EAbort passes on; other failures
// are asked about (above). False when the walk was aborted.
using WalkCallback = std::function<void(ConnHandle handle, const QString& directory)>;
bool WalkDirectoryTree(ConnHandle handle, const QString& path, const WalkCallback& callback);

// A directory's attributes.
void SetServerFileAttributes(ConnHandle handle, const QString& path, std::uint32_t attributes);
// File attributes (isFile) or a directory's.
void SetEntryAttributes(ConnHandle handle, const QString& path, std::uint32_t attributes, bool isFile);

// Whole trees, through a handle opened for the call (nothing happens when
// none can be opened). A failing folder is asked about as in the walk.
//
// The owner (creator) of a file or directory; with subDirs on a directory
// the owner of every folder of its tree and of each file in them (a file
// that refuses is passed over).
void SetOwner(ConnRef ref, const QString& path, bool isFile, std::uint32_t objectId, bool subDirs);
// The archiver of every folder of the tree; files keep theirs.
void SetArchiverTree(ConnRef ref, const QString& path, std::uint32_t objectId);
// The attributes of a directory, or with subDirs of every folder of its
// tree.
void SetDirAttributesTree(ConnRef ref, const QString& path, std::uint32_t attributes, bool subDirs);
// Writes the inherited rights mask of a file or directory. A hidden or
// system entry the server does not find that way (0x89FF) has those bits
// cleared for the write and put back after it. Raises TNWException "Error
// setting inheritance mask of\r<path>".
void SetInheritedRightsMask(ConnRef ref, const QString& path, bool isFile, std::uint16_t mask);

// Makes "NEWDIR", "NEWDIR1", "NEWDIR2", ... (DOS-only volumes) or "New
// Folder", "New Folder(1)", ... (long names) below parentPath, the first
// free one, and returns its name; "" when no handle could be opened.
// Raises TNWException "Error creating directory" when the server refuses.
QString CreateNewDirectory(ConnRef ref, const QString& parentPath);
