#include "nwsim/StateStore.h"

#include "nwsim/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace nwsim {

namespace {

size_t hashOf(const QByteArray& body)
{
    return qHash(body, size_t(0x5eed));
}

} // namespace

StateStore::StateStore(const QString& path) : db_(sqlite::open(path))
{
    try {
        // Checkpoints (which wait for the disk) come every few thousand
        // changes rather than every few hundred, and are made by the
        // writer, never by a commit made on the caller's thread.
        sqlite3_wal_hook(db_, &StateStore::logGrew, this);
        // Kept in key order (a change touches few pages: the records of a
        // server or a table lie together); seq keeps the order of writing.
        sqlite::exec(db_, "CREATE TABLE IF NOT EXISTS records(kind TEXT NOT NULL, owner TEXT NOT NULL,"
                          " name TEXT NOT NULL, seq INTEGER NOT NULL, body BLOB NOT NULL,"
                          " PRIMARY KEY(kind, owner, name)) WITHOUT ROWID;");
        // The next number is found at start without reading every record
        // (a record's number never changes, so only a new one touches it).
        sqlite::exec(db_, "CREATE INDEX IF NOT EXISTS records_by_seq ON records(seq);");
        // A start reads the whole file: mapped, its pages are not copied
        // through the page cache one read at a time.
        sqlite::exec(db_, "PRAGMA mmap_size = 1073741824;");
        SqliteStatement last(db_, "SELECT max(seq) FROM records");
        if (last.step()) {
            nextSeq_ = last.integer(0) + 1;
            last.run();
        }
        upsert_ = std::make_unique<SqliteStatement>(
            db_, "INSERT INTO records(kind, owner, name, seq, body) VALUES(?1, ?2, ?3, ?4, ?5)"
                 " ON CONFLICT(kind, owner, name) DO UPDATE SET body = excluded.body");
        delete_ = std::make_unique<SqliteStatement>(db_,
                                                    "DELETE FROM records WHERE kind = ?1 AND owner = ?2 AND name = ?3");
        select_ = std::make_unique<SqliteStatement>(
            db_, "SELECT owner, name, body FROM records WHERE kind = ?1 ORDER BY seq");
        selectOwner_ = std::make_unique<SqliteStatement>(
            db_, "SELECT name, body FROM records WHERE kind = ?1 AND owner = ?2 ORDER BY name");
        writer_ = std::thread([this] { writerLoop(); });
    } catch (...) {
        upsert_.reset();
        delete_.reset();
        select_.reset();
        selectOwner_.reset();
        sqlite::close(db_);
        throw;
    }
}

StateStore::~StateStore()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        listener_ = nullptr;
    }
    wake_.notify_one();
    writer_.join(); // the writer empties the queue first
    upsert_.reset();
    delete_.reset();
    select_.reset();
    selectOwner_.reset();
    sqlite::close(db_);
}

QString StateStore::group(const QString& kind, const QString& owner)
{
    return kind + QChar(0x1F) + owner;
}

bool StateStore::isEmpty()
{
    flush();
    std::lock_guard db(dbMutex_);
    SqliteStatement s(db_, "SELECT 1 FROM records LIMIT 1");
    bool any = s.step();
    if (any)
        s.run();
    return !any;
}

QList<StateStore::Record> StateStore::records(const QString& kind)
{
    flush();
    std::lock_guard db(dbMutex_);
    QList<Record> out;
    select_->bind(1, kind);
    while (select_->step()) {
        Record r{select_->text(0), select_->text(1), select_->blob(2)};
        written_[group(kind, r.owner)].insert(intern(r.name), hashOf(r.body));
        out << r;
    }
    return out;
}

QList<StateStore::Record> StateStore::records(const QString& kind, const QString& owner)
{
    flush();
    std::lock_guard db(dbMutex_);
    QList<Record> out;
    selectOwner_->bind(1, kind).bind(2, owner);
    while (selectOwner_->step()) {
        Record r{owner, selectOwner_->text(0), selectOwner_->blob(1)};
        written_[group(kind, owner)].insert(intern(r.name), hashOf(r.body));
        out << r;
    }
    return out;
}

