/*
 * Opens and guards the SQLite file behind a registry root, and holds the path and statement
 * helpers for the key code. forRoot() hands out one shared store per root. Its constructor checks
 * permissions, opens the connection, looks for damage, sets the journal mode and then creates or
 * verifies the schema; the order matters, since a damaged file has to be refused before the later
 * steps write to it. Statements are prepared once per connection and cached; a Query borrows one
 * and resets it at its end. Errors from SQLite become exceptions in fail(), except in the quiet
 * rollback helpers.
 */
#include "platform/RegistryStore.h"

#include "platform/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::detail {
namespace {

// "KALR": marks our files, so that some other SQLite database put in the
// place of a registry file is refused rather than written into.
constexpr int kApplicationId = 0x4B414C52;
// Has to equal the user_version set at the end of kSchema, or a file just created would be refused
// as an unknown format the next time it is opened.
constexpr int kSchemaVersion = 1;
// Windows' own limit for one segment of a key name.
constexpr qsizetype kMaxKeyNameLength = 255;

const char* const kSchema = R"sql(
CREATE TABLE meta(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
INSERT INTO meta(name, value) VALUES('changes', 0);
CREATE TABLE keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER,
    name TEXT NOT NULL,
    path TEXT NOT NULL,
    fpath TEXT NOT NULL UNIQUE,
    last_write INTEGER NOT NULL,
    seq INTEGER NOT NULL);
CREATE INDEX keys_by_parent ON keys(parent, fpath);
CREATE TABLE vals(
    key INTEGER NOT NULL,
    fname TEXT NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    data,
    PRIMARY KEY(key, fname)) WITHOUT ROWID;
INSERT INTO keys(id, parent, name, path, fpath, last_write, seq)
    VALUES(1, NULL, '', '', '', CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER), 0);
PRAGMA application_id = 1262570578;
PRAGMA user_version = 1;
)sql";
static_assert(kApplicationId == 1262570578, "the schema text repeats the application id");

// Guards both arrays below. They are indexed by the RegRoot value, 0 for CurrentUser and 1 for
// LocalMachine, so another root needs larger arrays.
std::mutex g_storesMutex;
std::array<std::shared_ptr<RegistryStore>, 2> g_stores;
// Why a root's file was refused as damaged; empty while it is not.
std::array<QString, 2> g_damaged;

// SQLite creates files as 0644; the registry holds stored logins, so the
// file exists with 0600 before SQLite opens it (the -wal and -shm files
// take the database file's mode).
void createPrivateFile(const QString& file)
{
    const QByteArray native = QFile::encodeName(file);
    // There is no O_TRUNC, so an existing file keeps its contents. A new one has zero bytes, which
    // SQLite takes as an empty database and prepareSchema() then fills.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw RegistryError(QStringLiteral("Cannot open the registry file %1: %2")
                                .arg(file, QString::fromLocal8Bit(strerror(errno))));
    struct stat st {};
    // The mode given to open() applies to new files only. An existing file with 0644 has 0644 &
    // 077 = 044 left over and is narrowed to 0600.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    ::close(fd);
}

// What keeps the registry file from being written, empty when nothing
// does. A clear owner's write bit counts even where the process could
// write anyway (as root): the user made the file or folder read-only.
QString whatIsReadOnly(const QString& file, const QString& folder)
{
    // The folder counts too, because SQLite creates its journal files next to the database.
    // access() adds what the mode bits do not show, such as a file system mounted read-only. A
    // path that cannot be examined is not reported as read-only.
    const QByteArray nativeFolder = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(nativeFolder.constData(), &st) == 0
        && ((st.st_mode & S_IWUSR) == 0 || ::access(nativeFolder.constData(), W_OK) != 0))
        return QStringLiteral("The folder %1 of the registry file %2 is read-only").arg(folder, file);
    const QByteArray nativeFile = QFile::encodeName(file);
    if (::stat(nativeFile.constData(), &st) == 0
        && ((st.st_mode & S_IWUSR) == 0 || ::access(nativeFile.constData(), W_OK) != 0))
        return QStringLiteral("The registry file %1 is read-only").arg(file);
    return {};
}

} // namespace

