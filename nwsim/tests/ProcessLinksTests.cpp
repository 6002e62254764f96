// The client library's links of one process against the real simulator:
// calls of several threads travel at once, and every link of the process
// shares its session (connection handles, faults, role counts), while a
// link of another process, or of a later one with the same pid, does not.
#include "RawLink.h"
#include "netware/client/NWClient.h"
#include "netware/client/SimLink.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace nwclient;

namespace {

quint16 simPort()
{
    return configuredEndpoint().value().port;
}

ConnRef firstRef()
{
    std::uint32_t it = 0;
    ConnRef ref = 0;
    return ScanConnRefs(it, ref) == 0 ? ref : 0;
}

std::int32_t checkOn(RawLink& link, ConnHandle handle)
{
    return link.call(Role::CheckConn, wire::Writer().u32(handle)).first;
}

// A second link of this very process, beside the library's own.
bool joinProcess(RawLink& link)
{
    return link.open(simPort(), RawLink::account(), std::uint32_t(getpid()), processInstance());
}

} // namespace

TEST(ProcessLinks, ACallHeldBackHoldsUpNoOtherThread)
{
    const ConnRef ref = firstRef();
    ASSERT_NE(ref, 0u);
    ConnHandle handle = 0;
    ASSERT_EQ(OpenConnByReference(ref, 1, 0, handle), 0);
    ASSERT_EQ(SimMarkRole(Role::CheckConn), 0);
    // The simulator answers the next check of the connection after 4 s.
    ASSERT_EQ(SimSetFault(Role::CheckConn, 0, 4000, false, 1), 0);

    std::atomic<bool> slowAnswered{false};
    std::thread slow([&] {
        EXPECT_EQ(CheckConnection(handle), 0);
        slowAnswered = true;
    });
    // Once the simulator holds the slow request, this thread's calls still
    // come back, on the same connection handle, while it is held.
    std::uint32_t seen = 0;
    QDeadlineTimer deadline(10000);
    while (SimRoleCount(Role::CheckConn, seen) == 0 && seen == 0 && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(seen, 1u);
    char server[49] = {};
    EXPECT_EQ(GetConnInfo(handle, conninfo::ServerName, sizeof server, server), 0);
    EXPECT_EQ(CheckConnection(handle), 0);
    EXPECT_FALSE(slowAnswered.load()) << "the other thread's call waited for the held one";
    slow.join();
    EXPECT_TRUE(slowAnswered.load());
    EXPECT_EQ(CloseConn(handle), 0);
    SimClearFaults();
}

TEST(ProcessLinks, HandlesBelongToTheProcessOnEveryLinkOfIt)
{
    const ConnRef ref = firstRef();
    ASSERT_NE(ref, 0u);
    ConnHandle opened = 0;
    ASSERT_EQ(OpenConnByReference(ref, 1, 0, opened), 0);

    RawLink joined, otherInstance, otherProcess;
    ASSERT_TRUE(joinProcess(joined));
    // The same pid with another instance: a later process given this pid.
    const std::uint32_t other = processInstance() == 1 ? 2 : processInstance() - 1;
    ASSERT_TRUE(otherInstance.open(simPort(), RawLink::account(), std::uint32_t(getpid()), other));
    ASSERT_TRUE(otherProcess.open(simPort()));

    EXPECT_EQ(checkOn(joined, opened), 0);
    EXPECT_EQ(checkOn(otherInstance, opened), codes::INVALID_CONNECTION);
    EXPECT_EQ(checkOn(otherProcess, opened), codes::INVALID_CONNECTION);

    // Closed over one link: gone on the library's links too.
    EXPECT_EQ(joined.call(Role::CloseConn, wire::Writer().u32(opened)).first, 0);
    EXPECT_EQ(CheckConnection(opened), codes::INVALID_CONNECTION);
    EXPECT_EQ(CloseConn(opened), codes::INVALID_CONNECTION);

    // Opened over the other link: the library's to use and to close.
    auto [code, reply] = joined.call(Role::OpenConnByRef, wire::Writer().u32(ref).u32(1));
    ASSERT_EQ(code, 0);
    const ConnHandle theirs = reply.u32();
    EXPECT_EQ(CheckConnection(theirs), 0);
    ConnRef back = 0;
    EXPECT_EQ(GetConnRef(theirs, back), 0);
    EXPECT_EQ(back, ref);
    EXPECT_EQ(CloseConn(theirs), 0);
    EXPECT_EQ(checkOn(joined, theirs), codes::INVALID_CONNECTION);

    // Greeting again as another process changes nothing of the link.
    wire::Writer hello;
    hello.u16(wire::ProtocolVersion).name(RawLink::account()).u32(4242).u32(7);
    EXPECT_EQ(joined.call(Role::Hello, hello).first, 0);
    ConnHandle again = 0;
    ASSERT_EQ(OpenConnByReference(ref, 1, 0, again), 0);
    EXPECT_EQ(checkOn(joined, again), 0);
    EXPECT_EQ(CloseConn(again), 0);
}

TEST(ProcessLinks, FaultsAndRoleCountsAreTheProcesss)
{
    const ConnRef ref = firstRef();
    ASSERT_NE(ref, 0u);
    RawLink joined, otherProcess;
    ASSERT_TRUE(joinProcess(joined));
    ASSERT_TRUE(otherProcess.open(simPort()));

    // Set over one link, taken by a request of another.
    wire::Writer fault;
    fault.u16(std::uint16_t(Role::ConnInfoByRef)).i32(codes::NO_SUCH_OBJECT).u32(0).u8(0).u32(1);
    ASSERT_EQ(joined.call(Role::SetFault, fault).first, 0);
    std::uint32_t number = 0;
    EXPECT_EQ(GetConnRefInfo(ref, conninfo::ConnNumber, 4, &number), codes::NO_SUCH_OBJECT);
    EXPECT_EQ(GetConnRefInfo(ref, conninfo::ConnNumber, 4, &number), 0); // taken once

    // Another program's faults are not this one's.
    ASSERT_EQ(otherProcess.call(Role::SetFault, fault).first, 0);
    EXPECT_EQ(GetConnRefInfo(ref, conninfo::ConnNumber, 4, &number), 0);

    // Counted over every link of the process.
    ConnHandle handle = 0;
    ASSERT_EQ(OpenConnByReference(ref, 1, 0, handle), 0);
    ASSERT_EQ(SimMarkRole(Role::CheckConn), 0);
    EXPECT_EQ(CheckConnection(handle), 0);
    EXPECT_EQ(checkOn(joined, handle), 0);
    EXPECT_EQ(checkOn(joined, handle), 0);
    EXPECT_EQ(checkOn(otherProcess, handle), codes::INVALID_CONNECTION); // not counted
    std::uint32_t count = 0;
    EXPECT_EQ(SimRoleCount(Role::CheckConn, count), 0);
    EXPECT_EQ(count, 3u);
    auto [code, reply] = joined.call(Role::SimRoleCount, wire::Writer().u16(std::uint16_t(Role::CheckConn)));
    ASSERT_EQ(code, 0);
    EXPECT_EQ(reply.u32(), 3u);
    EXPECT_EQ(CloseConn(handle), 0);
}

TEST(ProcessLinks, TheSessionEndsWithItsLastLink)
{
    // A process of its own (pid and instance no program here uses).
    const std::uint32_t pid = 4243, instance = 0x5EED;
    const ConnRef ref = firstRef();
    ASSERT_NE(ref, 0u);
    RawLink first, second;
    ASSERT_TRUE(first.open(simPort(), RawLink::account(), pid, instance));
    ASSERT_TRUE(second.open(simPort(), RawLink::account(), pid, instance));
    auto [code, reply] = first.call(Role::OpenConnByRef, wire::Writer().u32(ref).u32(1));
    ASSERT_EQ(code, 0);
    const ConnHandle handle = reply.u32();

    first.close();
    EXPECT_EQ(checkOn(second, handle), 0); // the other link holds the session
    second.close();

    // Once the simulator has seen the last link go, a new link of the same
    // process starts a new session without the old handle.
    std::int32_t seen = 0;
    QDeadlineTimer deadline(10000);
    do {
        RawLink later;
        ASSERT_TRUE(later.open(simPort(), RawLink::account(), pid, instance));
        seen = checkOn(later, handle);
        if (seen != 0)
            break;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    EXPECT_EQ(seen, codes::INVALID_CONNECTION);
}

TEST(ProcessLinks, ManyThreadsShareOneConnectionHandle)
{
    const ConnRef ref = firstRef();
    ASSERT_NE(ref, 0u);
    ConnHandle shared = 0;
    ASSERT_EQ(OpenConnByReference(ref, 1, 0, shared), 0);
    char expected[49] = {};
    ASSERT_EQ(GetConnInfo(shared, conninfo::ServerName, sizeof expected, expected), 0);

    constexpr int Threads = 8, Rounds = 60;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&] {
            for (int r = 0; r < Rounds; ++r) {
                char name[49] = {};
                ConnHandle own = 0;
                const bool ok = CheckConnection(shared) == 0 &&
                                GetConnInfo(shared, conninfo::ServerName, sizeof name, name) == 0 &&
                                qstrcmp(name, expected) == 0 && OpenConnByReference(ref, 1, 0, own) == 0 &&
                                CheckConnection(own) == 0 && CloseConn(own) == 0 &&
                                CheckConnection(own) == codes::INVALID_CONNECTION;
                if (!ok)
                    ++failures;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);

    // Closed by one thread, seen closed by another.
    std::thread closer([&] { EXPECT_EQ(CloseConn(shared), 0); });
    closer.join();
    EXPECT_EQ(CheckConnection(shared), codes::INVALID_CONNECTION);
}
