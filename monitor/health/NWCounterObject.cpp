/*
 * Manages the monitored instances of one counter group and samples them in passes. Retrieve()
 * opens a connection and hands its handle to RetrieveAll(), which first brings the lists in line
 * with the server if "*" was asked for, then samples each list and adds up the costs. Derived
 * objects override that step to fetch shared data before the lists run. Lists are created by group
 * name, belong to this object and point back to it as their owner.
 */
#include "monitor/health/NWCounterObject.h"

#include "counters/NWExtensionStats.h"
#include "counters/NWGlobalStats.h"
#include "counters/NWInstanceStats.h"
#include "counters/NWLANStats.h"
#include "counters/NWServerStats.h"
#include "counters/NWTableStats.h"
#include "monitor/health/ConnectionStats.h"
#include "monitor/health/NLMCounterObject.h"
#include "netware/AgentRequests.h"
#include "netware/client/NWClient.h"

#include <algorithm>

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TNWCustomCounterObject::TNWCustomCounterObject(const QString& groupName) : groupName_(groupName) {}

TNWCustomCounterObject::~TNWCustomCounterObject() = default;

void TNWCustomCounterObject::SetConnection(ConnRef ref)
{
    // A new connection starts from nothing: the lists and the "*" setting are dropped, so
    // instances have to be added again. ReplaceConnection() changes the reference and keeps them.
    Clear();
    connRef_ = ref;
}

void TNWCustomCounterObject::ReplaceConnection(ConnRef ref)
{
    if (ref != connRef_)
        connRef_ = ref;
}

void TNWCustomCounterObject::Clear()
{
    lists_.clear();
    allInstances_ = false;
}

TNWCustomCountersList* TNWCustomCounterObject::FindList(const QString& instanceName) const
{
    for (const auto& list : lists_)
        if (sameName(list->Parameter(), instanceName))
            return list.get();
    return nullptr;
}

void TNWCustomCounterObject::AddInstance(const QString& name)
{
    if (name == QLatin1String("*")) {
        // This only sets the flag; the lists themselves are created by SyncInstances() in the next
        // RetrieveAll().
        allInstances_ = true;
        return;
    }
    // Names are compared without case, so adding "SYS" after "sys" changes nothing.
    if (FindList(name))
        return;
    std::unique_ptr<TNWCustomCountersList> list = CreateStatsList(groupName_);
    if (!list)
        return;
    list->SetParameterText(name);
    list->SetOwner(this);
    lists_.push_back(std::move(list));
}

void TNWCustomCounterObject::RemoveInstance(const QString& name)
{
    if (name == QLatin1String("*")) {
        // Lists already created stay and are still sampled; they are just no longer matched
        // against the server. While the flag is set, a single list removed by name comes back in
        // the next pass if the server still reports it.
        allInstances_ = false;
        return;
    }
    auto it = std::find_if(lists_.begin(), lists_.end(),
                           [&](const auto& list) { return sameName(list->Parameter(), name); });
    if (it != lists_.end())
        lists_.erase(it);
}

void TNWCustomCounterObject::GetInstances(QStringList& list)
{
    if (TNWCustomCountersList* plain = FindList(QString())) {
        plain->GetInstances(connRef_, list);
        return;
    }
    std::unique_ptr<TNWCustomCountersList> temporary = CreateStatsList(groupName_);
    if (!temporary) {
        list.clear();
        return;
    }
    // The owner has to be set before the question is asked, because a module list gets its names
    // from its owner. The temporary list is never added to lists_ and goes away on return.
    temporary->SetOwner(this);
    temporary->GetInstances(connRef_, list);
}

void TNWCustomCounterObject::GetInstanceNames(QStringList& list) const
{
    list.clear();
    for (const auto& l : lists_)
        list << l->Parameter();
}

void TNWCustomCounterObject::SyncInstances()
{
    QStringList names;
    GetInstances(names);
    // With lists A and B and reported names B and C, A is erased, B keeps its list object and is
    // struck from the names, and C is left over to be added below. If the server reports no names,
    // no list remains. A name reported twice is caught by the duplicate check in AddInstance().
    for (auto it = lists_.begin(); it != lists_.end();) {
        qsizetype at = -1;
        for (qsizetype i = 0; i < names.size() && at < 0; ++i)
            if (sameName(names[i], (*it)->Parameter()))
                at = i;
        if (at < 0) {
            it = lists_.erase(it);
        } else {
            names.removeAt(at);
            ++it;
        }
    }
    for (const QString& name : names)
        AddInstance(name);
}

