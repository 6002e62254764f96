#pragma once
// One simulated volume: a folder holding the files under their long names,
// its metadata file beside it (VolumeMetadata) and a salvage folder for
// deleted files.
//
// Every name a client sends is looked up among the real entries of a
// folder, one name at a time, so a path cannot leave the volume: names of
// dots only are refused, symbolic links and special files are invisible,
// and each step is checked to stay below the volume's folder.
#include "nwsim/SimState.h"
#include "nwsim/VolumeMetadata.h"
#include "platform/nwwire/Records.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace nwsim {

// Who asks: the user's object id, the groups it is a member of, and
// whether it manages the server (all rights everywhere).
struct Identity {
    std::uint32_t userId = 0;
    QSet<std::uint32_t> ids;
    bool supervisor = false;
};

// Where a path leads.
struct Resolved {
    QString path; // real path below the volume's folder ("" the root)
    QString parent; // real path of the folder that holds it
    QString name; // the real name, or the name to create when missing
    bool exists = false;
    bool isDir = false;
};

class Volume {
public:
    // Opens (creating when missing) the folder below base ("<base>/<VOL>");
    // the metadata ("<base>/<VOL>.db") and the salvage folder
    // ("<base>/<VOL>.salvage") are made when first needed.
    Volume(SimState& state, const QString& server, int index, const QString& base, std::uint32_t defaultOwner);

    const QString& server() const { return server_; }
    const VolumeConfig& config() const;
    VolumeConfig& config();
    QString name() const { return config().name; }
    int number() const { return index_; }
    bool mounted() const { return config().mounted; }
    bool hasNameSpace(int nameSpace) const { return config().nameSpaces.contains(nameSpace); }
    QString folder() const { return folder_; }
    // Opened (created) at the first use. Throws MetadataError.
    VolumeMetadata& metadata();
    // Closes the metadata file until its next use (it holds files open).
    void releaseMetadata() { metaStore_.reset(); }
    bool metadataOpen() const { return bool(metaStore_); }

    // Looks names up from the folder start on in a name space. A missing
    // last name gives exists false (name: what to create); a missing or
    // non-folder name on the way gives 0x899C, as do names of dots only,
    // names with control characters and steps that leave the folder.
    std::int32_t resolve(const QString& start, const QStringList& names, int nameSpace, Resolved& out);

    struct Child {
        QString name;
        bool isDir = false;
        EntryMeta meta;
    };
    // The entries of a folder with their metadata, sorted by name ignoring
    // case; entries new on disk get metadata and a DOS name here.
    QList<Child> children(const QString& folder);
    // How many times a folder was listed (tests of the scans' cost).
    std::uint64_t folderReads() const { return folderReads_; }
    // The metadata of an existing entry (made when missing).
    EntryMeta meta(const QString& path);
    void putMeta(const QString& path, const EntryMeta& meta) { metadata().putEntry(path, meta); }

    // The entry's name in the name space (the volume's name for the root).
    QString nameIn(const QString& path, int nameSpace);
    // "VOL:DIR\NAME" with the names in the name space.
    QString displayPath(const QString& path, int nameSpace);
    QString absolute(const QString& path) const;
    // Whether an absolute path leads to an entry inside the volume's folder.
    bool contains(const QString& absolutePath) const { return insideFolder(absolutePath); }

    // The rights of who on an entry: trustee assignments of who's ids
    // replace what is inherited from above, which the entry's inherited
    // rights mask filters; the supervisor right gives every right below.
    std::uint16_t effectiveRights(const QString& path, const Identity& who);
    // True when who's rights on the entry come from an assignment of no
    // rights at all (on the entry or the nearest folder above it that
    // assigns him anything): the server then hides his rights there.
    bool rightsDenied(const QString& path, const Identity& who);

    // The information record of an entry, its name in nameSpace.
    nwwire::EntryInfoRecord entryRecord(const QString& path, int nameSpace);
    nwwire::VolumeInfoRecord basicInfo();
    nwwire::ExtendedVolumeInfoRecord extendedInfo(std::uint32_t directoryObjectId);

