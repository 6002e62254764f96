/*
 * Computes HAVAL digests of 128 to 256 bits with 3, 4 or 5 passes. Update gathers input in a
 * 128-byte buffer and hands each full block to Compress, which mixes it into the eight-word state.
 * Final pads the message through Update, folds the state down to the digest length, writes it out
 * and resets the object for the next message. The number of bytes taken in, length_, also tells
 * how full the buffer is, so the two must change together. Digest runs the whole sequence for data
 * held in one piece.
 */
#include "foundation/Haval.h"

#include <cstring>
#include <stdexcept>

namespace {

using Word = std::uint32_t;

// Goes into the low three bits of the first trailer byte in Final and is hashed with the message,
// so another value would change every digest.
constexpr int kVersion = 1;

// The state starts with the first 256 fraction bits of pi; the round
// constants of passes 2 to 5 are the following 128 words.
constexpr std::array<Word, 8> kInitialState = {0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344,
                                               0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89};

// Row r serves pass index r + 1, one word per step; pass index 0 adds no constant.
constexpr Word kConstants[4][32] = {
    {0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917,
     0x9216D5D9, 0x8979FB1B, 0xD1310BA6, 0x98DFB5AC, 0x2FFD72DB, 0xD01ADFB7, 0xB8E1AFED, 0x6A267E96,
     0xBA7C9045, 0xF12C7F99, 0x24A19947, 0xB3916CF7, 0x0801F2E2, 0x858EFC16, 0x636920D8, 0x71574E69,
     0xA458FEA3, 0xF4933D7E, 0x0D95748F, 0x728EB658, 0x718BCD58, 0x82154AEE, 0x7B54A41D, 0xC25A59B5},
    {0x9C30D539, 0x2AF26013, 0xC5D1B023, 0x286085F0, 0xCA417918, 0xB8DB38EF, 0x8E79DCB0, 0x603A180E,
     0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27, 0x78AF2FDA, 0x55605C60, 0xE65525F3, 0xAA55AB94,
     0x57489862, 0x63E81440, 0x55CA396A, 0x2AAB10B6, 0xB4CC5C34, 0x1141E8CE, 0xA15486AF, 0x7C72E993,
     0xB3EE1411, 0x636FBC2A, 0x2BA9C55D, 0x741831F6, 0xCE5C3E16, 0x9B87931E, 0xAFD6BA33, 0x6C24CF5C},
    {0x7A325381, 0x28958677, 0x3B8F4898, 0x6B4BB9AF, 0xC4BFE81B, 0x66282193, 0x61D809CC, 0xFB21A991,
     0x487CAC60, 0x5DEC8032, 0xEF845D5D, 0xE98575B1, 0xDC262302, 0xEB651B88, 0x23893E81, 0xD396ACC5,
     0x0F6D6FF3, 0x83F44239, 0x2E0B4482, 0xA4842004, 0x69C8F04A, 0x9E1F9B5E, 0x21C66842, 0xF6E96C9A,
     0x670C9C61, 0xABD388F0, 0x6A51A0D2, 0xD8542F68, 0x960FA728, 0xAB5133A3, 0x6EEF0B6C, 0x137A3BE4},
    {0xBA3BF050, 0x7EFB2A98, 0xA1F1651D, 0x39AF0176, 0x66CA593E, 0x82430E88, 0x8CEE8619, 0x456F9FB4,
     0x7D84A5C3, 0x3B8B5EBE, 0xE06F75D8, 0x85C12073, 0x401A449F, 0x56C16AA6, 0x4ED3AA62, 0x363F7706,
     0x1BFEDF72, 0x429B023D, 0x37D0D724, 0xD00A1248, 0xDB0FEAD3, 0x49F1C09B, 0x075372C9, 0x80991B7B,
     0x25D479D8, 0xF6E8DEF7, 0xE3FE501A, 0xB6794C3B, 0x976CE0BD, 0x04C006BA, 0xC1A94FB6, 0x409F60C4},
};

// Order in which each pass takes the 32 message words.
constexpr int kWordOrder[5][32] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {5, 14, 26, 18, 11, 28, 7, 16, 0, 23, 20, 22, 1, 10, 4, 8,
     30, 3, 21, 9, 17, 24, 29, 6, 19, 12, 15, 13, 2, 25, 31, 27},
    {19, 9, 4, 20, 28, 17, 8, 22, 29, 14, 25, 12, 24, 30, 16, 26,
     31, 15, 7, 3, 1, 0, 18, 27, 13, 6, 21, 10, 23, 11, 5, 2},
    {24, 4, 0, 14, 2, 7, 28, 23, 26, 6, 30, 20, 18, 25, 19, 3,
     22, 11, 31, 21, 8, 27, 12, 9, 1, 29, 5, 15, 17, 10, 16, 13},
    {27, 3, 21, 26, 17, 11, 20, 29, 19, 0, 12, 7, 13, 8, 31, 10,
     5, 9, 14, 30, 18, 6, 28, 24, 2, 23, 16, 22, 4, 1, 25, 15},
};

