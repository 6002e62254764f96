// The 31-bit-limb big integers, checked against libcrypto's big numbers.
#include "foundation/GInt.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>

#include <QRandomGenerator>

#include <memory>

namespace {

// Checks TGInt by fixed examples and by doing the same sums with libcrypto. Operands cross over as
// decimal text and results are compared as decimal text, so an error in ToDecimal would show up in
// the arithmetic tests as well. The random operands come from generators with fixed seeds, so a
// failing round can be repeated. The deleter's two overloads let unique_ptr own both numbers and
// contexts.
struct BnDeleter {
    void operator()(BIGNUM* b) const { BN_free(b); }
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

Bn bnOf(const TGInt& value)
{
    // BN_dec2bn allocates the number itself when it is handed a null pointer; the returned Bn then
    // owns it.
    BIGNUM* b = nullptr;
    BN_dec2bn(&b, value.ToDecimal().toLatin1().constData());
    return Bn(b);
}

QString decimal(const BIGNUM* b)
{
    char* text = BN_bn2dec(b);
    const QString result = QString::fromLatin1(text);
    // BN_bn2dec hands over a buffer that the caller must release with OPENSSL_free, hence the copy
    // into a QString first.
    OPENSSL_free(text);
    return result;
}

// A random value of about the given number of bits, of either sign.
TGInt randomValue(QRandomGenerator& random, int bits, bool allowNegative = true)
{
    QString digits;
    // Leading digits may be 0, so the value can be shorter than asked for, or even zero.
    for (int i = 0; i < bits; ++i)
        digits.append(random.bounded(2) ? QLatin1Char('1') : QLatin1Char('0'));
    TGInt value = TGInt::FromBinary(digits);
    return allowNegative && random.bounded(2) ? -value : value;
}

} // namespace

TEST(GInt, LimbsHoldThirtyOneBits)
{
    struct Case {
        const char* decimal;
        std::vector<TGInt::Limb> limbs;
        quint8 sign;
    };
    // Limbs run from low to high: 2147483648 is 2^31, so limb 0 is 0 and limb 1 is 1. Zero has no
    // limbs and is always positive, even when written "-0".
    const Case cases[] = {
        {"0", {}, TGInt::Positive},
        {"-0", {}, TGInt::Positive},
        {"2147483647", {0x7FFFFFFF}, TGInt::Positive},
        {"2147483648", {0, 1}, TGInt::Positive},
        {"-4611686018427387904", {0, 0, 1}, TGInt::Negative}, // -2^62
        {"000123", {123}, TGInt::Positive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decimal);
        const TGInt value = TGInt::FromDecimal(QString::fromLatin1(c.decimal));
        EXPECT_EQ(value.Limbs(), c.limbs);
        EXPECT_EQ(value.Sign(), c.sign);
        EXPECT_EQ(TGInt::FromLimbs(c.sign, c.limbs), value);
    }
    EXPECT_EQ(TGInt(qint64(-4611686018427387904LL)), TGInt::FromDecimal(u"-4611686018427387904"));
    // The magnitude 2^63 does not fit a qint64, so simply negating the argument would overflow.
    EXPECT_EQ(TGInt(std::numeric_limits<qint64>::min()).ToDecimal(), QStringLiteral("-9223372036854775808"));
    // 0xFFFFFFFF needs 32 bits: the low 31 give 0x7FFFFFFF and the remaining one moves into a
    // second limb.
    EXPECT_EQ(TGInt::FromLimb(0xFFFFFFFFu).Limbs(), (std::vector<TGInt::Limb>{0x7FFFFFFF, 1}));
    EXPECT_EQ(TGInt::FromLimbs(TGInt::Positive, {5, 0, 0}).LimbCount(), 1); // normalised

    // A limb with bit 31 set is refused rather than carried over, unlike in FromLimb.
    EXPECT_THROW(TGInt::FromLimbs(TGInt::Positive, {0x80000000u}), EGIntError);
    EXPECT_THROW(TGInt::FromLimbs(7, {1}), EGIntError);
    for (const char16_t* bad : {u"", u"-", u"12a", u"1 2", u"+5"})
        EXPECT_THROW(TGInt::FromDecimal(bad), EGIntError);
    EXPECT_THROW(TGInt::FromBinary(u"102"), EGIntError);
}

TEST(GInt, BitsAndSmallOperations)
{
    const TGInt value = TGInt::FromBinary(u"1000000000000000000000000000000000101"); // 2^36 + 5
    EXPECT_EQ(value.BitLength(), 37);
    EXPECT_TRUE(value.TestBit(0));
    EXPECT_FALSE(value.TestBit(1));
    EXPECT_TRUE(value.TestBit(2));
    EXPECT_TRUE(value.TestBit(36));
    EXPECT_FALSE(value.TestBit(37));
    // Bits beyond the stored limbs read as 0.
    EXPECT_FALSE(value.TestBit(400));
    EXPECT_EQ(TGInt().BitLength(), 0);

    TGInt dividend = TGInt::FromDecimal(u"1000000000000000000007");
    // Divides in place and returns the remainder, so the dividend itself now holds the quotient.
    EXPECT_EQ(dividend.DivSmall(10), 7u);
    EXPECT_EQ(dividend.ToDecimal(), QStringLiteral("100000000000000000000"));
    EXPECT_THROW(dividend.DivSmall(0), EGIntError);

    // Signs are ignored. The answer is 1 for a larger first magnitude, 0 for a smaller one and 2
    // for equal ones.
    EXPECT_EQ(TGInt::CompareMagnitude(TGInt(-9), TGInt(3)), 1);
    EXPECT_EQ(TGInt::CompareMagnitude(TGInt(3), TGInt(-9)), 0);
    EXPECT_EQ(TGInt::CompareMagnitude(TGInt(-9), TGInt(9)), 2);

    TGInt q, r;
    TGInt::DivMod(TGInt(-7), TGInt(2), &q, &r); // truncating
    EXPECT_EQ(q, TGInt(-3));
    // The remainder takes the dividend's sign: -7 = -3 * 2 - 1, and below -7 = 3 * -2 - 1.
    EXPECT_EQ(r, TGInt(-1));
    TGInt::DivMod(TGInt(-7), TGInt(-2), &q, &r);
    EXPECT_EQ(q, TGInt(3));
    EXPECT_EQ(r, TGInt(-1));
    EXPECT_THROW(TGInt(1) / TGInt(), EGIntError);

    const TGInt random = TGInt::Random(5, 28);
    EXPECT_EQ(random.LimbCount(), 5);
    for (TGInt::Limb limb : random.Limbs())
        EXPECT_LT(limb, TGInt::Limb(1) << 28);
    // The top limb must not be zero, or normalising would leave fewer than five.
    EXPECT_NE(random.Limbs().back(), 0u);
}

TEST(GInt, ArithmeticAgreesWithLibcrypto)
{
    QRandomGenerator random(20240229);
    std::unique_ptr<BN_CTX, BnDeleter> ctx(BN_CTX_new());
    // Sizes lie around the limb borders at 31, 62 and 93 bits, where carries and limb counts
    // change, and go up to many limbs.
    const int sizes[] = {1, 30, 31, 32, 62, 63, 93, 200, 995, 1990};
    for (int aBits : sizes)
        for (int bBits : sizes) {
            SCOPED_TRACE(testing::Message() << aBits << " x " << bBits);
            const TGInt a = randomValue(random, aBits);
            TGInt b = randomValue(random, bBits);
            // Short random values are often zero, and b is used as a divisor below.
            if (b.IsZero())
                b = TGInt(3);
            const Bn ba = bnOf(a), bb = bnOf(b);
            Bn expected(BN_new()), rem(BN_new());

            BN_add(expected.get(), ba.get(), bb.get());
            EXPECT_EQ((a + b).ToDecimal(), decimal(expected.get()));
            BN_sub(expected.get(), ba.get(), bb.get());
            EXPECT_EQ((a - b).ToDecimal(), decimal(expected.get()));
            BN_mul(expected.get(), ba.get(), bb.get(), ctx.get());
            EXPECT_EQ((a * b).ToDecimal(), decimal(expected.get()));
            BN_div(expected.get(), rem.get(), ba.get(), bb.get(), ctx.get()); // truncating, like TGInt
            EXPECT_EQ((a / b).ToDecimal(), decimal(expected.get()));
            EXPECT_EQ((a % b).ToDecimal(), decimal(rem.get()));
        }
    // Quotient digits that need the correction steps of long division.
    const TGInt top = TGInt::FromLimbs(TGInt::Positive, {0, 0, 0x40000000, 0x7FFFFFFF, 0x7FFFFFFF});
    const TGInt divisor = TGInt::FromLimbs(TGInt::Positive, {0x7FFFFFFF, 0x40000000, 0x7FFFFFFF});
    TGInt q, r;
    TGInt::DivMod(top, divisor, &q, &r);
    EXPECT_EQ(q * divisor + r, top);
    // 0 means that the remainder is smaller than the divisor. Together with the identity above,
    // this checks the division without libcrypto.
    EXPECT_EQ(TGInt::CompareMagnitude(r, divisor), 0);
}

TEST(GInt, PowerModuloAgreesWithLibcrypto)
{
    QRandomGenerator random(42);
    std::unique_ptr<BN_CTX, BnDeleter> ctx(BN_CTX_new());
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const TGInt base = randomValue(random, 400, false);
        // Exponents grow from 1 bit in the first round to 1 + 11 * 12 = 133 bits in the last.
        const TGInt exponent = randomValue(random, 1 + round * 12, false);
        TGInt modulus = randomValue(random, 995, false);
        // Only 1 means greater, so a modulus of 0 or 1 is replaced by 7.
        if (TGInt::CompareMagnitude(modulus, TGInt(1)) != 1)
            modulus = TGInt(7);
        const Bn bb = bnOf(base), be = bnOf(exponent), bm = bnOf(modulus);
        Bn expected(BN_new());
        BN_mod_exp(expected.get(), bb.get(), be.get(), bm.get(), ctx.get());
        EXPECT_EQ(GIntPowMod(base, exponent, modulus).ToDecimal(), decimal(expected.get()));
    }
    EXPECT_EQ(GIntPowMod(TGInt(3), TGInt(0), TGInt(7)), TGInt(1));
    // Everything is 0 modulo 1.
    EXPECT_EQ(GIntPowMod(TGInt(3), TGInt(5), TGInt(1)), TGInt());
    EXPECT_THROW(GIntPowMod(TGInt(3), TGInt(-1), TGInt(7)), EGIntError);
    EXPECT_THROW(GIntPowMod(TGInt(3), TGInt(2), TGInt()), EGIntError);
}