bool StateStore::contains(const QString& kind, const QString& owner, const QString& name)
{
    flush();
    std::lock_guard db(dbMutex_);
    SqliteStatement s(db_, "SELECT 1 FROM records WHERE kind = ?1 AND owner = ?2 AND name = ?3");
    s.bind(1, kind).bind(2, owner).bind(3, name);
    bool found = s.step();
    if (found)
        s.run();
    return found;
}

QString StateStore::intern(const QString& name)
{
    auto it = names_.constFind(name);
    if (it != names_.constEnd())
        return *it;
    names_.insert(name);
    return name;
}

void StateStore::put(const QString& kind, const QString& owner, const QString& name, const QByteArray& body)
{
    QString g = group(kind, owner);
    size_t h = hashOf(body);
    auto pending = pending_.constFind(g);
    if (pending != pending_.constEnd() && pending->contains(name)) {
        if (pending->value(name) == h)
            return;
    } else if (!pendingRemoved_.value(g).contains(name)) {
        auto done = written_.constFind(g);
        if (done != written_.constEnd()) {
            auto it = done->constFind(name);
            if (it != done->constEnd() && *it == h)
                return;
        }
    }
    Change change(*this);
    tx_.push_back({Op::Upsert, kind, owner, name, nextSeq_++, body});
    pending_[g].insert(intern(name), h);
    pendingRemoved_[g].remove(name);
    change.commit();
}

void StateStore::remove(const QString& kind, const QString& owner, const QString& name)
{
    QString g = group(kind, owner);
    bool known = written_.value(g).contains(name) || pending_.value(g).contains(name);
    if (!known || pendingRemoved_.value(g).contains(name))
        return;
    Change change(*this);
    tx_.push_back({Op::Delete, kind, owner, name, 0, {}});
    pending_[g].remove(name);
    pendingRemoved_[g].insert(name);
    change.commit();
}

void StateStore::removeOthers(const QString& kind, const QString& owner, const QSet<QString>& keep)
{
    QString g = group(kind, owner);
    QStringList names = written_.value(g).keys() + pending_.value(g).keys();
    for (const QString& name : names)
        if (!keep.contains(name))
            remove(kind, owner, name);
}

void StateStore::clear()
{
    Change change(*this);
    tx_.clear(); // nothing written before in this transaction survives it
    pending_.clear();
    pendingRemoved_.clear();
    tx_.push_back({Op::Clear, {}, {}, {}, 0, {}});
    txClears_ = true;
    change.commit();
}

void StateStore::begin()
{
    ++depth_;
}

void StateStore::commit()
{
    if (depth_ == 0)
        throw StorageError("storage: the change was rolled back");
    if (--depth_ > 0)
        return;
    if (txClears_)
        written_.clear();
    for (auto g = pendingRemoved_.cbegin(); g != pendingRemoved_.cend(); ++g)
        for (const QString& name : *g)
            written_[g.key()].remove(name);
    for (auto g = pending_.cbegin(); g != pending_.cend(); ++g) {
        Written& done = written_[g.key()];
        for (auto it = g->cbegin(); it != g->cend(); ++it)
            done.insert(it.key(), *it);
    }
    pending_.clear();
    pendingRemoved_.clear();
    txClears_ = false;
    if (tx_.empty())
        return;
    std::uint64_t seq = 0;
    bool wait = false;
    bool here = false;
    {
        std::lock_guard lock(mutex_);
        seq = ++queued_;
        wait = !listener_;
        // With the writer idle the transaction is written on this thread:
        // a commit only writes the log (synced at checkpoints, which the
        // writer makes), and the reply then waits for no other thread.
        here = commitHere_ && !wait && queue_.empty() && !writing_ && dbMutex_.try_lock();
        if (!here)
            queue_.push_back({seq, std::move(tx_)});
    }
    if (here) {
        std::deque<Batch> work;
        work.push_back({seq, std::move(tx_)});
        tx_.clear();
        const std::string error = transact(work);
        dbMutex_.unlock();
        settle(work, error);
        return;
    }
    tx_.clear();
    wake_.notify_one();
    if (!wait)
        return;
    std::string error;
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return committed_ >= seq; });
        if (failed_.erase(seq) == 0)
            return;
        error = lastError_;
    }
    rereadWritten();
    throw StorageError(error);
}

