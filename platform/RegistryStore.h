#pragma once
// The SQLite file behind one registry root, used by RegistryKey and
// RegistryWatcher; other code goes through those.
//
// One connection per root and process, guarded by a mutex: every access
// runs inside read() or write() holding it. The file is in WAL mode so
// readers never wait for a writer; a writer waits up to kBusyTimeoutMs for
// another program's write and then fails with a RegistryError. Every write
// is one BEGIN IMMEDIATE transaction that first bumps the root's change
// counter, so a transaction never has to upgrade a read lock (an upgrade
// fails at once when another program wrote meanwhile, without waiting) and
// other programs see that something changed by reading one row.
//
// The file is checked when it is opened (PRAGMA quick_check): a damaged
// file is never written, and every read and write of it fails with a
// RegistryError naming the file, so a program can tell the user and go on
// with its defaults. A file that SQLite finds damaged later is treated the
// same from then on.
//
// A file the user may only read (its owner's write bit is clear, or the
// process may not write it), or one in a folder the user may not write to
// (SQLite needs the folder for its journal), is opened read-only: reads
// work, and every write fails with a RegistryError that says which of the
// two is read-only.
//
// Schema (format 1):
//   meta(name, value)   the row 'changes' is the change counter
//   keys(id, parent, name, path, fpath, last_write, seq)
//       fpath is the case-folded path with a "\" before every segment
//       ("\software\tovik"; the root key is ""), so the keys below fpath P
//       are exactly those in the range [P + "\", P + "]"). Ids are never
//       reused, so a handle to a deleted key cannot reach a new key of the
//       same name. last_write is in ms since 1970 (UTC); seq is the change
//       counter of the key's last change.
//   vals(key, fname, name, type, data)   fname is the case-folded name
#include "platform/Registry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::detail {

// A key path split into its segments (as written). Leading and trailing "\"
// are dropped; empty segments and over-long names are errors; an empty
// path is an error unless allowEmpty (it then names the root key).
QStringList parseKeyPath(const QString& path, bool allowEmpty);
// The folded form of segments as stored in keys.fpath: "\seg1\seg2".
QString foldedPath(const QStringList& segments);
// The fpath range [first, end) that holds exactly the keys below fpath.
struct SubtreeRange {
    QString first;
    QString end;
};
SubtreeRange subtreeOf(const QString& fpath);

// The file is damaged: the process keeps refusing it until
// Registry::reopen(), without opening it again.
class RegistryDamagedError : public RegistryError {
public:
    using RegistryError::RegistryError;
};

class RegistryStore {
public:
    static constexpr int kBusyTimeoutMs = 5000;

    // One bound statement from the cache; reset when it goes out of scope.
    class Query {
    public:
        Query(RegistryStore& store, sqlite3_stmt* statement);
        Query(Query&& other) noexcept : m_store(other.m_store), m_statement(other.m_statement)
        {
            other.m_statement = nullptr;
        }
        Query(const Query&) = delete;
        Query& operator=(const Query&) = delete;
        ~Query();

        void bind(int index, qint64 value);
        void bind(int index, int value) { bind(index, qint64(value)); }
        void bind(int index, const QString& text);
        void bind(int index, const QByteArray& blob);
        void bindNull(int index);

        // Steps to the next row; false at the end.
        bool next();
        // Runs a statement that returns no rows.
        void run();

        bool isNull(int column) const;
        int storageClass(int column) const;   // SQLITE_INTEGER, SQLITE_TEXT, ...
        qint64 integer(int column) const;
        QString text(int column) const;
        QByteArray blob(int column) const;

    private:
        RegistryStore& m_store;
        sqlite3_stmt* m_statement;
    };

    class Transaction {
    public:
        template <typename... Args>
        Query query(const char* sql, const Args&... args)
        {
            Query q(m_store, m_store.statement(sql));
            int index = 0;
            (q.bind(++index, args), ...);
            return q;
        }
        // The change counter this write set; 0 in a read.
        qint64 stamp() const { return m_stamp; }
        // The time of this write in ms since 1970 (UTC).
        qint64 now() const { return m_now; }
        qint64 lastInsertId() const;
        // Rows changed by the last statement.
        qint64 changes() const;

    private:
        friend class RegistryStore;
        Transaction(RegistryStore& store, qint64 stamp, qint64 now)
            : m_store(store), m_stamp(stamp), m_now(now) {}
        RegistryStore& m_store;
        qint64 m_stamp;
        qint64 m_now;
    };

    // The process's store of a root, opened on first use from
    // Registry::filePath(root).
    static std::shared_ptr<RegistryStore> forRoot(RegRoot root);
    // Forgets the open stores; handles still holding one keep it until
    // they go away.
    static void closeAll();

