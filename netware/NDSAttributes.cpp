/*
 * Turns the values of directory attributes into text lines and builds server and portal addresses
 * from those lines. ReadNDSAttribute fetches the values reply by reply and hands each reply to
 * ReadNDSValues, which appends to a list owned by the caller. The address functions read the
 * server's "Network Address" attribute relative to "[Root]" and pick the resulting lines apart at
 * '=', ':' and '/', so they depend on the line format of FormatNetAddressLine. They swallow
 * exceptions and work with the lines they got, while the plain attribute readers let TNDSException
 * through.
 */
#include "netware/NDSAttributes.h"

#include "foundation/Words.h"
#include "netware/NDSNames.h"
#include "netware/NWErrors.h"

using namespace nwclient;

namespace {

// One reply buffer of the directory read, as the library is asked for it.
constexpr std::uint32_t ReplyBufferSize = 4096;

const QString networkAddress = QStringLiteral("Network Address");

QString withoutLeadingDot(const QString& name)
{
    return name.startsWith(u'.') ? name.mid(1) : name;
}

QString valueText(std::uint32_t syntaxId, const DSValue& value)
{
    // The encoding of the syntax decides which member of value is read: text, number or bytes.
    switch (valueEncoding(syntaxId)) {
    case ValueEncoding::Text: {
        qsizetype nul = value.text.indexOf(QChar(0));
        return nul < 0 ? value.text : value.text.left(nul);
    }
    case ValueEncoding::Number:
        // Only the Integer syntax is signed. The stored number 0xFFFFFFFF becomes "-1" here, while
        // another numeric syntax gives "4294967295".
        if (syntaxId == syntax::Integer)
            return QString::number(static_cast<std::int32_t>(value.number));
        return QString::number(value.number);
    case ValueEncoding::Bytes: return QString::fromLatin1(value.bytes.toHex().toUpper());
    // Gives an empty text; ReadNDSValues formats network addresses itself and does not send them
    // here.
    case ValueEncoding::NetAddress: break;
    }
    return {};
}

// The server's "Network Address" lines; the lines read before a failure of
// the read stay, any other failure leaves the list as it is.
NDSValueList serverAddressLines(const QString& treeName, const QString& serverName)
{
    // Declared outside the try block so that lines appended before an exception survive it.
    NDSValueList lines;
    try {
        // Names are read from the root in this context, which is why the leading dot of a full
        // name is taken off before the read.
        NDSContextScope context(treeName, QStringLiteral("[Root]"));
        ReadNDSAttribute(context, withoutLeadingDot(serverName), networkAddress, lines);
    } catch (const std::exception&) {
    }
    return lines;
}

} // namespace

void ReadNDSAttribute(DSContext context, const QString& objectName, const QString& attributeName, NDSValueList& list)
{
    if (objectName.isEmpty() || attributeName.isEmpty())
        return;
    // The library keeps its place in iteration between calls. The same value means "start" before
    // the first call and "finished" after a call, so the test has to stand at the end of the loop.
    std::uint32_t iteration = NoMoreIterations;
    do {
        DSReadReply reply;
        std::int32_t code = ReadAttribute(context, objectName, attributeName, iteration, ReplyBufferSize, reply);
        // Has to be tested before CheckNDSError, which would otherwise turn an attribute without
        // values into an exception.
        if (code == codes::ERR_NO_SUCH_ATTRIBUTE)
            return; // the attribute has no (more) values
        CheckNDSError(QStringLiteral("NWDSRead"), code);
        // Appending after each reply is what keeps the earlier lines in list when a later reply
        // fails.
        ReadNDSValues(reply, list);
    } while (iteration != NoMoreIterations);
}

void ReadNDSAttributeOnTree(const QString& treeName, const QString& objectName, const QString& attributeName,
                            NDSValueList& list)
{
    NDSContextScope context(treeName, DefaultNDSContext());
    ReadNDSAttribute(context, objectName, attributeName, list);
}

QString ReadNDSAttributeText(DSContext context, const QString& objectName, const QString& attributeName)
{
    NDSValueList lines;
    // Reads all values although only the first is used, so a failure in a later reply still
    // throws.
    ReadNDSAttribute(context, objectName, attributeName, lines);
    return lines.isEmpty() ? QString() : lines.first().text;
}

