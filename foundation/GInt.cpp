/*
 * Does signed arithmetic on numbers kept as a sign flag and a vector of 31-bit limbs. The free
 * helpers at the top work on bare magnitudes; the class methods check the input, call the helpers,
 * choose the sign and use Normalize to drop zero limbs at the top and to keep zero positive.
 * Products and two-limb numerators are formed in 64 bits, where 31-bit limbs leave room for
 * carries. Modular powers are built from multiplications, each reduced through DivMod. Bad input
 * is reported by throwing EGIntError.
 */
#include "foundation/GInt.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

using Limb = TGInt::Limb;
using LimbVector = std::vector<Limb>;
constexpr Limb kMask = TGInt::LimbMask;
constexpr int kBits = TGInt::LimbBits;
constexpr quint64 kBase = quint64(1) << kBits;

void trim(LimbVector& v)
{
    while (!v.empty() && v.back() == 0)
        v.pop_back();
}

// Both magnitudes must be trimmed: the longer one is taken as the larger without a look at its
// limbs.
int compare(const LimbVector& a, const LimbVector& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

LimbVector add(const LimbVector& a, const LimbVector& b)
{
    const LimbVector& longer = a.size() >= b.size() ? a : b;
    const LimbVector& shorter = a.size() >= b.size() ? b : a;
    // The extra limb takes a final carry; trim drops it again when there is none.
    LimbVector r(longer.size() + 1);
    Limb carry = 0;
    for (size_t i = 0; i < longer.size(); ++i) {
        const Limb sum = longer[i] + (i < shorter.size() ? shorter[i] : 0) + carry; // < 2^32
        r[i] = sum & kMask;
        carry = sum >> kBits;
    }
    r[longer.size()] = carry;
    trim(r);
    return r;
}

// a - b for a >= b.
LimbVector subtract(const LimbVector& a, const LimbVector& b)
{
    LimbVector r(a.size());
    qint64 borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Example: 2^31 - 1 is {0, 1} minus {1}. Limb 0 gives -1, so 2^31 is added and 1 borrowed;
        // limb 1 gives 1 - 0 - 1 = 0, and trim leaves {2147483647}.
        qint64 diff = qint64(a[i]) - (i < b.size() ? qint64(b[i]) : 0) - borrow;
        borrow = diff < 0 ? 1 : 0;
        r[i] = Limb(diff + (borrow ? qint64(kBase) : 0));
    }
    trim(r);
    return r;
}

LimbVector multiply(const LimbVector& a, const LimbVector& b)
{
    if (a.empty() || b.empty())
        return {};
    LimbVector r(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        quint64 carry = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            const quint64 t = quint64(r[i + j]) + quint64(a[i]) * b[j] + carry; // < 2^63
            r[i + j] = Limb(t & kMask);
            carry = t >> kBits;
        }
        // The rest of this row's carry moves up into the higher limbs. The whole product fits
        // a.size() + b.size() limbs, so k stays inside r.
        size_t k = i + b.size();
        while (carry) {
            const quint64 t = quint64(r[k]) + carry;
            r[k++] = Limb(t & kMask);
            carry = t >> kBits;
        }
    }
    trim(r);
    return r;
}

// Divides in place from the top limb down and returns the remainder. rest stays below the divisor,
// so each partial quotient fits one limb.
Limb divideSmall(LimbVector& v, Limb divisor)
{
    quint64 rest = 0;
    for (size_t i = v.size(); i-- > 0;) {
        const quint64 current = (rest << kBits) | v[i];
        v[i] = Limb(current / divisor);
        rest = current % divisor;
    }
    trim(v);
    return Limb(rest);
}

void multiplyAddSmall(LimbVector& v, Limb factor, Limb addend)
{
    // An empty v is zero: the addend then passes through as the carry and becomes the first limb,
    // or v stays empty when the addend is 0.
    quint64 carry = addend;
    for (Limb& limb : v) {
        const quint64 t = quint64(limb) * factor + carry;
        limb = Limb(t & kMask);
        carry = t >> kBits;
    }
    while (carry) {
        v.push_back(Limb(carry & kMask));
        carry >>= kBits;
    }
}

int bitLength(Limb limb)
{
    int bits = 0;
    while (limb) {
        ++bits;
        limb >>= 1;
    }
    return bits;
}