    RegistryStore(RegRoot root, const QString& file);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    RegRoot root() const { return m_root; }
    qint64 changeCounter();
    // Empty when the file may be written; otherwise what is read-only.
    const QString& readOnlyReason() const { return m_readOnlyReason; }

    // Runs body(Transaction&) in one transaction and returns its result;
    // an exception rolls everything back. A call inside another one on the
    // same thread joins it as a savepoint: its own exception undoes only
    // its own part, and nothing is committed before the outermost ends.
    template <typename Body>
    auto read(Body&& body) { return run(false, std::forward<Body>(body)); }
    template <typename Body>
    auto write(Body&& body) { return run(true, std::forward<Body>(body)); }
    // A write whose commit also reaches the disk before it returns (the
    // others survive a crash of the program, not always one of the
    // machine). Inside another transaction it is a part of that one.
    template <typename Body>
    auto writeDurable(Body&& body)
    {
        std::lock_guard lock(m_mutex);
        if (m_depth > 0)
            return run(true, std::forward<Body>(body)); // the outermost one commits
        exec("PRAGMA synchronous = FULL");
        struct Restore {
            RegistryStore& store;
            ~Restore() { store.execQuietly("PRAGMA synchronous = NORMAL"); }
        } restore{*this};
        return run(true, std::forward<Body>(body));
    }

    [[noreturn]] void fail(int code) const;

private:
    struct RollbackGuard {
        RegistryStore& store;
        bool committed = false;
        ~RollbackGuard() { if (!committed) store.rollback(); }
    };

    template <typename Body>
    auto run(bool writing, Body&& body)
    {
        std::lock_guard lock(m_mutex);
        checkUsable(writing);
        if (m_depth > 0)
            return runNested(writing, std::forward<Body>(body));
        exec(writing ? "BEGIN IMMEDIATE" : "BEGIN");
        RollbackGuard guard{*this};
        Transaction tx = writing ? beginWrite() : Transaction(*this, 0, 0);
        const DepthGuard depth(*this, writing, tx);
        if constexpr (std::is_void_v<std::invoke_result_t<Body, Transaction&>>) {
            body(tx);
            exec("COMMIT");
            guard.committed = true;
        } else {
            auto result = body(tx);
            exec("COMMIT");
            guard.committed = true;
            return result;
        }
    }

    template <typename Body>
    auto runNested(bool writing, Body&& body)
    {
        if (writing && !m_outerWriting)
            throw RegistryError(QStringLiteral("A registry write was asked for inside a read of %1").arg(m_file));
        Transaction tx(*this, m_outerStamp, m_outerNow);
        exec("SAVEPOINT nested");
        SavepointGuard guard{*this};
        ++m_depth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{m_depth};
        if constexpr (std::is_void_v<std::invoke_result_t<Body, Transaction&>>) {
            body(tx);
            exec("RELEASE nested");
            guard.released = true;
        } else {
            auto result = body(tx);
            exec("RELEASE nested");
            guard.released = true;
            return result;
        }
    }

    struct SavepointGuard {
        RegistryStore& store;
        bool released = false;
        ~SavepointGuard() { if (!released) store.rollbackSavepoint(); }
    };
    // The outermost transaction of the thread that holds the mutex.
    struct DepthGuard {
        DepthGuard(RegistryStore& s, bool writing, const Transaction& tx) : store(s)
        {
            store.m_depth = 1;
            store.m_outerWriting = writing;
            store.m_outerStamp = tx.stamp();
            store.m_outerNow = tx.now();
        }
        ~DepthGuard() { store.m_depth = 0; }
        RegistryStore& store;
    };

    // Throws when the file is damaged, or read-only and writing.
    void checkUsable(bool writing) const;
    void openConnection(bool readOnly, bool immutable);
    // Runs PRAGMA quick_check; throws when the file is damaged.
    void checkIntegrity();
    [[noreturn]] void failDamaged(const QString& detail) const;
    Transaction beginWrite();
    void rollback() noexcept;
    void rollbackSavepoint() noexcept;
    void execQuietly(const char* sql) noexcept;
    void exec(const char* sql);
    sqlite3_stmt* statement(const char* sql);
    void prepareSchema();
    void close() noexcept;

    RegRoot m_root;
    QString m_file;
    QString m_readOnlyReason;
    mutable std::atomic<bool> m_damaged{false};
    sqlite3* m_db = nullptr;
    std::recursive_mutex m_mutex;
    // Transactions open on the thread that holds the mutex, and the
    // outermost one's kind, change counter and time.
    int m_depth = 0;
    bool m_outerWriting = false;
    qint64 m_outerStamp = 0;
    qint64 m_outerNow = 0;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};

} // namespace platform::detail