void ReadNDSValues(const DSReadReply& reply, NDSValueList& list)
{
    for (const DSAttribute& attribute : reply.attributes)
        for (const DSValue& value : attribute.values) {
            // The syntax belongs to the attribute, so all of its values take the same branch.
            if (attribute.syntax != syntax::NetAddress) {
                list.append(NDSValueLine{valueText(attribute.syntax, value), std::nullopt});
                continue;
            }
            // An address that cannot be written as a line is left out entirely, so list may grow
            // by fewer entries than the reply has values.
            std::optional<QString> line = FormatNetAddressLine(value.addressType, value.bytes);
            if (!line)
                continue;
            // The copy keeps the raw bytes beside the text, because a line such as "TCP6:..." does
            // not show the address itself.
            NetAddressCopy copy{value.addressType, static_cast<std::uint32_t>(value.bytes.size()), value.bytes};
            list.append(NDSValueLine{*line, copy});
        }
}

void FreeListObjects(NDSValueList& list)
{
    for (NDSValueLine& line : list)
        line.address.reset();
}

QStringList GetServerNetAddresses(const QString& treeName, ConnHandle handle)
{
    QStringList addresses;
    if (treeName.isEmpty())
        return addresses;
    NDSValueList lines;
    try {
        NDSContextScope context(treeName, QStringLiteral("[Root]"));
        QString server;
        // When the server's name cannot be found, lines stays empty and so does the result.
        if (GetServerDN(context, handle, server) == 0)
            ReadNDSAttribute(context, withoutLeadingDot(server), networkAddress, lines);
    } catch (const std::exception&) {
        // The lines read so far are still given.
    }
    for (const NDSValueLine& line : lines) {
        QString text = line.text;
        qsizetype equals = text.indexOf(u'=');
        if (equals >= 0)
            text[equals] = u':';
        addresses << text;
    }
    return addresses;
}

QString GetServerTCPAddress(const QString& treeName, const QString& serverName)
{
    if (serverName.isEmpty() || treeName.isEmpty())
        return {};
    for (const NDSValueLine& line : serverAddressLines(treeName, serverName)) {
        qsizetype equals = line.text.indexOf(u'=');
        if (equals >= 0 && line.text.left(equals).compare(QLatin1String("TCP"), Qt::CaseInsensitive) == 0)
            return ExtractWord(1, QStringView(line.text).mid(equals + 1), u":");
    }
    return {};
}

QString GetServiceURL(const QString& treeName, const QString& serverName, const QString& scheme,
                      const QString& serviceName)
{
    if (serverName.isEmpty() || treeName.isEmpty())
        return {};
    const QString delimiters = QStringLiteral("/=");
    for (const NDSValueLine& line : serverAddressLines(treeName, serverName)) {
        QString lineScheme = ExtractWord(1, line.text, delimiters);
        QString hostAndPort = ExtractWord(2, line.text, delimiters);
        QString service = ExtractWord(3, line.text, delimiters);
        if (lineScheme.compare(scheme, Qt::CaseInsensitive) != 0 ||
            service.compare(serviceName, Qt::CaseInsensitive) != 0)
            continue;
        const QString anyHost = QStringLiteral("0.0.0.0");
        qsizetype at = hostAndPort.indexOf(anyHost);
        if (at >= 0) {
            // This reads the server's address attribute a second time, through a context of its
            // own.
            QString address = GetServerTCPAddress(treeName, serverName);
            if (address.isEmpty())
                continue; // "scheme://:port" would be no address at all
            hostAndPort.replace(at, anyHost.size(), address);
        }
        // The scheme comes from the line, not from the argument, so it keeps the letter case the
        // server registered.
        return lineScheme + QStringLiteral("://") + hostAndPort;
    }
    return {};
}

QString GetPortalURL(const QString& treeName, const QString& serverName, bool secure)
{
    const QString scheme = secure ? QStringLiteral("https") : QStringLiteral("http");
    QString url = GetServiceURL(treeName, serverName, scheme, QStringLiteral("portal"));
    if (!url.isEmpty())
        return url;
    QString address = GetServerTCPAddress(treeName, serverName);
    if (address.isEmpty())
        return {};
    return scheme + QStringLiteral("://") + address + (secure ? QStringLiteral(":8009") : QStringLiteral(":8008"));
}
