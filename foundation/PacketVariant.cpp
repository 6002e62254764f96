/*
 * Holds one typed value and converts it on request. Integers, booleans, currency and floating
 * values share the 64-bit field bits_, read according to type_, while text, packets and arrays
 * live in a Payload. The constructors and named factories set the type together with its storage,
 * and the To methods choose the conversion by that type. A type without a conversion gives zero,
 * false or an empty result instead of an error.
 */
#include "foundation/PacketVariant.h"

#include "foundation/Packet.h"
#include "platform/DelphiDateTime.h"

#include <cmath>
#include <cstring>

// One value normally fills one part of this: text, packet, or elements with their dimensions. The
// other parts stay empty.
struct TPacketVariant::Payload {
    QString text;
    IPacket packet;
    std::vector<TPacketVariant> elements;
    std::vector<qint32> dimensions;
};

namespace {

bool isReal(quint16 type)
{
    return type == TPacketVariant::varSingle || type == TPacketVariant::varDouble || type == TPacketVariant::varDate;
}

bool isText(quint16 type) { return type == TPacketVariant::varOleStr || type == TPacketVariant::varString; }

} // namespace

// Stores the bit pattern of the double, not its rounded value. Real reverses it, so type must be
// one that isReal accepts, or Real returns 0.
TPacketVariant TPacketVariant::FromReal(quint16 type, double value)
{
    qint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return TPacketVariant(type, bits);
}

double TPacketVariant::Real() const
{
    if (!isReal(type_))
        return 0;
    double value;
    std::memcpy(&value, &bits_, sizeof value);
    return value;
}

// Returns a reference, so values without a payload share one static empty string.
const QString& TPacketVariant::Text() const
{
    static const QString none;
    return payload_ ? payload_->text : none;
}

TPacketVariant::TPacketVariant(qint8 value) : TPacketVariant(varShortInt, value) {}
TPacketVariant::TPacketVariant(quint8 value) : TPacketVariant(varByte, value) {}
TPacketVariant::TPacketVariant(qint16 value) : TPacketVariant(varSmallint, value) {}
TPacketVariant::TPacketVariant(quint16 value) : TPacketVariant(varWord, value) {}
TPacketVariant::TPacketVariant(qint32 value) : TPacketVariant(varInteger, value) {}
// Widened as unsigned, so 4294967295 stays positive instead of becoming -1.
TPacketVariant::TPacketVariant(quint32 value) : TPacketVariant(varLongWord, qint64(value)) {}
TPacketVariant::TPacketVariant(long value) : TPacketVariant(varInt64, qint64(value)) {}
TPacketVariant::TPacketVariant(long long value) : TPacketVariant(varInt64, qint64(value)) {}
// A float is kept as a double too, so Real can read the three floating types in the same way.
TPacketVariant::TPacketVariant(float value) : TPacketVariant(FromReal(varSingle, double(value))) {}
TPacketVariant::TPacketVariant(double value) : TPacketVariant(FromReal(varDouble, value)) {}
TPacketVariant::TPacketVariant(bool value) : TPacketVariant(varBoolean, value ? 1 : 0) {}

TPacketVariant::TPacketVariant(const QString& text)
    : type_(varString), payload_(std::make_shared<Payload>(Payload{text, {}, {}, {}}))
{
}

TPacketVariant::TPacketVariant(const char* text) : TPacketVariant(QString::fromUtf8(text)) {}

TPacketVariant::TPacketVariant(IPacket packet)
    : type_(varUnknown), payload_(std::make_shared<Payload>(Payload{{}, std::move(packet), {}, {}}))
{
}

TPacketVariant TPacketVariant::Null() { return OfType(varNull); }

TPacketVariant TPacketVariant::OleString(const QString& text)
{
    TPacketVariant v(text);
    v.type_ = varOleStr;
    return v;
}

TPacketVariant TPacketVariant::Currency(qint64 tenThousandths) { return TPacketVariant(varCurrency, tenThousandths); }

TPacketVariant TPacketVariant::Date(double days) { return FromReal(varDate, days); }

TPacketVariant TPacketVariant::Date(const QDateTime& dateTime)
{
    return Date(platform::toDelphiDateTime(dateTime));
}