// Long division of magnitudes (Knuth's algorithm D in base 2^31); v is not
// zero.
void divide(const LimbVector& u, const LimbVector& v, LimbVector* quotient, LimbVector* remainder)
{
    // After this exit u has at least as many limbs as v, so m below cannot wrap around.
    if (compare(u, v) < 0) {
        if (quotient)
            quotient->clear();
        if (remainder)
            *remainder = u;
        return;
    }
    // The general loop reads the divisor's second limb from the top, so a one-limb divisor needs
    // its own path.
    if (v.size() == 1) {
        LimbVector q = u;
        const Limb r = divideSmall(q, v[0]);
        if (quotient)
            *quotient = std::move(q);
        if (remainder)
            *remainder = r ? LimbVector{r} : LimbVector{};
        return;
    }

    const size_t n = v.size();
    const size_t m = u.size() - n;
    // Normalise so that the divisor's top limb has its high bit (bit 30) set.
    const int shift = kBits - bitLength(v.back());
    LimbVector vn(n), un(u.size() + 1);
    // Each limb takes the bits shifted out of the one below it. At shift 0 the neighbour is
    // shifted right by 31, which gives 0 for a 31-bit limb, so that case needs no branch.
    for (size_t i = n; i-- > 0;)
        vn[i] = Limb(((quint64(v[i]) << shift) & kMask) | (i ? quint64(v[i - 1]) >> (kBits - shift) : 0));
    // The dividend gets one limb more, for the bits shifted out of its top.
    un[u.size()] = Limb(quint64(u.back()) >> (kBits - shift));
    for (size_t i = u.size(); i-- > 0;)
        un[i] = Limb(((quint64(u[i]) << shift) & kMask) | (i ? quint64(u[i - 1]) >> (kBits - shift) : 0));

    LimbVector q(m + 1, 0);
    for (size_t j = m + 1; j-- > 0;) {
        const quint64 numerator = (quint64(un[j + n]) << kBits) | un[j + n - 1];
        quint64 qhat = numerator / vn[n - 1];
        quint64 rhat = numerator % vn[n - 1];
        // The estimate from the top limbs can be too large. Checking it against the divisor's
        // second limb leaves it at most one too large; once rhat reaches 2^31 the check can no
        // longer fail, hence the break.
        while (qhat >= kBase || qhat * vn[n - 2] > ((rhat << kBits) | un[j + n - 2])) {
            --qhat;
            rhat += vn[n - 1];
            if (rhat >= kBase)
                break;
        }
        // un[j..j+n] -= qhat * vn
        qint64 borrow = 0;
        for (size_t i = 0; i < n; ++i) {
            const quint64 product = qhat * vn[i];
            const qint64 t = qint64(un[i + j]) - borrow - qint64(product & kMask);
            un[i + j] = Limb(t & kMask);
            // The shift of a negative t rounds down: for t = -1 the stored limb is 2^31 - 1 and t
            // >> 31 is -1, which raises the borrow by one.
            borrow = qint64(product >> kBits) - (t >> kBits);
        }
        const qint64 top = qint64(un[j + n]) - borrow;
        un[j + n] = Limb(top & kMask);
        if (top < 0) {
            // qhat was one too large: add the divisor back.
            --qhat;
            quint64 carry = 0;
            for (size_t i = 0; i < n; ++i) {
                const quint64 t = quint64(un[i + j]) + vn[i] + carry;
                un[i + j] = Limb(t & kMask);
                carry = t >> kBits;
            }
            // The carry out of this limb cancels the borrow that made top negative, so the mask
            // discards it.
            un[j + n] = Limb((quint64(un[j + n]) + carry) & kMask);
        }
        q[j] = Limb(qhat);
    }
    if (quotient) {
        trim(q);
        *quotient = std::move(q);
    }
    if (remainder) {
        // The low n limbs now hold the remainder times 2^shift, so it is shifted back. un[n] can
        // be read for the last limb because un is one limb longer than u.
        LimbVector r(n);
        for (size_t i = 0; i < n; ++i)
            r[i] = Limb((quint64(un[i]) >> shift) | ((quint64(un[i + 1]) << (kBits - shift)) & kMask));
        trim(r);
        *remainder = std::move(r);
    }
}

[[noreturn]] void throwError(const char* text) { throw EGIntError(QString::fromLatin1(text)); }

} // namespace

TGInt::TGInt(qint64 value)
{
    negative_ = value < 0;
    // Negating in unsigned arithmetic also covers the smallest value: -2^63 has the magnitude
    // 2^63, which becomes the limbs {0, 0, 2}.
    quint64 magnitude = negative_ ? quint64(0) - quint64(value) : quint64(value);
    while (magnitude) {
        limbs_.push_back(Limb(magnitude & kMask));
        magnitude >>= kBits;
    }
}

