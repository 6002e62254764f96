// The event objects behind the event wait (8197) and the publisher that
// feeds them.
#include "ServerTestSupport.h"
#include "monitor/server/ServerEvents.h"

using namespace testsupport;

namespace {

// fromHex skips the spaces, so expected bytes can be grouped by field; both sides are then printed
// through toHex(' ') to make a mismatch readable.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Calls a method of an object in the register with integer arguments and
// optional data after them.
qint32 call(TSrvObjectRegister& objects, qint32 handle, qint32 method, std::initializer_list<qint32> ints,
            TPacket* reply = nullptr, const QByteArray& data = {})
{
    TPacket request;
    for (qint32 value : ints)
        request.WriteInteger(value);
    request.WriteBuffer(data);
    // Writing leaves the position at the end, so the request has to be rewound or the called
    // method would find no arguments.
    request.Rewind();
    return objects.CallObject(handle, method, reply, request);
}

// The returned handle carries the slot in its upper 16 bits and the object's index in the lower
// ones: the first object in slot 3 gets 3 * 65536 + 0 = 0x30000.
qint32 newEventObject(TSrvObjectRegister& objects, qint32 slot)
{
    TPacket none;
    return objects.CreateObject(slot, EventObjectClassId, none);
}

} // namespace

TEST(ServerEvents, QueuesKeepToTheRoomTheLimitAndTheSubscriptions)
{
    RegisterEventObjectClass();
    auto objects = std::make_shared<TSrvObjectRegister>();
    const qint32 events = newEventObject(*objects, 3);
    ASSERT_EQ(events, 0x30000);
    ASSERT_EQ(call(*objects, events, EventMethods::Subscribe, {5}), 0);
    EXPECT_EQ(call(*objects, events, EventMethods::Publish, {6}, nullptr, "nobody"), 0) << "not subscribed: dropped";
    ASSERT_EQ(call(*objects, events, EventMethods::Publish, {5}, nullptr, "abcd"), 0);

    // Eight bytes of room: the group's id, no room for the event, the end.
    TPacket small(8);
    // The id takes four of the eight bytes and the closing zero the other four, so "abcd" does not
    // fit. The call still returns 0, so success alone does not mean that an event was delivered.
    EXPECT_EQ(call(*objects, events, EventMethods::ReadAll, {}, &small), 0);
    EXPECT_EQ(small.ToByteArray().left(qsizetype(small.GetPosition())).toHex(' '),
              hex("05000000 00000000").toHex(' '));
    TPacket count(4);
    EXPECT_EQ(call(*objects, events, EventMethods::Count, {}, &count), 0);
    count.Rewind();
    EXPECT_EQ(count.ReadInteger(), 1) << "the event stayed queued";

    TPacket room(256);
    EXPECT_EQ(call(*objects, events, EventMethods::ReadAll, {}, &room), 0);
    // The layout is the id, then a length and the data for each event, then a zero length as the
    // end; integers are little-endian. The reply buffer has a fixed size, so only the bytes up to
    // its position are compared.
    EXPECT_EQ(room.ToByteArray().left(qsizetype(room.GetPosition())).toHex(' '),
              hex("05000000 04000000 61626364 00000000").toHex(' '));
    TPacket empty(256);
    // The read before this one emptied the queue, and -6 reports that nothing is waiting. The
    // limit loop below depends on that empty start to count exactly.
    EXPECT_EQ(call(*objects, events, EventMethods::ReadAll, {}, &empty), -6);

    // The 65536th unread event of an id is refused; the older ones stay.
    for (size_t i = 0; i < TServerEventObj::QueueLimit; ++i)
        ASSERT_EQ(call(*objects, events, EventMethods::Publish, {5}, nullptr, "e"), 0);
    EXPECT_EQ(call(*objects, events, EventMethods::Publish, {5}, nullptr, "e"), -1);
    TPacket full(4);
    call(*objects, events, EventMethods::Count, {}, &full);
    full.Rewind();
    EXPECT_EQ(full.ReadInteger(), 65535);

    // Unsubscribing drops what was queued.
    EXPECT_EQ(call(*objects, events, EventMethods::Unsubscribe, {5}), 0);
    TPacket none(4);
    call(*objects, events, EventMethods::Count, {}, &none);
    EXPECT_EQ(none.GetPosition(), 0) << "no count is written for none";
    TPacket one(256);
    // An id without a subscription gives -1, unlike the -6 of a subscribed object with nothing
    // queued.
    EXPECT_EQ(call(*objects, events, EventMethods::ReadOne, {5}, &one), -1);
}