// Splits a path into checked segments in their original case: "\Software\FS1\" gives "Software"
// and "FS1". Just one separator is dropped at each end, so "\\a" still has an empty segment and is
// refused. "\" alone counts as empty.
QStringList parseKeyPath(const QString& path, bool allowEmpty)
{
    QStringView text(path);
    if (text.startsWith(u'\\'))
        text = text.mid(1);
    if (text.endsWith(u'\\'))
        text.chop(1);
    if (text.isEmpty()) {
        if (allowEmpty)
            return {};
        throw RegistryError(QStringLiteral("The key name is empty"));
    }
    QStringList segments;
    for (QStringView segment : text.split(u'\\')) {
        if (segment.isEmpty())
            throw RegistryError(QStringLiteral("The key path '%1' has an empty key name in it").arg(path));
        if (segment.size() > kMaxKeyNameLength)
            throw RegistryError(QStringLiteral("The key name '%1...' is longer than %2 characters")
                                    .arg(segment.left(20).toString())
                                    .arg(kMaxKeyNameLength));
        if (segment.contains(QChar(0)))
            throw RegistryError(QStringLiteral("The key path '%1' contains a NUL character").arg(path));
        segments.append(segment.toString());
    }
    return segments;
}

// Puts a separator before each segment, so "Software", "FS1" becomes "\software\fs1" and no
// segments give the root's empty fpath. The result can therefore be appended directly to the fpath
// of a base key. createBelow() builds the same form level by level, and the two have to agree.
QString foldedPath(const QStringList& segments)
{
    QString folded;
    for (const QString& segment : segments)
        folded += QLatin1Char('\\') + segment.toCaseFolded();
    return folded;
}

// Gives a half-open range for SQL: begin is included, end is not. For "\a" it runs from "\a\" up
// to "\a]", which holds "\a\b" and "\a\b\c" but neither "\a" itself nor its sibling "\ab".
SubtreeRange subtreeOf(const QString& fpath)
{
    // Segments never hold "\", and "]" is the next character after it.
    return {fpath + QLatin1Char('\\'), fpath + QLatin1Char(']')};
}

// --- Query -----------------------------------------------------------------

RegistryStore::Query::Query(RegistryStore& store, sqlite3_stmt* statement)
    : m_store(store), m_statement(statement)
{
}

// The statement belongs to the store's cache, so it is made ready for its next user and not
// finalized. The reset also ends the read the statement may still have open, and clearing the
// bindings frees the copied values.
RegistryStore::Query::~Query()
{
    if (!m_statement)
        return;
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

void RegistryStore::Query::bind(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_statement, index, value); rc != SQLITE_OK)
        m_store.fail(rc);
}

void RegistryStore::Query::bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length is passed in bytes, so SQLite does not stop at a NUL inside the text.
    // SQLITE_TRANSIENT makes it copy the bytes, which is needed because utf8 is gone when this
    // function returns.
    if (const int rc = sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                           SQLITE_TRANSIENT, SQLITE_UTF8);
        rc != SQLITE_OK)
        m_store.fail(rc);
}