// Widening first keeps values from 2^31 up positive; 2^31 itself becomes {0, 1}.
TGInt TGInt::FromLimb(quint32 value) { return TGInt(qint64(value)); }

TGInt TGInt::FromDecimal(QStringView text)
{
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text = text.mid(1);
    }
    if (text.isEmpty())
        throwError("Invalid decimal number");
    TGInt result;
    // Groups of up to nine digits, each a digit of base 10^9.
    qsizetype first = text.size() % 9;
    // The first group takes the odd digits so that the others have exactly nine. "12345678901"
    // splits into "12" and "345678901", giving 12 x 10^9 + 345678901.
    if (first == 0)
        first = 9;
    for (qsizetype start = 0; start < text.size(); start = start == 0 ? first : start + 9) {
        const qsizetype length = start == 0 ? first : 9;
        Limb group = 0, scale = 1;
        for (QChar c : text.mid(start, length)) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                throwError("Invalid decimal number");
            // With nine digits at most, group stays below 10^9 and scale reaches 10^9, so both fit
            // 32 bits.
            group = group * 10 + Limb(c.unicode() - '0');
            scale *= 10;
        }
        multiplyAddSmall(result.limbs_, scale, group);
    }
    result.negative_ = negative;
    // Turns "-0" into the positive zero; without it, that zero would compare unequal to TGInt().
    result.Normalize();
    return result;
}

TGInt TGInt::FromBinary(QStringView text)
{
    TGInt result;
    const qsizetype bits = text.size();
    // Rounds up to whole limbs: 32 digits need (32 + 30) / 31 = 2. Empty text gives zero here,
    // while FromDecimal rejects it.
    result.limbs_.assign(size_t((bits + kBits - 1) / kBits), 0);
    for (qsizetype i = 0; i < bits; ++i) {
        const QChar c = text[bits - 1 - i];
        if (c == QLatin1Char('1'))
            result.limbs_[size_t(i / kBits)] |= Limb(1) << (i % kBits);
        else if (c != QLatin1Char('0'))
            throwError("Invalid binary number");
    }
    result.Normalize();
    return result;
}

TGInt TGInt::FromLimbs(quint8 sign, std::vector<Limb> limbs)
{
    // Both checks come before anything is stored. A limb with bit 31 set would break the carry
    // bounds of the helpers.
    if (sign != Positive && sign != Negative)
        throwError("Invalid big integer sign");
    for (Limb limb : limbs)
        if (limb > kMask)
            throwError("Invalid big integer limb");
    TGInt result;
    result.limbs_ = std::move(limbs);
    result.negative_ = sign == Negative;
    result.Normalize();
    return result;
}

TGInt TGInt::Random(int limbCount, int bitsPerLimb)
{
    // At least one bit per limb makes the bound 2 or more, without which the redraw of a zero top
    // limb would never end.
    if (limbCount < 0 || bitsPerLimb < 1 || bitsPerLimb > kBits)
        throwError("Invalid random big integer size");
    QRandomGenerator* generator = QRandomGenerator::system();
    const quint32 bound = quint32(1) << bitsPerLimb;
    TGInt result;
    result.limbs_.resize(size_t(limbCount));
    for (int i = 0; i < limbCount; ++i) {
        Limb limb = generator->bounded(bound);
        while (i == limbCount - 1 && limb == 0)
            limb = generator->bounded(bound);
        result.limbs_[size_t(i)] = limb;
    }
    // No Normalize is needed: the top limb is not zero and the sign is the default. A limbCount of
    // 0 gives zero.
    return result;
}

void TGInt::Normalize()
{
    trim(limbs_);
    if (limbs_.empty())
        negative_ = false;
}

int TGInt::BitLength() const
{
    // Counts the bits of the magnitude, without the sign: {0, 1} has 31 + 1 = 32, and zero has 0.
    return limbs_.empty() ? 0 : (LimbCount() - 1) * kBits + bitLength(limbs_.back());
}

bool TGInt::TestBit(int bit) const
{
    // Bits above the top limb read as 0, as do negative positions. The sign plays no part.
    if (bit < 0 || bit / kBits >= LimbCount())
        return false;
    return (limbs_[size_t(bit / kBits)] >> (bit % kBits)) & 1;
}

QString TGInt::ToDecimal() const
{
    if (limbs_.empty())
        return QStringLiteral("0");
    LimbVector rest = limbs_;
    QString digits;
    while (!rest.empty()) {
        const Limb group = divideSmall(rest, 1000000000);
        QString text = QString::number(group);
        // Inner groups keep their leading zeros; only the last one taken, the highest, goes
        // without. 12000000345 yields 345, padded to "000000345", and then "12".
        if (!rest.empty())
            text = text.rightJustified(9, QLatin1Char('0'));
        digits.prepend(text);
    }
    return negative_ ? QLatin1Char('-') + digits : digits;
}

