/*
 * Encrypts and decrypts single 8-byte blocks with key words that the constructor loads once.
 * Decryption replays the encryption rounds backwards, with the same sums in reverse order. Nothing
 * here chains or pads blocks.
 */
#include "foundation/TeaCipher.h"

namespace {

constexpr std::uint32_t kDelta = 0x9E3779B9;

std::uint32_t loadBigEndian(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

void storeBigEndian(std::uint32_t v, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

} // namespace

TCipherTEAN::TCipherTEAN(const unsigned char* key, int rounds) : rounds_(rounds)
{
    for (int i = 0; i < 4; ++i)
        key_[i] = loadBigEndian(key + 4 * i);
}

void TCipherTEAN::EncryptBlock(const unsigned char* in, unsigned char* out) const
{
    // Both halves are loaded before anything is stored, so in and out may be the same buffer.
    std::uint32_t y = loadBigEndian(in), z = loadBigEndian(in + 4), sum = 0;
    for (int i = 0; i < rounds_; ++i) {
        y += (((z << 4) ^ (z >> 5)) + z) ^ (sum + key_[sum & 3]);
        sum += kDelta;
        z += (((y << 4) ^ (y >> 5)) + y) ^ (sum + key_[(sum >> 11) & 3]);
    }
    storeBigEndian(y, out);
    storeBigEndian(z, out + 4);
}

void TCipherTEAN::DecryptBlock(const unsigned char* in, unsigned char* out) const
{
    std::uint32_t y = loadBigEndian(in), z = loadBigEndian(in + 4);
    // The sum encryption ends with, modulo 2^32: 0xC6EF3720 for 32 rounds.
    std::uint32_t sum = kDelta * std::uint32_t(rounds_);
    for (int i = 0; i < rounds_; ++i) {
        // z was changed last, so it is undone first, before the sum steps back.
        z -= (((y << 4) ^ (y >> 5)) + y) ^ (sum + key_[(sum >> 11) & 3]);
        sum -= kDelta;
        y -= (((z << 4) ^ (z >> 5)) + z) ^ (sum + key_[sum & 3]);
    }
    storeBigEndian(y, out);
    storeBigEndian(z, out + 4);
}
