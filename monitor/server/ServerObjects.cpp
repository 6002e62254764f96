/*
 * Turns class ids into live objects and routes calls to them by handle. Creation looks for a
 * factory, reserves an entry, runs the factory and then stores its object or frees the entry.
 * Calls and broadcasts copy shared pointers out of the slots first, and releases move them out, so
 * object code and destructors run unlocked. The class lists have mutexes of their own, apart from
 * the one that guards slots and event filter.
 */
#include "monitor/server/ServerObjects.h"

#include "foundation/EAbort.h"
#include "foundation/Packet.h"

#include <mutex>

namespace {

struct ClassEntry {
    qint32 classId;
    TServerObjectFactory factory;
};

// A function-local static is built on first use, so classes can be registered from static
// initialisers in other files, whatever order those run in. The list below relies on the same
// rule.
std::mutex& classesLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ClassEntry>& classes()
{
    static std::vector<ClassEntry> list;
    return list;
}

// Returns a copy, so the factory runs after the lock is gone. An empty function means the class id
// is unknown.
TServerObjectFactory findFactory(qint32 classId)
{
    std::lock_guard lock(classesLock());
    for (const ClassEntry& entry : classes())
        if (entry.classId == classId)
            return entry.factory;
    return {};
}

} // namespace

IServerObject::~IServerObject() = default;

// The cast to unsigned keeps high slots readable: slot 0x8000, index 1 prints as 0x80000001 and
// not as a negative number.
EForeignHandle::EForeignHandle(qint32 handle)
    : Exception(QStringLiteral("Handle %1 belongs to another connection")
                    .arg(QStringLiteral("0x") + QString::number(quint32(handle), 16).toUpper()))
{
}

void RegisterServerClass(qint32 classId, TServerObjectFactory factory)
{
    std::lock_guard lock(classesLock());
    classes().push_back({classId, std::move(factory)});
}

bool IsServerClassRegistered(qint32 classId) { return bool(findFactory(classId)); }

// Only a weak reference is kept: the register's slots own the objects, so a strong one would make
// a cycle.
TCustomSrvObject::TCustomSrvObject(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle)
    : register_(objectRegister), handle_(handle)
{
}

void TCustomSrvObject::Init(TPacket&) {}

TSrvObjectRegister::~TSrvObjectRegister() = default;

void TSrvObjectRegister::AddClass(qint32 classId, TServerObjectFactory factory)
{
    std::lock_guard hold(classesLock_);
    for (auto& [id, made] : classes_)
        if (id == classId) {
            made = std::move(factory);
            return;
        }
    classes_.emplace_back(classId, std::move(factory));
}

TServerObjectFactory TSrvObjectRegister::OwnFactory(qint32 classId) const
{
    std::lock_guard hold(classesLock_);
    for (const auto& [id, factory] : classes_)
        if (id == classId)
            return factory;
    return {};
}

// Call with lock_ held and drop the pointer before unlocking: adding or erasing a slot may move
// the others.
TSrvObjectRegister::Slot* TSrvObjectRegister::FindSlot(qint32 slotId)
{
    for (Slot& slot : slots_)
        if (slot.id == slotId)
            return &slot;
    return nullptr;
}

const TSrvObjectRegister::Slot* TSrvObjectRegister::FindSlot(qint32 slotId) const
{
    return const_cast<TSrvObjectRegister*>(this)->FindSlot(slotId);
}

qint32 TSrvObjectRegister::CreateObject(qint32 slotId, qint32 classId, TPacket& creation)
{
    TServerObjectFactory factory = OwnFactory(classId);
    if (!factory)
        factory = findFactory(classId);
    // A slot id must fit the handle's high 16 bits: 0x10000 would be shifted out and the handle
    // would name shared slot 0.
    if (!factory || slotId < 0 || slotId > 0xFFFF)
        return 0;
    // Reserve the entry, then let the factory run outside the lock: an
    // object's Init may use the register itself.
    qint32 index = 0;
    {
        std::unique_lock lock(lock_);
        Slot* slot = FindSlot(slotId);
        if (!slot) {
            slots_.push_back(Slot{slotId, {}});
            slot = &slots_.back();
        }
        // Index 0 of the shared slot stays empty: handle 0 means "none".
        const size_t first = slotId == 0 ? 1 : 0;
        while (slot->entries.size() < first)
            slot->entries.emplace_back();
        // Takes the lowest index that is neither filled nor reserved, so a released handle's
        // number can come back for a new object. In an empty slot 3 this gives index 0, in an
        // empty slot 0 index 1.
        size_t free = first;
        while (free < slot->entries.size() && (slot->entries[free].object || slot->entries[free].reserved))
            ++free;
        if (free == slot->entries.size()) {
            if (free >= size_t(MaxEntriesPerSlot))
                return 0;
            slot->entries.emplace_back();
        }
        slot->entries[free].reserved = true;
        index = qint32(free);
    }
    // The factory gets the final handle before the object is stored; until then a call to that
    // handle finds an empty entry.
    const qint32 handle = MakeObjectHandle(slotId, index);
    ServerObjectPtr object;
    try {
        object = factory(shared_from_this(), handle, creation);
    } catch (const EAbort&) {
        // Falls through to FreeEntry with a null object, which clears the reservation, and the
        // answer is 0.
        object.reset();
    } catch (...) {
        FreeEntry(slotId, index, nullptr);
        throw;
    }
    // Passes a copy, so the local reference still tells afterwards whether the factory made
    // anything.
    return FreeEntry(slotId, index, object) && object ? handle : 0;
}