TGInt TGInt::operator-() const
{
    TGInt r = *this;
    r.negative_ = !negative_;
    r.Normalize();
    return r;
}

TGInt operator+(const TGInt& a, const TGInt& b)
{
    TGInt r;
    if (a.negative_ == b.negative_) {
        r.limbs_ = add(a.limbs_, b.limbs_);
        r.negative_ = a.negative_;
    } else if (compare(a.limbs_, b.limbs_) >= 0) {
        // With different signs the smaller magnitude is taken from the larger, whose sign wins: 5
        // + (-7) gives 7 - 5 = 2 with the minus of -7. The order matters because subtract needs a
        // >= b.
        r.limbs_ = subtract(a.limbs_, b.limbs_);
        r.negative_ = a.negative_;
    } else {
        r.limbs_ = subtract(b.limbs_, a.limbs_);
        r.negative_ = b.negative_;
    }
    r.Normalize();
    return r;
}

TGInt operator-(const TGInt& a, const TGInt& b) { return a + (-b); }

TGInt operator*(const TGInt& a, const TGInt& b)
{
    TGInt r;
    r.limbs_ = multiply(a.limbs_, b.limbs_);
    r.negative_ = a.negative_ != b.negative_;
    r.Normalize();
    return r;
}

void TGInt::DivMod(const TGInt& a, const TGInt& b, TGInt* quotient, TGInt* remainder)
{
    if (b.IsZero())
        throwError("Division by zero");
    LimbVector q, r;
    // The division works on magnitudes and the signs are set afterwards: -7 by 2 gives 3 and 1,
    // hence quotient -3 and remainder -1. A null pointer skips that result.
    divide(a.limbs_, b.limbs_, quotient ? &q : nullptr, remainder ? &r : nullptr);
    if (quotient) {
        quotient->limbs_ = std::move(q);
        quotient->negative_ = a.negative_ != b.negative_;
        quotient->Normalize();
    }
    if (remainder) {
        remainder->limbs_ = std::move(r);
        remainder->negative_ = a.negative_;
        remainder->Normalize();
    }
}

TGInt operator/(const TGInt& a, const TGInt& b)
{
    TGInt q;
    TGInt::DivMod(a, b, &q, nullptr);
    return q;
}

TGInt operator%(const TGInt& a, const TGInt& b)
{
    TGInt r;
    TGInt::DivMod(a, b, nullptr, &r);
    return r;
}

TGInt::Limb TGInt::DivSmall(Limb divisor)
{
    if (divisor == 0 || divisor > kMask)
        throwError("Division by zero");
    const Limb rest = divideSmall(limbs_, divisor);
    // The sign is kept, unless the quotient became zero.
    Normalize();
    return rest;
}

int TGInt::CompareMagnitude(const TGInt& a, const TGInt& b)
{
    const int order = compare(a.limbs_, b.limbs_);
    // Maps the -1, 0 and 1 of compare to 0, 2 and 1, so the result must not be tested as a signed
    // order.
    return order > 0 ? 1 : order < 0 ? 0 : 2;
}

TGInt TGInt::SquareMod(const TGInt& a, const TGInt& modulus) { return (a * a) % modulus; }

TGInt TGInt::MulMod(const TGInt& a, const TGInt& b, const TGInt& modulus) { return (a * b) % modulus; }

TGInt GIntPowMod(const TGInt& base, const TGInt& exponent, const TGInt& modulus)
{
    if (modulus.IsZero() || modulus.IsNegative())
        throw EGIntError(QStringLiteral("Invalid modulus"));
    if (exponent.IsNegative())
        throw EGIntError(QStringLiteral("Negative exponent"));
    // The reduction matters for modulus 1, where the answer is 0 even for exponent 0.
    TGInt result = TGInt(1) % modulus;
    TGInt power = base % modulus;
    const int bits = exponent.BitLength();
    // Example: 3^5 mod 7, with exponent bits 101. Bit 0 makes the result 3 and the power 9 mod 7 =
    // 2; bit 1 is clear and the power becomes 4; bit 2 gives 3 x 4 mod 7 = 5.
    for (int i = 0; i < bits; ++i) {
        if (exponent.TestBit(i))
            result = TGInt::MulMod(result, power, modulus);
        // The square after the highest bit would go unused, so it is left out.
        if (i + 1 < bits)
            power = TGInt::SquareMod(power, modulus);
    }
    return result;
}
