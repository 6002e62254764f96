/*
 * Runs both halves of a Diffie-Hellman exchange over packets and turns the shared secret into
 * session key bytes. The client sends its public value; the server reads it, replies with a level
 * and, unless that is 0, its own value. Each side then raises the other's value to its own
 * exponent, which gives both the same number. The order of reads and writes here is the wire
 * format, so both halves must change together.
 */
#include "foundation/SessionKeyAgreement.h"

#include "foundation/Packet.h"
#include "foundation/SessionCiphers.h"

namespace {

// Made once for this protocol: p is a safe prime, g a quadratic residue
// modulo p.
const char* const kBase =
    "592630945377334882791427339760678490406397763294131210824855"
    "282789076720357450549060153373995080773214825489580926644019";
const char* const kModulus =
    "331312098181332918132798397489937843671036819020025795832292"
    "734398560597777124570878035050297431105605666571307011003585"
    "164858778579125719477245110808053644572610044686371109259539"
    "474210549971636031259677061642644277710623639415314476253631"
    "386355889387193799635445235156215109530369904056510703511259";

} // namespace

const TGInt& SessionKeyBase()
{
    // Parsed once, at the first call; later calls share the same constant.
    static const TGInt base = TGInt::FromDecimal(QString::fromLatin1(kBase));
    return base;
}

const TGInt& SessionKeyModulus()
{
    static const TGInt modulus = TGInt::FromDecimal(QString::fromLatin1(kModulus));
    return modulus;
}

TGInt NewSessionKeyExponent() { return TGInt::Random(5, 28); }

void WriteKeyAgreementValue(TPacket& packet, const TGInt& value)
{
    packet.WriteInteger(value.Sign());
    packet.WriteInteger(value.LimbCount());
    for (TGInt::Limb limb : value.Limbs())
        packet.WriteCardinal(limb);
}

TGInt ReadKeyAgreementValue(TPacket& packet)
{
    const quint8 sign = quint8(packet.ReadInteger() & 0xFF);
    const qint32 count = packet.ReadInteger();
    // Checked before the vector is allocated, so a count from the peer cannot ask for more than
    // the packet holds: 33 limbs need 132 remaining bytes.
    if (count < 0 || count > MaxKeyAgreementLimbs || qint64(count) * 4 > packet.Remaining())
        throw EPacketReadError(QStringLiteral("Error Reading Packet Data"));
    std::vector<TGInt::Limb> limbs(static_cast<size_t>(count), 0);
    for (TGInt::Limb& limb : limbs)
        limb = packet.ReadCardinal();
    TGInt value;
    try {
        value = TGInt::FromLimbs(sign, std::move(limbs));
    } catch (const EGIntError&) {
        // Turns the number class's own error into the one callers expect for a malformed value.
        throw EKeyAgreementError(QStringLiteral("Invalid key agreement value"));
    }
    const TGInt& p = SessionKeyModulus();
    if (value.IsNegative() || TGInt::CompareMagnitude(value, TGInt(2)) == 0
        || TGInt::CompareMagnitude(value, p - TGInt(2)) == 1)
        throw EKeyAgreementError(QStringLiteral("Invalid key agreement value"));
    return value;
}

// Both peers hash these bytes, so the layout must match exactly: limb 0x12345678 becomes 78 56 34
// 12. The length follows the limb count and is not padded to a fixed size.
QByteArray SessionKeyBytes(const TGInt& secret)
{
    QByteArray key;
    key.reserve(secret.LimbCount() * 4);
    for (TGInt::Limb limb : secret.Limbs())
        for (int i = 0; i < 4; ++i)
            key.append(char(limb >> (8 * i)));
    return key;
}

// The public value is computed from the member, not the moved-from parameter, so exponent_ must
// stay declared before public_.
TClientKeyAgreement::TClientKeyAgreement(TGInt exponent)
    : exponent_(std::move(exponent)), public_(GIntPowMod(SessionKeyBase(), exponent_, SessionKeyModulus()))
{
}

void TClientKeyAgreement::WriteRequest(TPacket& body) const { WriteKeyAgreementValue(body, public_); }

TSessionAgreement TClientKeyAgreement::ReadReply(TPacket& reply) const
{
    TSessionAgreement agreement;
    agreement.Level = SessionCipherLevel(reply.ReadInteger());
    // At level 0 the server writes no value after the level, so nothing more may be read and the
    // key stays empty.
    if (agreement.Level != 0) {
        const TGInt serverValue = ReadKeyAgreementValue(reply);
        agreement.Key = SessionKeyBytes(GIntPowMod(serverValue, exponent_, SessionKeyModulus()));
    }
    return agreement;
}

TServerKeyAgreement::TServerKeyAgreement(int level, TGInt exponent)
    : level_(SessionCipherLevel(level)), exponent_(std::move(exponent))
{
}

TSessionAgreement TServerKeyAgreement::Answer(TPacket& request, TPacket& reply) const
{
    // The client's value is read and checked even at level 0, and before anything is written, so a
    // bad one raises with the reply untouched.
    const TGInt clientValue = ReadKeyAgreementValue(request);
    TSessionAgreement agreement;
    agreement.Level = level_;
    reply.WriteInteger(level_);
    if (level_ != 0) {
        WriteKeyAgreementValue(reply, GIntPowMod(SessionKeyBase(), exponent_, SessionKeyModulus()));
        agreement.Key = SessionKeyBytes(GIntPowMod(clientValue, exponent_, SessionKeyModulus()));
    }
    return agreement;
}
