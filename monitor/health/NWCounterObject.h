#pragma once
// The monitor's counter object of one statistics group of one server: one
// statistics list per monitored instance, all sampled in one pass over one
// connection handle, their costs added up and their failures passed to one
// handler. The instance "*" makes the object follow every instance the
// server has. The processor group reads its utilization block once a pass
// for all its lists.
#include "counters/NWCustomCountersList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TNWCustomCounterObject : public TNWCountersOwner {
public:
    using ErrorHandler = std::function<void(TNWCustomCounterObject& object, const QString& text, std::int32_t code)>;

    explicit TNWCustomCounterObject(const QString& groupName);
    ~TNWCustomCounterObject() override;
    TNWCustomCounterObject(const TNWCustomCounterObject&) = delete;
    TNWCustomCounterObject& operator=(const TNWCustomCounterObject&) = delete;

    // A new server connection: every instance list goes.
    virtual void SetConnection(ConnRef ref);
    // The same server on another reference: the lists stay.
    virtual void ReplaceConnection(ConnRef ref);
    // Drops the lists of instances the server no longer has and adds lists
    // for the new ones.
    virtual void SyncInstances();
    virtual void Clear();
    // "*" follows every instance; a name already listed (any letter case)
    // or a group CreateStatsList does not know adds nothing.
    virtual void AddInstance(const QString& name);
    virtual void RemoveInstance(const QString& name);
    // The instances the server offers for the group.
    virtual void GetInstances(QStringList& list);
    virtual void GetInstanceNames(QStringList& list) const;
    // Opens a handle (open state 2) and samples every list; a handle that
    // does not open skips the pass.
    virtual void Retrieve();
    // Samples every list on the handle. A list that throws ends the pass
    // (the exception reaches the caller); the lists after it wait for the
    // next pass.
    virtual void RetrieveAll(ConnHandle handle);

    TNWCustomCountersList* FindList(const QString& instanceName) const;
    int ListCount() const { return int(lists_.size()); }
    TNWCustomCountersList* List(int index) const { return lists_[std::size_t(index)].get(); }
    const QString& GroupName() const { return groupName_; }
    bool AllInstances() const { return allInstances_; }
    quint32 TotalCost() const { return totalCost_; }
    ConnRef ConnectionRef() const { return connRef_; }
    void SetErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

    // TNWCountersOwner
    ConnRef OwnerConnRef() const override { return connRef_; }
    void NotifyError(TNWCustomCountersList& list) override;

protected:
    QString groupName_;
    std::vector<std::unique_ptr<TNWCustomCountersList>> lists_;
    ConnRef connRef_ = 0;
    bool allInstances_ = false;
    quint32 totalCost_ = 0;
    ErrorHandler errorHandler_;
};

class TProcessorCounterObject : public TNWCustomCounterObject {
public:
    TProcessorCounterObject();
    void RetrieveAll(ConnHandle handle) override;
    const QByteArray* UtilizationBlock(platform::ticks::Tick& tick) const override;

    static constexpr int BlockSize = 32;

private:
    QByteArray block_;
    platform::ticks::Tick blockTick_ = 0;
};

// A new statistics list of the group (any letter case), null for a name
// that is not a group.
std::unique_ptr<TNWCustomCountersList> CreateStatsList(const QString& groupName);
// The counter object for a group: modules and processors have their own.
std::unique_ptr<TNWCustomCounterObject> CreateCounterObject(const QString& groupName);
