#pragma once
// Server objects: what clients create by class id (requests 4097 and 4098),
// call by method number (4099) and release (4100).
//
// A process-wide list of classes maps class ids to factories; modules add
// their classes with RegisterServerClass before the server listens. A
// register may also have classes of its own (AddClass), made over what its
// server's owner hands them and asked before the process-wide ones. Each
// server has one TSrvObjectRegister that keeps the live objects in slots:
// slot 0 for shared objects, slot n for those connection n created. An
// object is named by its handle, the slot id in the high 16 bits and the
// entry index in the low 16 bits (connection 3's first object: 0x30000).
// Slot 0 never hands out index 0, so no object has the handle 0, which
// request 4097 answers for "not created".
//
// A client may name only its own objects and the shared ones
// (HandleUsableBy); the register itself serves every handle, so the
// server's own calls (the event relay) reach any object.
//
// Objects are called outside the register's lock, on references taken under
// it, so a method may itself create, call or release objects; an object
// goes when its last reference does, never under the lock.
#include "foundation/Exception.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

class TPacket;
class TSrvObjectRegister;

class IServerObject {
public:
    virtual ~IServerObject();
    // request is positioned at the method's arguments; reply is the room
    // the client offered (null for a one-way call). The result travels as
    // the reply's 16-bit result.
    virtual qint32 Call(qint32 method, TPacket& request, TPacket* reply) = 0;
    virtual qint32 ClassId() const = 0;
};
using ServerObjectPtr = std::shared_ptr<IServerObject>;

// Makes an object of a class for a register; null when it cannot. The
// creation packet is positioned at the creation data.
using TServerObjectFactory =
    std::function<ServerObjectPtr(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle, TPacket& creation)>;

// A factory making a T over the register, the handle and what argument()
// gives at each creation, and initialising it from the creation data.
template <class T, class Argument>
TServerObjectFactory FactoryOf(Argument argument)
{
    return [argument = std::move(argument)](const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle,
                                            TPacket& creation) {
        auto object = std::make_shared<T>(objectRegister, handle, argument());
        object->Init(creation);
        return ServerObjectPtr(std::move(object));
    };
}

// Appends a class to the process-wide list; only the first entry of a class
// id is ever used.
void RegisterServerClass(qint32 classId, TServerObjectFactory factory);
bool IsServerClassRegistered(qint32 classId);

inline qint32 MakeObjectHandle(qint32 slotId, qint32 index)
{
    return qint32((quint32(slotId) << 16) | (quint32(index) & 0xFFFF));
}
inline qint32 HandleSlot(qint32 handle) { return qint32(quint32(handle) >> 16); }

// Whether the clients of a slot (a connection's number) may call or release
// the object of a handle: only their own objects and the shared ones.
inline bool HandleUsableBy(qint32 slotId, qint32 handle)
{
    const qint32 slot = HandleSlot(handle);
    return slot == 0 || slot == slotId;
}

// A client named an object of another connection.
class EForeignHandle : public Exception {
public:
    explicit EForeignHandle(qint32 handle);
};

// The common base of server objects: the register (not kept alive by the
// object), the handle and the slot it names.
class TCustomSrvObject : public IServerObject {
public:
    TCustomSrvObject(const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle);

    // Reads the creation arguments; called once, right after construction.
    virtual void Init(TPacket& creation);

    // Empty once the server has gone.
    std::shared_ptr<TSrvObjectRegister> Register() const { return register_.lock(); }
    qint32 Handle() const { return handle_; }
    qint32 SlotId() const { return HandleSlot(handle_); }

private:
    std::weak_ptr<TSrvObjectRegister> register_;
    qint32 handle_;
};

// The factory of a TCustomSrvObject class T constructed from (register,
// handle): construct, then Init with the creation packet.
template <class T>
TServerObjectFactory ServerObjectFactory()
{
    return [](const std::shared_ptr<TSrvObjectRegister>& objectRegister, qint32 handle, TPacket& creation) {
        auto object = std::make_shared<T>(objectRegister, handle);
        object->Init(creation);
        return ServerObjectPtr(std::move(object));
    };
}

class TSrvObjectRegister : public std::enable_shared_from_this<TSrvObjectRegister> {
public:
    static constexpr int MaxEntriesPerSlot = 65536;
    // Asked before an event is queued for a slot's event object; true lets
    // it through.
    using EventFilter = std::function<bool(qint32 slotId, qint32 eventId, TPacket& data)>;

    TSrvObjectRegister() = default;
    // RegisterServerClass under the register's name.
    static void RegisterClass(qint32 classId, TServerObjectFactory factory)
    {
        RegisterServerClass(classId, std::move(factory));
    }
    TSrvObjectRegister(const TSrvObjectRegister&) = delete;
    TSrvObjectRegister& operator=(const TSrvObjectRegister&) = delete;
    ~TSrvObjectRegister();

    // A class of this register alone; adding a class id again replaces its
    // factory. Objects made before keep working.
    void AddClass(qint32 classId, TServerObjectFactory factory);

    // The handle of the new object, 0 when the class is unknown, the
    // factory made nothing or raised EAbort, or the slot is full. Other
    // exceptions of the factory reach the caller.
    qint32 CreateObject(qint32 slotId, qint32 classId, TPacket& creation);
    // The object's result; -1001 when no object has the handle. An index
    // beyond the slot's entries raises "List index out of bounds (%d)".
    qint32 CallObject(qint32 handle, qint32 method, TPacket* reply, TPacket& request);
    // The object of a handle; null when there is none (an index beyond the
    // slot included).
    ServerObjectPtr FindObject(qint32 handle) const;
    // Empties the handle's entry (any slot: callers check ownership).
    void ReleaseObject(qint32 handle);
    // Drops a slot with all its objects.
    void ReleaseSlot(qint32 slotId);
    // Drops every slot.
    void ReleaseAll();
    // Calls the method on every object of the class in every slot (the
    // packet rewound before each call); true when any call answered other
    // than 0. A negative class id matches nothing.
    bool PublishToAll(qint32 classId, qint32 method, TPacket* reply, TPacket& packet);
    bool PublishToSlot(qint32 slotId, qint32 classId, TPacket* reply, TPacket& packet, qint32 method);
    // Live objects in all slots.
    qint32 ObjectCount() const;

    void SetEventFilter(EventFilter filter);
    bool AllowEvent(qint32 slotId, qint32 eventId, TPacket& data) const;

private:
    struct Entry {
        ServerObjectPtr object;
        bool reserved = false; // being made by its factory
    };
    struct Slot {
        qint32 id = 0;
        std::vector<Entry> entries;
    };

    Slot* FindSlot(qint32 slotId);
    const Slot* FindSlot(qint32 slotId) const;
    std::vector<ServerObjectPtr> SlotObjects(size_t position) const;
    static bool CallAll(const std::vector<ServerObjectPtr>& objects, qint32 classId, qint32 method, TPacket* reply,
                        TPacket& packet);
    bool FreeEntry(qint32 slotId, qint32 index, ServerObjectPtr object);

    TServerObjectFactory OwnFactory(qint32 classId) const;

    mutable std::mutex classesLock_;
    std::vector<std::pair<qint32, TServerObjectFactory>> classes_; // guarded by classesLock_
    mutable std::shared_mutex lock_;
    std::vector<Slot> slots_;
    EventFilter eventFilter_;
};
