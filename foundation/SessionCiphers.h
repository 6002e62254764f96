#pragma once
// The ciphers that protect session bodies for peers other than the local
// machine. The server's answer to the key agreement picks a level:
//   0 none; 1 extended TEA (32 cycles) keyed by SHA-1; 2 triple DES keyed by
//   HAVAL-192 (4 passes); 3 AES keyed by HAVAL-256 (5 passes).
// Any other level means 0.
//
// Every body is enciphered on its own: the cipher is keyed afresh from the
// session key (the level's hash of the key bytes, cut to the cipher's key
// size; the feedback block starts as the enciphered all-ones block), then the
// body is enciphered in place in cipher-text-stealing mode: each full block
// X gives Y = E(X xor F) and F := Y xor F; a final part of r < blocksize
// bytes is XORed with the first r bytes of E(F). Deciphering inverts it.
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <memory>

// One block of a block cipher, enciphered or deciphered.
class TBlockCipher {
public:
    virtual ~TBlockCipher() = default;
    virtual int BlockSize() const = 0;
    virtual void EncryptBlock(const unsigned char* in, unsigned char* out) const = 0;
    virtual void DecryptBlock(const unsigned char* in, unsigned char* out) const = 0;
};

// The block cipher of a level keyed with KeySize bytes (1: extended TEA with
// 32 cycles, 16 bytes; 2: triple DES, EDE with three keys, 24 bytes; 3: AES,
// 32 bytes).
std::unique_ptr<TBlockCipher> CreateSessionBlockCipher(int level, const unsigned char* key);

// The level the server's answer names: 1 to 3, or 0 for anything else.
int SessionCipherLevel(qint32 announced);

// The key-hash digest a level keys its cipher with (empty for level 0).
QByteArray SessionKeyDigest(int level, QByteArrayView sessionKey);

class TSessionCipher {
public:
    // level 1 to 3 (anything else raises std::invalid_argument).
    explicit TSessionCipher(int level);
    ~TSessionCipher();
    TSessionCipher(const TSessionCipher&) = delete;
    TSessionCipher& operator=(const TSessionCipher&) = delete;

    int Level() const { return level_; }
    int BlockSize() const;
    // Bytes of the digest that key the cipher: 16, 24 or 32.
    int KeySize() const;

    // Keys the cipher from the session key bytes and resets the feedback.
    void InitKey(QByteArrayView sessionKey);
    // In place, over the whole length, continuing from the current feedback.
    void Encode(char* data, qsizetype length);
    void Decode(char* data, qsizetype length);

    // InitKey, then Encode (Decode): one body as the sessions send it.
    void EncodeBody(QByteArrayView sessionKey, char* data, qsizetype length);
    void DecodeBody(QByteArrayView sessionKey, char* data, qsizetype length);

private:
    void Final(const unsigned char* in, unsigned char* out, qsizetype length);

    int level_;
    std::unique_ptr<TBlockCipher> block_;
    QByteArray feedback_;
};

// The cipher of a level, or null for level 0 and unknown levels.
std::unique_ptr<TSessionCipher> CreateSessionCipher(qint32 level);
