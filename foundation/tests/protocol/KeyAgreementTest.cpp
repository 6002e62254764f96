// The session key agreement, its client and server halves driven in memory.
#include "foundation/Packet.h"
#include "foundation/SessionCiphers.h"
#include "foundation/SessionKeyAgreement.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>

#include <functional>
#include <memory>

namespace {

struct BnDeleter {
    void operator()(BIGNUM* b) const { BN_free(b); }
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

Bn bnOf(const TGInt& value)
{
    // BN_dec2bn allocates a number only when it is handed a null pointer, so b has to start out
    // null; the returned Bn then owns it.
    BIGNUM* b = nullptr;
    BN_dec2bn(&b, value.ToDecimal().toLatin1().constData());
    return Bn(b);
}

// A value converted back into 31-bit limbs from libcrypto's arithmetic.
TGInt fromBn(const BIGNUM* b)
{
    // libcrypto allocates this text, so it has to go back through OPENSSL_free once FromDecimal
    // has parsed it.
    char* text = BN_bn2dec(b);
    const TGInt value = TGInt::FromDecimal(QString::fromLatin1(text));
    OPENSSL_free(text);
    return value;
}

struct Exchange {
    IPacket request = NewPacket(0);
    IPacket reply = NewPacket(KeyAgreementReplySize);
    TSessionAgreement server;
};

Exchange run(const TClientKeyAgreement& client, const TServerKeyAgreement& server)
{
    Exchange e;
    // Writing leaves the request's position at its end, so it is rewound before the server reads.
    // The reply starts with KeyAgreementReplySize bytes of room; Clear drops them, so that size
    // and Eof checks later see just what Answer wrote.
    client.WriteRequest(*e.request);
    e.request->Rewind();
    e.reply->Clear();
    e.server = server.Answer(*e.request, *e.reply);
    e.reply->Rewind();
    return e;
}

IPacket replyWith(qint32 level, qint32 sign, qint32 count, const std::vector<quint32>& limbs)
{
    IPacket reply = NewPacket(0);
    reply->WriteInteger(level);
    reply->WriteInteger(sign);
    reply->WriteInteger(count);
    for (quint32 limb : limbs)
        reply->WriteCardinal(limb);
    reply->Rewind();
    return reply;
}

} // namespace

TEST(KeyAgreement, PublicParameters)
{
    const TGInt& g = SessionKeyBase();
    const TGInt& p = SessionKeyModulus();
    EXPECT_EQ(g.ToDecimal().size(), 120);
    EXPECT_EQ(g.BitLength(), 398);
    EXPECT_EQ(p.ToDecimal().size(), 300);
    EXPECT_EQ(p.BitLength(), 995);

    // p is a safe prime and g generates the subgroup of prime order q.
    std::unique_ptr<BN_CTX, BnDeleter> ctx(BN_CTX_new());
    const Bn bp = bnOf(p), bg = bnOf(g);
    // The next two calls change q in place, hence the copy of p. p is odd, so halving p - 1 by a
    // shift loses nothing and gives q = (p - 1) / 2.
    Bn q(BN_dup(bp.get()));
    BN_sub_word(q.get(), 1);
    BN_rshift1(q.get(), q.get());
    EXPECT_EQ(BN_check_prime(bp.get(), ctx.get(), nullptr), 1);
    EXPECT_EQ(BN_check_prime(q.get(), ctx.get(), nullptr), 1);
    Bn power(BN_new());
    BN_mod_exp(power.get(), bg.get(), q.get(), bp.get(), ctx.get());
    // g^q = 1 means that the order of g divides q. As q is prime and g is neither 1 nor as large
    // as p, that order is q itself.
    EXPECT_TRUE(BN_is_one(power.get()));
}

TEST(KeyAgreement, BothHalvesAgreeOnTheKey)
{
    std::unique_ptr<BN_CTX, BnDeleter> ctx(BN_CTX_new());
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const TGInt x = NewSessionKeyExponent(), y = NewSessionKeyExponent();
        const TClientKeyAgreement client(x);
        const TServerKeyAgreement server(level, y);
        Exchange e = run(client, server);

        // The request: sign, limb count and the limbs of A.
        e.request->Rewind();
        EXPECT_EQ(e.request->ReadInteger(), 1);
        EXPECT_EQ(e.request->ReadInteger(), client.PublicValue().LimbCount());
        for (TGInt::Limb limb : client.PublicValue().Limbs())
            EXPECT_EQ(e.request->ReadCardinal(), limb);
        EXPECT_TRUE(e.request->Eof());

        const TSessionAgreement agreed = client.ReadReply(*e.reply);
        EXPECT_TRUE(e.reply->Eof());
        EXPECT_EQ(agreed.Level, level);
        EXPECT_EQ(e.server.Level, level);
        EXPECT_EQ(agreed.Key, e.server.Key);

        // The key is g^(xy) mod p in 31-bit limbs, four little-endian bytes
        // each, whatever arithmetic computes it.
        Bn exponent(BN_new()), secret(BN_new());
        BN_mul(exponent.get(), bnOf(x).get(), bnOf(y).get(), ctx.get());
        BN_mod_exp(secret.get(), bnOf(SessionKeyBase()).get(), exponent.get(), bnOf(SessionKeyModulus()).get(),
                   ctx.get());
        const TGInt expected = fromBn(secret.get());
        EXPECT_EQ(agreed.Key, SessionKeyBytes(expected));
        // The key's length follows the secret's limb count: 33 limbs, 132 bytes, for a secret of
        // 993 to 995 bits, but 32 limbs, 128 bytes, for one of 992 bits.
        EXPECT_EQ(agreed.Key.size(), 4 * expected.LimbCount());

        // A body enciphered by one side is read by the other.
        QByteArray body("a request body that is longer than one block");
        // QByteArray shares its data until a write; the non-const data() below detaches body, so
        // plain keeps the original text.
        const QByteArray plain = body;
        CreateSessionCipher(agreed.Level)->EncodeBody(agreed.Key, body.data(), body.size());
        EXPECT_NE(body, plain);
        CreateSessionCipher(e.server.Level)->DecodeBody(e.server.Key, body.data(), body.size());
        EXPECT_EQ(body, plain);
    }
}

