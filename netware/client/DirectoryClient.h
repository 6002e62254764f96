#pragma once
// The directory (eDirectory) entries of the client library (NETWIN32):
// directory contexts, attribute reads, object information, ids and names.
//
// A context is the library's own state in this process: the tree it talks
// to, its name context and its flag word. It is made with the workstation's
// preferred tree (process-wide, SetPreferredDSTree; empty: the
// workstation's default tree) and that tree's configured name context, both
// asked from the simulator at creation.
//
// Names are typeless ("admin.sales.corp"). A name with a leading dot is a
// full name; with the flag CanonicalizeNames set, any other name is taken
// relative to the context's name context, each trailing dot climbing one
// level ("jsmith" in "sales.corp" is "jsmith.sales.corp", "admin." is
// "admin.corp"); without it, names are full as they stand. Names the
// library returns follow the same flag: relative to the name context when
// it is set ("jsmith", or ".admin.corp" for an object outside the context),
// full otherwise. "[Root]" and the other bracketed names stay as they are.
//
// Every entry returns 0 or a completion code as the library gives it
// (Roles.h codes), never throws unless the library is not loaded, and
// writes its out arguments only on success.
#include "netware/client/WireTypes.h"
#include "netware/client/NWClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace nwclient {

using DSContext = std::uint32_t;

// Keys of GetContext and SetContext.
namespace dscontext {
constexpr std::uint32_t Flags = 1; // std::uint32_t
constexpr std::uint32_t Confidence = 2; // std::uint32_t
constexpr std::uint32_t NameContext = 3; // QString
constexpr std::uint32_t TreeName = 11; // QString
} // namespace dscontext

// Bits of a context's flag word.
namespace dsflags {
constexpr std::uint32_t DerefAliases = 0x01;
constexpr std::uint32_t TranslateStrings = 0x02;
constexpr std::uint32_t TypelessNames = 0x04; // names are always typeless here
constexpr std::uint32_t CanonicalizeNames = 0x10;
// Listings report an alias with the base class of the object it names.
constexpr std::uint32_t DerefBaseClass = 0x40;
// The flag word of a new context.
constexpr std::uint32_t Defaults = DerefAliases | TranslateStrings | CanonicalizeNames;
} // namespace dsflags

// Values of the Confidence key: how current the data read must be.
namespace dsconfidence {
constexpr std::uint32_t Low = 0;
constexpr std::uint32_t High = 1;
} // namespace dsconfidence

// The iteration handle that starts a read and that marks its last reply.
constexpr std::uint32_t NoMoreIterations = 0xFFFFFFFFu;

// One value of an attribute, by the encoding of its syntax
// (valueEncoding): text, number, or an address type with its bytes
// (octet strings: bytes only).
struct DSValue {
    QString text;
    std::uint32_t number = 0;
    std::uint32_t addressType = 0;
    QByteArray bytes;
};

struct DSAttribute {
    QString name;
    std::uint32_t syntax = 0;
    QList<DSValue> values;
};

// One reply of ReadAttribute: the attributes with the values that fitted.
struct DSReadReply {
    QList<DSAttribute> attributes;
};

// The preferred tree of the whole process; it outlives the call and is the
// tree of every context created after it. Trailing '_' padding is ignored.
NWCCODE SetPreferredDSTree(const QString& tree);
NWCCODE GetPreferredDSTree(QString& tree);

// A new context with the default flags; codes::ERR_NO_SERVER_FOUND when the
// preferred tree is not known.
NWCCODE CreateContextHandle(DSContext& context);
NWCCODE FreeContext(DSContext context);
// Settings of a context by key; a key of the other type gives
// codes::ERR_BAD_KEY, an unknown context codes::ERR_BAD_CONTEXT.
NWCCODE GetContext(DSContext context, std::uint32_t key, std::uint32_t& value);
NWCCODE GetContext(DSContext context, std::uint32_t key, QString& value);
NWCCODE SetContext(DSContext context, std::uint32_t key, std::uint32_t value);
NWCCODE SetContext(DSContext context, std::uint32_t key, const QString& value);

// Reads the values of one attribute of an object. iteration starts at
// NoMoreIterations; while more values remain after this reply, it holds
// where the next read goes on, and NoMoreIterations after the last one.
// bufferSize bounds one reply (codes::ERR_INSUFFICIENT_BUFFER when a single
// value does not fit); codes::ERR_NO_SUCH_ATTRIBUTE when the object has no
// value of the attribute, codes::ERR_NO_SUCH_ENTRY when there is no object.
NWCCODE ReadAttribute(DSContext context, const QString& objectName, const QString& attributeName,
                      std::uint32_t& iteration, std::uint32_t bufferSize, DSReadReply& reply);
// The object's name as the library returns names, and its base class.
NWCCODE ReadObjectInfo(DSContext context, const QString& objectName, QString& distinguishedName,
                       QString& baseClass);
// The name of the object with this id on the handle's server.
NWCCODE MapIDToName(DSContext context, ConnHandle handle, std::uint32_t objectId, QString& name);
NWCCODE MapNameToID(DSContext context, ConnHandle handle, const QString& name, std::uint32_t& objectId);
// The name relative to the context's name context, whatever its flags
// (the input is read as the flags say); the library works it out itself.
NWCCODE AbbreviateName(DSContext context, const QString& name, QString& abbreviated);
// The directory name of the handle's server.
NWCCODE GetServerDN(DSContext context, ConnHandle handle, QString& serverName);

// Logs the workstation in to the context's tree as user (read as the
// context's flags say): the local user's connections to that tree's
// servers that nobody is logged in to become the user's; a connection to
// the tree is opened first when there is none. The password travels as
// UTF-8. codes::ERR_NO_SUCH_ENTRY for an unknown user,
// codes::ERR_FAILED_AUTHENTICATION for a wrong password.
NWCCODE DSLogin(DSContext context, const QString& user, const QString& password);
// Logs the workstation out of the context's tree: its connections there
// that are authenticated through the directory keep nobody logged in.
NWCCODE DSLogout(DSContext context);
// A handle on the workstation's connection to a server of the tree (one
// is attached, nobody logged in, when there is none);
// codes::ERR_NO_SERVER_FOUND when the tree has no server.
NWCCODE OpenConnToTree(const QString& tree, ConnHandle& handle);

// The name forms described above.
QString canonicalDSName(const QString& name, const QString& nameContext, std::uint32_t flags);
QString relativeDSName(const QString& fullName, const QString& nameContext);

} // namespace nwclient