void RegistryStore::Query::bind(int index, const QByteArray& blob)
{
    // A null pointer would bind NULL rather than an empty blob.
    static const char empty = 0;
    const char* data = blob.isEmpty() ? &empty : blob.constData();
    if (const int rc = sqlite3_bind_blob64(m_statement, index, data, sqlite3_uint64(blob.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        m_store.fail(rc);
}

void RegistryStore::Query::bindNull(int index)
{
    if (const int rc = sqlite3_bind_null(m_statement, index); rc != SQLITE_OK)
        m_store.fail(rc);
}

// True while a row is ready for the column getters, false at the end. There is no return after
// fail(), since it throws on each of its paths.
bool RegistryStore::Query::next()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_store.fail(rc);
}

void RegistryStore::Query::run()
{
    while (next()) {
    }
}

bool RegistryStore::Query::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int RegistryStore::Query::storageClass(int column) const
{
    return sqlite3_column_type(m_statement, column);
}

// SQLite gives 0 for NULL, so a caller that has to tell the two apart must ask isNull() first.
qint64 RegistryStore::Query::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString RegistryStore::Query::text(int column) const
{
    // The text is fetched before its size, since the byte count has to be that of the UTF-8 form
    // this call may convert to. The QString is a copy, because SQLite's pointer is valid only
    // until the next step or reset.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

QByteArray RegistryStore::Query::blob(int column) const
{
    // SQLite returns a null pointer for an empty blob; with the size 0 that makes an empty
    // QByteArray.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    return QByteArray(data, sqlite3_column_bytes(m_statement, column));
}

qint64 RegistryStore::Transaction::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_store.m_db);
}

// Counts the rows of the latest INSERT, UPDATE or DELETE, so it has to be read before another one
// runs.
qint64 RegistryStore::Transaction::changes() const
{
    return sqlite3_changes64(m_store.m_db);
}

// --- RegistryStore ---------------------------------------------------------

std::shared_ptr<RegistryStore> RegistryStore::forRoot(RegRoot root)
{
    // Held while the file is opened and checked, so two threads asking for a root at the same time
    // get the same store and do not open the file twice.
    std::lock_guard lock(g_storesMutex);
    const auto index = static_cast<size_t>(root);
    std::shared_ptr<RegistryStore>& slot = g_stores.at(index);
    if (slot)
        return slot;
    // A file once found damaged is refused from memory, without reading it through again, until
    // closeAll() clears the reason.
    if (!g_damaged.at(index).isEmpty())
        throw RegistryDamagedError(g_damaged.at(index));
    try {
        // The slot is filled only when the constructor succeeds. After a failure other than
        // damage, such as a locked file, it stays empty and nothing is remembered, so the next
        // call tries again.
        slot = std::make_shared<RegistryStore>(root, Registry::filePath(root));
    } catch (const RegistryDamagedError& error) {
        g_damaged.at(index) = QString::fromUtf8(error.what());
        throw;
    }
    return slot;
}

// Drops the references held here. A store that handles still share stays open until the last of
// them is gone, while the next forRoot() opens a new one and checks a file refused earlier afresh.
void RegistryStore::closeAll()
{
    std::lock_guard lock(g_storesMutex);
    for (auto& store : g_stores)
        store.reset();
    for (QString& damage : g_damaged)
        damage.clear();
}

RegistryStore::RegistryStore(RegRoot root, const QString& file)
    : m_root(root), m_file(file)
{
    const QString folder = QFileInfo(file).absolutePath();
    try {
        paths::ensureFolder(folder);
    } catch (const std::runtime_error& error) {
        throw RegistryError(QString::fromStdString(error.what()));
    }
    // Decided after the folder has been made, so that there is something to examine, and before
    // the file is created, which would fail in a read-only folder with a less helpful message.
    m_readOnlyReason = whatIsReadOnly(file, folder);
    const bool readOnly = !m_readOnlyReason.isEmpty();
    if (!readOnly)
        createPrivateFile(file);
    else if (!QFileInfo::exists(file))
        throw RegistryError(QStringLiteral("%1: the registry file cannot be made").arg(m_readOnlyReason));
    // A constructor that throws does not get its destructor run, so the connection and its
    // statements have to be closed in the handler below.
    try {
        openConnection(readOnly, false);
        try {
            checkIntegrity();
        } catch (const RegistryError&) {
            // Without a writable folder SQLite may have no place for the
            // shared index of its journal; nobody can write the file then.
            const int code = sqlite3_extended_errcode(m_db);
            if (!readOnly || (code != SQLITE_CANTOPEN && code != SQLITE_READONLY_CANTINIT))
                throw;
            // Besides the connection this drops the cached statements, which belong to it and
            // could not be used with the next one.
            close();
            openConnection(true, true);
            checkIntegrity();
        }
        if (!readOnly) {
            // A file system without shared memory keeps the rollback
            // journal, which is just as safe, only slower for readers.
            exec("PRAGMA journal_mode = WAL");
            exec("PRAGMA synchronous = NORMAL");
        }
        prepareSchema();
    } catch (...) {
        close();
        throw;
    }
}

void RegistryStore::openConnection(bool readOnly, bool immutable)
{
    // Encodes what has a meaning in a URI and keeps the slashes: "a?b.db" becomes "a%3Fb.db"
    // instead of a file "a" with a parameter.
    QByteArray uri = "file:" + QUrl::toPercentEncoding(m_file, "/");
    if (immutable)
        uri += "?immutable=1";
    // Without SQLITE_OPEN_CREATE a missing file is an error. NOMUTEX means that SQLite does not
    // serialize threads, so the store has to do so with its own mutex. EXRESCODE delivers the
    // detailed codes that the constructor and fail() compare.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI
                      | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    // SQLite can set m_db even when opening fails; fail() takes the message from it and close()
    // releases it.
    const int rc = sqlite3_open_v2(uri.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

void RegistryStore::checkIntegrity()
{
    // Every page of the file is read: damage shows now, not as values that
    // silently read as missing later.
    Query q(*this, statement("PRAGMA quick_check(1)"));
    if (q.next()) {
        const QString verdict = q.text(0);
        if (verdict != QLatin1String("ok"))
            failDamaged(verdict);
    }
}

void RegistryStore::failDamaged(const QString& detail) const
{
    // Remembered so that checkUsable() refuses later reads and writes through this store, also for
    // handles that were opened before the damage showed.
    m_damaged = true;
    throw RegistryDamagedError(QStringLiteral("The registry file %1 is damaged: %2").arg(m_file, detail));
}

void RegistryStore::checkUsable(bool writing) const
{
    if (m_damaged)
        throw RegistryDamagedError(
            QStringLiteral("The registry file %1 is damaged; it is not read or written any more").arg(m_file));
    if (writing && !m_readOnlyReason.isEmpty())
        throw RegistryError(QStringLiteral("%1: the change cannot be saved").arg(m_readOnlyReason));
}

RegistryStore::~RegistryStore()
{
    close();
}

// Statements go first, because sqlite3_close() refuses to close a connection that still has some.
// A second call does no harm: the map is empty by then and closing a null connection does nothing.
void RegistryStore::close() noexcept
{
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    sqlite3_close(m_db);
    m_db = nullptr;
}

void RegistryStore::prepareSchema()
{
    const bool readOnly = !m_readOnlyReason.isEmpty();
    // IMMEDIATE takes the write lock before looking, so when two programs start on an empty file,
    // the second waits and then finds the finished schema. A read-only connection cannot take that
    // lock and begins a plain read.
    exec(readOnly ? "BEGIN" : "BEGIN IMMEDIATE");
    RollbackGuard guard{*this};
    auto scalar = [this](const char* sql) {
        Query q(*this, statement(sql));
        return q.next() ? q.integer(0) : 0;
    };
    const qint64 applicationId = scalar("PRAGMA application_id");
    const qint64 version = scalar("PRAGMA user_version");
    const qint64 tables = scalar("SELECT count(*) FROM sqlite_schema");
    // All three have to be zero for a file to count as new. A database of some other program with
    // tables but no application id falls through to the refusal below.
    if (applicationId == 0 && version == 0 && tables == 0) {
        if (readOnly)
            throw RegistryError(QStringLiteral("%1 and holds no registry yet").arg(m_readOnlyReason));
        char* message = nullptr;
        // Calls sqlite3_exec() directly because exec() prepares its text as one statement, and
        // SQLite would compile just the first of this script.
        if (const int rc = sqlite3_exec(m_db, kSchema, nullptr, nullptr, &message); rc != SQLITE_OK) {
            sqlite3_free(message);
            fail(rc);
        }
    } else if (applicationId != kApplicationId) {
        throw RegistryError(QStringLiteral("The file %1 is not a registry file").arg(m_file));
    } else if (version != kSchemaVersion) {
        throw RegistryError(QStringLiteral("The registry file %1 has the unknown format %2").arg(m_file).arg(version));
    }
    exec("COMMIT");
    // Set after COMMIT has succeeded, so the guard still treats the transaction as open when the
    // commit throws.
    guard.committed = true;
}

qint64 RegistryStore::changeCounter()
{
    std::lock_guard lock(m_mutex);
    checkUsable(false);
    Query q(*this, statement("SELECT value FROM meta WHERE name = 'changes'"));
    return q.next() ? q.integer(0) : 0;
}

// Has to run inside an open write transaction. It raises the counter and uses the new value as the
// stamp of this write: from 41 it goes to 42, and rows touched by the write get seq 42. A rollback
// takes the increase back as well.
RegistryStore::Transaction RegistryStore::beginWrite()
{
    Query(*this, statement("UPDATE meta SET value = value + 1 WHERE name = 'changes'")).run();
    Query q(*this, statement("SELECT value FROM meta WHERE name = 'changes'"));
    if (!q.next())
        throw RegistryError(QStringLiteral("The registry file %1 is damaged: it has no change counter").arg(m_file));
    return Transaction(*this, q.integer(0), QDateTime::currentMSecsSinceEpoch());
}

void RegistryStore::rollback() noexcept
{
    // SQLite may have ended the transaction itself (a full disk, say).
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void RegistryStore::rollbackSavepoint() noexcept
{
    // ROLLBACK TO undoes the nested changes but leaves the savepoint in place, so RELEASE has to
    // follow to remove it. The outer transaction stays open with its earlier changes.
    if (!sqlite3_get_autocommit(m_db)) {
        sqlite3_exec(m_db, "ROLLBACK TO nested", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, "RELEASE nested", nullptr, nullptr, nullptr);
    }
}

void RegistryStore::execQuietly(const char* sql) noexcept
{
    sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

void RegistryStore::exec(const char* sql)
{
    Query(*this, statement(sql)).run();
}

// Returns the same statement for the same text each time, so two live Query objects must not use
// one text: stepping or ending either would disturb the other. A failed prepare throws before
// anything is cached.
sqlite3_stmt* RegistryStore::statement(const char* sql)
{
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return found->second;
    sqlite3_stmt* prepared = nullptr;
    if (const int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
        rc != SQLITE_OK)
        fail(rc);
    m_statements.emplace(sql, prepared);
    return prepared;
}

void RegistryStore::fail(int code) const
{
    // Extended codes carry the basic one in their low byte: SQLITE_READONLY_DIRECTORY is 1544, and
    // 1544 & 0xFF is 8, SQLITE_READONLY. The full code is still needed further down to tell folder
    // from file.
    const int primary = code & 0xFF;
    const QString detail = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        throw RegistryError(QStringLiteral("The registry file %1 stayed locked by another program for more than %2 s")
                                .arg(m_file)
                                .arg(kBusyTimeoutMs / 1000));
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        failDamaged(detail);
    if (primary == SQLITE_READONLY) {
        // SQLite says "attempt to write a readonly database" also when only
        // the folder is read-only: tell which it is.
        QString reason = whatIsReadOnly(m_file, QFileInfo(m_file).absolutePath());
        // Permissions may look fine although SQLite was refused, so its own code then decides
        // whether the folder or the file is named.
        if (reason.isEmpty())
            reason = code == SQLITE_READONLY_DIRECTORY
                         ? QStringLiteral("The folder %1 of the registry file %2 is read-only")
                               .arg(QFileInfo(m_file).absolutePath(), m_file)
                         : QStringLiteral("The registry file %1 cannot be written").arg(m_file);
        throw RegistryError(QStringLiteral("%1: %2").arg(reason, detail));
    }
    throw RegistryError(QStringLiteral("The registry file %1 cannot be used: %2").arg(m_file, detail));
}

} // namespace platform::detail
