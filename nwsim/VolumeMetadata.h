#pragma once
// The NetWare metadata of one volume, kept in an SQLite file beside the
// volume's folder: per entry its DOS name, attributes, owner, modifier,
// archiver, dates, inherited rights mask and directory space limit; the
// trustee assignments; the users' space restrictions; the deleted files
// kept for salvage.
//
// Entries are keyed by their real path below the volume's folder, names
// separated by '/', "" for the volume root.
#include "nwsim/Sqlite.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

struct sqlite3;

namespace nwsim {

using MetadataError = StorageError;

struct EntryMeta {
    QString dosName;
    std::uint32_t attributes = 0;
    std::uint32_t creator = 0;
    std::uint32_t modifier = 0;
    std::uint32_t archiver = 0;
    // Packed DOS date (high 16 bits) and time (low 16 bits).
    std::uint32_t created = 0;
    std::uint32_t modified = 0;
    std::uint32_t archived = 0;
    std::uint16_t accessDate = 0;
    std::uint16_t inheritedRights = 0x01FB;
    std::uint32_t maxSpace = 0; // 4 KB blocks; 0: no limit
};

struct SalvageEntry {
    QString path;
    QString dosName;
    std::uint64_t size = 0;
    std::uint32_t deleted = 0; // packed DOS date and time
    std::uint32_t deletor = 0;
    QString store; // file name in the volume's salvage folder
    std::uint32_t owner = 0; // the file's creator when it was deleted
    std::int64_t id = 0; // the row, set by salvage()
    // What the entry held when it was deleted, for the erased-entry record
    // and a recovery: packed DOS date-times, the last modifier, attributes.
    std::uint32_t created = 0;
    std::uint32_t modified = 0;
    std::uint32_t modifier = 0;
    std::uint32_t attributes = 0;
};

class VolumeMetadata {
public:
    // Opens or creates the file; throws MetadataError.
    explicit VolumeMetadata(const QString& dbPath);
    ~VolumeMetadata();
    VolumeMetadata(const VolumeMetadata&) = delete;
    VolumeMetadata& operator=(const VolumeMetadata&) = delete;

    std::optional<EntryMeta> entry(const QString& path);
    // The entries directly below parent, by path.
    QMap<QString, EntryMeta> children(const QString& parent);
    // An entry directly below parent, other than except, that has the DOS
    // name; "" when none has.
    QString pathWithDosName(const QString& parent, const QString& dosName, const QString& except);
    void putEntry(const QString& path, const EntryMeta& meta);
    // Drops the entry, everything below it and their trustees.
    void removeTree(const QString& path);
    // Moves the entry and everything below it (with trustees) to a new path.
    void moveTree(const QString& from, const QString& to);

    // Changes made while a batch lives reach the file in one transaction,
    // or none of them when it ends without commit(); batches nest.
    class Batch {
    public:
        explicit Batch(VolumeMetadata& metadata);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        void commit();

    private:
        VolumeMetadata& metadata_;
        bool open_ = true;
    };

    QList<std::pair<std::uint32_t, std::uint16_t>> trustees(const QString& path);
    void setTrustee(const QString& path, std::uint32_t objectId, std::uint16_t rights);
    // False when the object is no trustee of the path.
    bool removeTrustee(const QString& path, std::uint32_t objectId);

    // The raw limit as last set, nullopt when none was set.
    std::optional<std::uint32_t> userLimit(std::uint32_t objectId);
    void setUserLimit(std::uint32_t objectId, std::uint32_t limit);
    // Every limit set, by object id in ascending order.
    QList<std::pair<std::uint32_t, std::uint32_t>> userLimits();

    // The files (not folders) whose creator is the object.
    QList<QString> filesOwnedBy(std::uint32_t objectId);

    void addSalvage(const SalvageEntry& entry);
    QList<SalvageEntry> salvage();
    // The deleted files whose folder (the path's parent) is folder.
    QList<SalvageEntry> salvageIn(const QString& folder);
    std::optional<SalvageEntry> salvageEntry(std::int64_t id);
    void removeSalvage(std::int64_t id);
    // Sets the deletion date and owner of the deleted files of a path
    // (tests); how many there were.
    int setSalvageFacts(const QString& path, std::uint32_t deleted, std::uint32_t owner);

private:
    // The statement of that text, prepared at its first use and kept: the
    // entry look-ups and writes run several times for every request.
    SqliteStatement& prepared(const char* sql);
    // Forgets the remembered entries of the path and everything below it.
    void forgetTree(const QString& path);

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> statements_;
    // Entries as last read or written: every request looks up the entries
    // on its path, and every change passes through here. Dropped whole
    // when a batch is undone or it grows past MaxRemembered.
    QHash<QString, EntryMeta> remembered_;
    static constexpr qsizetype MaxRemembered = 256;
    // The users' space limits as last read or written (nullopt: none set):
    // every write of a file asks for its owner's.
    QHash<std::uint32_t, std::optional<std::uint32_t>> rememberedLimits_;
};

// The parent of a path ("" for an entry directly below the root).
QString parentPath(const QString& path);
QString joinPath(const QString& parent, const QString& name);

} // namespace nwsim
