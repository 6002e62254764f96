#pragma once
// Attribute values of directory objects as text lines, the network
// addresses of servers, and the addresses of the services they register
// (the web portal).
#include "netware/NDSContext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// A copy of one network-address value, kept with its line.
struct NetAddressCopy {
    std::uint32_t type = 0;
    std::uint32_t length = 0;
    QByteArray address;
};

// One value line; network-address lines carry a copy of the address.
struct NDSValueLine {
    QString text;
    std::optional<NetAddressCopy> address;
};
using NDSValueList = QList<NDSValueLine>;

// Appends every value of the attribute to list, in the order the directory
// gives them. An attribute without values adds nothing; an empty object or
// attribute name does nothing. Any other failure throws TNDSException
// ("NDS: NWDSRead - ..."); the lines read before it stay in list.
void ReadNDSAttribute(DSContext context, const QString& objectName, const QString& attributeName, NDSValueList& list);
// The same through a context for the tree relative to DefaultNDSContext();
// throws TNDSException when no context can be made.
void ReadNDSAttributeOnTree(const QString& treeName, const QString& objectName, const QString& attributeName,
                            NDSValueList& list);
// The first value line, empty when there is none.
QString ReadNDSAttributeText(DSContext context, const QString& objectName, const QString& attributeName);
// Turns one reply of the directory into lines: strings as they are
// (cut at a NUL), numbers, booleans (1/0) and times (seconds since 1970)
// in decimal, octet strings as upper-case hex, network addresses as
// FormatNetAddressLine gives them (none for a type without a line or a
// value of the wrong length).
void ReadNDSValues(const nwclient::DSReadReply& reply, NDSValueList& list);
// Drops the address copies of list; the lines stay.
void FreeListObjects(NDSValueList& list);

// The network addresses of the handle's server, each with its first '='
// turned into ':' ("TCP:127.0.0.5:524", "http://127.0.0.5:8008/portal").
// Never throws; on a failure the lines read before it are returned.
QStringList GetServerNetAddresses(const QString& treeName, ConnHandle handle);
// The IPv4 address of the server's "TCP" line; empty when there is none.
// Never throws.
QString GetServerTCPAddress(const QString& treeName, const QString& serverName);
// scheme://host:port of the first address line "scheme=//host:port/service"
// of the server; a host 0.0.0.0 is replaced by the server's TCP address
// (a line whose address is unknown is passed over). Empty when none
// matches. Never throws.
QString GetServiceURL(const QString& treeName, const QString& serverName, const QString& scheme,
                      const QString& serviceName);
// The server's web portal. Secure: its https portal, else https on the
// server's TCP address at port 8009; a secure request never gives an http
// address, so credentials never travel in the clear. Otherwise its http
// portal, else http on the TCP address at port 8008. Empty when nothing is
// known. Never throws.
QString GetPortalURL(const QString& treeName, const QString& serverName, bool secure);
