#pragma once
// The signed big integer of the session key agreement. Its limbs hold 31
// bits each (0 to 2^31 - 1), least significant first, because the exchange
// sends them as they are and the session key is made of them; the value is
// the sum of limb i x 2^(31 i). A normalised value has no zero limbs at the
// top; zero has none at all and is positive.
#include "foundation/Exception.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <vector>

// Malformed text or limbs, division by zero, a negative exponent.
class EGIntError : public Exception {
public:
    using Exception::Exception;
};

class TGInt {
public:
    using Limb = quint32;
    static constexpr int LimbBits = 31;
    static constexpr Limb LimbMask = 0x7FFFFFFF;
    // Sign bytes as the exchange sends them.
    static constexpr quint8 Positive = 1;
    static constexpr quint8 Negative = 255;

    TGInt() = default; // zero
    explicit TGInt(qint64 value);

    // One limb's worth (a larger value takes two limbs).
    static TGInt FromLimb(quint32 value);
    // Digits with an optional leading "-".
    static TGInt FromDecimal(QStringView text);
    // "0" and "1" digits, the last one being bit 0.
    static TGInt FromBinary(QStringView text);
    // Limbs as they arrived: each below 2^31, sign Positive or Negative.
    static TGInt FromLimbs(quint8 sign, std::vector<Limb> limbs);
    // limbCount limbs, each uniformly drawn from 0 to 2^bitsPerLimb - 1 by
    // the system's secure generator, the top one drawn again until it is not
    // zero.
    static TGInt Random(int limbCount, int bitsPerLimb = 28);

    quint8 Sign() const { return negative_ ? Negative : Positive; }
    bool IsNegative() const { return negative_; }
    bool IsZero() const { return limbs_.empty(); }
    int LimbCount() const { return int(limbs_.size()); }
    const std::vector<Limb>& Limbs() const { return limbs_; }
    int BitLength() const;
    bool TestBit(int bit) const;
    QString ToDecimal() const;

    TGInt operator-() const;
    friend TGInt operator+(const TGInt& a, const TGInt& b);
    friend TGInt operator-(const TGInt& a, const TGInt& b);
    friend TGInt operator*(const TGInt& a, const TGInt& b);
    // Truncating division: the quotient is positive when the signs agree,
    // the remainder takes the dividend's sign.
    static void DivMod(const TGInt& a, const TGInt& b, TGInt* quotient, TGInt* remainder);
    friend TGInt operator/(const TGInt& a, const TGInt& b);
    friend TGInt operator%(const TGInt& a, const TGInt& b);
    // Divides the magnitude in place by 1..2^31-1; returns the remainder.
    Limb DivSmall(Limb divisor);

    // 1 when |a| is larger, 0 when it is smaller, 2 when they are equal.
    static int CompareMagnitude(const TGInt& a, const TGInt& b);
    friend bool operator==(const TGInt& a, const TGInt& b)
    {
        return a.negative_ == b.negative_ && a.limbs_ == b.limbs_;
    }

    static TGInt SquareMod(const TGInt& a, const TGInt& modulus);
    static TGInt MulMod(const TGInt& a, const TGInt& b, const TGInt& modulus);

private:
    void Normalize();

    std::vector<Limb> limbs_;
    bool negative_ = false;
};

// base^exponent mod modulus, by squaring from bit 0 up (exponent >= 0,
// modulus > 0).
TGInt GIntPowMod(const TGInt& base, const TGInt& exponent, const TGInt& modulus);