// Ends a reservation: stores the object, or frees the entry for reuse.
// False when the slot went meanwhile (the object is dropped).
bool TSrvObjectRegister::FreeEntry(qint32 slotId, qint32 index, ServerObjectPtr object)
{
    ServerObjectPtr dropped;
    std::unique_lock lock(lock_);
    Slot* slot = FindSlot(slotId);
    // The slot is looked up again by id, because the factory ran unlocked and ReleaseSlot or
    // ReleaseAll may have removed it.
    if (!slot || size_t(index) >= slot->entries.size() || !slot->entries[size_t(index)].reserved) {
        dropped = std::move(object);
        lock.unlock();
        return false;
    }
    slot->entries[size_t(index)].reserved = false;
    slot->entries[size_t(index)].object = std::move(object);
    return true;
}

qint32 TSrvObjectRegister::CallObject(qint32 handle, qint32 method, TPacket* reply, TPacket& request)
{
    ServerObjectPtr object;
    {
        std::shared_lock lock(lock_);
        const Slot* slot = FindSlot(HandleSlot(handle));
        if (slot) {
            const qint32 index = qint32(quint32(handle) & 0xFFFF);
            // With two entries in slot 3, handle 0x30005 raises here; with no slot 3 at all it
            // yields -1001.
            if (size_t(index) >= slot->entries.size())
                throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
            object = slot->entries[size_t(index)].object;
        }
    }
    if (!object)
        return -1001;
    // The local reference keeps the object alive even if the method releases its own handle.
    return object->Call(method, request, reply);
}

ServerObjectPtr TSrvObjectRegister::FindObject(qint32 handle) const
{
    std::shared_lock lock(lock_);
    const Slot* slot = FindSlot(HandleSlot(handle));
    const size_t index = quint32(handle) & 0xFFFF;
    if (!slot || index >= slot->entries.size())
        return nullptr;
    return slot->entries[index].object;
}

// The entry itself stays, empty, so the other objects of the slot keep their indexes.
void TSrvObjectRegister::ReleaseObject(qint32 handle)
{
    ServerObjectPtr dropped;
    std::unique_lock lock(lock_);
    Slot* slot = FindSlot(HandleSlot(handle));
    const size_t index = quint32(handle) & 0xFFFF;
    if (slot && index < slot->entries.size())
        dropped = std::move(slot->entries[index].object);
    lock.unlock(); // the object goes after the lock
}

void TSrvObjectRegister::ReleaseSlot(qint32 slotId)
{
    // Declared before the lock so that the objects are destroyed after it, as their destructors
    // may use the register.
    std::vector<Entry> dropped;
    std::unique_lock lock(lock_);
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        if (it->id == slotId) {
            dropped = std::move(it->entries);
            slots_.erase(it);
            break;
        }
    }
    lock.unlock();
}

void TSrvObjectRegister::ReleaseAll()
{
    std::vector<Slot> dropped;
    std::unique_lock lock(lock_);
    dropped.swap(slots_);
    lock.unlock();
}

// Takes a position in slots_, not a slot id; a position past the end gives an empty list, as slots
// may go during a broadcast.
std::vector<ServerObjectPtr> TSrvObjectRegister::SlotObjects(size_t position) const
{
    std::vector<ServerObjectPtr> objects;
    std::shared_lock lock(lock_);
    if (position < slots_.size())
        for (const Entry& entry : slots_[position].entries)
            if (entry.object)
                objects.push_back(entry.object);
    return objects;
}

bool TSrvObjectRegister::CallAll(const std::vector<ServerObjectPtr>& objects, qint32 classId, qint32 method,
                                 TPacket* reply, TPacket& packet)
{
    bool failed = false;
    if (classId < 0)
        return failed;
    for (const ServerObjectPtr& object : objects) {
        if (object->ClassId() != classId)
            continue;
        // Each call reads the arguments from the same packet, so it must start over for every
        // object. The reply is shared too.
        packet.Rewind();
        if (object->Call(method, packet, reply) != 0)
            failed = true;
    }
    return failed;
}

bool TSrvObjectRegister::PublishToAll(qint32 classId, qint32 method, TPacket* reply, TPacket& packet)
{
    size_t count;
    {
        std::shared_lock lock(lock_);
        count = slots_.size();
    }
    bool failed = false;
    // Goes from the last slot to the first, over the count taken at the start. CallAll stands left
    // of the || so that an earlier failure doesn't skip the remaining slots.
    for (size_t i = count; i-- > 0;)
        failed = CallAll(SlotObjects(i), classId, method, reply, packet) || failed;
    return failed;
}

bool TSrvObjectRegister::PublishToSlot(qint32 slotId, qint32 classId, TPacket* reply, TPacket& packet, qint32 method)
{
    std::vector<ServerObjectPtr> objects;
    {
        std::shared_lock lock(lock_);
        if (const Slot* slot = FindSlot(slotId))
            for (const Entry& entry : slot->entries)
                if (entry.object)
                    objects.push_back(entry.object);
    }
    return CallAll(objects, classId, method, reply, packet);
}

// Entries still reserved by a running factory don't count.
qint32 TSrvObjectRegister::ObjectCount() const
{
    std::shared_lock lock(lock_);
    qint32 count = 0;
    for (const Slot& slot : slots_)
        for (const Entry& entry : slot.entries)
            if (entry.object)
                ++count;
    return count;
}

void TSrvObjectRegister::SetEventFilter(EventFilter filter)
{
    std::unique_lock lock(lock_);
    eventFilter_ = std::move(filter);
}

bool TSrvObjectRegister::AllowEvent(qint32 slotId, qint32 eventId, TPacket& data) const
{
    EventFilter filter;
    {
        std::shared_lock lock(lock_);
        // Copied so that the filter runs unlocked and may use the register. A filter replaced
        // meanwhile can therefore still be running after SetEventFilter returns.
        filter = eventFilter_;
    }
    // With no filter set, every event passes.
    return !filter || filter(slotId, eventId, data);
}