    // Space in 4 KB blocks: of the files below a folder, of an object's
    // files, and what the volume has left.
    std::uint64_t usedBlocksBelow(const QString& folder) const;
    std::uint64_t blocksOwnedBy(std::uint32_t objectId);
    std::uint64_t freeBlocks();
    // freeBlocks() for a file about to grow by blocks; recounted only when
    // the last count is old or the volume is getting full.
    bool hasRoomFor(std::uint64_t blocks);
    // The raw restriction of an object (0x40000000 when none was set).
    std::uint32_t userLimit(std::uint32_t objectId);
    // 0, or 0x8901 when growing the file from oldSize to newSize breaks the
    // volume's free space, a folder's limit or the owner's restriction.
    std::int32_t checkGrowth(const QString& path, std::uint64_t oldSize, std::uint64_t newSize, std::uint32_t owner);

    // Changes; each returns 0 or a completion code. name must be valid
    // for the name space it was given in (checked by the caller).
    std::int32_t createFile(const QString& parent, const QString& name, std::uint32_t creator, QString& path);
    std::int32_t createDirectory(const QString& parent, const QString& name, std::uint32_t creator);
    // Moves a file to the salvage folder and remembers it.
    // Keeps the file for salvage unless it or its folder is marked Purge
    // Immediate.
    std::int32_t deleteFile(const QString& path, std::uint32_t deletor);
    std::int32_t removeDirectory(const QString& path);
    // Removes a deleted file for good.
    std::int32_t purgeDeleted(const SalvageEntry& entry);
    // Brings a deleted file back into its folder under name (a valid name
    // the caller checked), with the creator, dates and attributes it had;
    // 0x8992 when the name is taken.
    std::int32_t recoverDeleted(const SalvageEntry& entry, const QString& name);
    std::int32_t rename(const QString& from, const QString& toParent, const QString& toName);
    // Marks a file as read today (its last-access date).
    void touchAccessed(const QString& path);
    // Marks a file as written by who now.
    void touchModified(const QString& path, std::uint32_t modifier);

    static constexpr std::uint32_t NoUserLimit = 0x40000000;
    // A folder limit of -1: no space at all below the folder.
    static constexpr std::uint32_t NoSpaceLimit = 0xFFFFFFFF;

private:
    struct Usage {
        std::uint64_t clusters = 0; // of the files, the baseline included
        std::uint32_t files = 0;
        std::uint32_t dirs = 0;
        std::uint64_t salvageClusters = 0;
        std::uint32_t salvageFiles = 0;
    };
    Usage usage();
    std::uint64_t totalClusters() const;
    std::uint64_t reservedClusters() const;
    std::uint32_t totalDirEntries() const;
    std::uint64_t clusterBytes() const { return std::uint64_t(config().blockKB) * 1024; }
    bool insideFolder(const QString& absolutePath) const;
    bool plainStepsBelowFolder(const QString& absolutePath) const;
    EntryMeta defaultMeta(const QString& path, bool isDir, const QString& dosName);
    QSet<QString> dosNamesIn(const QString& folder, const QString& except = {});
    // generateDosName(longName, dosNamesIn(folder, except)), reading the
    // folder only when the name is no 8.3 name of its own or is taken.
    QString freeDosName(const QString& folder, const QString& longName, const QString& except);

    SimState& state_;
    QString server_;
    int index_;
    QString folder_;
    QString canonicalFolder_;
    QString salvageFolder_;
    std::uint32_t defaultOwner_;
    QString metaPath_;
    std::unique_ptr<VolumeMetadata> metaStore_;
    // What checkGrowth last counted free, less the growth it allowed since.
    QElapsedTimer freeCountedAt_;
    std::uint64_t freeSinceCount_ = 0;
    std::uint64_t folderReads_ = 0;
};

} // namespace nwsim