void TNWCustomCounterObject::Retrieve()
{
    ConnHandle handle = 0;
    // Without a connection the pass is skipped and the lists keep the values and costs of the last
    // one.
    if (connRef_ == 0 || nwclient::OpenConnByReference(connRef_, 2, 0, handle) != 0)
        return;
    // Closes the handle when the pass ends, also by an exception; the lists must not keep it
    // beyond their Retrieve().
    struct Closer {
        ConnHandle h;
        ~Closer() { nwclient::CloseConn(h); }
    } closer{handle};
    RetrieveAll(handle);
}

void TNWCustomCounterObject::RetrieveAll(ConnHandle handle)
{
    totalCost_ = 0;
    // Matching comes first, so an instance that has just appeared is sampled in this same pass.
    if (allInstances_)
        SyncInstances();
    for (const auto& list : lists_) {
        list->Retrieve(handle);
        totalCost_ += list->Cost();
    }
}

void TNWCustomCounterObject::NotifyError(TNWCustomCountersList& list)
{
    if (errorHandler_)
        errorHandler_(*this, list.ErrorText(), list.LastError());
}

TProcessorCounterObject::TProcessorCounterObject() : TNWCustomCounterObject(QStringLiteral("Processor")) {}

void TProcessorCounterObject::RetrieveAll(ConnHandle handle)
{
    QByteArray block(BlockSize, '\0');
    // One request serves the lists of the whole pass. A shorter answer is filled up with zeros and
    // a longer one cut, so the block has BlockSize bytes; after a failure it is all zeros, not the
    // previous sample.
    if (AgentGetProcessorStats(handle, block))
        block = block.leftJustified(BlockSize, '\0', true);
    else
        block = QByteArray(BlockSize, '\0');
    block_ = block;
    blockTick_ = platform::ticks::now();
    TNWCustomCounterObject::RetrieveAll(handle);
}

const QByteArray* TProcessorCounterObject::UtilizationBlock(platform::ticks::Tick& tick) const
{
    // Before the first pass there is no block, and tick is left untouched. The pointer refers to
    // the member itself, whose content the next pass replaces.
    if (block_.isEmpty())
        return nullptr;
    tick = blockTick_;
    return &block_;
}

std::unique_ptr<TNWCustomCountersList> CreateStatsList(const QString& groupName)
{
    struct Entry {
        const char* name;
        std::unique_ptr<TNWCustomCountersList> (*make)();
    };
    // A group missing from this table gets no list: the lookup returns null, and AddInstance()
    // then adds nothing without reporting an error. The lookup ignores case.
    static const Entry groups[] = {
        {"Cache", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TCacheStats>(); }},
        {"DirCache", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TDirCacheStats>(); }},
        {"Server", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TServerStats>(); }},
        {"CPU", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TCPUStats>(); }},
        {"Garbage", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TGarbageStats>(); }},
        {"IPXSPX", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TIPXStats>(); }},
        {"LAN", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TLANStats>(); }},
        {"LSL", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TLSLStats>(); }},
        {"PacketBurst", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TPacketBurstStats>(); }},
        {"NCP", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TNCPStats>(); }},
        {"Protocol", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TProtocolStats>(); }},
        {"Global", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TGlobalStats>(); }},
        {"Module", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TNLMStats>(); }},
        {"Volume", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TVolumeStats>(); }},
        {"User", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TUserStats>(); }},
        {"Processor", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TProcessorStats>(); }},
        {"Connections", []() -> std::unique_ptr<TNWCustomCountersList> { return std::make_unique<TConnectionStats>(); }},
    };
    for (const Entry& e : groups)
        if (sameName(groupName, QLatin1String(e.name)))
            return e.make();
    return nullptr;
}

std::unique_ptr<TNWCustomCounterObject> CreateCounterObject(const QString& groupName)
{
    if (sameName(groupName, QLatin1String("Module")))
        return std::make_unique<TNLMCounterObject>();
    if (sameName(groupName, QLatin1String("Processor")))
        return std::make_unique<TProcessorCounterObject>();
    // Unlike CreateStatsList(), this does not return null for an unknown group; the caller gets an
    // object that stays without lists. Only groups that fetch shared data before a pass need a
    // class of their own above.
    return std::make_unique<TNWCustomCounterObject>(groupName);
}
