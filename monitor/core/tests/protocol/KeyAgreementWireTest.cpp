// The session key agreement over the wire: a generic server reached through
// the host text "localhost" answers 4102 at its security level, and every
// later body is enciphered (and, from 512 bytes, compressed) on both ways.
#include "ServerTestSupport.h"
#include "monitor/server/CustomConnection.h"

using namespace testsupport;

namespace {

constexpr quint16 kEcho = 0x7101;

std::shared_ptr<TCustomConnection> onlyConnection(TCustomServer& server)
{
    const auto connections = server.Connections();
    return connections.size() == 1 ? connections.front() : nullptr;
}

} // namespace

TEST(KeyAgreementWire, EveryCipherLevelCarriesBodiesBothWays)
{
    for (quint8 level : {quint8(0), quint8(1), quint8(2), quint8(3)}) {
        SCOPED_TRACE(int(level));
        ServerHolder<> server;
        server->SetSecurityLevel(level);
        server->SetOnRequest([](TCustomConnection&, quint16 code, TPacket* reply, TPacket& request) -> qint32 {
            if (code != kEcho || !reply)
                return -1;
            reply->WriteBuffer(request.ToByteArray());
            return 0;
        });
        server.Listen();

        auto client = NewClient(server.PortText(), QStringLiteral("localhost"));
        ASSERT_TRUE(client->Connected());
        const auto connection = onlyConnection(*server);
        ASSERT_TRUE(connection);
        EXPECT_EQ(client->CipherLevel(), level);
        EXPECT_EQ(connection->CipherLevel(), level);
        EXPECT_EQ(client->SessionKey(), connection->SessionKey());
        EXPECT_EQ(client->SessionKey().isEmpty(), level == 0);

        // Small, compressible, and larger than a part in both directions.
        for (const QByteArray& data : {RandomBytes(100), QByteArray(3000, 'a'), RandomBytes(40000, 7)}) {
            TPacket reply(DefaultReplySize);
            ASSERT_EQ(client->SendRequest(kEcho, PacketOf(data).get(), &reply), 0) << data.size();
            EXPECT_EQ(reply.ToByteArray(), data);
        }
        // A lock name read by the server proves the built-in codes decipher.
        EXPECT_TRUE(client->TakeLock(QStringLiteral("Backup")));
        EXPECT_EQ(client->GetLockOwner(QStringLiteral("backup")).left(6), QStringLiteral("User: "));
    }
}

TEST(KeyAgreementWire, TheLocalHostTextNeverAgreesAKey)
{
    ServerHolder<> server;
    server->SetSecurityLevel(3);
    server.Listen();
    auto client = NewClient(server.PortText());
    ASSERT_TRUE(client->Connected());
    EXPECT_TRUE(client->TakeLock(QStringLiteral("Plain")));
    const auto connection = onlyConnection(*server);
    ASSERT_TRUE(connection);
    EXPECT_EQ(client->CipherLevel(), 0);
    EXPECT_EQ(connection->CipherLevel(), 0) << "the server never saw 4102";
}
