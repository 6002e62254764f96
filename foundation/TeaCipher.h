#pragma once
// The extended TEA block cipher of Needham and Wheeler (1997): 64-bit blocks,
// a 128-bit key and, by default, 32 cycles. libcrypto has no TEA, so it lives
// here. Blocks and key are read as big-endian 32-bit words, as the
// algorithm's authors and the published test vectors do.
#include <array>
#include <cstdint>

class TCipherTEAN {
public:
    static constexpr int BlockSize = 8;
    static constexpr int KeySize = 16;

    // key: 16 bytes.
    explicit TCipherTEAN(const unsigned char* key, int rounds = 32);

    void EncryptBlock(const unsigned char* in, unsigned char* out) const;
    void DecryptBlock(const unsigned char* in, unsigned char* out) const;

    int Rounds() const { return rounds_; }

private:
    std::array<std::uint32_t, 4> key_{};
    int rounds_;
};
