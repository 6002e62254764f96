/*
 * Supplies the data list tests with a small table in memory that acts as source, manager and
 * command target in one object. A test changes rows through Put, Remove and ResetAll, and each
 * change is passed on to the subscriber. Edits from a client take the same path: ApplyRow decodes
 * the packet and ends in Put, so an applied row comes back as a change notification. Readers call
 * Lock before Count and GetItem and Unlock afterwards, since those two do not lock by themselves.
 */
#pragma once
// A data list source of the tests: rows of (ID int, Name text, Value int)
// kept in a vector under its own lock, one subscriber notified on the
// changing thread with the lock held, an optional manager that writes rows
// back, and the command "Echo" answering its variable "Text".
#include "foundation/Exception.h"
#include "foundation/Packet.h"
#include "monitor/datalists/DataAccessIntf.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport {

struct TestRow {
    qint32 id;
    QString name;
    qint32 value;
};

// Writes the values in the order that GetFields declares them, ID, Name, Value; the two must stay
// in step. The size is set to what was written, and the rewind lets a reader start at the first
// value.
inline IPacket RowPacket(const TestRow& row)
{
    auto p = NewPacket();
    p->WriteVariant(TPacketVariant(row.id));
    p->WriteVariant(TPacketVariant(row.name));
    p->WriteVariant(TPacketVariant(row.value));
    p->SetSize(qint32(p->GetPosition()));
    p->Rewind();
    return p;
}

class TTestSource : public IDataListSource,
                    public IDataListManager,
                    public std::enable_shared_from_this<TTestSource> {
public:
    explicit TTestSource(bool writable = true) : writable_(writable) {}

    // ---- changes made by the test, notified like a storage does
    void Put(const TestRow& row)
    {
        std::lock_guard guard(lock_);
        // A known id is replaced in place and keeps its index, while a new one goes to the end.
        // Tests that look at Rows() by index depend on this.
        auto it = std::find_if(rows_.begin(), rows_.end(), [&](const TestRow& r) { return r.id == row.id; });
        if (it == rows_.end())
            rows_.push_back(row);
        else
            *it = row;
        if (auto s = subscriber_.lock())
            s->ItemChanged(row.id, RowPacket(row));
    }
    void Remove(qint32 id)
    {
        std::lock_guard guard(lock_);
        // Tells the subscriber before the row is erased, and does so for an id that has no row
        // too. Tests use that to produce deletions from an empty source.
        if (auto s = subscriber_.lock())
            s->ItemDeleted(id);
        rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const TestRow& r) { return r.id == id; }),
                    rows_.end());
    }
    void ResetAll(std::vector<TestRow> rows)
    {
        std::lock_guard guard(lock_);
        rows_ = std::move(rows);
        if (auto s = subscriber_.lock())
            s->Reset();
    }
    std::vector<TestRow> Rows()
    {
        std::lock_guard guard(lock_);
        return rows_;
    }

    // ---- IListSource
    int Count() override { return int(rows_.size()); }
    // The index must lie between 0 and Count() - 1. The version returned is always 0.
    qint32 GetItem(int index, IPacket& row, qint32& key) override
    {
        row = RowPacket(rows_[size_t(index)]);
        key = rows_[size_t(index)].id;
        return 0;
    }
    // The mutex stays held after the return, so the same thread must call Unlock once for each
    // Lock.
    bool Lock() override
    {
        lock_.lock();
        return true;
    }
    void Unlock() override { lock_.unlock(); }
    // A new subscriber replaces the previous one, and Unsubscribe clears the slot whichever
    // subscriber is passed.
    void Subscribe(const DataListSubscriberPtr& subscriber) override { subscriber_ = subscriber; }
    void Unsubscribe(const IDataListSourceSubscriber*) override { subscriber_.reset(); }
    void GetFields(TFieldList& fields, QString& keyName) override
    {
        fields = {TListFieldDef("ID", 3), TListFieldDef("Name", 0), TListFieldDef("Value", 3)};
        keyName = "ID";
    }
    DataListManagerPtr GetManager() override
    {
        if (!writable_)
            return nullptr;
        // The pointer shares ownership with the source, so a manager in use keeps the source
        // alive. This requires that the source itself was created in a shared_ptr.
        return std::shared_ptr<IDataListManager>(shared_from_this(), static_cast<IDataListManager*>(this));
    }
    IDataListPerform* AsPerform() override { return this; }

    // ---- IDataListManager
    qint32 Perform(const QString& name, const PacketVarsPtr& vars, TPacket& reply) override
    {
        if (name != "Echo")
            return -1;
        reply.WriteString(vars->GetValue("text").ToString());
        return 7;
    }
    qint32 ApplyRow(qint32 key, TPacket& row) override
    {
        // Throws before the packet is read or a key is used, so a refused row leaves the source
        // unchanged.
        if (failApply)
            throw Exception(QStringLiteral("Apply refused"));
        row.Rewind();
        const quint8 form = row.ReadByte();
        TestRow r{key, {}, 0};
        if (form == 1) {
            auto rest = row.ReadPacket(0);
            TPacketVars vars(*rest);
            // Key -1 asks for a new row and takes the next number, starting at 1000. For another
            // key the stored row is copied first, so columns missing from the packet keep their
            // values.
            if (key == -1)
                r.id = nextKey_++;
            else
                for (const auto& existing : Rows())
                    if (existing.id == key)
                        r = existing;
            // An absent variable has type 0, which keeps it from overwriting the name with an
            // empty string.
            if (vars.GetValueType("Name"))
                r.name = vars.GetValue("Name").ToString();
            if (vars.GetValueType("Value"))
                r.value = vars.GetValue("Value").ToInt();
        }
        ++applied;
        Put(r);
        return 1;
    }
    qint32 DeleteRows(const QList<qint32>& keys) override
    {
        for (qint32 k : keys)
            Remove(k);
        // Counts the keys passed in, whether or not a row existed for each.
        return qint32(keys.size());
    }
    qint32 ClearRows() override
    {
        ResetAll({});
        return 0;
    }
    bool NeedsSynchronization() override { return false; }
    qint32 NewKey(qint32 count) override
    {
        // Reserves count consecutive keys and returns the first: with 1000 next, a call for 3
        // returns 1000 and the following call starts at 1003.
        const qint32 first = nextKey_;
        nextKey_ += count;
        return first;
    }
    void BeginUpdate() override {}
    void EndUpdate() override {}

    int applied = 0;
    std::atomic<bool> failApply{false};

private:
    bool writable_;
    // Recursive because the subscriber is called with the lock held and may lock the source again
    // on the same thread.
    std::recursive_mutex lock_;
    std::vector<TestRow> rows_;
    // Does not keep the subscriber alive. Once it has been destroyed, lock() gives null and the
    // notification is skipped.
    std::weak_ptr<IDataListSourceSubscriber> subscriber_;
    qint32 nextKey_ = 1000;
};

} // namespace testsupport
