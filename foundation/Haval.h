#pragma once
// HAVAL, the one-way hash of Zheng, Pieprzyk and Seberry (1992), in all its
// variants: 3, 4 or 5 passes and digests of 128, 160, 192, 224 or 256 bits.
// libcrypto has no HAVAL, so it lives here; the session ciphers key 3DES with
// HAVAL-192 and AES with HAVAL-256.
#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>

class THaval {
public:
    // digestBits 128, 160, 192, 224 or 256; passes 3, 4 or 5. Anything else
    // raises std::invalid_argument (a programming error, not bad input).
    THaval(int digestBits, int passes);

    void Update(QByteArrayView data);
    // The digest; the object starts afresh afterwards.
    QByteArray Final();

    int DigestBits() const { return digestBits_; }
    int Passes() const { return passes_; }

    static QByteArray Digest(QByteArrayView data, int digestBits, int passes);

private:
    void Reset();
    void Compress(const unsigned char* block);

    int digestBits_;
    int passes_;
    std::array<std::uint32_t, 8> state_{};
    std::array<unsigned char, 128> buffer_{};
    std::uint64_t length_ = 0; // bytes hashed so far
};

// The two variants the session ciphers use: 192 bits in 4 passes and 256 bits
// in 5 passes.
QByteArray Haval192(QByteArrayView data);
QByteArray Haval256(QByteArrayView data);
