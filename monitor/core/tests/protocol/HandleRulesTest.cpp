// Handles over loopback: slot × 65536 + index, shared objects in slot 0
// without handle 0, and another connection's objects out of reach.
#include "RemoteTestSupport.h"

using namespace testsupport;

namespace {

// 4097: a shared object; the handle, 0 when not created.
qint32 createShared(TCustomClient& client, qint32 classId, qint32* result)
{
    TPacket body;
    body.WriteInteger(classId);
    TPacket reply(4);
    *result = client.SendRequest(RequestCodes::CreateSharedObject, &body, &reply);
    return reply.ReadInteger();
}

qint32 sum(TCustomClient& client, qint32 handle, qint32 value)
{
    TPacket args;
    args.WriteInteger(value);
    TPacket reply(DefaultReplySize);
    const qint32 result = client.CallObject(handle, 1, &reply, &args);
    return result == 0 ? reply.ReadInteger() : result;
}

} // namespace

TEST(HandleRules, ObjectsBelongToTheirConnectionAndSharedOnesToAll)
{
    RestartableServer server;
    // The first is numbered before the second connects.
    auto first = NewClient(server.PortText());
    qint32 own[2] = {};
    ASSERT_EQ(first->CreateObject(kCalculatorClassId, nullptr, own[0]), 0);
    auto second = NewClient(server.PortText());
    ASSERT_EQ(second->CreateObject(kCalculatorClassId, nullptr, own[1]), 0);
    ASSERT_EQ(first->CreateObject(kCalculatorClassId, nullptr, own[0]), 0);
    EXPECT_EQ(own[0], 1 * 65536 + 1) << "connection 1's second object";
    EXPECT_EQ(own[1], 2 * 65536 + 0) << "connection 2's first object";

    // Shared objects start at index 1: no object has the handle 0.
    qint32 result = 0;
    const qint32 shared = createShared(*first, kCalculatorClassId, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(sum(*first, shared, 3), 3);
    EXPECT_EQ(sum(*second, shared, 4), 4) << "every connection calls shared objects";
    TPacket none(DefaultReplySize);
    second->SetRaiseServerExceptions(false);
    EXPECT_EQ(second->CallObject(0, 1, &none, nullptr), -1001);

    // Another connection's object: calls, releases and event waits refused.
    struct Case {
        const char* name;
        std::function<qint32(TPacket& reply)> request;
    };
    const Case cases[] = {
        {"call", [&](TPacket& reply) { return second->CallObject(own[0], 1, &reply, nullptr); }},
        {"event wait", [&](TPacket& reply) {
             TPacket wait;
             wait.WriteInteger(0);
             wait.WriteInteger(own[0]);
             return second->SendRequest(RequestCodes::WaitForEvents, &wait, &reply);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPacket reply(DefaultReplySize);
        EXPECT_EQ(c.request(reply), -32768);
        EXPECT_EQ(reply.ReadString(), QStringLiteral("Handle 0x10001 belongs to another connection"));
    }
    second->ReleaseObject(own[0]);
    EXPECT_EQ(sum(*second, own[1], 1), 1) << "the refusals kept the connection";
    EXPECT_EQ(sum(*first, own[0], 5), 5) << "the release was refused too";
    EXPECT_EQ(server->ObjectRegister().ObjectCount(), 4);

    // Its own objects and the shared ones it may release.
    second->ReleaseObject(shared);
    first->ReleaseObject(own[0]);
    EXPECT_EQ(sum(*first, own[0], 1), -1001);
    EXPECT_TRUE(waitUntil([&] { return server->ObjectRegister().ObjectCount() == 2; }));
}

namespace {

// A calculator named by its factory, whatever the creation asked.
TServerObjectFactory NamedCalculators(const QString& name)
{
    return [name](const std::shared_ptr<TSrvObjectRegister>& objects, qint32 handle, TPacket&) {
        auto object = std::make_shared<TCalculatorObject>(objects, handle);
        TPacket named;
        named.WriteString(name);
        named.Rewind();
        object->Init(named);
        return ServerObjectPtr(std::move(object));
    };
}

qint32 createAsked(TSrvObjectRegister& objects, qint32 classId)
{
    TPacket creation;
    creation.WriteString(QStringLiteral("asked"));
    creation.Rewind();
    return objects.CreateObject(0, classId, creation);
}

QString nameOf(TSrvObjectRegister& objects, qint32 handle)
{
    TPacket request, reply;
    if (objects.CallObject(handle, 2, &reply, request) != 0)
        return QStringLiteral("(no answer)");
    reply.Rewind();
    return reply.ReadString();
}

} // namespace

// A register's own classes come before the process-wide ones and only in
// that register; a class added again makes the new objects while the
// earlier ones keep working.
TEST(ServerClasses, ARegistersOwnClassesComeFirstAndOnlyThere)
{
    RegisterCalculatorClass();
    constexpr qint32 OnlyOwn = kCalculatorClassId + 1;
    auto own = std::make_shared<TSrvObjectRegister>();
    auto plain = std::make_shared<TSrvObjectRegister>();
    own->AddClass(kCalculatorClassId, NamedCalculators(QStringLiteral("first")));
    own->AddClass(OnlyOwn, NamedCalculators(QStringLiteral("only")));

    const qint32 first = createAsked(*own, kCalculatorClassId);
    ASSERT_NE(first, 0);
    EXPECT_EQ(nameOf(*own, first), QStringLiteral("first"));
    const qint32 shared = createAsked(*plain, kCalculatorClassId);
    ASSERT_NE(shared, 0);
    EXPECT_EQ(nameOf(*plain, shared), QStringLiteral("asked")) << "the process-wide class";
    EXPECT_NE(createAsked(*own, OnlyOwn), 0);
    EXPECT_EQ(createAsked(*plain, OnlyOwn), 0) << "another register's class";
    EXPECT_FALSE(IsServerClassRegistered(OnlyOwn));

    own->AddClass(kCalculatorClassId, NamedCalculators(QStringLiteral("second")));
    const qint32 second = createAsked(*own, kCalculatorClassId);
    ASSERT_NE(second, 0);
    EXPECT_EQ(nameOf(*own, second), QStringLiteral("second"));
    EXPECT_EQ(nameOf(*own, first), QStringLiteral("first"));
}
