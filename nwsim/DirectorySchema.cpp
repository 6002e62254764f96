/*
 * Finds the syntax of a directory attribute and turns the text of a value into its bytes on the
 * wire. encodeDirValue() lets the syntax choose one of four encodings (text, number, bytes,
 * network address) and hands the text to the matching parser. The parsers return nothing for text
 * they cannot read, and that result is passed up unchanged, so a caller can tell a bad value from
 * an empty one. Network addresses have a small notation of their own, a kind and a colon before
 * the address.
 */
#include "nwsim/DirectorySchema.h"

#include "platform/nwwire/DirSyntax.h"
#include "platform/nwwire/Wire.h"

#include <QDateTime>
#include <QHostAddress>

namespace nwsim {

namespace syn = nwwire::syntax;
namespace net = nwwire::nettype;

namespace {

// One attribute name, matched ignoring case, and the syntax its values have when the tree does not
// say otherwise.
struct SchemaRow {
    const char* attribute;
    std::uint32_t syntax;
};

// The attributes the suite and the demo use whose syntax is not a string.
const SchemaRow builtInSchema[] = {
    {"Member", syn::DistinguishedName},
    {"Group Membership", syn::DistinguishedName},
    {"Host Server", syn::DistinguishedName},
    {"Operator", syn::DistinguishedName},
    {"Security Equals", syn::DistinguishedName},
    {"Equivalent To Me", syn::DistinguishedName},
    {"See Also", syn::DistinguishedName},
    {"Aliased Object Name", syn::DistinguishedName},
    {"Role Occupant", syn::DistinguishedName},
    {"Profile", syn::DistinguishedName},
    {"Telephone Number", syn::TelephoneNumber},
    {"Login Disabled", syn::Boolean},
    {"Password Required", syn::Boolean},
    {"Password Allow Change", syn::Boolean},
    {"Locked By Intruder", syn::Boolean},
    {"Login Grace Limit", syn::Integer},
    {"Login Grace Remaining", syn::Integer},
    {"Password Minimum Length", syn::Integer},
    {"Login Maximum Simultaneous", syn::Integer},
    {"Revision", syn::Counter},
    {"Login Time", syn::Time},
    {"Last Login Time", syn::Time},
    {"Login Expiration Time", syn::Time},
    {"Password Expiration Time", syn::Time},
    {"Password Expiration Interval", syn::Interval},
    {"Intruder Lockout Reset Interval", syn::Interval},
    {"Network Address", syn::NetAddress},
    {"GUID", syn::OctetString},
    {"Object Class", syn::ClassName},
};

std::optional<std::uint32_t> numberValue(std::uint32_t syntax, const QString& text)
{
    QString t = text.trimmed();
    if (syntax == syn::Boolean) {
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            return 1;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            return 0;
        return std::nullopt;
    }
    bool ok = false;
    // Base 0 takes the C prefixes: "0x10" is 16 and "010" is 8.
    qlonglong n = t.toLongLong(&ok, 0);
    if (!ok && syntax == syn::Time) {
        // A time may be plain seconds or an ISO date; "1970-01-02T00:00:00Z" becomes 86400. The
        // number is tried first, so the date is parsed only when that fails.
        QDateTime when = QDateTime::fromString(t, Qt::ISODate);
        if (!when.isValid())
            return std::nullopt;
        n = when.toSecsSinceEpoch();
        ok = true;
    }
    // Integers are signed 32-bit; the other numbers unsigned.
    qlonglong low = syntax == syn::Integer ? -0x80000000LL : 0;
    if (!ok || n < low || n > 0xFFFFFFFFLL)
        return std::nullopt;
    // A negative Integer goes out as its two's complement bits, -1 as 0xFFFFFFFF.
    return static_cast<std::uint32_t>(n);
}

std::optional<QByteArray> hexBytes(const QString& text)
{
    // fromHex would accept an odd number of digits, so that is refused here. Empty text is valid
    // and gives no bytes.
    if (text.size() % 2 != 0)
        return std::nullopt;
    for (QChar c : text)
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

std::optional<std::uint16_t> portNumber(const QString& text)
{
    bool ok = false;
    uint port = text.toUInt(&ok);
    // The range is tested before narrowing; otherwise 70000 would quietly become port 4464.
    if (!ok || port > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

QByteArray bigEndian16(std::uint16_t v)
{
    QByteArray b(2, '\0');
    b[0] = static_cast<char>(v >> 8);
    b[1] = static_cast<char>(v & 0xFF);
    return b;
}

// "a.b.c.d:port" (port optional when allowed) as port and IPv4 bytes.
std::optional<QByteArray> ipv4WithPort(const QString& text, bool portOptional)
{
    qsizetype colon = text.indexOf(u':');
    QString host = colon < 0 ? text : text.left(colon);
    // Without a colon the port is 0, which the next test accepts only where the port is optional.
    // A colon with nothing after it fails in portNumber().
    std::optional<std::uint16_t> port = colon < 0 ? std::optional<std::uint16_t>(0) : portNumber(text.mid(colon + 1));
    if (!port || (colon < 0 && !portOptional))
        return std::nullopt;
    QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    QByteArray out = bigEndian16(*port);
    for (const QString& p : parts) {
        bool ok = false;
        uint b = p.toUInt(&ok);
        if (!ok || b > 255)
            return std::nullopt;
        out.append(static_cast<char>(b));
    }
    return out;
}

// "[v6 address]:port" as port and IPv6 bytes.
std::optional<QByteArray> ipv6WithPort(const QString& text)
{
    qsizetype close = text.indexOf(u']');
    // The brackets separate the address's own colons from the one before the port, which is
    // required here.
    if (!text.startsWith(u'[') || close < 0 || text.mid(close + 1, 1) != QLatin1String(":"))
        return std::nullopt;
    QHostAddress address;
    std::optional<std::uint16_t> port = portNumber(text.mid(close + 2));
    // setAddress() also reads IPv4 text, so the protocol has to be checked before the 16 bytes are
    // taken.
    if (!port || !address.setAddress(text.mid(1, close - 1)) || address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    Q_IPV6ADDR v6 = address.toIPv6Address();
    return bigEndian16(*port) + QByteArray(reinterpret_cast<const char*>(v6.c), 16);
}

} // namespace

std::uint32_t attributeSyntax(const DirTree& tree, const QString& attribute)
{
    // The tree's own syntaxes come first and so override the built-in table. The keys are walked
    // one by one because a lookup by key would heed case.
    for (auto it = tree.syntaxes.begin(); it != tree.syntaxes.end(); ++it)
        if (it.key().compare(attribute, Qt::CaseInsensitive) == 0)
            return it.value();
    for (const SchemaRow& row : builtInSchema)
        if (attribute.compare(QLatin1String(row.attribute), Qt::CaseInsensitive) == 0)
            return row.syntax;
    // An attribute known to neither list is treated as a string, so scenarios may use any name
    // without declaring it.
    return syn::CaseIgnoreString;
}

std::optional<std::pair<std::uint32_t, QByteArray>> encodeNetAddress(const QString& text)
{
    // Only the first colon ends the kind; later ones belong to the address and stay in rest.
    qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    QString kind = text.left(colon).toUpper();
    QString rest = text.mid(colon + 1);
    // Pairs the type with the parsed bytes, or passes a parser's failure on.
    auto with = [](std::uint32_t type, std::optional<QByteArray> bytes) {
        return bytes ? std::optional(std::pair(type, *bytes)) : std::nullopt;
    };
    if (kind == QLatin1String("TCP"))
        return with(net::TCP, ipv4WithPort(rest, false));
    if (kind == QLatin1String("UDP"))
        return with(net::UDP, ipv4WithPort(rest, false));
    if (kind == QLatin1String("IP"))
        return with(net::IP, ipv4WithPort(rest, true));
    if (kind == QLatin1String("TCP6"))
        return with(net::TCP6, ipv6WithPort(rest));
    if (kind == QLatin1String("UDP6"))
        return with(net::UDP6, ipv6WithPort(rest));
    if (kind == QLatin1String("IPX")) {
        QStringList parts = rest.split(u':');
        // Network, node and socket have fixed widths of 8, 12 and 4 hex digits, which join to 12
        // bytes.
        if (parts.size() != 3 || parts[0].size() != 8 || parts[1].size() != 12 || parts[2].size() != 4)
            return std::nullopt;
        return with(net::IPX, hexBytes(parts.join(QString())));
    }
    if (kind == QLatin1String("URL")) {
        if (rest.isEmpty())
            return std::nullopt;
        // rest.size() counts UTF-16 units, so the bytes are twice that, in the host's byte order.
        // Two zero bytes end the string: "ab" takes 6 bytes.
        QByteArray utf16(reinterpret_cast<const char*>(rest.utf16()), rest.size() * 2);
        return std::pair(net::URL, utf16 + QByteArray(2, '\0'));
    }
    if (kind == QLatin1String("HEX")) {
        // Any type and bytes, for addresses a server got wrong.
        qsizetype sep = rest.indexOf(u':');
        bool ok = false;
        // Without a second colon, left(-1) yields the whole text, so the test of sep below is what
        // catches it.
        uint type = rest.left(sep).toUInt(&ok, 0);
        if (sep < 0 || !ok)
            return std::nullopt;
        return with(type, hexBytes(rest.mid(sep + 1)));
    }
    return std::nullopt;
}

std::optional<QByteArray> encodeDirValue(std::uint32_t syntax, const QString& text)
{
    nwwire::Writer w;
    switch (nwwire::valueEncoding(syntax)) {
    case nwwire::ValueEncoding::Text:
        // Longer text is refused instead of being cut.
        if (text.size() > 0xFFFF)
            return std::nullopt;
        w.name(text);
        break;
    case nwwire::ValueEncoding::Number: {
        auto n = numberValue(syntax, text);
        if (!n)
            return std::nullopt;
        w.u32(*n);
        break;
    }
    case nwwire::ValueEncoding::Bytes: {
        auto bytes = hexBytes(text);
        if (!bytes)
            return std::nullopt;
        w.bytes(*bytes);
        break;
    }
    case nwwire::ValueEncoding::NetAddress: {
        auto address = encodeNetAddress(text);
        if (!address)
            return std::nullopt;
        // The type goes before the counted address bytes, so a reader knows the kind before it
        // meets the data.
        w.u32(address->first).bytes(address->second);
        break;
    }
    }
    return w.data();
}

} // namespace nwsim
