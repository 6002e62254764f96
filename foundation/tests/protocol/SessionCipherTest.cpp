// The session ciphers: block ciphers and hashes against published vectors,
// and the cipher-text-stealing mode of every level.
#include "foundation/Haval.h"
#include "foundation/SessionCiphers.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The pointer borrows the array's own buffer. With a temporary, as in bytes(hex(c.key)), it is
// good only until the end of the full statement, so the called function has to be done with the
// raw key by the time the statement ends.
const unsigned char* bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }

// One raw block, without chaining or padding: block must hold at least BlockSize() bytes, because
// only a pointer reaches the cipher and a shorter array would be read past its end.
QByteArray encryptBlock(const TBlockCipher& cipher, const QByteArray& block)
{
    QByteArray out(cipher.BlockSize(), Qt::Uninitialized);
    cipher.EncryptBlock(bytes(block), reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// The inverse of encryptBlock, with the same need for a full block of input.
QByteArray decryptBlock(const TBlockCipher& cipher, const QByteArray& block)
{
    QByteArray out(cipher.BlockSize(), Qt::Uninitialized);
    cipher.DecryptBlock(bytes(block), reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// The result is as long as the shorter argument. The stealing test relies on this for its final
// part: three plain bytes against a full enciphered block give three bytes, and the rest of the
// block is dropped.
QByteArray xorBytes(const QByteArray& a, const QByteArray& b)
{
    QByteArray r(qMin(a.size(), b.size()), Qt::Uninitialized);
    for (qsizetype i = 0; i < r.size(); ++i)
        r[i] = char(a[i] ^ b[i]);
    return r;
}

} // namespace

TEST(SessionCiphers, BlockCiphersMatchPublishedVectors)
{
    // The texts are hex in lower case, since toHex() writes lower case and the results are
    // compared as text.
    struct Case {
        const char* source;
        // Selects the cipher and with it the key length: 16 bytes at level 1, 24 at level 2 and 32
        // at level 3. The key is passed without its length, so a row with too short a key would be
        // read beyond its end.
        int level;
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        // Published XTEA vectors (32 cycles, big-endian words).
        {"XTEA", 1, "000102030405060708090a0b0c0d0e0f", "4142434445464748", "497df3d072612cb5"},
        {"XTEA", 1, "000102030405060708090a0b0c0d0e0f", "4141414141414141", "e78f2d13744341d8"},
        {"XTEA", 1, "000102030405060708090a0b0c0d0e0f", "5a5b6e278948d77f", "4141414141414141"},
        {"XTEA", 1, "00000000000000000000000000000000", "4142434445464748", "a0390589f8b8efa5"},
        {"XTEA", 1, "00000000000000000000000000000000", "4141414141414141", "ed23375a821a8c2d"},
        {"XTEA", 1, "00000000000000000000000000000000", "0000000000000000", "dee9d4d8f7131ed9"},
        // The classic DES worked example; triple DES with three equal keys is DES.
        {"DES", 2, "133457799bbcdff1133457799bbcdff1133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        // The AES standard's example vector for 256-bit keys.
        {"AES-256", 3, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.plain);
        const auto cipher = CreateSessionBlockCipher(c.level, bytes(hex(c.key)));
        // Both directions are held against the vector itself, not against each other, so a mistake
        // shared by enciphering and deciphering cannot cancel out.
        EXPECT_EQ(encryptBlock(*cipher, hex(c.plain)).toHex(), QByteArray(c.cipher));
        EXPECT_EQ(decryptBlock(*cipher, hex(c.cipher)).toHex(), QByteArray(c.plain));
    }
}

TEST(SessionCiphers, HavalMatchesTheAuthorsVectors)
{
    struct Case {
        // The digest length in bits; two hex digits stand for each byte, so a row with 128 bits
        // has 32 digits and one with 256 bits has 64.
        int bits;
        int passes;
        const char* message;
        const char* digest;
    };
    // The algorithm authors' certification data, and two widely published
    // digests of the pangram.
    const Case cases[] = {
        {128, 3, "", "c68f39913f901f3ddf44c707357a7d70"},
        {128, 3, "a", "0cd40739683e15f01ca5dbceef4059f1"},
        {128, 3, "HAVAL", "dc1f3c893d17cc4edd9ae94af76a0af0"},
        {128, 3, "0123456789", "d4be2164ef387d9f4d46ea8efb180cf5"},
        {128, 3, "abcdefghijklmnopqrstuvwxyz", "dc502247fb3eb8376109eda32d361d82"},
        {128, 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "de5eb3f7d9eb08fae7a07d68e3047ec6"},
        {160, 3, "", "d353c3ae22a25401d257643836d7231a9a95f953"},
        {192, 4, "", "4a8372945afa55c7dead800311272523ca19d42ea47b72da"},
        {192, 4, "a", "856c19f86214ea9a8a2f0c4b758b973cce72a2d8ff55505c"},
        {224, 4, "", "3e56243275b3b81561750550e36fcd676ad2f5dd9e15f2e89e6ed78e"},
        {256, 5, "", "be417bb4dd5cfb76c7126f4f8eeb1553a449039307b1a3cd451dbfdc0fbbe330"},
        {256, 5, "a", "de8fd5ee72a5e4265af0a756f4e1a1f65c9b2b2f47cf17ecf0d1b88679a3e22f"},
        {256, 5, "HAVAL", "153d2c81cd3c24249ab7cd476934287af845af37f53f51f5c7e2be99ba28443f"},
        {128, 3, "The quick brown fox jumps over the lazy dog", "713502673d67e5fa557629a71d331945"},
        {256, 5, "The quick brown fox jumps over the lazy dog",
         "b89c551cdfe2e06dbd4cea2be1bc7d557416c58ebb4d07cbc94e49f710c55be4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "/" << c.passes << " \"" << c.message << "\"");
        EXPECT_EQ(THaval::Digest(QByteArrayView(c.message), c.bits, c.passes).toHex(), QByteArray(c.digest));
    }

    // Fed in pieces, across the padding boundaries, the digest is the same.
    QByteArray message;
    // The values wrap modulo 256. As 7 is odd, the pattern repeats only after 256 bytes, so a
    // lost, doubled or misplaced piece changes the data being hashed.
    for (int i = 0; i < 300; ++i)
        message.append(char(i * 7));
    // HAVAL works on blocks of 128 bytes and ends the last one with 10 bytes of parameters and
    // length. A rest of 117 bytes still leaves room for the padding byte (117 + 1 + 10 = 128),
    // while 118 needs another block. 245 and 246 are the same two cases after one full block, and
    // 127 to 129 surround the block size itself.
    for (qsizetype length : {0, 117, 118, 127, 128, 129, 245, 246, 300}) {
        SCOPED_TRACE(length);
        THaval pieces(256, 5);
        // Pieces of 7 bytes never end exactly at byte 128, so one piece straddles the block
        // boundary: the one at 126 reaches to 132. The last piece is cut to what remains, 3 bytes
        // for length 129. Length 0 calls Final() without any Update().
        for (qsizetype at = 0; at < length; at += 7)
            pieces.Update(QByteArrayView(message).sliced(at, qMin<qsizetype>(7, length - at)));
        EXPECT_EQ(pieces.Final(), Haval256(QByteArrayView(message).first(length)));
    }
}

TEST(SessionCiphers, LevelsKeysAndHashes)
{
    struct Case {
        int level;
        int blockSize;
        int keySize;
        QByteArray digestOfAbc;
    };
    // The rows for levels 2 and 3 take their digests from the project's own HAVAL functions, so
    // they show which hash a level uses, not that the hash is right; the fixed digests in the test
    // above cover the algorithm.
    const Case cases[] = {
        {1, 8, 16, hex("a9993e364706816aba3e25717850c26c9cd0d89d")}, // SHA-1, the standard's example
        {2, 8, 24, Haval192("abc")},
        {3, 16, 32, Haval256("abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TSessionCipher cipher(c.level);
        EXPECT_EQ(cipher.BlockSize(), c.blockSize);
        EXPECT_EQ(cipher.KeySize(), c.keySize);
        EXPECT_EQ(SessionKeyDigest(c.level, "abc"), c.digestOfAbc);
    }
    // An announced level beside the level that is used for it; 0 means no cipher.
    struct Announced {
        qint32 level;
        int selected;
    };
    // Anything outside 1 to 3 selects no cipher. 259 is 256 + 3: it would pass for level 3 if the
    // number were cut to one byte before the range check.
    for (Announced a : {Announced{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {7, 0}, {-1, 0}, {259, 0}}) {
        EXPECT_EQ(SessionCipherLevel(a.level), a.selected);
        const auto cipher = CreateSessionCipher(a.level);
        // A null cipher counts as level 0 here, so the factory has to agree with
        // SessionCipherLevel for every announced value.
        EXPECT_EQ(cipher ? cipher->Level() : 0, a.selected);
    }
}

TEST(SessionCiphers, CipherTextStealingModeOfEveryLevel)
{
    // This is not the cipher key itself: it is hashed with the level's digest first, which is why
    // a text of another length, such as "another key" below, serves as well.
    const QByteArray sessionKey = hex("0102030405060708090a0b0c0d0e0f1011121314");
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        TSessionCipher cipher(level);
        const int b = cipher.BlockSize();
        // The digest becomes the block cipher's key, so it must be at least as long as that key.
        // Level 1 has 20 bytes of SHA-1 for a 16-byte key; at levels 2 and 3 the lengths are
        // equal, 24 and 32.
        const auto block = CreateSessionBlockCipher(level, bytes(SessionKeyDigest(level, sessionKey)));

        // Two full blocks and a final part of three bytes, worked out from
        // the mode's definition with the plain block cipher.
        QByteArray plain;
        for (int i = 0; i < 2 * b + 3; ++i)
            plain.append(char(0x30 + i));
        // The chain starts from an enciphered block of FF bytes, so the first feedback depends on
        // the key and nothing extra has to travel with the body.
        QByteArray feedback = encryptBlock(*block, QByteArray(b, char(0xFF)));
        QByteArray expected;
        for (int i = 0; i < 2; ++i) {
            // Each plain block is mixed with the feedback before it is enciphered, and the result
            // is then mixed into the old feedback instead of replacing it. Every block thus
            // depends on all the blocks before it, and the order of these two steps matters.
            const QByteArray y = encryptBlock(*block, xorBytes(plain.mid(i * b, b), feedback));
            feedback = xorBytes(y, feedback);
            expected += y;
        }
        // The last feedback is enciphered once more and its first three bytes cover the tail. The
        // body keeps its length: 19 bytes with blocks of 8, 35 with blocks of 16.
        expected += xorBytes(plain.right(3), encryptBlock(*block, feedback));

        QByteArray body = plain;
        // The body is changed in place. Calling data() on the non-const array first detaches it
        // from plain, whose bytes it shares until then, so plain stays intact for the comparison
        // below.
        cipher.EncodeBody(sessionKey, body.data(), body.size());
        EXPECT_EQ(body.toHex(), expected.toHex());
        cipher.DecodeBody(sessionKey, body.data(), body.size());
        EXPECT_EQ(body, plain);

        // Every length round-trips, and each body is keyed afresh: the same
        // body enciphers the same way twice, another key differently.
        for (int length = 0; length <= 3 * b + 1; ++length) {
            SCOPED_TRACE(length);
            // The repeated text has 4 * b + 6 bytes, enough for the longest length of 3 * b + 1.
            // The lengths take in the empty body, bodies shorter than a block, exact multiples and
            // those with a tail.
            const QByteArray original = plain.repeated(2).left(length);
            QByteArray first = original, second = original, other = original;
            cipher.EncodeBody(sessionKey, first.data(), first.size());
            cipher.EncodeBody(sessionKey, second.data(), second.size());
            cipher.EncodeBody("another key", other.data(), other.size());
            EXPECT_EQ(first, second);
            // An empty body has nothing to change, so the inequalities would fail for it. For very
            // short bodies they hold for these particular keys: a single byte enciphered under
            // some other key may come out equal by chance.
            if (length > 0) {
                EXPECT_NE(first, original);
                EXPECT_NE(first, other);
            }
            // A separate object deciphers, which shows that level and session key are all the
            // receiver needs and that no state carries over from the sender's object.
            TSessionCipher receiver(level);
            receiver.DecodeBody(sessionKey, first.data(), first.size());
            EXPECT_EQ(first, original);
        }
    }
}