// A list of three elements gets the dimensions {3}.
TPacketVariant TPacketVariant::Array(std::vector<TPacketVariant> elements)
{
    const auto count = qint32(elements.size());
    return MultiDimensionalArray({count}, std::move(elements));
}

// The element count is not checked against the dimensions; the caller must make them agree.
TPacketVariant TPacketVariant::MultiDimensionalArray(std::vector<qint32> dimensions,
                                                     std::vector<TPacketVariant> elements)
{
    TPacketVariant v = OfType(varVariantArray);
    v.payload_ = std::make_shared<Payload>(Payload{{}, {}, std::move(elements), std::move(dimensions)});
    return v;
}

// Leaves zero bits and no payload, so the accessors return their empty values.
TPacketVariant TPacketVariant::OfType(quint16 typeCode) { return TPacketVariant(typeCode, 0); }

IPacket TPacketVariant::ToPacket() const
{
    return type_ == varUnknown && payload_ ? payload_->packet : IPacket();
}

const std::vector<TPacketVariant>& TPacketVariant::Elements() const
{
    static const std::vector<TPacketVariant> none;
    return payload_ ? payload_->elements : none;
}

const std::vector<qint32>& TPacketVariant::Dimensions() const
{
    static const std::vector<qint32> none;
    return payload_ ? payload_->dimensions : none;
}

qint64 TPacketVariant::ToInt64() const
{
    switch (type_) {
    case varSmallint:
    case varInteger:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return bits_;
    case varSingle:
    case varDouble:
    case varDate:
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and infinity are caught
        // first, as llround has no defined result for them.
        return std::isfinite(Real()) ? qint64(std::llround(Real())) : 0;
    case varCurrency:
        // Currency counts ten-thousandths, so 15000 means 1.5 and gives 2.
        return qint64(std::llround(double(bits_) / 10000.0));
    case varOleStr:
    case varString:
        // Text that is not a whole number, such as "1.5", gives 0.
        return Text().trimmed().toLongLong();
    default:
        return 0;
    }
}

// Floating values, currency and text are handled before the fallback to ToInt64, which would lose
// their fraction: currency 12345 gives 1.2345 here but 1 there.
double TPacketVariant::ToDouble() const
{
    if (isReal(type_))
        return Real();
    if (type_ == varCurrency)
        return double(bits_) / 10000.0;
    if (isText(type_))
        return Text().trimmed().toDouble();
    return double(ToInt64());
}

bool TPacketVariant::ToBool() const
{
    // Tested directly, since rounding through ToInt64 would turn 0.4 into false.
    if (isReal(type_))
        return Real() != 0;
    if (isText(type_))
        return Text().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || Text().trimmed().toLongLong() != 0;
    return ToInt64() != 0;
}

QString TPacketVariant::ToString() const
{
    switch (type_) {
    case varOleStr:
    case varString:
        return Text();
    case varBoolean:
        return bits_ ? QStringLiteral("True") : QStringLiteral("False");
    case varSingle:
        // Seven digits suit single precision: 0.1 prints as 0.1, where fifteen digits would show
        // 0.100000001490116.
        return QString::number(double(ToSingle()), 'g', 7);
    case varDouble:
    case varDate:
        return QString::number(Real(), 'g', 15);
    case varCurrency:
        return QString::number(double(bits_) / 10000.0, 'g', 19);
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return QString::number(bits_);
    default:
        return QString();
    }
}

QDateTime TPacketVariant::ToDateTime() const { return platform::fromDelphiDateTime(ToDouble()); }

// The types must match as well, so a 32-bit 1 and a 64-bit 1 differ. Elements are compared
// recursively by this same operator.
bool operator==(const TPacketVariant& a, const TPacketVariant& b)
{
    // Floating values compare bitwise, so NaN equals itself.
    if (a.type_ != b.type_ || a.bits_ != b.bits_ || a.Text() != b.Text() || a.Dimensions() != b.Dimensions()
        || a.Elements() != b.Elements())
        return false;
    const IPacket pa = a.ToPacket(), pb = b.ToPacket();
    // True for the same packet and also when neither value has one; otherwise both must exist and
    // hold equal bytes, whatever their positions.
    if (pa == pb)
        return true;
    return pa && pb && pa->ToByteArray() == pb->ToByteArray();
}
