/*
 * Keeps a volume's metadata in an SQLite file: one row per entry keyed by its path, with trustee
 * assignments, space limits per object and the list of deleted files beside it. Reads of a single
 * entry or limit try an in-memory copy first, so code that changes those rows must also update or
 * drop the copies. Some queries reuse statements held by prepared(), the others compile their own
 * for each call. Changes that belong together run in a Batch, whose rollback empties the copies
 * too. Paths are relative to the volume, split by '/', with "" for the root.
 */
#include "nwsim/VolumeMetadata.h"

#include <QStringList>

#include <sqlite3.h>

namespace nwsim {

namespace {

using Statement = SqliteStatement;
using sqlite::exec;

// entryOf() reads these columns by position, so the order must change in both places together.
// putEntry() spells out a list of its own.
const char* const entryColumns =
    "dos_name, attributes, creator, modifier, archiver, created, modified, archived, accessed, irm, max_space";

// first is the position of dos_name in the row: 0 in entry(), 1 in children(), which selects the
// path ahead of these columns.
EntryMeta entryOf(const Statement& s, int first)
{
    EntryMeta m;
    m.dosName = s.text(first);
    m.attributes = std::uint32_t(s.integer(first + 1));
    m.creator = std::uint32_t(s.integer(first + 2));
    m.modifier = std::uint32_t(s.integer(first + 3));
    m.archiver = std::uint32_t(s.integer(first + 4));
    m.created = std::uint32_t(s.integer(first + 5));
    m.modified = std::uint32_t(s.integer(first + 6));
    m.archived = std::uint32_t(s.integer(first + 7));
    m.accessDate = std::uint16_t(s.integer(first + 8));
    m.inheritedRights = std::uint16_t(s.integer(first + 9));
    m.maxSpace = std::uint32_t(s.integer(first + 10));
    return m;
}

// Matches the path itself and everything below it, without LIKE (names
// may hold '%' and '_'): below "A/B" lies what sorts from "A/B/" up to
// "A/B0" ('0' follows '/'), a range the index finds.
const char* const subtree = "(path = ?1 OR (?1 = '' AND path <> ''))";
// For "A/B" this takes "A/B/x" but neither "A/B.txt" ('.' sorts before '/') nor "A/BC" ('C' sorts
// after '0'). "A/B" itself sorts before the range, so whereSubtree() adds it separately. This
// relies on the path column's default bytewise collation.
const char* const below = "(path >= ?1 || '/' AND path < ?1 || '0')";

// The root needs its own condition: with ?1 empty the range would run from "/" to "0" and miss a
// path such as "A". Callers bind the path as ?1.
std::string whereSubtree(const QString& path)
{
    return std::string(" WHERE ") + (path.isEmpty() ? subtree : (std::string("(path = ?1 OR ") + below + ")"));
}

} // namespace

// "A/B/C" gives "A/B". Both "A" and the root itself give "", so the result alone does not tell a
// top-level entry from the root.
QString parentPath(const QString& path)
{
    qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// Below the root no slash is added, which keeps paths free of a leading '/' and lets parentPath()
// undo the join.
QString joinPath(const QString& parent, const QString& name)
{
    return parent.isEmpty() ? name : parent + u'/' + name;
}

VolumeMetadata::VolumeMetadata(const QString& dbPath)
{
    db_ = sqlite::open(dbPath);
    try {
        exec(db_, "BEGIN;"
              "CREATE TABLE IF NOT EXISTS entries(path TEXT PRIMARY KEY, parent TEXT NOT NULL,"
              " dos_name TEXT NOT NULL, attributes INTEGER, creator INTEGER, modifier INTEGER, archiver INTEGER,"
              " created INTEGER, modified INTEGER, archived INTEGER, accessed INTEGER, irm INTEGER,"
              " max_space INTEGER);"
              "CREATE INDEX IF NOT EXISTS entries_parent ON entries(parent);"
              "CREATE TABLE IF NOT EXISTS trustees(path TEXT NOT NULL, object_id INTEGER NOT NULL,"
              " rights INTEGER NOT NULL, PRIMARY KEY(path, object_id));"
              "CREATE TABLE IF NOT EXISTS user_limits(object_id INTEGER PRIMARY KEY, limit_blocks INTEGER);"
              "CREATE TABLE IF NOT EXISTS salvage(id INTEGER PRIMARY KEY, path TEXT, dos_name TEXT,"
              " size INTEGER, deleted INTEGER, deletor INTEGER, store TEXT);"
              "COMMIT;");
        // Files of older simulator states have no owner column.
        // Files of older simulator states lack the later columns.
        QStringList columns;
        // The CREATE above leaves these columns out too, so a new file also gets them from the
        // loop below. Column 1 of table_info is the column name. Rows already there read 0 in an
        // added column.
        for (Statement info(db_, "PRAGMA table_info(salvage)"); info.step();)
            columns << info.text(1);
        for (const char* column : {"owner", "created", "modified", "modifier", "attributes"})
            if (!columns.contains(QLatin1String(column)))
                exec(db_, (std::string("ALTER TABLE salvage ADD COLUMN ") + column + " INTEGER DEFAULT 0;").c_str());
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the connection
        // has to be closed here.
        sqlite::close(db_);
        throw;
    }
}

VolumeMetadata::~VolumeMetadata()
{
    // The kept statements belong to the connection and must be gone before it closes.
    statements_.clear();
    sqlite::close(db_);
}

// Compiles a statement at its first use and rewinds it at later ones. Callers asking for the same
// SQL share one statement, so a result must be read to its end or copied before that SQL is asked
// for again.
SqliteStatement& VolumeMetadata::prepared(const char* sql)
{
    std::unique_ptr<SqliteStatement>& kept = statements_[sql];
    if (!kept)
        kept = std::make_unique<SqliteStatement>(db_, sql);
    else
        kept->reset();
    return *kept;
}

// Gives nothing for a path without a row, and does not remember that, so each such lookup queries
// the file again.
std::optional<EntryMeta> VolumeMetadata::entry(const QString& path)
{
    if (auto known = remembered_.constFind(path); known != remembered_.constEnd())
        return *known;
    static const std::string sql = std::string("SELECT ") + entryColumns + " FROM entries WHERE path = ?1";
    Statement& s = prepared(sql.c_str());
    s.bind(1, path);
    if (!s.step())
        return std::nullopt;
    EntryMeta m = entryOf(s, 0);
    // Stopping at the first row leaves the query active, which would keep SQLite's read
    // transaction open; the row is copied out before the reset ends it.
    s.reset();
    // A full cache is emptied as a whole rather than entry by entry; what is needed again is read
    // back from the file.
    if (remembered_.size() >= MaxRemembered)
        remembered_.clear();
    remembered_.insert(path, m);
    return m;
}

void VolumeMetadata::forgetTree(const QString& path)
{
    if (path.isEmpty()) {
        remembered_.clear();
        return;
    }
    // The added slash keeps a sibling such as "A/BC" remembered when "A/B" is forgotten.
    const QString below = path + u'/';
    remembered_.removeIf([&](const QHash<QString, EntryMeta>::iterator it) {
        return it.key() == path || it.key().startsWith(below);
    });
}

// Finds another entry of the folder that already uses the DOS name; except is the path allowed to
// hold it. The result is empty when there is none.
QString VolumeMetadata::pathWithDosName(const QString& parent, const QString& dosName, const QString& except)
{
    Statement& s = prepared("SELECT path FROM entries WHERE parent = ?1 AND dos_name = ?2 AND path <> ?3 LIMIT 1");
    s.bind(1, parent).bind(2, dosName).bind(3, except);
    if (!s.step())
        return {};
    QString path = s.text(0);
    s.reset();
    return path;
}

// Direct children only, keyed by full path. It neither reads nor fills the remembered entries.
QMap<QString, EntryMeta> VolumeMetadata::children(const QString& parent)
{
    Statement s(db_, (std::string("SELECT path, ") + entryColumns + " FROM entries WHERE parent = ?1 AND path <> ''")
                         .c_str());
    s.bind(1, parent);
    QMap<QString, EntryMeta> out;
    while (s.step())
        out.insert(s.text(0), entryOf(s, 1));
    return out;
}

// Writes the whole row, so a caller changing one field must pass the others as they were. The
// trustees of the path stay untouched.
void VolumeMetadata::putEntry(const QString& path, const EntryMeta& m)
{
    Statement& s = prepared("INSERT OR REPLACE INTO entries(path, parent, dos_name, attributes, creator, modifier,"
                            " archiver, created, modified, archived, accessed, irm, max_space)"
                            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    // The root gets the parent "/", which parentPath() yields for no relative path; with "" it
    // would count as a child of itself beside the top-level entries.
    s.bind(1, path).bind(2, path.isEmpty() ? QStringLiteral("/") : parentPath(path)).bind(3, m.dosName);
    s.bind(4, m.attributes).bind(5, m.creator).bind(6, m.modifier).bind(7, m.archiver);
    s.bind(8, m.created).bind(9, m.modified).bind(10, m.archived).bind(11, m.accessDate);
    s.bind(12, m.inheritedRights).bind(13, m.maxSpace);
    s.step();
    if (remembered_.size() >= MaxRemembered)
        remembered_.clear();
    remembered_.insert(path, m);
}

// Drops the entries and trustees of the path and all below it; "" empties both tables. Salvage
// rows and user limits stay. The two deletes are not grouped here, so a caller needing both or
// neither opens a Batch, as moveTree() does.
void VolumeMetadata::removeTree(const QString& path)
{
    const std::string where = whereSubtree(path);
    forgetTree(path);
    prepared(("DELETE FROM entries" + where).c_str()).bind(1, path).step();
    prepared(("DELETE FROM trustees" + where).c_str()).bind(1, path).step();
}

// Moves rows by swapping the leading part of their paths. From "A" to "X/B", the path "A/C" keeps
// substr("A/C", 2) = "/C" and becomes "X/B/C", while "A" keeps nothing and becomes "X/B". Rows
// left at the target would collide with the primary keys, so they are removed before the updates.
void VolumeMetadata::moveTree(const QString& from, const QString& to)
{
    Batch batch(*this);
    // Rows below the target that a replaced entry left behind go first.
    removeTree(to);
    // Copies under the target were dropped by removeTree(), so after the move both places are read
    // afresh from the file.
    forgetTree(from);
    for (const char* table : {"entries", "trustees"}) {
        const std::string sql =
            std::string("UPDATE ") + table + " SET path = ?2 || substr(path, length(?1) + 1)" + whereSubtree(from);
        prepared(sql.c_str()).bind(1, from).bind(2, to).step();
    }
    prepared(from.isEmpty() ? "UPDATE entries SET parent = ?2 || substr(parent, length(?1) + 1)"
                              " WHERE substr(parent, 1, length(?1) + 1) = ?1 || '/' OR parent = ?1"
                            : "UPDATE entries SET parent = ?2 || substr(parent, length(?1) + 1)"
                              " WHERE parent = ?1 OR (parent >= ?1 || '/' AND parent < ?1 || '0')")
        .bind(1, from)
        .bind(2, to)
        .step();
    // The update above changes the parent of what lies below the moved entry. The entry's own
    // parent is the folder that held it, which that update does not match, so it is set here under
    // the new path.
    prepared("UPDATE entries SET parent = ?2 WHERE path = ?1").bind(1, to).bind(2, parentPath(to)).step();
    batch.commit();
}

// A savepoint, unlike BEGIN, may be opened inside another, so moveTree() can run within a caller's
// batch. RELEASE and ROLLBACK TO act on the innermost savepoint of that name, so batches must end
// in reverse order of their start.
VolumeMetadata::Batch::Batch(VolumeMetadata& metadata) : metadata_(metadata)
{
    exec(metadata_.db_, "SAVEPOINT batch");
}

VolumeMetadata::Batch::~Batch()
{
    if (open_) {
        metadata_.remembered_.clear(); // what the batch wrote is undone
        metadata_.rememberedLimits_.clear();
        try {
            // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it
            // removes it.
            exec(metadata_.db_, "ROLLBACK TO batch; RELEASE batch");
        } catch (const StorageError&) {
            // Nothing more to undo with; the failure that ended the batch is reported.
        }
    }
}

void VolumeMetadata::Batch::commit()
{
    // open_ is cleared after the release, so if that throws, the destructor still rolls back.
    // Inside an outer batch the changes become final only when the outermost one is released.
    exec(metadata_.db_, "RELEASE batch");
    open_ = false;
}

// The order is that of the rowids, which an update of an assignment's rights or path leaves alone.
QList<std::pair<std::uint32_t, std::uint16_t>> VolumeMetadata::trustees(const QString& path)
{
    Statement& s = prepared("SELECT object_id, rights FROM trustees WHERE path = ?1 ORDER BY rowid");
    s.bind(1, path);
    QList<std::pair<std::uint32_t, std::uint16_t>> out;
    while (s.step())
        out.append({std::uint32_t(s.integer(0)), std::uint16_t(s.integer(1))});
    return out;
}

// Updates an existing row in place instead of replacing it, so the trustee keeps its rowid and its
// place in trustees(). Rights of 0 are stored as a row too, which differs from having no
// assignment.
void VolumeMetadata::setTrustee(const QString& path, std::uint32_t objectId, std::uint16_t rights)
{
    Statement s(db_, "INSERT INTO trustees(path, object_id, rights) VALUES(?1, ?2, ?3)"
                     " ON CONFLICT(path, object_id) DO UPDATE SET rights = excluded.rights");
    s.bind(1, path).bind(2, objectId).bind(3, rights).step();
}

bool VolumeMetadata::removeTrustee(const QString& path, std::uint32_t objectId)
{
    Statement s(db_, "DELETE FROM trustees WHERE path = ?1 AND object_id = ?2");
    s.bind(1, path).bind(2, objectId).step();
    // Counts the rows of the latest change on this connection, so no other statement may run
    // between the delete and this line.
    return sqlite3_changes(db_) > 0;
}

// An object without a row is remembered as well, as an empty optional, so asking again does not
// query the file.
std::optional<std::uint32_t> VolumeMetadata::userLimit(std::uint32_t objectId)
{
    if (const auto known = rememberedLimits_.constFind(objectId); known != rememberedLimits_.constEnd())
        return *known;
    Statement& s = prepared("SELECT limit_blocks FROM user_limits WHERE object_id = ?1");
    s.bind(1, objectId);
    std::optional<std::uint32_t> limit;
    if (s.step()) {
        limit = std::uint32_t(s.integer(0));
        s.reset();
    }
    rememberedLimits_.insert(objectId, limit);
    return limit;
}

void VolumeMetadata::setUserLimit(std::uint32_t objectId, std::uint32_t limit)
{
    // The copy is dropped rather than replaced, so the next userLimit() takes the value from the
    // file.
    rememberedLimits_.remove(objectId);
    Statement s(db_, "INSERT OR REPLACE INTO user_limits(object_id, limit_blocks) VALUES(?1, ?2)");
    s.bind(1, objectId).bind(2, limit).step();
}

QList<std::pair<std::uint32_t, std::uint32_t>> VolumeMetadata::userLimits()
{
    Statement s(db_, "SELECT object_id, limit_blocks FROM user_limits ORDER BY object_id");
    QList<std::pair<std::uint32_t, std::uint32_t>> out;
    while (s.step())
        out.append({std::uint32_t(s.integer(0)), std::uint32_t(s.integer(1))});
    return out;
}

// Rows with attribute bit 16 and the root are left out. No index covers creator, so this scans the
// whole table.
QList<QString> VolumeMetadata::filesOwnedBy(std::uint32_t objectId)
{
    Statement s(db_, "SELECT path FROM entries WHERE creator = ?1 AND (attributes & 16) = 0 AND path <> ''");
    s.bind(1, objectId);
    QList<QString> out;
    while (s.step())
        out << s.text(0);
    return out;
}

// e.id is not used: SQLite assigns the id. The size is stored as a signed 64-bit integer and cast
// back in salvageRow().
void VolumeMetadata::addSalvage(const SalvageEntry& e)
{
    Statement s(db_, "INSERT INTO salvage(path, dos_name, size, deleted, deletor, store, owner, created, modified,"
                     " modifier, attributes) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    s.bind(1, e.path).bind(2, e.dosName).bind(3, std::int64_t(e.size)).bind(4, e.deleted).bind(5, e.deletor);
    s.bind(6, e.store).bind(7, e.owner).bind(8, e.created).bind(9, e.modified).bind(10, e.modifier);
    s.bind(11, e.attributes).step();
}

namespace {

// salvageRow() fills SalvageEntry by position in this order, with id eighth, so the list, the
// initializer and the struct's fields must change together.
constexpr const char* salvageColumns =
    "path, dos_name, size, deleted, deletor, store, owner, id, created, modified, modifier, attributes";

SalvageEntry salvageRow(const Statement& s)
{
    return SalvageEntry{s.text(0),
                        s.text(1),
                        std::uint64_t(s.integer(2)),
                        std::uint32_t(s.integer(3)),
                        std::uint32_t(s.integer(4)),
                        s.text(5),
                        std::uint32_t(s.integer(6)),
                        s.integer(7),
                        std::uint32_t(s.integer(8)),
                        std::uint32_t(s.integer(9)),
                        std::uint32_t(s.integer(10)),
                        std::uint32_t(s.integer(11))};
}

} // namespace

QList<SalvageEntry> VolumeMetadata::salvage()
{
    Statement s(db_, (std::string("SELECT ") + salvageColumns + " FROM salvage ORDER BY id").c_str());
    QList<SalvageEntry> out;
    while (s.step())
        out << salvageRow(s);
    return out;
}

// Entries deleted directly from the folder, not from folders below it. The comparison is done by
// Qt, as SQLite's built-in NOCASE folds ASCII letters only, so each call reads the whole list.
QList<SalvageEntry> VolumeMetadata::salvageIn(const QString& folder)
{
    QList<SalvageEntry> out;
    for (const SalvageEntry& e : salvage())
        if (parentPath(e.path).compare(folder, Qt::CaseInsensitive) == 0)
            out << e;
    return out;
}

std::optional<SalvageEntry> VolumeMetadata::salvageEntry(std::int64_t id)
{
    Statement s(db_, (std::string("SELECT ") + salvageColumns + " FROM salvage WHERE id = ?1").c_str());
    s.bind(1, id);
    if (!s.step())
        return std::nullopt;
    SalvageEntry e = salvageRow(s);
    // id is the primary key, so no second row comes; the loop just runs the query to its end.
    while (s.step()) {
    }
    return e;
}

// Deletes the row alone and leaves the stored file to the caller. An unknown id changes nothing.
void VolumeMetadata::removeSalvage(std::int64_t id)
{
    Statement s(db_, "DELETE FROM salvage WHERE id = ?1");
    s.bind(1, id).run();
}

// Several deleted files may share a path, and each of them is changed; the result is their number,
// 0 when none matches. salvage() has finished reading before the first update, so no query is open
// on the table being changed.
int VolumeMetadata::setSalvageFacts(const QString& path, std::uint32_t deleted, std::uint32_t owner)
{
    int count = 0;
    for (const SalvageEntry& e : salvage())
        if (e.path.compare(path, Qt::CaseInsensitive) == 0) {
            Statement s(db_, "UPDATE salvage SET deleted = ?1, owner = ?2 WHERE id = ?3");
            s.bind(1, deleted).bind(2, owner).bind(3, e.id).run();
            ++count;
        }
    return count;
}

} // namespace nwsim
