// Asynchronous calls through the server's request objects (class
// 0x20000000): started, polled to their result while the connection stays
// free, failures reported as failures.
#include "RemoteTestSupport.h"
#include "foundation/KlMonClient.h"
#include "foundation/RemoteObject.h"
#include "monitor/server/ServerAsync.h"

using namespace testsupport;

namespace {

// Each test gets its own server, client and remote calculator. The server is declared first and so
// is destroyed last: calculator and client let go of their side while it still exists.
class AsyncRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client_ = std::make_shared<TKlMonClient>(QStringLiteral("127.0.0.1"), server_.PortText());
        calculator_ = std::make_shared<TCustomRemoteObj>(client_, kCalculatorClassId);
        // The creation arguments are a name and the base value that method 1 adds to: 1000 + 5
        // gives 1005 and 1000 + 1 + 2 gives 1003 below.
        IPacket args = NewPacket(0);
        args->WriteString(QStringLiteral("async"));
        args->WriteInteger(1000);
        ASSERT_TRUE(client_->Connect());
        calculator_->Open(args.get());
    }
    // Runs even after a failed ASSERT and before the members are destroyed, so a call still
    // waiting at the gate can end before its server goes.
    void TearDown() override { Calculators().gate.Set(); }

    // Polls until done (the call runs on the server's thread).
    static bool pollToEnd(IAsyncRemoteRequest& request)
    {
        // True means only that the call has ended, well or badly; GetResult tells which.
        return waitUntil([&] { return request.Poll(); });
    }

    RestartableServer server_;
    std::shared_ptr<TKlMonClient> client_;
    std::shared_ptr<TCustomRemoteObj> calculator_;
};

} // namespace

