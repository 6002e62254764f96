/*
 * Opens SQLite databases under an exclusive lock and turns failures to open, prepare and step into
 * StorageError. A caller gets a handle from open, runs fixed statements through exec and prepares
 * SqliteStatement objects on the handle; these are bound by position, stepped row by row, and read
 * by column between steps. Statements must be destroyed before the handle is closed, because
 * sqlite3_close refuses a connection that still has prepared statements.
 */
#include "nwsim/Sqlite.h"

#include <QFile>
#include <sqlite3.h>

namespace nwsim {

namespace {

[[noreturn]] void failWith(sqlite3* db, const std::string& what)
{
    throw StorageError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

namespace sqlite {

sqlite3* open(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        std::string text = "cannot open " + path.toStdString() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        // The message belongs to the handle, so it was copied into text first. SQLite usually
        // hands back a handle even when opening fails, so it is closed here; closing null does
        // nothing.
        sqlite3_close(db);
        throw StorageError(text);
    }
    try {
        // Exclusive locking keeps the log's index in memory (no shared-
        // memory file beside every database) and makes a second simulator
        // on the same data folder fail at start instead of interleaving.
        // The lock is taken here, so that a file in use is reported now.
        // The log is cut back after each checkpoint.
        for (const char* sql : {"PRAGMA locking_mode = EXCLUSIVE", "PRAGMA journal_mode = WAL",
                                "PRAGMA synchronous = NORMAL", "PRAGMA journal_size_limit = 1048576",
                                "BEGIN EXCLUSIVE", "COMMIT"}) {
            // In exclusive locking mode the lock taken by BEGIN EXCLUSIVE outlives the COMMIT and
            // is held until the handle is closed.
            if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
                continue;
            int code = sqlite3_errcode(db);
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
                throw StorageError(path.toStdString() + " is in use by another process");
            failWith(db, "cannot open " + path.toStdString());
        }
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

void close(sqlite3* db)
{
    sqlite3_close(db);
}

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string text = std::string("storage: ") + (error ? error : "failed");
        sqlite3_free(error);
        throw StorageError(text);
    }
}

} // namespace sqlite

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql)
{
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
        failWith(db, "storage");
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

SqliteStatement& SqliteStatement::bind(int i, const QString& v)
{
    QByteArray u = v.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes now, since u is gone when this returns.
    // Positions start at 1.
    sqlite3_bind_text(stmt_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int i, const QByteArray& blob)
{
    sqlite3_bind_blob(stmt_, i, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int i, std::int64_t v)
{
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
}

bool SqliteStatement::step()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        // This keeps the bindings, so a value that is not bound again carries over to the next
        // run; reset() clears them.
        sqlite3_reset(stmt_);
        return false;
    }
    std::string text = std::string("storage: ") + sqlite3_errmsg(sqlite3_db_handle(stmt_));
    sqlite3_reset(stmt_);
    throw StorageError(text);
}

void SqliteStatement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

QString SqliteStatement::text(int col) const
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col)),
                             sqlite3_column_bytes(stmt_, col));
}

QByteArray SqliteStatement::blob(int col) const
{
    // A NULL or zero-length blob comes back as a null pointer with size 0, which gives an empty
    // array.
    const void* data = sqlite3_column_blob(stmt_, col);
    return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt_, col));
}

std::int64_t SqliteStatement::integer(int col) const
{
    return sqlite3_column_int64(stmt_, col);
}

} // namespace nwsim
