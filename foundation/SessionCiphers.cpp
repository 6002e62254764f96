/*
 * Enciphers session bodies in place with a chaining mode written once over interchangeable block
 * ciphers. The level selects both the hash that turns the session key into key bytes and the
 * cipher that takes them, so the two switches must stay in step. Keying replaces the block cipher
 * and restarts the feedback block; encoding and decoding then move that feedback forward with each
 * full block. Both peers must therefore process the same bytes in the same order from the same
 * keying.
 */
#include "foundation/SessionCiphers.h"

#include "foundation/Exception.h"
#include "foundation/Haval.h"
#include "foundation/TeaCipher.h"

#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>

namespace {

class TTeaBlockCipher : public TBlockCipher {
public:
    explicit TTeaBlockCipher(const unsigned char* key) : cipher_(key, 32) {}
    int BlockSize() const override { return TCipherTEAN::BlockSize; }
    void EncryptBlock(const unsigned char* in, unsigned char* out) const override { cipher_.EncryptBlock(in, out); }
    void DecryptBlock(const unsigned char* in, unsigned char* out) const override { cipher_.DecryptBlock(in, out); }

private:
    TCipherTEAN cipher_;
};

// A libcrypto cipher used block by block (ECB without padding); the session
// mode is built on top.
class TEvpBlockCipher : public TBlockCipher {
public:
    // Keeps one context per direction, so enciphering and deciphering can alternate without
    // setting up the key again.
    TEvpBlockCipher(const EVP_CIPHER* cipher, const unsigned char* key)
        : encrypt_(EVP_CIPHER_CTX_new()), decrypt_(EVP_CIPHER_CTX_new()), blockSize_(EVP_CIPHER_get_block_size(cipher))
    {
        if (!encrypt_ || !decrypt_ || EVP_EncryptInit_ex(encrypt_, cipher, nullptr, key, nullptr) != 1
            || EVP_DecryptInit_ex(decrypt_, cipher, nullptr, key, nullptr) != 1) {
            // The destructor does not run when a constructor throws, so the contexts are released
            // here; freeing a null one does nothing.
            Free();
            throw Exception(QStringLiteral("Session cipher initialisation failed"));
        }
        // With padding on, libcrypto holds back the last deciphered block, and Run would see 0
        // bytes written instead of a full block.
        EVP_CIPHER_CTX_set_padding(encrypt_, 0);
        EVP_CIPHER_CTX_set_padding(decrypt_, 0);
    }
    ~TEvpBlockCipher() override { Free(); }

    int BlockSize() const override { return blockSize_; }
    void EncryptBlock(const unsigned char* in, unsigned char* out) const override { Run(encrypt_, in, out); }
    void DecryptBlock(const unsigned char* in, unsigned char* out) const override { Run(decrypt_, in, out); }

private:
    // The direction comes from how the context was initialised. The method is const but the
    // context behind the pointer changes, so two threads must not use one object at the same time.
    void Run(EVP_CIPHER_CTX* context, const unsigned char* in, unsigned char* out) const
    {
        int written = 0;
        if (EVP_CipherUpdate(context, out, &written, in, blockSize_) != 1 || written != blockSize_)
            throw Exception(QStringLiteral("Session cipher failed"));
    }
    void Free()
    {
        EVP_CIPHER_CTX_free(encrypt_);
        EVP_CIPHER_CTX_free(decrypt_);
        encrypt_ = decrypt_ = nullptr;
    }

    EVP_CIPHER_CTX* encrypt_;
    EVP_CIPHER_CTX* decrypt_;
    int blockSize_;
};

QByteArray sha1(QByteArrayView data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), size_t(data.size()), digest, &length, EVP_sha1(), nullptr) != 1)
        throw Exception(QStringLiteral("SHA-1 failed"));
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

// Indexed by level. A digest may be longer than its entry: SHA-1 gives 20 bytes, of which level 1
// uses the first 16.
constexpr int kKeySizes[4] = {0, TCipherTEAN::KeySize, 24, 32};

// Target may be the same buffer as a or b, since each byte is read before it is written; the
// callers rely on this.
void xorInto(unsigned char* target, const unsigned char* a, const unsigned char* b, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i)
        target[i] = a[i] ^ b[i];
}

} // namespace

std::unique_ptr<TBlockCipher> CreateSessionBlockCipher(int level, const unsigned char* key)
{
    switch (level) {
    case 1:
        return std::make_unique<TTeaBlockCipher>(key);
    case 2:
        return std::make_unique<TEvpBlockCipher>(EVP_des_ede3_ecb(), key);
    case 3:
        return std::make_unique<TEvpBlockCipher>(EVP_aes_256_ecb(), key);
    default:
        throw std::invalid_argument("session cipher level must be 1, 2 or 3");
    }
}