TEST(ServerEvents, ARelayedPairReceivesAnEventOnce)
{
    RegisterEventObjectClass();
    RegisterEchoClass();
    auto objects = std::make_shared<TSrvObjectRegister>();
    const qint32 main = newEventObject(*objects, 1);
    const qint32 receiver = newEventObject(*objects, 2);
    ASSERT_EQ(call(*objects, main, EventMethods::SetRelay, {receiver}), 0);
    ASSERT_EQ(call(*objects, main, EventMethods::Subscribe, {9}), 0); // reaches the receiver

    TPacket event;
    event.WriteInteger(9);
    event.WriteInteger(42);
    event.Rewind();
    // Both objects are of the published class, so the publication covers the relaying object and
    // its receiver. A second copy would show up below as another 04000000 2a000000 before the
    // closing zero.
    EXPECT_FALSE(objects->PublishToAll(EventObjectClassId, EventMethods::Publish, nullptr, event));

    TPacket reply(256);
    EXPECT_EQ(call(*objects, receiver, EventMethods::ReadAll, {}, &reply), 0);
    EXPECT_EQ(reply.ToByteArray().left(qsizetype(reply.GetPosition())).toHex(' '),
              hex("09000000 04000000 2a000000 00000000").toHex(' '));

    // Relays go one step: none onto the object itself, none from a relay
    // receiver, none onto an object that relays, none onto other classes.
    TPacket none;
    const qint32 other = newEventObject(*objects, 3);
    const qint32 echo = objects->CreateObject(3, kEchoClassId, none);
    struct Case {
        const char* name;
        qint32 from;
        qint32 to;
    };
    // Slot 3 holds only the two objects made above, so 0x30009 names no object. The attempts run
    // while main still relays to receiver, which the second and third cases need.
    const Case refused[] = {
        {"itself", other, other},
        {"from a receiver", receiver, main},
        {"onto a relaying object", other, main},
        {"onto another class", other, echo},
        {"onto nothing", other, 0x30009},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(*objects, c.from, EventMethods::SetRelay, {c.to}), -1);
    }
    TPacket count(16);
    EXPECT_EQ(call(*objects, main, EventMethods::Count, {}, &count), 0) << "the relay still works";

    // A relay whose target went drops the events instead of passing them to
    // whatever gets the target's handle next.
    objects->ReleaseObject(receiver);
    // The new object must get the released handle, otherwise the checks below would not cover a
    // reused one.
    ASSERT_EQ(newEventObject(*objects, 2), receiver);
    EXPECT_FALSE(objects->PublishToAll(EventObjectClassId, EventMethods::Publish, nullptr, event));
    TPacket gone(16);
    // The call through main fails even though an object with the target's handle exists again, so
    // a relay is tied to the object it was set to and not just to the handle number.
    EXPECT_EQ(call(*objects, main, EventMethods::Count, {}, &gone), -1001);
}

TEST(ServerEvents, ThePublisherReachesOneConnectionOrAll)
{
    ServerHolder<> server;
    server.Listen();
    auto first = NewClient(server.PortText());
    auto second = NewClient(server.PortText());
    qint32 handles[2] = {};
    TCustomClient* clients[2] = {first.get(), second.get()};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(clients[i]->CreateObject(EventObjectClassId, nullptr, handles[i]), 0);
        TPacket subscribe;
        subscribe.WriteInteger(DataListChangedEventId);
        ASSERT_EQ(clients[i]->CallObject(handles[i], EventMethods::Subscribe, nullptr, &subscribe), 0);
        // The subscription went one-way; an answered call after it on the
        // same connection proves it was served.
        TPacket count(4);
        ASSERT_EQ(clients[i]->CallObject(handles[i], EventMethods::Count, &count, nullptr), 0);
    }
    const auto publisher = GlobalEventPublisher();
    ASSERT_TRUE(publisher);
    TPacket name;
    name.WriteString(QStringLiteral("Process.1"));
    // The connection number is the upper half of the handle. The cast to unsigned keeps the shift
    // from extending the sign of a handle with its top bit set.
    EXPECT_EQ(publisher->PublishTo(DataListChangedEventId, qint32(quint32(handles[1]) >> 16), &name), 0);
    // The result is 0 here as well, so it does not tell whether anyone received the event.
    EXPECT_EQ(publisher->PublishTo(DataListChangedEventId, 99, &name), 0) << "no such connection: nothing";
    TPacket nothing;
    EXPECT_EQ(publisher->Publish(DataListChangedEventId, &nothing), -1) << "an event needs data";

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TPacket wait;
        wait.WriteInteger(0);
        wait.WriteInteger(handles[i]);
        TPacket reply(DefaultReplySize);
        const qint32 result = clients[i]->SendRequest(RequestCodes::WaitForEvents, &wait, &reply);
        // The first client subscribed to the same id, so -6 shows that the event went only to the
        // addressed connection and that the refused empty publication queued nothing.
        if (i == 0) {
            EXPECT_EQ(result, -6);
            continue;
        }
        ASSERT_EQ(result, 0);
        // The reply of SendRequest is read from its start without a Rewind, unlike the packets
        // filled by direct register calls above.
        EXPECT_EQ(reply.ReadInteger(), DataListChangedEventId);
        // The length covers the whole written string: 9 characters at one byte each plus the 4
        // bytes WriteString adds, 13 in all.
        EXPECT_EQ(reply.ReadInteger(), 13);
        EXPECT_EQ(reply.ReadString(), QStringLiteral("Process.1"));
        EXPECT_EQ(reply.ReadInteger(), 0);
    }
}
