#include "nwsim/ServerAddresses.h"

#include "nwsim/SimState.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <optional>

namespace nwsim {

namespace {

// An IPv4 address with an optional ":port"; nullopt for anything else.
std::optional<quint32> ipv4Of(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3}(?:\\.\\d{1,3}){3})(?::\\d{1,5})?$"));
    QRegularExpressionMatch m = form.match(text.trimmed());
    QHostAddress ip;
    if (!m.hasMatch() || !ip.setAddress(m.captured(1)) || ip.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    return ip.toIPv4Address();
}

// An IPX address "[IPX:]network:node[:socket]" as its 20 hexadecimal
// digits of network and node, upper case; empty for anything else.
QString ipxOf(QString text)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:IPX:)?([0-9A-F]{8}):([0-9A-F]{12})(?::[0-9A-F]{1,4})?$"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = form.match(text.trimmed());
    return m.hasMatch() ? (m.captured(1) + m.captured(2)).toUpper() : QString();
}

// The addresses of a "Network Address" value of the directory
// ("TCP:127.0.0.5:524", "IPX:01020304:000000000001:0451").
void addressesOfValue(const QString& value, QList<quint32>& ips, QStringList& ipxs)
{
    qsizetype colon = value.indexOf(u':');
    if (colon < 0)
        return;
    QString kind = value.left(colon).toUpper();
    QString rest = value.mid(colon + 1);
    if (kind == QLatin1String("IPX")) {
        QString ipx = ipxOf(rest);
        if (!ipx.isEmpty())
            ipxs << ipx;
    } else if (kind == QLatin1String("IP") || kind == QLatin1String("TCP") || kind == QLatin1String("UDP")) {
        if (auto ip = ipv4Of(rest))
            ips << *ip;
    }
}

} // namespace

Server* findServerByNameOrAddress(SimState& state, const QString& text)
{
    if (Server* srv = state.findServer(text))
        return srv;
    std::optional<quint32> ip = ipv4Of(text);
    QString ipx = ipxOf(text);
    if (!ip && ipx.isEmpty())
        return nullptr;
    for (Server& s : state.servers()) {
        QList<quint32> ips;
        QStringList ipxs;
        if (auto own = ipv4Of(s.address))
            ips << *own;
        if (!s.tree.isEmpty() && !s.directoryName.isEmpty())
            if (DirObject* o = state.findObject(s.tree, s.directoryName))
                for (const QString& v : o->valuesOf(QStringLiteral("Network Address")))
                    addressesOfValue(v, ips, ipxs);
        if ((ip && ips.contains(*ip)) || (!ipx.isEmpty() && ipxs.contains(ipx)))
            return &s;
    }
    return nullptr;
}

QByteArray MoveToLoopbackNet(const QByteArray& text, int net)
{
    if (net == 0)
        return text;
    // A whole dotted address only: "127.0.0.5" and "TCP:127.0.0.5:524",
    // never the tail of a longer number.
    static const QRegularExpression loopback(QStringLiteral(R"((?<![0-9.])127\.0\.([0-9]{1,3})\.([0-9]{1,3})(?![0-9]|\.[0-9]))"));
    QString moved = QString::fromUtf8(text);
    moved.replace(loopback, QStringLiteral("127.%1.\\1.\\2").arg(net));
    return moved.toUtf8();
}

} // namespace nwsim
