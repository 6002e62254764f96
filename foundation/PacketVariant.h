#pragma once
// The variant value that travels in packets: a 16-bit type code (the OLE
// variant codes) and the value the code calls for. The code is kept as it
// was given, so a variant of a kind the packets do not carry (a code the
// writer sends alone) survives until it is written.
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class TPacket;
using IPacket = std::shared_ptr<TPacket>;

class TPacketVariant {
public:
    // Type codes.
    static constexpr quint16 varEmpty = 0x0000;
    static constexpr quint16 varNull = 0x0001;
    static constexpr quint16 varSmallint = 0x0002;
    static constexpr quint16 varInteger = 0x0003;
    static constexpr quint16 varSingle = 0x0004;
    static constexpr quint16 varDouble = 0x0005;
    static constexpr quint16 varCurrency = 0x0006;
    static constexpr quint16 varDate = 0x0007;
    static constexpr quint16 varOleStr = 0x0008;
    static constexpr quint16 varBoolean = 0x000B;
    static constexpr quint16 varVariant = 0x000C;
    static constexpr quint16 varUnknown = 0x000D; // an interface: here, a packet
    static constexpr quint16 varShortInt = 0x0010;
    static constexpr quint16 varByte = 0x0011;
    static constexpr quint16 varWord = 0x0012;
    static constexpr quint16 varLongWord = 0x0013;
    static constexpr quint16 varInt64 = 0x0014;
    static constexpr quint16 varString = 0x0100; // ANSI string
    static constexpr quint16 varArray = 0x2000;
    static constexpr quint16 varVariantArray = varArray | varVariant; // 8204

    TPacketVariant() = default; // empty
    TPacketVariant(qint8 value);
    TPacketVariant(quint8 value);
    TPacketVariant(qint16 value);
    TPacketVariant(quint16 value);
    TPacketVariant(qint32 value);
    TPacketVariant(quint32 value);
    TPacketVariant(long value);      // 64-bit on the suite's platforms
    TPacketVariant(long long value); // int64
    TPacketVariant(float value);     // single
    TPacketVariant(double value);
    TPacketVariant(bool value);
    TPacketVariant(const QString& text); // ANSI string
    TPacketVariant(const char* text);    // ANSI string (UTF-8 source text)
    TPacketVariant(IPacket packet);      // interface

    static TPacketVariant Null();
    static TPacketVariant OleString(const QString& text);
    // A currency is a count of ten-thousandths.
    static TPacketVariant Currency(qint64 tenThousandths);
    static TPacketVariant Date(double days);
    static TPacketVariant Date(const QDateTime& dateTime);
    static TPacketVariant Array(std::vector<TPacketVariant> elements);
    // A variant array of several dimensions (elements in row order). Packets
    // cannot carry one: writing it fails.
    static TPacketVariant MultiDimensionalArray(std::vector<qint32> dimensions,
                                                std::vector<TPacketVariant> elements);
    // A value-less variant of any code, for kinds the packets do not carry.
    static TPacketVariant OfType(quint16 typeCode);

    quint16 Type() const { return type_; }
    bool IsEmpty() const { return type_ == varEmpty; }
    // Null or empty.
    bool IsNull() const { return type_ == varEmpty || type_ == varNull; }
    bool IsArray() const { return (type_ & varArray) != 0; }

    // The value converted as an OLE variant would; 0, false or empty when
    // the kind has no such reading.
    qint64 ToInt64() const;
    qint32 ToInt() const { return qint32(ToInt64()); }
    double ToDouble() const;
    bool ToBool() const;
    QString ToString() const;
    QDateTime ToDateTime() const;
    // Single as stored: a float, exactly.
    float ToSingle() const { return float(Real()); }
    qint64 CurrencyValue() const { return type_ == varCurrency ? bits_ : 0; }
    IPacket ToPacket() const;
    const std::vector<TPacketVariant>& Elements() const;
    const std::vector<qint32>& Dimensions() const;

    friend bool operator==(const TPacketVariant& a, const TPacketVariant& b);

private:
    struct Payload; // the text, packet or array of the kinds that have one

    TPacketVariant(quint16 type, qint64 bits) : type_(type), bits_(bits) {}
    static TPacketVariant FromReal(quint16 type, double value);
    double Real() const;
    const QString& Text() const;

    // Kept small: a packet of many tiny variants must not cost much more in
    // memory than on the wire.
    quint16 type_ = varEmpty;
    qint64 bits_ = 0; // the integer, or the bits of the double
    std::shared_ptr<const Payload> payload_;
};
