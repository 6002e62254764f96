#pragma once
// Settings by dotted names ("Monitoring.ThreadPool.Strategy"), with typed
// readers that never fail: a missing, empty or unreadable value gives the
// caller's default.
//
// Opens nest: the first Open opens the underlying store, the last Close
// closes it, so a series of reads bracketed by one Open opens it once.
// Every read and write brackets itself the same way.
//
// Not thread-safe: one storage is used by one thread at a time.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TConfigStorage {
public:
    using Event = std::function<void(TConfigStorage& storage)>;

    TConfigStorage() = default;
    TConfigStorage(const TConfigStorage&) = delete;
    TConfigStorage& operator=(const TConfigStorage&) = delete;
    virtual ~TConfigStorage();

    int OpenCount() const { return openCount_; }
    // From 0 to 1: OnOpen, then DoOpen.
    void Open();
    // From 1 to 0: OnClose, then DoClose. A close without an open does nothing.
    void Close();

    bool ReadBool(const QString& name, bool defaultValue);
    int ReadInteger(const QString& name, int defaultValue);
    QString ReadString(const QString& name, const QString& defaultValue);
    // Errors of the store reach the caller.
    void WriteValue(const QString& name, const QVariant& value);
    bool ValueExists(const QString& name);
    // The value names of a dotted key path ("" for the storage's own key).
    QStringList GetValueNames(const QString& section);

    void SetOnOpen(Event handler) { onOpen_ = std::move(handler); }
    void SetOnClose(Event handler) { onClose_ = std::move(handler); }

protected:
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;
    // An invalid variant when there is no such value.
    virtual QVariant DoReadValue(const QString& name) = 0;
    virtual bool DoValueExists(const QString& name);
    virtual void DoWriteValue(const QString& name, const QVariant& value) = 0;
    virtual QStringList DoGetValueNames(const QString& section) = 0;

private:
    // The value, or an invalid variant when it is missing, empty or the
    // store failed.
    QVariant ReadOrEmpty(const QString& name);

    int openCount_ = 0;
    Event onOpen_;
    Event onClose_;
};

// Opens a storage for the lifetime of the guard (nothing for nullptr).
class TConfigStorageOpener {
public:
    explicit TConfigStorageOpener(TConfigStorage* storage) : storage_(storage)
    {
        if (storage_)
            storage_->Open();
    }
    TConfigStorageOpener(const TConfigStorageOpener&) = delete;
    TConfigStorageOpener& operator=(const TConfigStorageOpener&) = delete;
    // A failing close is passed over: a destructor must not raise.
    ~TConfigStorageOpener()
    {
        if (!storage_)
            return;
        try {
            storage_->Close();
        } catch (...) {
        }
    }

private:
    TConfigStorage* storage_;
};
