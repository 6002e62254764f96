/*
 * Orders two variants of possibly different types and returns -1, 0 or 1. CompareVariants settles
 * nulls first, then pairs of texts, then pairs in which a number takes part, and leaves the rest
 * to CompareOthers. Numbers are compared in their own kind, without a detour through double that
 * would lose digits of large integers. Callers here negate results to swap the sides, so each
 * helper must keep to -1, 0 and 1.
 */
#include "foundation/VariantOrder.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A number as it was given: exact integers stay integers.
struct Number {
    enum Kind { Signed, Unsigned, Real } kind = Real;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
};

bool AsNumber(const QVariant& value, Number& n)
{
    // Types not listed, such as bool, do not count as numbers.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        n.kind = Number::Signed;
        n.i = value.toLongLong();
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        n.kind = Number::Unsigned;
        n.u = value.toULongLong();
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        n.kind = Number::Real;
        n.d = value.toDouble();
        return true;
    case QMetaType::QString: {
        const QString text = value.toString();
        bool ok = false;
        // The integer reading goes first, so "42" stays an exact integer while "1.5" and "1e3"
        // become reals. Texts reading as infinity or NaN are refused by isfinite.
        const qlonglong i = text.toLongLong(&ok);
        if (ok) {
            n.kind = Number::Signed;
            n.i = i;
            return true;
        }
        const double d = text.toDouble(&ok);
        if (ok && std::isfinite(d)) {
            n.kind = Number::Real;
            n.d = d;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

int Sign(double x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

template <class T>
int Three(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// An integer against a double, exactly.
int CompareSignedReal(std::int64_t i, double d)
{
    if (std::isnan(d))
        return 1;
    // Both range checks must precede the cast, which is undefined for a double outside the integer
    // range. -2^63 itself fits, hence "<" below.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (d >= limit)
        return -1;
    if (d < -limit)
        return 1;
    const double whole = std::trunc(d);
    const auto t = static_cast<std::int64_t>(whole);
    if (i != t)
        return Three(i, t);
    // Equal whole parts leave the fraction to decide: 3 against 3.5 gives -Sign(0.5) = -1, and -3
    // against -3.5 gives -Sign(-0.5) = 1.
    return -Sign(d - whole);
}

int CompareUnsignedReal(std::uint64_t u, double d)
{
    if (std::isnan(d))
        return 1;
    constexpr double limit = 18446744073709551616.0; // 2^64
    if (d >= limit)
        return -1;
    // Catches fractions too: -0.5 would truncate to 0.
    if (d < 0)
        return 1;
    const double whole = std::trunc(d);
    const auto t = static_cast<std::uint64_t>(whole);
    if (u != t)
        return Three(u, t);
    return -Sign(d - whole);
}

int CompareSignedUnsigned(std::int64_t i, std::uint64_t u)
{
    // Must come before the cast, which would turn -1 into the largest unsigned value.
    if (i < 0)
        return -1;
    return Three(static_cast<std::uint64_t>(i), u);
}

int CompareNumbers(const Number& a, const Number& b)
{
    using K = Number::Kind;
    if (a.kind == K::Real && b.kind == K::Real) {
        // Two NaNs are equal, and a NaN sorts before other numbers, as in the integer comparisons
        // above.
        if (std::isnan(a.d) || std::isnan(b.d))
            return std::isnan(a.d) == std::isnan(b.d) ? 0 : (std::isnan(a.d) ? -1 : 1);
        return Three(a.d, b.d);
    }
    // Swaps the sides once; b is an integer here, so the inner call cannot swap again.
    if (a.kind == K::Real)
        return -CompareNumbers(b, a);
    // a is an integer from here.
    if (b.kind == K::Real)
        return a.kind == K::Signed ? CompareSignedReal(a.i, b.d) : CompareUnsignedReal(a.u, b.d);
    if (a.kind == K::Signed && b.kind == K::Signed)
        return Three(a.i, b.i);
    if (a.kind == K::Unsigned && b.kind == K::Unsigned)
        return Three(a.u, b.u);
    return a.kind == K::Signed ? CompareSignedUnsigned(a.i, b.u) : -CompareSignedUnsigned(b.i, a.u);
}

int CompareTexts(const QString& a, const QString& b, Qt::CaseSensitivity cs)
{
    // Letters are compared without case first, and case only breaks a tie: "a" sorts before "B" in
    // either mode, while "abc" against "ABC" gives 0 without case and 1 with it.
    const int folded = a.compare(b, Qt::CaseInsensitive);
    if (folded != 0 || cs == Qt::CaseInsensitive)
        return Three(folded, 0);
    return Three(a.compare(b, Qt::CaseSensitive), 0);
}

int FromOrdering(QPartialOrdering order, int unordered)
{
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    return unordered;
}

bool IsText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

// Two values that are neither both numbers nor both plain texts.
int CompareOthers(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs)
{
    if (a.metaType() == b.metaType()) {
        // The texts decide when the type has no order of its own or the values are unordered.
        const int byText = CompareTexts(a.toString(), b.toString(), cs);
        return FromOrdering(QVariant::compare(a, b), byText);
    }
    if (IsText(a) != IsText(b)) {
        const QVariant& other = IsText(a) ? b : a;
        QVariant converted = IsText(a) ? a : b;
        // Converts a copy of the text to the other value's type. The order found is that of other
        // against text, so it is negated when the text is a.
        if (converted.convert(other.metaType())) {
            const QPartialOrdering order = QVariant::compare(other, converted);
            if (order != QPartialOrdering::Unordered) {
                const int result = FromOrdering(order, 0);
                return IsText(a) ? -result : result;
            }
        }
        // Texts before values of other types.
        return IsText(a) ? -1 : 1;
    }
    // Different types without a text among them sort by type id, whatever their values.
    const int byType = Three(a.typeId(), b.typeId());
    return byType != 0 ? byType : CompareTexts(a.toString(), b.toString(), cs);
}

} // namespace

int CompareVariants(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    // A null equals another null and sorts before other values.
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    // Two texts never compare as numbers, even when both read as such: "10" comes before "9".
    if (IsText(a) && IsText(b))
        return CompareTexts(a.toString(), b.toString(), cs);
    Number x;
    Number y;
    const bool aNumber = !IsText(a) && AsNumber(a, x);
    const bool bNumber = !IsText(b) && AsNumber(b, y);
    if (aNumber && bNumber)
        return CompareNumbers(x, y);
    if (aNumber || bNumber) {
        // A number against a text that reads as one compares by value;
        // otherwise numbers come first.
        const bool otherReads = aNumber ? IsText(b) && AsNumber(b, y) : IsText(a) && AsNumber(a, x);
        if (otherReads)
            return CompareNumbers(x, y);
        return aNumber ? -1 : 1;
    }
    return CompareOthers(a, b, cs);
}
