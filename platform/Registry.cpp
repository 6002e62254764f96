/*
 * Keeps registry keys and typed values as rows in one SQLite file per root, and hands out handles
 * that name a key by its row id. A key operation parses and case-folds the path or value name,
 * then runs a lambda inside a read or write transaction of the RegistryStore. Operations that need
 * the handle's key look its id up again first, so a key deleted meanwhile gives an error and not
 * an empty answer. Keys are found by fpath, the folded full path, while path and name keep the
 * case as written. Changes are stamped with touch() on the key or its parent.
 */
#include "platform/Registry.h"

#include "platform/Paths.h"
#include "platform/RegistryStore.h"

#include <sqlite3.h>

#include <limits>

namespace platform {
namespace {

using detail::RegistryStore;
using Transaction = RegistryStore::Transaction;

// Windows' own limit for value names.
constexpr qsizetype kMaxValueNameLength = 16383;

// One row of the keys table. For the key "Software\FS1", path is "Software\FS1" and fpath is
// "\software\fs1", with a leading separator; for the root key both are empty. The root's parent is
// NULL in the table and reads as 0 here.
struct KeyRow {
    qint64 id = 0;
    qint64 parent = 0;
    QString path;
    QString fpath;
    qint64 lastWrite = 0;
};

// Takes the first row at most, which is enough because both callers search a unique column. Fields
// are filled by position, so a SELECT used here has to list id, parent, path, fpath and last_write
// in this order.
std::optional<KeyRow> rowOf(RegistryStore::Query& q)
{
    if (!q.next())
        return std::nullopt;
    return KeyRow{q.integer(0), q.integer(1), q.text(2), q.text(3), q.integer(4)};
}

// The caller passes fpath already folded, since SQLite compares it byte for byte. The row is
// copied out before the query is destroyed, so the result outlives the statement.
std::optional<KeyRow> findKey(Transaction& tx, const QString& fpath)
{
    auto q = tx.query("SELECT id, parent, path, fpath, last_write FROM keys WHERE fpath = ?", fpath);
    return rowOf(q);
}

KeyRow rootKey(Transaction& tx, RegRoot root)
{
    // The schema script inserts the root key as the row with the empty fpath.
    if (auto row = findKey(tx, QString()))
        return *row;
    throw RegistryError(QStringLiteral("The registry file %1 is damaged: it has no root key")
                            .arg(Registry::filePath(root)));
}

// The key a handle names, or the error every operation on a deleted key gives.
KeyRow requireKey(Transaction& tx, qint64 id, const QString& fullName)
{
    // Searches by id and not by path: AUTOINCREMENT never gives an id out twice, so a key created
    // again under the old path does not bring an old handle back to life.
    auto q = tx.query("SELECT id, parent, path, fpath, last_write FROM keys WHERE id = ?", id);
    if (auto row = rowOf(q))
        return *row;
    throw RegistryError(QStringLiteral("The key '%1' has been deleted").arg(fullName));
}

// Marks a key as changed by this write.
void touch(Transaction& tx, qint64 id)
{
    // max() keeps the time from running backwards after a clock change: with 5000 stored and a
    // clock at 4000 the row stays at 5000. seq takes the number of this write all the same.
    tx.query("UPDATE keys SET last_write = max(last_write, ?), seq = ? WHERE id = ?", tx.now(), tx.stamp(), id).run();
}

QString qualified(RegRoot root, const QString& path)
{
    return path.isEmpty() ? Registry::rootName(root) : Registry::rootName(root) + QLatin1Char('\\') + path;
}

void checkValueName(const QString& name)
{
    // The size counts UTF-16 units. The message quotes the first 20 so that an overlong name does
    // not fill it.
    if (name.size() > kMaxValueNameLength)
        throw RegistryError(QStringLiteral("The value name '%1...' is longer than %2 characters")
                                .arg(name.left(20))
                                .arg(kMaxValueNameLength));
}

// A multi-string is stored as its entries in UTF-8, each ended by a NUL, so
// that an empty list and a list of one empty entry stay apart.
QByteArray encodeMultiString(const QString& name, const QStringList& entries)
{
    QByteArray data;
    for (const QString& entry : entries) {
        // A NUL inside an entry would read back as its end and split it in two, so the whole list
        // is refused. writeMultiString() encodes before the write transaction starts, so nothing
        // has changed by then.
        if (entry.contains(QChar(0)))
            throw RegistryError(QStringLiteral("An entry of the multi-string '%1' contains a NUL character").arg(name));
        data += entry.toUtf8();
        data += '\0';
    }
    return data;
}

// Reverses encodeMultiString(). No bytes give an empty list; a single NUL is chopped to nothing,
// which split() returns as one empty entry; "a", NUL, NUL becomes "a", NUL and then the entries
// "a" and "".
QStringList decodeMultiString(QByteArray data)
{
    if (data.isEmpty())
        return {};
    // The last NUL ends an entry and does not separate two, so leaving it in would add an empty
    // entry to each list. Data without it still decodes, with the rest taken as the last entry.
    if (data.endsWith('\0'))
        data.chop(1);
    QStringList entries;
    for (const QByteArray& entry : data.split('\0'))
        entries.append(QString::fromUtf8(entry));
    return entries;
}

// Turns a missing value into an error for the reads without a default. A value of the wrong type
// never gets here, because readValue() has thrown already.
QVariant required(const std::optional<QVariant>& value, const QString& name, const QString& keyName)
{
    if (!value)
        throw RegistryError(QStringLiteral("Value '%1' not found in '%2'").arg(name, keyName));
    return *value;
}

} // namespace

RegistryError::RegistryError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

// --- Registry --------------------------------------------------------------

QString Registry::rootName(RegRoot root)
{
    return root == RegRoot::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_LOCAL_MACHINE");
}

QString Registry::filePath(RegRoot root)
{
    // The root's name is also its file name, so changing the text in rootName() would make the
    // program look for a different file.
    return paths::configFolder() + QLatin1Char('/') + rootName(root) + QStringLiteral(".db");
}

qint64 Registry::changeCounter(RegRoot root)
{
    return RegistryStore::forRoot(root)->changeCounter();
}

void Registry::reopen()
{
    RegistryStore::closeAll();
}

void Registry::writeTogether(RegRoot root, const std::function<void()>& body)
{
    // The transaction passed in goes unused: body writes through RegistryKey handles, whose own
    // write() calls reach the same store while this one is open and become part of it.
    RegistryStore::forRoot(root)->writeDurable([&](Transaction&) { body(); });
}

// --- RegistryKey: opening --------------------------------------------------

RegistryKey::RegistryKey(std::shared_ptr<detail::RegistryStore> store, qint64 id, QString path)
    : m_store(std::move(store)), m_root(m_store->root()), m_id(id), m_path(std::move(path))
{
}

RegistryKey RegistryKey::create(RegRoot root, const QString& path)
{
    // Parsing comes first, so a malformed path is refused before the store is opened or its file
    // created.
    const QStringList segments = detail::parseKeyPath(path, false);
    return createBelow(RegistryStore::forRoot(root), nullptr, segments);
}

std::optional<RegistryKey> RegistryKey::open(RegRoot root, const QString& path)
{
    const QStringList segments = detail::parseKeyPath(path, true);
    auto store = RegistryStore::forRoot(root);
    // The empty path folds to the empty string, which is the root key's fpath, so the root needs
    // no case of its own.
    const auto row = store->read([&](Transaction& tx) { return findKey(tx, detail::foldedPath(segments)); });
    if (!row)
        return std::nullopt;
    return RegistryKey(store, row->id, row->path);
}

bool RegistryKey::exists(RegRoot root, const QString& path)
{
    return open(root, path).has_value();
}

QString RegistryKey::fullName() const
{
    return qualified(m_root, m_path);
}

bool RegistryKey::exists() const
{
    // Does not use requireKey(), since here a missing row is the answer and not an error.
    return m_store->read([&](Transaction& tx) {
        return tx.query("SELECT 1 FROM keys WHERE id = ?", m_id).next();
    });
}

std::optional<RegistryKey> RegistryKey::openSubKey(const QString& path) const
{
    const QStringList segments = detail::parseKeyPath(path, false);
    // Base and subkey are looked up in one read transaction, so both come from the same state of
    // the file. A deleted base throws; nullopt means that the base is there and the subkey is not.
    const auto row = m_store->read([&](Transaction& tx) {
        const KeyRow base = requireKey(tx, m_id, fullName());
        return findKey(tx, base.fpath + detail::foldedPath(segments));
    });
    if (!row)
        return std::nullopt;
    return RegistryKey(m_store, row->id, row->path);
}

RegistryKey RegistryKey::createSubKey(const QString& path)
{
    return createBelow(m_store, this, detail::parseKeyPath(path, false));
}

// Looks for the whole path in a read first, and if it is missing walks down from the base in a
// write, adding the keys that are not there. The walk checks each level again, because another
// program may have created some of them between the two transactions.
RegistryKey RegistryKey::createBelow(const std::shared_ptr<detail::RegistryStore>& store, const RegistryKey* base,
                                     const QStringList& segments)
{
    // Runs once in each transaction instead of keeping the first result, so a base deleted between
    // the read and the write is noticed.
    auto baseRow = [&](Transaction& tx) {
        return base ? requireKey(tx, base->m_id, base->fullName()) : rootKey(tx, store->root());
    };
    // Most creates find the key there already: look without taking the
    // write lock first.
    const auto existing = store->read([&](Transaction& tx) {
        return findKey(tx, baseRow(tx).fpath + detail::foldedPath(segments));
    });
    if (existing)
        return RegistryKey(store, existing->id, existing->path);

    const KeyRow created = store->write([&](Transaction& tx) {
        KeyRow current = baseRow(tx);
        // For "Software\A\B" with just Software present, the first round finds it and moves on,
        // the second inserts A below it and the third inserts B below A. An error on the way
        // undoes the whole chain, as it is one transaction.
        for (const QString& segment : segments) {
            const QString fpath = current.fpath + QLatin1Char('\\') + segment.toCaseFolded();
            if (auto found = findKey(tx, fpath)) {
                current = *found;
                continue;
            }
            // Builds on the stored path of the parent: "software\New" below an existing "Software"
            // becomes "Software\New". The root's path is empty and gets no separator, unlike
            // fpath, which always starts with one.
            const QString path = current.path.isEmpty() ? segment : current.path + QLatin1Char('\\') + segment;
            tx.query("INSERT INTO keys(parent, name, path, fpath, last_write, seq) VALUES(?, ?, ?, ?, ?, ?)",
                     current.id, segment, path, fpath, tx.now(), tx.stamp())
                .run();
            touch(tx, current.id);
            // The UPDATE in touch() leaves the last insert id alone, so this is still the id of
            // the key just added.
            current = KeyRow{tx.lastInsertId(), current.id, path, fpath, tx.now()};
        }
        return current;
    });
    return RegistryKey(store, created.id, created.path);
}

// --- RegistryKey: deleting keys --------------------------------------------

bool RegistryKey::deleteSubKey(const QString& path)
{
    // At least one segment is required, so the target is always below the base. It can never be
    // the root key, and its parent is a real row that touch() can stamp.
    const QStringList segments = detail::parseKeyPath(path, false);
    return m_store->write([&](Transaction& tx) {
        const KeyRow base = requireKey(tx, m_id, fullName());
        const auto target = findKey(tx, base.fpath + detail::foldedPath(segments));
        if (!target)
            return false;
        // Checked inside the write transaction, so no other program can add a subkey between this
        // test and the DELETE.
        if (tx.query("SELECT 1 FROM keys WHERE parent = ? LIMIT 1", target->id).next())
            throw RegistryError(QStringLiteral("Cannot delete the key '%1' because it has subkeys")
                                    .arg(qualified(m_root, target->path)));
        // The schema has no foreign keys, so values do not go away with their key. Without this
        // statement they would stay behind as rows that no key owns.
        tx.query("DELETE FROM vals WHERE key = ?", target->id).run();
        tx.query("DELETE FROM keys WHERE id = ?", target->id).run();
        touch(tx, target->parent);
        return true;
    });
}

bool RegistryKey::deleteSubKeyTree(const QString& path)
{
    const QStringList segments = detail::parseKeyPath(path, false);
    return m_store->write([&](Transaction& tx) {
        const KeyRow base = requireKey(tx, m_id, fullName());
        const auto target = findKey(tx, base.fpath + detail::foldedPath(segments));
        if (!target)
            return false;
        const auto below = detail::subtreeOf(target->fpath);
        // Values go first, because the inner SELECT finds the keys below the target through rows
        // that the next statement removes.
        tx.query("DELETE FROM vals WHERE key = ? OR key IN (SELECT id FROM keys WHERE fpath >= ? AND fpath < ?)",
                 target->id, below.first, below.end)
            .run();
        // The range covers what lies below the target but not the target, which is why its id is
        // named separately. For "\a" it takes in "\a\b" and leaves "\ab" alone.
        tx.query("DELETE FROM keys WHERE id = ? OR (fpath >= ? AND fpath < ?)", target->id, below.first, below.end)
            .run();
        touch(tx, target->parent);
        return true;
    });
}

// --- RegistryKey: enumeration and values -----------------------------------

QStringList RegistryKey::subKeyNames() const
{
    return m_store->read([&](Transaction& tx) {
        requireKey(tx, m_id, fullName());
        QStringList names;
        // Siblings share the fpath of their parent as a prefix, so ordering by fpath orders them
        // by folded name. The index on (parent, fpath) supplies that order without a sort.
        auto q = tx.query("SELECT name FROM keys WHERE parent = ? ORDER BY fpath", m_id);
        while (q.next())
            names.append(q.text(0));
        return names;
    });
}

QStringList RegistryKey::valueNames() const
{
    return m_store->read([&](Transaction& tx) {
        requireKey(tx, m_id, fullName());
        QStringList names;
        auto q = tx.query("SELECT name FROM vals WHERE key = ? ORDER BY fname", m_id);
        while (q.next())
            names.append(q.text(0));
        return names;
    });
}

QDateTime RegistryKey::lastWriteTime() const
{
    const qint64 ms = m_store->read([&](Transaction& tx) { return requireKey(tx, m_id, fullName()).lastWrite; });
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

RegType RegistryKey::valueType(const QString& name) const
{
    return m_store->read([&](Transaction& tx) {
        requireKey(tx, m_id, fullName());
        auto q = tx.query("SELECT type FROM vals WHERE key = ? AND fname = ?", m_id, name.toCaseFolded());
        return q.next() ? static_cast<RegType>(q.integer(0)) : RegType::None;
    });
}

bool RegistryKey::deleteValue(const QString& name)
{
    return m_store->write([&](Transaction& tx) {
        requireKey(tx, m_id, fullName());
        tx.query("DELETE FROM vals WHERE key = ? AND fname = ?", m_id, name.toCaseFolded()).run();
        // changes() counts the rows of the latest statement, so it has to be read before touch()
        // runs its UPDATE. A name that was not there leaves the key's time as it was.
        if (tx.changes() == 0)
            return false;
        touch(tx, m_id);
        return true;
    });
}

// Common path of the typed reads. It gives nullopt just for a missing value; a wrong type or
// unusable data throws, so the overloads with a default cannot hide either. Multi-strings come
// back as raw bytes for decodeMultiString().
std::optional<QVariant> RegistryKey::readValue(const QString& name, RegType expected) const
{
    return m_store->read([&](Transaction& tx) -> std::optional<QVariant> {
        requireKey(tx, m_id, fullName());
        auto q = tx.query("SELECT type, data FROM vals WHERE key = ? AND fname = ?", m_id, name.toCaseFolded());
        if (!q.next())
            return std::nullopt;
        if (static_cast<RegType>(q.integer(0)) != expected)
            throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
        // The file may have been edited by hand: check what SQLite holds.
        const int stored = q.storageClass(1);
        switch (expected) {
        case RegType::String:
            if (stored == SQLITE_TEXT)
                return QVariant(q.text(1));
            break;
        case RegType::Integer:
            // SQLite holds 64-bit integers, so the range is checked here: 3000000000 counts as
            // damaged instead of wrapping to a negative number in readInteger().
            if (stored == SQLITE_INTEGER && q.integer(1) >= std::numeric_limits<qint32>::min()
                && q.integer(1) <= std::numeric_limits<qint32>::max())
                return QVariant(q.integer(1));
            break;
        case RegType::Binary:
        case RegType::MultiString:
            if (stored == SQLITE_BLOB)
                return QVariant(q.blob(1));
            break;
        case RegType::None:
            break;
        }
        throw RegistryError(QStringLiteral("The value '%1' of the key '%2' is damaged").arg(name, fullName()));
    });
}

void RegistryKey::writeValue(const QString& name, RegType type, const QVariant& data)
{
    checkValueName(name);
    m_store->write([&](Transaction& tx) {
        requireKey(tx, m_id, fullName());
        // On a name in other letter case the value keeps its first name.
        auto q = tx.query("INSERT INTO vals(key, fname, name, type, data) VALUES(?, ?, ?, ?, ?)"
                          " ON CONFLICT(key, fname) DO UPDATE SET type = excluded.type, data = excluded.data",
                          m_id, name.toCaseFolded(), name, static_cast<int>(type));
        // The overload of bind() picks the SQLite storage class, which readValue() later compares
        // with the type. Types other than String and Integer are stored as blobs, so a new type
        // needs a matching case in both places.
        if (type == RegType::String)
            q.bind(5, data.toString());
        else if (type == RegType::Integer)
            q.bind(5, data.toLongLong());
        else
            q.bind(5, data.toByteArray());
        q.run();
        touch(tx, m_id);
    });
}

QString RegistryKey::readString(const QString& name) const
{
    return required(readValue(name, RegType::String), name, fullName()).toString();
}

QString RegistryKey::readString(const QString& name, const QString& defaultValue) const
{
    const auto value = readValue(name, RegType::String);
    return value ? value->toString() : defaultValue;
}

qint32 RegistryKey::readInteger(const QString& name) const
{
    // The cast loses nothing, since readValue() lets through only what fits 32 bits.
    return static_cast<qint32>(required(readValue(name, RegType::Integer), name, fullName()).toLongLong());
}

qint32 RegistryKey::readInteger(const QString& name, qint32 defaultValue) const
{
    const auto value = readValue(name, RegType::Integer);
    return value ? static_cast<qint32>(value->toLongLong()) : defaultValue;
}

QByteArray RegistryKey::readBinary(const QString& name) const
{
    return required(readValue(name, RegType::Binary), name, fullName()).toByteArray();
}

QByteArray RegistryKey::readBinary(const QString& name, const QByteArray& defaultValue) const
{
    const auto value = readValue(name, RegType::Binary);
    return value ? value->toByteArray() : defaultValue;
}

QStringList RegistryKey::readMultiString(const QString& name) const
{
    return decodeMultiString(required(readValue(name, RegType::MultiString), name, fullName()).toByteArray());
}

QStringList RegistryKey::readMultiString(const QString& name, const QStringList& defaultValue) const
{
    const auto value = readValue(name, RegType::MultiString);
    return value ? decodeMultiString(value->toByteArray()) : defaultValue;
}

void RegistryKey::writeString(const QString& name, const QString& value)
{
    writeValue(name, RegType::String, value);
}

void RegistryKey::writeInteger(const QString& name, qint32 value)
{
    writeValue(name, RegType::Integer, qint64(value));
}

void RegistryKey::writeBinary(const QString& name, const QByteArray& value)
{
    writeValue(name, RegType::Binary, value);
}

void RegistryKey::writeMultiString(const QString& name, const QStringList& value)
{
    writeValue(name, RegType::MultiString, encodeMultiString(name, value));
}

} // namespace platform
