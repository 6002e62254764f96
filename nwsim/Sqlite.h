#pragma once
// The few SQLite pieces the simulator's stores share: opening a file in
// write-ahead-log mode, running statements, and one prepared statement
// with bindings by position. Every failure throws StorageError naming it.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace nwsim {

class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace sqlite {

// Opens or creates the file for this process alone, with a write-ahead
// log synchronised at checkpoints: a commit survives the process being
// killed at any point, and nothing waits for the disk on every change.
// A file another process holds open fails here with a clear message.
sqlite3* open(const QString& path);
void close(sqlite3* db);
void exec(sqlite3* db, const char* sql);

} // namespace sqlite

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int i, const QString& v);
    SqliteStatement& bind(int i, const QByteArray& blob);
    SqliteStatement& bind(int i, std::int64_t v);
    // True while there is a row; the statement is reset for the next use
    // once it reports the end.
    bool step();
    // Runs a statement that returns no rows.
    void run() { while (step()) {} }
    // Ends a use that stopped before the last row and clears the bindings,
    // so that the statement can be kept for its next use.
    void reset();

    QString text(int col) const;
    QByteArray blob(int col) const;
    std::int64_t integer(int col) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace nwsim