int SessionCipherLevel(qint32 announced) { return announced >= 1 && announced <= 3 ? int(announced) : 0; }

QByteArray SessionKeyDigest(int level, QByteArrayView sessionKey)
{
    switch (level) {
    case 1:
        return sha1(sessionKey);
    case 2:
        return Haval192(sessionKey);
    case 3:
        return Haval256(sessionKey);
    default:
        return QByteArray();
    }
}

// The level is checked before InitKey, which could not build a block cipher for another one.
// Keying here makes block_ non-null from the start, so BlockSize works before a session key is
// set.
TSessionCipher::TSessionCipher(int level) : level_(level)
{
    if (SessionCipherLevel(level) == 0)
        throw std::invalid_argument("session cipher level must be 1, 2 or 3");
    InitKey(QByteArrayView());
}

TSessionCipher::~TSessionCipher() = default;

int TSessionCipher::BlockSize() const { return block_->BlockSize(); }

int TSessionCipher::KeySize() const { return kKeySizes[level_]; }

void TSessionCipher::InitKey(QByteArrayView sessionKey)
{
    const QByteArray digest = SessionKeyDigest(level_, sessionKey);
    const auto* key = reinterpret_cast<const unsigned char*>(digest.constData()); // at least KeySize bytes
    block_ = CreateSessionBlockCipher(level_, key);
    const int size = block_->BlockSize();
    // The feedback starts as the enciphered all-ones block and so depends on the key; the new
    // block cipher must be in place before this step.
    QByteArray ones(size, char(0xFF));
    feedback_ = QByteArray(size, Qt::Uninitialized);
    block_->EncryptBlock(reinterpret_cast<const unsigned char*>(ones.constData()),
                         reinterpret_cast<unsigned char*>(feedback_.data()));
}

// Serves both directions, because XOR with the same enciphered feedback undoes itself. The
// feedback is not moved on, so a partial block may only be the last piece of a body.
void TSessionCipher::Final(const unsigned char* in, unsigned char* out, qsizetype length)
{
    unsigned char stream[32];
    block_->EncryptBlock(reinterpret_cast<const unsigned char*>(feedback_.constData()), stream);
    xorInto(out, in, stream, length);
}

// A body may be passed in several calls if each piece but the last is a multiple of the block
// size. With 16-byte blocks, 37 bytes run the loop twice and leave 5 for Final; pieces of 32 and 5
// give the same result. Length 0 changes nothing.
void TSessionCipher::Encode(char* data, qsizetype length)
{
    const int size = block_->BlockSize();
    auto* p = reinterpret_cast<unsigned char*>(data);
    auto* f = reinterpret_cast<unsigned char*>(feedback_.data());
    unsigned char mixed[32];
    for (; length >= size; length -= size, p += size) {
        xorInto(mixed, p, f, size);
        block_->EncryptBlock(mixed, p);
        xorInto(f, p, f, size);
    }
    if (length > 0)
        Final(p, p, length);
}

void TSessionCipher::Decode(char* data, qsizetype length)
{
    const int size = block_->BlockSize();
    auto* p = reinterpret_cast<unsigned char*>(data);
    auto* f = reinterpret_cast<unsigned char*>(feedback_.data());
    unsigned char cipherText[32];
    for (; length >= size; length -= size, p += size) {
        // The block is overwritten by its plain text, but the next feedback needs the cipher text,
        // so a copy is kept. The plain text must be taken out with the old feedback before that is
        // replaced.
        std::memcpy(cipherText, p, size_t(size));
        block_->DecryptBlock(cipherText, p);
        xorInto(p, p, f, size);
        xorInto(f, cipherText, f, size);
    }
    if (length > 0)
        Final(p, p, length);
}

// Keying again for each body lets the peer decipher it without having processed the earlier ones.
void TSessionCipher::EncodeBody(QByteArrayView sessionKey, char* data, qsizetype length)
{
    InitKey(sessionKey);
    Encode(data, length);
}

void TSessionCipher::DecodeBody(QByteArrayView sessionKey, char* data, qsizetype length)
{
    InitKey(sessionKey);
    Decode(data, length);
}

std::unique_ptr<TSessionCipher> CreateSessionCipher(qint32 level)
{
    // An unknown level such as 7 becomes 0 and gives null, so callers must test the result before
    // using it.
    const int known = SessionCipherLevel(level);
    return known ? std::make_unique<TSessionCipher>(known) : nullptr;
}