TEST_F(AsyncRequestTest, ACallIsPolledToItsResultWhileTheConnectionStaysFree)
{
    // The gate must be closed before Execute, or method 7 could finish early and the first Poll
    // would return true.
    Calculators().gate.Reset();
    auto waiting = calculator_->NewAsyncMethodCall(7);
    ASSERT_TRUE(waiting->Execute());
    EXPECT_FALSE(waiting->Poll()) << "the call waits for the gate";
    // This direct call returns while method 7 is still held, since the gate opens only on the next
    // line. If the pending call occupied the connection, the test would hang here.
    EXPECT_EQ(calculator_->NewMethodCall(1)->AsIntegerWith({5}), 1005) << "the connection is free meanwhile";
    Calculators().gate.Set();
    ASSERT_TRUE(pollToEnd(*waiting));
    EXPECT_EQ(waiting->GetResult(), 0);
    EXPECT_EQ(waiting->GetReply()->ReadInteger(), 42);

    struct Case {
        const char* name;
        qint32 method;
        std::function<void(IAsyncRemoteRequest&)> check;
    };
    const Case cases[] = {
        {"arguments", 1, [](IAsyncRemoteRequest& r) {
             EXPECT_EQ(r.GetResult(), 0);
             EXPECT_EQ(r.GetReply()->ReadInteger(), 1003);
         }},
        {"a reply in parts", 8, [](IAsyncRemoteRequest& r) {
             // 20000 bytes exceed one 16384-byte part, so the result has to be put together again
             // before the caller reads it.
             EXPECT_EQ(r.GetResult(), 0);
             EXPECT_EQ(r.GetReply()->ToByteArray(), QByteArray(20000, 'Z'));
         }},
        {"a refusal", 5, [](IAsyncRemoteRequest& r) { EXPECT_EQ(r.GetResult(), -7); }},
        {"an exception", 4, [](IAsyncRemoteRequest& r) {
             // An exception on the server becomes result -32768, with its message as the reply. A
             // refusal, as in the case before, keeps the method's own code.
             EXPECT_EQ(r.GetResult(), -32768);
             EXPECT_EQ(r.GetReply()->ReadString(), QStringLiteral("Calculator failed"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = calculator_->NewAsyncMethodCall(c.method);
        // Every case gets the same two arguments, but only the first one's result depends on them.
        request->GetArgs().WriteInteger(1);
        request->GetArgs().WriteInteger(2);
        ASSERT_TRUE(request->Execute());
        ASSERT_TRUE(pollToEnd(*request));
        c.check(*request);
    }

    // Each request's server object goes with the request.
    waiting.reset();
    // The loop's requests ended with their iterations and the reset drops the last one, which
    // leaves the calculator as the one object. The count is waited for because the server may drop
    // an object a little later.
    EXPECT_TRUE(waitUntil([&] { return server_->ObjectRegister().ObjectCount() == 1; }));
}

TEST_F(AsyncRequestTest, APollThatFailsReportsFailure)
{
    Calculators().gate.Reset();
    auto request = calculator_->NewAsyncMethodCall(7);
    ASSERT_TRUE(request->Execute());
    // Until a poll reports the end, GetResult holds the outcome of the start, not of the call.
    ASSERT_EQ(request->GetResult(), 0) << "started";
    ASSERT_FALSE(request->Poll());

    // The request object goes behind the request's back: the next poll
    // cannot tell the call's result, so the request ends as failed.
    client_->ReleaseObject(static_cast<TAsyncRemoteRequest&>(*request).RequestObjectHandle());
    // The gate is still closed, so true cannot mean that the call finished. A failed poll has to
    // end the request, or a caller looping on Poll would never stop.
    EXPECT_TRUE(request->Poll());
    EXPECT_EQ(request->GetResult(), -1);
}

TEST_F(AsyncRequestTest, TheServerObjectChecksWhatItIsAskedToRun)
{
    TCustomClient& session = client_->Session();
    qint32 async = 0;
    ASSERT_EQ(session.CreateObject(AsyncRequestClassId, nullptr, async), 0);
    // From here server exceptions come back as -32768 with the text in the reply, which the table
    // below compares.
    session.SetRaiseServerExceptions(false);

    // Never started: done, result 0, nothing more.
    TPacket idle(256);
    // A Poll reply holds the done flag, an integer, a string, the call's result and then the
    // call's own reply, which is empty here.
    ASSERT_EQ(session.CallObject(async, AsyncRequestMethods::Poll, &idle, nullptr), 0);
    EXPECT_TRUE(idle.ReadBoolean());
    EXPECT_EQ(idle.ReadInteger(), 0);
    EXPECT_EQ(idle.ReadString(), QString());
    EXPECT_EQ(idle.ReadInteger(), 0);
    EXPECT_TRUE(idle.Eof());

    struct Case {
        const char* name;
        qint32 target;
        qint32 replySize;
        qint32 result;
        const char* message;
    };
    // The order matters: the refused starts leave the object free for the next case, while the
    // last one really starts and is polled after the loop. Adding 9 to the handle changes only the
    // index, so the connection check passes and the bad index shows up only when the call runs.
    const Case cases[] = {
        {"another connection's object", 0x7FFF0000, 256, -32768, "Handle 0x7FFF0000 belongs to another connection"},
        {"a reply too large", calculator_->GetHandle(), TAsyncRequestServerObject::MaxReplySize + 1, -32768,
         "Reply size 1048577 is out of range"},
        {"a negative reply size", calculator_->GetHandle(), -5, -32768, "Reply size -5 is out of range"},
        {"an index beyond the slot", calculator_->GetHandle() + 9, 256, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPacket start;
        start.WriteInteger(c.target);
        start.WriteInteger(1);
        start.WriteInteger(c.replySize);
        TPacket reply(256);
        ASSERT_EQ(session.CallObject(async, AsyncRequestMethods::Start, &reply, &start), c.result);
        if (c.message) {
            EXPECT_EQ(reply.ReadString(), QString::fromLatin1(c.message));
        }
    }
    // The last case started; the call fails on the server's thread as a
    // direct call would.
    TPacket done(256);
    ASSERT_TRUE(waitUntil([&] {
        // Each round needs an empty packet with 256 bytes of room, since the previous answer was
        // written to it and partly read.
        done.Clear();
        done.SetSize(256);
        return session.CallObject(async, AsyncRequestMethods::Poll, &done, nullptr) == 0 && done.ReadBoolean();
    }));
    // Steps over the integer and the string in front of the call's own result.
    done.ReadInteger();
    done.ReadString();
    EXPECT_EQ(done.ReadInteger(), -32768);
    EXPECT_EQ(done.ReadString(), QStringLiteral("List index out of bounds (9)"));
    TPacket unknown(256);
    EXPECT_EQ(session.CallObject(async, 3, &unknown, nullptr), -1);
}
