// Client events against the real server: subscriptions per event id,
// delivery to every subscriber, the event connection with its relay and
// the receiver thread, handlers on the main thread, and the queue limit.
#include "RemoteTestSupport.h"
#include "foundation/ExThread.h"
#include "foundation/KlMonClient.h"
#include "foundation/MainThreadDispatcher.h"

#include <QStringList>

#include <mutex>

using namespace testsupport;

namespace {

// What a subscriber received, with the thread it ran on.
struct Received {
    std::mutex lock;
    QStringList texts;
    bool onMainThread = false;
    QString threadName;

    ClientEventSubscriberPtr Subscriber(const QString& tag)
    {
        return MakeEventSubscriber([this, tag](IRemoteClient&, qint32 id, TPacket& data) {
            std::lock_guard guard(lock);
            texts << QStringLiteral("%1:%2:%3").arg(tag).arg(id).arg(data.ReadString());
            onMainThread = IsMainThread();
            threadName = CurrentExThread() ? CurrentExThread()->Name() : QString();
        });
    }
    int Count()
    {
        std::lock_guard guard(lock);
        return int(texts.size());
    }
    QStringList Texts()
    {
        std::lock_guard guard(lock);
        return texts;
    }
};

// Waits with the main thread running the calls handed to it, as the
// programs' event loop does.
bool waitFor(const std::function<bool()>& done) { return WaitForCondition(done, 5000); }

qint32 publish(TCustomServer& server, qint32 id, const QString& text, qint32 target = -1)
{
    TPacket data;
    data.WriteString(text);
    return server.PublishEvent(id, target, &data);
}

} // namespace

TEST(ClientEvents, OneSubscriptionPerIdAndEveryEventToEverySubscriber)
{
    RestartableServer server;
    Subscriptions().Reset();
    auto client = std::make_shared<TKlMonClient>(QStringLiteral("127.0.0.1"), server.PortText());
    ASSERT_TRUE(client->Connect());
    Received first, second;
    const auto a = first.Subscriber(QStringLiteral("a"));
    const auto b = second.Subscriber(QStringLiteral("b"));
    client->Subscribe(500, a);
    client->Subscribe(500, b);
    EXPECT_EQ(Subscriptions().subscribes, 1);

    // One group with two entries: each subscriber gets both, each time with
    // the data at its start.
    ASSERT_EQ(publish(*server, 500, QStringLiteral("x")), 0);
    ASSERT_EQ(publish(*server, 500, QStringLiteral("y")), 0);
    ASSERT_EQ(publish(*server, 501, QStringLiteral("not subscribed")), 0);
    client->ProcessEvents(0);
    EXPECT_EQ(first.Texts(), QStringList({"a:500:x", "a:500:y"}));
    EXPECT_EQ(second.Texts(), QStringList({"b:500:x", "b:500:y"}));
    EXPECT_TRUE(first.onMainThread) << "without an event connection they run where ProcessEvents runs";

    client->Unsubscribe(500, a.get());
    client->Unsubscribe(500, b.get());
    EXPECT_EQ(Subscriptions().unsubscribes, 1);
    EXPECT_EQ(client->EventManager()->Count(), 0);
    ASSERT_EQ(publish(*server, 500, QStringLiteral("z")), 0);
    client->ProcessEvents(0);
    EXPECT_EQ(first.Count(), 2) << "nothing after the last unsubscribe";
}