TEST(KeyAgreement, KeyBytesAreTheLimbsInOrder)
{
    const TGInt secret = TGInt::FromLimbs(TGInt::Positive, {0x01020304, 0x7FFFFFFF});
    EXPECT_EQ(SessionKeyBytes(secret), QByteArray::fromHex("04030201 ffffff7f"));
}

TEST(KeyAgreement, LevelsWithoutCipherCarryNoServerValue)
{
    for (int level : {0, 7, -1}) {
        SCOPED_TRACE(level);
        const TClientKeyAgreement client;
        const TServerKeyAgreement server(level);
        Exchange e = run(client, server);
        EXPECT_EQ(e.reply->GetSize(), 4); // the level alone
        // The level requested, such as 7, is not echoed in the outcome: both halves report 0 with
        // an empty key.
        EXPECT_EQ(e.server.Level, 0);
        EXPECT_TRUE(e.server.Key.isEmpty());

        IPacket announced = NewPacket(0); // a server that answers such a level and more
        announced->WriteInteger(level);
        announced->WriteInteger(0x5A5A5A5A);
        announced->Rewind();
        const TSessionAgreement agreed = client.ReadReply(*announced);
        EXPECT_EQ(agreed.Level, 0);
        EXPECT_TRUE(agreed.Key.isEmpty());
        EXPECT_EQ(announced->GetPosition(), 4); // no B was read
    }
}

TEST(KeyAgreement, BadServerValuesAreRejected)
{
    const TGInt& p = SessionKeyModulus();
    // p - 1 lies below p and still has to be refused: its powers are just 1 and p - 1, so the
    // secret would be one of two values whatever the exponent.
    const TGInt pMinusOne = p - TGInt(1);
    std::vector<quint32> pLimbs(pMinusOne.Limbs().begin(), pMinusOne.Limbs().end());
    // 39 limbs of 1 remain after normalising, 1179 bits against the modulus's 995, so the value is
    // above p.
    std::vector<quint32> many(40, 1);
    many.back() = 0; // normalises to fewer limbs, but the count claims 40

    struct Case {
        const char* name;
        IPacket reply;
        bool truncated; // a packet error rather than a rejected value
    };
    // A count that cannot be met is a packet error, even for 1000 limbs that are present in full.
    // The other replies are read as declared and fail on their value: 255 has the low byte of -1,
    // and 0x80000000 needs a 32nd bit that a 31-bit limb lacks.
    const Case cases[] = {
        {"fewer limbs than declared", replyWith(3, 1, 33, {1, 2, 3}), true},
        {"negative limb count", replyWith(3, 1, -1, {}), true},
        {"more limbs than any value has", replyWith(3, 1, 1000, std::vector<quint32>(1000, 1)), true},
        {"no value at all", replyWith(3, 1, 0, {}), false},
        {"one", replyWith(3, 1, 1, {1}), false},
        {"p - 1", replyWith(2, 1, qint32(pLimbs.size()), pLimbs), false},
        {"above p", replyWith(2, 1, 40, many), false},
        {"negative", replyWith(1, 255, 1, {12345}), false},
        {"unknown sign", replyWith(1, 7, 1, {12345}), false},
        {"limb of 32 bits", replyWith(1, 1, 1, {0x80000000u}), false},
    };
    // The same client goes through each bad reply and the good exchange below, so a refused reply
    // must leave it usable.
    const TClientKeyAgreement client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            client.ReadReply(*c.reply);
            ADD_FAILURE() << "accepted";
        } catch (const EPacketReadError& e) {
            EXPECT_TRUE(c.truncated) << e.message().toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("Error Reading Packet Data"));
        } catch (const EKeyAgreementError& e) {
            EXPECT_FALSE(c.truncated);
            EXPECT_EQ(e.message(), QStringLiteral("Invalid key agreement value"));
        }
    }

    // Only the sign's low byte counts.
    const TServerKeyAgreement server(3);
    Exchange e = run(client, server);
    // Position 4 is the sign, right after the level. The write replaces those four bytes with
    // 0x7701, whose low byte is 1, and leaves the count and limbs of B alone.
    e.reply->SetPosition(4);
    e.reply->WriteInteger(0x7700 | 1);
    e.reply->Rewind();
    EXPECT_EQ(client.ReadReply(*e.reply).Key, e.server.Key);

    // The server checks the client's value the same way.
    IPacket request = NewPacket(0);
    // Unlike a reply, a request has no leading level: these are sign 1, count 1 and the single
    // limb of the value 1.
    request->WriteInteger(1);
    request->WriteInteger(1);
    request->WriteCardinal(1);
    request->Rewind();
    IPacket reply = NewPacket(0);
    EXPECT_THROW(server.Answer(*request, *reply), EKeyAgreementError);
}