// The input permutation of each pass's Boolean function, by the number of
// passes: entry k names which of x6..x0 goes into the function's k-th
// argument (arguments listed from x6 down to x0).
constexpr int kPermutation3[3][7] = {{1, 0, 3, 5, 6, 2, 4}, {4, 2, 1, 0, 5, 3, 6}, {6, 1, 2, 3, 4, 5, 0}};
constexpr int kPermutation4[4][7] = {
    {2, 6, 1, 4, 5, 3, 0}, {3, 5, 2, 0, 1, 6, 4}, {1, 4, 3, 6, 0, 2, 5}, {6, 4, 0, 5, 2, 1, 3}};
constexpr int kPermutation5[5][7] = {{3, 4, 1, 0, 5, 2, 6}, {6, 2, 1, 0, 3, 4, 5}, {2, 6, 0, 4, 3, 1, 5},
                                     {1, 5, 3, 2, 0, 4, 6}, {2, 5, 0, 6, 4, 3, 1}};

// n must lie between 1 and 31, because with 0 the left shift would be by the full word width,
// which C++ leaves undefined.
Word rotr(Word x, int n) { return (x >> n) | (x << (32 - n)); }

// The five Boolean functions; a[j] is the argument x_j.
Word booleanFunction(int pass, const Word* a)
{
    const Word x0 = a[0], x1 = a[1], x2 = a[2], x3 = a[3], x4 = a[4], x5 = a[5], x6 = a[6];
    switch (pass) {
    case 0:
        return (x1 & (x0 ^ x4)) ^ (x2 & x5) ^ (x3 & x6) ^ x0;
    case 1:
        return (x2 & ((x1 & ~x3) ^ (x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ (x3 & x5) ^ x0;
    case 2:
        return (x3 & ((x1 & x2) ^ x6 ^ x0)) ^ (x1 & x4) ^ (x2 & x5) ^ x0;
    case 3:
        return (x4 & ((x5 & ~x2) ^ (x3 & ~x6) ^ x1 ^ x6 ^ x0)) ^ (x3 & ((x1 & x2) ^ x5 ^ x6)) ^ (x2 & x6) ^ x0;
    default:
        return (x0 & ((x1 & x2 & x3) ^ ~x5)) ^ (x1 & x4) ^ (x2 & x5) ^ (x3 & x6);
    }
}

// The table depends on the total number of passes as well as the current one, so a 3-pass and a
// 4-pass hash already differ in their first pass. The constructor limits passes to 3, 4 or 5,
// which makes the default case 5.
const int* permutation(int passes, int pass)
{
    switch (passes) {
    case 3:
        return kPermutation3[pass];
    case 4:
        return kPermutation4[pass];
    default:
        return kPermutation5[pass];
    }
}

// Reads little-endian on any host and at any alignment. Each byte is widened to Word before the
// shift, so a high byte of 0x80 or more is not shifted into the sign bit of an int.
Word load32(const unsigned char* p) { return Word(p[0]) | Word(p[1]) << 8 | Word(p[2]) << 16 | Word(p[3]) << 24; }

} // namespace

// Refusing other values here is what lets the table lookups, the trailer and the folding in Final
// go without range checks of their own.
THaval::THaval(int digestBits, int passes) : digestBits_(digestBits), passes_(passes)
{
    if (digestBits != 128 && digestBits != 160 && digestBits != 192 && digestBits != 224 && digestBits != 256)
        throw std::invalid_argument("HAVAL digest length must be 128, 160, 192, 224 or 256 bits");
    if (passes < 3 || passes > 5)
        throw std::invalid_argument("HAVAL needs 3, 4 or 5 passes");
    Reset();
}

// Keeps the digest length and pass count, so the object can hash another message with the same
// settings.
void THaval::Reset()
{
    state_ = kInitialState;
    buffer_.fill(0);
    length_ = 0;
}

void THaval::Compress(const unsigned char* block)
{
    Word w[32];
    for (int i = 0; i < 32; ++i)
        w[i] = load32(block + 4 * i);

    Word t[8];
    // The passes work on a copy, since the old state is needed again at the end of the block.
    std::memcpy(t, state_.data(), sizeof t);
    for (int pass = 0; pass < passes_; ++pass) {
        const int* perm = permutation(passes_, pass);
        for (int i = 0; i < 32; ++i) {
            // Step i updates register 7 - i (mod 8); the function reads the
            // seven registers after it, x0 first.
            const int target = (7 - i) & 7;
            Word x[7];
            for (int j = 0; j < 7; ++j)
                x[j] = t[(target + 1 + j) & 7];
            Word args[7];
            // For example, with 3 passes the first row starts 1, 0, 3, so in pass index 0 args[6]
            // takes x[1], args[5] takes x[0] and args[4] takes x[3].
            for (int k = 0; k < 7; ++k)
                args[6 - k] = x[perm[k]];
            const Word f = booleanFunction(pass, args);
            Word sum = rotr(f, 7) + rotr(t[target], 11) + w[kWordOrder[pass][i]];
            if (pass > 0)
                sum += kConstants[pass - 1][i];
            // The new value is visible to the next step at once: step 0 writes t[7], and step 1,
            // which updates t[6], reads it as its x[0]. The steps therefore cannot be reordered.
            t[target] = sum;
        }
    }
    // Adding the old state, modulo 2^32 per word, keeps the block transformation from being undone
    // by simply running the steps backwards.
    for (int i = 0; i < 8; ++i)
        state_[i] += t[i];
}

// Input may arrive in pieces of any size with the same result. With 100 bytes already taken, 200
// more are split into 28, which complete a block, then a full 128, and 44 that wait in the buffer.
// Empty input changes nothing.
void THaval::Update(QByteArrayView data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    qsizetype remaining = data.size();
    // Must be read before length_ grows, as it is the offset at which the waiting bytes end.
    std::size_t used = std::size_t(length_ % 128);
    length_ += std::uint64_t(remaining);
    while (remaining > 0) {
        const std::size_t take = std::min<std::size_t>(128 - used, std::size_t(remaining));
        std::memcpy(buffer_.data() + used, bytes, take);
        used += take;
        bytes += take;
        remaining -= qsizetype(take);
        if (used == 128) {
            Compress(buffer_.data());
            used = 0;
        }
    }
}

QByteArray THaval::Final()
{
    // Taken before the padding goes through Update, which adds to length_; the trailer must hold
    // the message's own length. The count is kept modulo 2^64.
    const std::uint64_t bitLength = length_ * 8;
    // Padding: a 1 bit (as the byte 0x01), zeros up to 118 mod 128, then the
    // version, passes and digest length in two bytes and the bit count.
    std::size_t used = std::size_t(length_ % 128);
    // Message, padding and the 10 trailer bytes always end on a block boundary. With 3 bytes
    // waiting padLength is 115, and 3 + 115 + 10 = 128; with 120 waiting it is 126, which spills
    // into a second block of 256 in total. It ranges from 1 to 128, so the trailer never
    // overwrites the 0x01 and the longest case just fills tail.
    const std::size_t padLength = used < 118 ? 118 - used : 246 - used;
    unsigned char tail[128 + 10] = {};
    tail[0] = 0x01;
    // For 256 bits and 5 passes the two bytes are 0x29 (5 shifted left by 3, plus 1) and 0x40 (256
    // / 4).
    tail[padLength] = static_cast<unsigned char>(((digestBits_ & 0x3) << 6) | ((passes_ & 0x7) << 3) | (kVersion & 0x7));
    tail[padLength + 1] = static_cast<unsigned char>((digestBits_ >> 2) & 0xFF);
    for (int i = 0; i < 8; ++i)
        tail[padLength + 2 + i] = static_cast<unsigned char>(bitLength >> (8 * i));
    const std::uint64_t savedLength = length_;
    Update(QByteArrayView(reinterpret_cast<const char*>(tail), qsizetype(padLength + 10)));
    length_ = savedLength;

    // Fold the 256-bit state into the digest length.
    auto& s = state_;
    // In each case the words beyond the digest length are cut up and added to the ones that are
    // kept. Only kept words are written, so the sources stay intact throughout the folding.
    switch (digestBits_) {
    case 128: {
        // Each kept word receives one byte from each of s[7] to s[4], and the rotation brings them
        // into that order from the top byte down.
        Word temp = (s[7] & 0x000000FF) | (s[6] & 0xFF000000) | (s[5] & 0x00FF0000) | (s[4] & 0x0000FF00);
        s[0] += rotr(temp, 8);
        temp = (s[7] & 0x0000FF00) | (s[6] & 0x000000FF) | (s[5] & 0xFF000000) | (s[4] & 0x00FF0000);
        s[1] += rotr(temp, 16);
        temp = (s[7] & 0x00FF0000) | (s[6] & 0x0000FF00) | (s[5] & 0x000000FF) | (s[4] & 0xFF000000);
        s[2] += rotr(temp, 24);
        temp = (s[7] & 0xFF000000) | (s[6] & 0x00FF0000) | (s[5] & 0x0000FF00) | (s[4] & 0x000000FF);
        s[3] += temp;
        break;
    }
    case 160: {
        // s[7], s[6] and s[5] are each cut into fields of 6, 6, 7, 6 and 7 bits, counted from the
        // low end, and every kept word gets one field from each. The first two sums need a
        // rotation because their fields wrap around the word; later a plain shift will do, as the
        // bits below the fields are masked to zero.
        Word temp = (s[7] & 0x3F) | (s[6] & (Word(0x7F) << 25)) | (s[5] & (Word(0x3F) << 19));
        s[0] += rotr(temp, 19);
        temp = (s[7] & (Word(0x3F) << 6)) | (s[6] & 0x3F) | (s[5] & (Word(0x7F) << 25));
        s[1] += rotr(temp, 25);
        temp = (s[7] & (Word(0x7F) << 12)) | (s[6] & (Word(0x3F) << 6)) | (s[5] & 0x3F);
        s[2] += temp;
        temp = (s[7] & (Word(0x3F) << 19)) | (s[6] & (Word(0x7F) << 12)) | (s[5] & (Word(0x3F) << 6));
        s[3] += temp >> 6;
        temp = (s[7] & (Word(0x7F) << 25)) | (s[6] & (Word(0x3F) << 19)) | (s[5] & (Word(0x7F) << 12));
        s[4] += temp >> 12;
        break;
    }
    case 192: {
        // Here two words are spread over six, in fields of 5, 5, 6, 5, 5 and 6 bits from the low
        // end. Only the first sum wraps around and needs the rotation.
        Word temp = (s[7] & 0x1F) | (s[6] & (Word(0x3F) << 26));
        s[0] += rotr(temp, 26);
        temp = (s[7] & (Word(0x1F) << 5)) | (s[6] & 0x1F);
        s[1] += temp;
        temp = (s[7] & (Word(0x3F) << 10)) | (s[6] & (Word(0x1F) << 5));
        s[2] += temp >> 5;
        temp = (s[7] & (Word(0x1F) << 16)) | (s[6] & (Word(0x3F) << 10));
        s[3] += temp >> 10;
        temp = (s[7] & (Word(0x1F) << 21)) | (s[6] & (Word(0x1F) << 16));
        s[4] += temp >> 16;
        temp = (s[7] & (Word(0x3F) << 26)) | (s[6] & (Word(0x1F) << 21));
        s[5] += temp >> 21;
        break;
    }
    case 224:
        // The 32 bits of s[7] are dealt out from the top in fields of 5, 5, 4, 5, 4, 5 and 4 bits.
        s[0] += (s[7] >> 27) & 0x1F;
        s[1] += (s[7] >> 22) & 0x1F;
        s[2] += (s[7] >> 18) & 0x0F;
        s[3] += (s[7] >> 13) & 0x1F;
        s[4] += (s[7] >> 9) & 0x0F;
        s[5] += (s[7] >> 4) & 0x1F;
        s[6] += s[7] & 0x0F;
        break;
    default:
        break;
    }

    // The loops below fill every byte, four per kept word with the lowest first, so the array
    // needs no initial value.
    QByteArray digest(digestBits_ / 8, Qt::Uninitialized);
    for (int i = 0; i < digestBits_ / 32; ++i)
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = char(s[i] >> (8 * b));
    // Necessary because the folding has altered state_, which could not carry on hashing from
    // here.
    Reset();
    return digest;
}

QByteArray THaval::Digest(QByteArrayView data, int digestBits, int passes)
{
    THaval haval(digestBits, passes);
    haval.Update(data);
    return haval.Final();
}

// The pass count is part of the hash, so digests compare equal only with ones made with the same
// length and number of passes.
QByteArray Haval192(QByteArrayView data) { return THaval::Digest(data, 192, 4); }
QByteArray Haval256(QByteArrayView data) { return THaval::Digest(data, 256, 5); }