TEST(ClientEvents, TheEventConnectionReceivesTheMainSessionsEvents)
{
    RestartableServer server;
    Subscriptions().Reset();
    auto client = std::make_shared<TCustomRemoteClient>(QStringLiteral("127.0.0.1"), true, 0, QByteArray(KlShellHello),
                                                        server.PortText());
    ASSERT_TRUE(client->Connect());
    Received onMain, onReceiver;
    const auto mainHandler = onMain.Subscriber(QStringLiteral("main"));
    client->Subscribe(600, mainHandler, true);
    client->Subscribe(600, onReceiver.Subscriber(QStringLiteral("receiver")), false);
    EXPECT_TRUE(client->EventConnectionActive());
    const qint32 relay = client->MainEventHandle();
    ASSERT_NE(relay, 0) << "the main connection's event object relays";
    EXPECT_EQ(Subscriptions().subscribes, 1) << "one subscription, on the main connection";

    // To the main connection alone: it arrives through the relay.
    const qint32 mainConnection = HandleSlot(relay);
    ASSERT_EQ(publish(*server, 600, QStringLiteral("one"), mainConnection), 0);
    ASSERT_TRUE(waitFor([&] { return onMain.Count() == 1 && onReceiver.Count() == 1; }));
    EXPECT_TRUE(onMain.onMainThread);
    EXPECT_FALSE(onReceiver.onMainThread);
    EXPECT_EQ(onReceiver.threadName, QStringLiteral("Client Event Receiver"));

    // To everyone: still once, though both connections have event objects.
    ASSERT_EQ(publish(*server, 600, QStringLiteral("two")), 0);
    ASSERT_TRUE(waitFor([&] { return onMain.Count() == 2 && onReceiver.Count() == 2; }));
    EXPECT_EQ(onMain.Texts(), QStringList({"main:600:one", "main:600:two"}));

    client->Unsubscribe(600, mainHandler.get());
    ASSERT_EQ(publish(*server, 600, QStringLiteral("three")), 0);
    ASSERT_TRUE(waitFor([&] { return onReceiver.Count() == 3; }));
    EXPECT_EQ(onMain.Count(), 2);

    // The final disconnect stops the receiver and both connections.
    client->Disconnect(true);
    EXPECT_FALSE(client->EventConnectionActive());
    EXPECT_TRUE(waitFor([&] { return server->ConnectionCount() == 0; }));
}

TEST(ClientEvents, TheEventConnectionComesBackWithTheMainConnection)
{
    RestartableServer server;
    auto client = std::make_shared<TCustomRemoteClient>(QStringLiteral("127.0.0.1"), true, 0, QByteArray(KlShellHello),
                                                        server.PortText());
    ASSERT_TRUE(client->Connect());
    Received received;
    client->Subscribe(610, received.Subscriber(QStringLiteral("r")));
    ASSERT_TRUE(waitFor([&] { return client->EventConnectionActive(); }));

    server.Restart();
    ASSERT_TRUE(client->Connect());
    // The receiver's new event object has the subscription again, and the
    // main connection's new one relays to it.
    EXPECT_TRUE(client->EventConnectionActive());
    ASSERT_NE(client->MainEventHandle(), 0);
    ASSERT_EQ(publish(*server, 610, QStringLiteral("again"), HandleSlot(client->MainEventHandle())), 0);
    ASSERT_TRUE(waitFor([&] { return received.Count() == 1; }));
    EXPECT_EQ(received.Texts(), QStringList({"r:610:again"}));
}

TEST(ClientEvents, TheEventAfterAFullQueueIsRefused)
{
    RestartableServer server;
    auto client = std::make_shared<TKlMonClient>(QStringLiteral("127.0.0.1"), server.PortText());
    ASSERT_TRUE(client->Connect());
    Received received;
    client->Subscribe(700, received.Subscriber(QStringLiteral("q")));
    TPacket data;
    data.WriteString(QStringLiteral("e"));
    for (int i = 0; i < 65535; ++i)
        ASSERT_EQ(server->PublishEvent(700, -1, &data), 0) << i;
    EXPECT_EQ(server->PublishEvent(700, -1, &data), -1) << "the 65536th unread event";

    // What fits the reply is delivered; the rest waits for the next fetch.
    client->ProcessEvents(0);
    const int first = received.Count();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 65535);
    EXPECT_EQ(server->PublishEvent(700, -1, &data), 0) << "room again";
}