void StateStore::rollback()
{
    // Nothing of the transaction has reached the writer yet.
    depth_ = 0;
    tx_.clear();
    txClears_ = false;
    pending_.clear();
    pendingRemoved_.clear();
}

void StateStore::rereadWritten()
{
    // After a failed transaction what the file holds is read again.
    flush();
    std::lock_guard db(dbMutex_);
    written_.clear();
    try {
        SqliteStatement s(db_, "SELECT kind, owner, name, body FROM records");
        while (s.step())
            written_[group(s.text(0), s.text(1))].insert(intern(s.text(2)), hashOf(s.blob(3)));
    } catch (const StorageError&) {
        // Unknown records are written again on their next change.
    }
}

std::uint64_t StateStore::committedSeq() const
{
    std::lock_guard lock(mutex_);
    return committed_;
}

bool StateStore::failed(std::uint64_t seq)
{
    {
        std::lock_guard lock(mutex_);
        if (failed_.erase(seq) == 0)
            return false;
        std::fprintf(stderr, "nwsim: a change was not saved: %s\n", lastError_.c_str());
    }
    rereadWritten();
    return true;
}

void StateStore::setCommitListener(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void StateStore::flush()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return committed_ >= queued_; });
}

int StateStore::logGrew(void* store, sqlite3*, const char*, int pages)
{
    if (pages >= FoldPages)
        static_cast<StateStore*>(store)->foldLog();
    return SQLITE_OK;
}

void StateStore::foldLog()
{
    {
        std::lock_guard lock(mutex_);
        foldWanted_ = true;
    }
    wake_.notify_one();
}

void StateStore::foldLogNow()
{
    flush();
    std::lock_guard db(dbMutex_);
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

void StateStore::apply(const Op& op)
{
    switch (op.op) {
    case Op::Upsert:
        upsert_->bind(1, op.kind).bind(2, op.owner).bind(3, op.name).bind(4, op.seq).bind(5, op.body).run();
        break;
    case Op::Delete:
        delete_->bind(1, op.kind).bind(2, op.owner).bind(3, op.name).run();
        break;
    case Op::Clear:
        sqlite::exec(db_, "DELETE FROM records");
        break;
    }
}

void StateStore::writerLoop()
{
    for (;;) {
        std::deque<Batch> work;
        bool fold = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || foldWanted_; });
            if (queue_.empty() && stopping_)
                return;
            work.swap(queue_);
            writing_ = !work.empty();
            fold = std::exchange(foldWanted_, false);
        }
        if (!work.empty()) {
            std::string error;
            {
                std::lock_guard db(dbMutex_);
                error = transact(work);
            }
            settle(work, error);
        }
        if (fold) {
            // A checkpoint that cannot be made now is made by a later one
            // or when the file is closed; the log keeps every change
            // meanwhile.
            std::lock_guard db(dbMutex_);
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        }
    }
}

std::string StateStore::transact(const std::deque<Batch>& work)
{
    // Whatever waited is written in one transaction: the callers of all
    // of it hear of it only after the one commit.
    try {
        sqlite::exec(db_, "BEGIN IMMEDIATE");
        for (const Batch& batch : work)
            for (const Op& op : batch.ops)
                apply(op);
        sqlite::exec(db_, "COMMIT");
        return {};
    } catch (const std::exception& e) {
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return e.what();
    }
}

void StateStore::settle(const std::deque<Batch>& work, const std::string& error)
{
    std::lock_guard lock(mutex_);
    committed_ = std::max(committed_, work.back().seq);
    writing_ = false;
    if (!error.empty()) {
        lastError_ = error;
        for (const Batch& batch : work)
            failed_.insert(batch.seq);
    }
    done_.notify_all();
    // Under the lock, so that a listener being unset is never called
    // afterwards; it only posts a note to its own thread.
    if (listener_)
        listener_();
}

StateStore::Change::Change(StateStore& store) : store_(store)
{
    store_.begin();
    open_ = true;
}

StateStore::Change::~Change()
{
    if (open_)
        store_.rollback();
}

void StateStore::Change::commit()
{
    open_ = false; // a failure to save is not undone by a rollback
    store_.commit();
}

} // namespace nwsim
