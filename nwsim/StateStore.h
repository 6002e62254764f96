#pragma once
// The simulator's saved state: one SQLite file in the data folder holding
// records, each a small JSON document filed under a kind, an owner and a
// name (a tree; a server's configuration, what it runs and each of its
// connections; each entry of a local user's connection table). A record
// is written only when its bytes differ from those last written or read,
// and the records of one change are written in one transaction, so a
// change costs what it touched and a kill never leaves half of it.
//
// Transactions are written to the file by a thread of the store's own, so
// the caller goes on while the disk is busy. By default commit() waits for
// its transaction; once a commit listener is set it returns at once and the
// listener is told (on the writer's thread) when more have reached the
// file: whoever acknowledges a change waits for committedSeq() to pass the
// queuedSeq() the change left.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace nwsim {

class SqliteStatement;

class StateStore {
public:
    struct Record {
        QString owner;
        QString name;
        QByteArray body;
    };

    // Opens or creates the file; throws StorageError (also when another
    // simulator has it open).
    explicit StateStore(const QString& path);
    ~StateStore();
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    bool isEmpty();
    // The records of a kind in the order they were first written.
    QList<Record> records(const QString& kind);
    // The records of a kind and owner in the order of their names.
    QList<Record> records(const QString& kind, const QString& owner);
    bool contains(const QString& kind, const QString& owner, const QString& name);

    // Writes nothing unless the body differs from the record's last one.
    void put(const QString& kind, const QString& owner, const QString& name, const QByteArray& body);
    void remove(const QString& kind, const QString& owner, const QString& name);
    // Removes the owner's records of the kind whose names are not kept.
    void removeOthers(const QString& kind, const QString& owner, const QSet<QString>& keep);
    // Drops every record.
    void clear();

    // The number of the last transaction handed to the writer, and of the
    // last one in the file (or failed: see failed()).
    std::uint64_t queuedSeq() const { return queued_; }
    std::uint64_t committedSeq() const;
    // Whether the transaction of that number failed to reach the file
    // (asked once: the answer is forgotten).
    bool failed(std::uint64_t seq);
    // Called after transactions reached the file, on the writer's thread
    // or on the one that committed them; with none set, commit() hands
    // every transaction to the writer, waits and throws on failure.
    void setCommitListener(std::function<void()> listener);
    // Whether a commit made while the writer is idle is written on the
    // committing thread (so by default); when not, the writer takes it.
    void setCommitHere(bool here) { commitHere_ = here; }
    // Waits until every handed transaction is in the file.
    void flush();
    // Has the writer fold the write-ahead log into the file when it is
    // free, so that the next start reads the file instead of replaying
    // the log.
    void foldLog();
    // Folds it now, on this thread, once every handed transaction is in.
    void foldLogNow();

    // The writes between begin() and commit() form one transaction;
    // a Change left without commit() rolls them back.
    class Change {
    public:
        explicit Change(StateStore& store);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        void commit();

    private:
        StateStore& store_;
        bool open_ = false;
    };

private:
    struct Op {
        enum Kind { Upsert, Delete, Clear } op;
        QString kind, owner, name;
        std::int64_t seq = 0;
        QByteArray body;
    };
    struct Batch {
        std::uint64_t seq;
        std::vector<Op> ops;
    };
    using Written = QHash<QString, size_t>; // name -> hash of the body
    static QString group(const QString& kind, const QString& owner);
    void begin();
    void commit();
    void rollback();
    void rereadWritten();
    void writerLoop();
    // Writes the batches in one transaction (the connection held): the
    // error, or nothing.
    std::string transact(const std::deque<Batch>& work);
    // Marks the batches written (or failed) and tells the listener.
    void settle(const std::deque<Batch>& work, const std::string& error);
    static int logGrew(void* store, sqlite3* db, const char* name, int pages);
    // The log's pages (4 KiB each) past which the writer folds it.
    static constexpr int FoldPages = 4000;
    void apply(const Op& op);

    sqlite3* db_ = nullptr;
    std::unique_ptr<SqliteStatement> upsert_, delete_, select_, selectOwner_;
    // What the file holds, by kind and owner; changes of the open
    // transaction wait in pending_ until it commits.
    QHash<QString, Written> written_;
    // Record names repeat across servers ("0001" for the first SET
    // parameter of each): every kept name shares one copy.
    QSet<QString> names_;
    QString intern(const QString& name);
    QHash<QString, Written> pending_;
    QHash<QString, QSet<QString>> pendingRemoved_;
    int depth_ = 0;
    std::int64_t nextSeq_ = 1;
    std::vector<Op> tx_; // the open transaction's writes
    bool txClears_ = false;
    bool commitHere_ = true;

    // Shared with the writer thread.
    mutable std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Batch> queue_;
    std::uint64_t queued_ = 0, committed_ = 0;
    std::set<std::uint64_t> failed_;
    std::string lastError_;
    std::function<void()> listener_;
    bool stopping_ = false;
    bool foldWanted_ = false;
    bool writing_ = false; // the writer has taken transactions it has not settled
    std::mutex dbMutex_; // the connection: the writer's while it writes
    std::thread writer_;
};

} // namespace nwsim
