/*
 * Answers the directory requests of a session from the simulator's state: attribute values,
 * listings of subordinates, object ids and names, contexts, logins and tree connections. handle()
 * picks the work by role; requests that name a tree look it up directly, while those that bring a
 * connection handle go from handle to connection to server to tree through treeOfHandle(). Long
 * answers are split: a reply carries as many whole items as the caller's buffer holds and the
 * position to ask for next. Nothing is remembered between such replies, so each request computes
 * its list afresh.
 */
#include "nwsim/DirectoryModule.h"

#include "nwsim/DirectorySchema.h"
#include "platform/nwwire/DirSyntax.h"
#include "platform/nwwire/Roles.h"

namespace nwsim {

using nwwire::Role;
namespace wire = nwwire;
namespace codes = nwwire::codes;

namespace {

// One reply never grows beyond this, whatever buffer the caller offers.
constexpr std::uint32_t MaxReplyBuffer = 64 * 1024;
// Serves in both directions: a caller sends it to start from the beginning, and a reply carries it
// once the last item has been delivered.
constexpr std::uint32_t NoMoreIterations = 0xFFFFFFFFu;

// The stored values of an attribute (name compared ignoring case) and the
// name as stored; "Object Class" is made from the base class when the
// scenario does not give it.
QStringList valuesOf(const DirObject& object, const QString& attribute, QString& storedName)
{
    // storedName is filled by the object only when it has the attribute; the fallback below has to
    // set it itself.
    QStringList values = object.valuesOf(attribute, &storedName);
    if (!values.isEmpty())
        return values;
    if (attribute.compare(QLatin1String("Object Class"), Qt::CaseInsensitive) == 0) {
        storedName = QStringLiteral("Object Class");
        // The base class comes first and "Top" second, so a search for either finds the object.
        return {object.className, QStringLiteral("Top")};
    }
    return {};
}

// Entry flags of a listing.
constexpr std::uint32_t AliasEntry = 0x01;
constexpr std::uint32_t ContainerEntry = 0x04;
constexpr std::uint32_t ContainerAlias = 0x08;

bool isContainerClass(const QString& className)
{
    // Decides by the base class name alone. An object of another class counts as a leaf here even
    // if other objects lie below it.
    static const QStringList containers = {QStringLiteral("Tree Root"), QStringLiteral("Country"),
                                           QStringLiteral("Locality"), QStringLiteral("Organization"),
                                           QStringLiteral("Organizational Unit")};
    return containers.contains(className, Qt::CaseInsensitive);
}

bool isRootName(const QString& name)
{
    // An empty name and "[Root]" mean the same container, so callers may send either.
    return name.isEmpty() || name.compare(QLatin1String("[Root]"), Qt::CaseInsensitive) == 0;
}

// Whether the object lies directly below the container (full names, no
// leading dot). Below "[Root]" lie the names without a dot, the bracketed
// names excepted: they are no subordinates of anything.
bool isDirectlyBelow(const QString& object, const QString& container)
{
    if (object.startsWith(u'['))
        return false;
    if (isRootName(container))
        return !object.contains(u'.');
    // The length of what precedes the container and its dot. For "admin.acme" below "acme" it is
    // 10 - 4 - 1 = 5: position 5 holds the dot and "admin" has none, so it is a direct child.
    // "x.admin.acme" gives 7, and "x.admin" contains a dot, so it lies deeper. The test for rest >
    // 0 must stay first, since it guards the index.
    qsizetype rest = object.size() - container.size() - 1;
    return rest > 0 && object.endsWith(container, Qt::CaseInsensitive) && object[rest] == u'.' &&
           !object.left(rest).contains(u'.');
}

bool hasClassAmong(const DirObject& object, const QStringList& classes)
{
    // Going through valuesOf() lets objects without a stored "Object Class" match by their base
    // class or "Top". An empty class list matches nothing.
    QString stored;
    for (const QString& c : valuesOf(object, QStringLiteral("Object Class"), stored))
        if (classes.contains(c, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QList<RoleRange> DirectoryModule::roles() const
{
    // Roles of this range that have no case in handle() are answered with ERR_NCP_NOT_SUPPORTED.
    return {{0x0400, 0x04FF}};
}

std::int32_t DirectoryModule::treeOfHandle(Session& session, std::uint32_t handle, DirTree*& tree)
{
    // A result of 0 promises that the connection, its server and the tree all exist. The callers
    // rely on this when they look up the connection again and use it without a test.
    WorkstationConnection* conn = connectionOf(session, handle);
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return codes::INVALID_CONNECTION;
    tree = state_.findTree(srv->tree);
    // A bindery server does not know directory requests.
    return tree ? 0 : codes::ERR_NCP_NOT_SUPPORTED;
}

std::int32_t DirectoryModule::readAttribute(wire::Reader& args, wire::Writer& out)
{
    QString treeName = args.name();
    QString objectName = args.name();
    QString attribute = args.name();
    std::uint32_t iteration = args.u32();
    // The arguments must be read in the order they were sent, and the buffer size comes last.
    // Clamping it here bounds the reply built below.
    std::uint32_t bufferSize = std::min(args.u32(), MaxReplyBuffer);

    DirTree* tree = state_.findTree(treeName);
    if (!tree)
        return codes::ERR_NO_SERVER_FOUND;
    DirObject* object = state_.findObject(tree->name, objectName);
    if (!object)
        return codes::ERR_NO_SUCH_ENTRY;
    QString storedName;
    QStringList values = valuesOf(*object, attribute, storedName);
    // From here on there is at least one value, so a start position equal to the number of values
    // is always out of range.
    if (values.isEmpty())
        return codes::ERR_NO_SUCH_ATTRIBUTE;
    std::uint32_t first = iteration == NoMoreIterations ? 0 : iteration;
    if (first >= static_cast<std::uint32_t>(values.size()))
        return codes::ERR_INVALID_ITERATION;

    std::uint32_t syntax = attributeSyntax(*tree, storedName);
    wire::Writer header;
    header.name(storedName).u32(syntax);
    // The reply: next iteration, attribute count, name, syntax, value count.
    std::uint32_t used = 4 + 4 + static_cast<std::uint32_t>(header.data().size()) + 4;
    QByteArray encoded;
    std::uint32_t next = first;
    for (; next < static_cast<std::uint32_t>(values.size()); ++next) {
        // Values were checked against their syntax when the scenario loaded.
        QByteArray value = encodeDirValue(syntax, values[next]).value_or(QByteArray());
        auto size = static_cast<std::uint32_t>(value.size());
        // Only whole values are sent. With a header of 20 bytes, used starts at 32; a 50-byte
        // buffer then takes two values of 8 bytes (40, 48) and stops at the third (56), leaving
        // next at 2.
        if (used + size > bufferSize)
            break;
        used += size;
        encoded += value;
    }
    // Not even one value fits. A successful reply without values would send the caller back to the
    // same position again and again.
    if (next == first)
        return codes::ERR_INSUFFICIENT_BUFFER;
    // The value count covers this reply only, not the whole attribute, and the next iteration is
    // the index of the first value left out.
    out.u32(next == static_cast<std::uint32_t>(values.size()) ? NoMoreIterations : next)
        .u32(1)
        .raw(header.data())
        .u32(next - first)
        .raw(encoded);
    return 0;
}

std::int32_t DirectoryModule::listSubordinates(wire::Reader& args, wire::Writer& out, bool search)
{
    QString treeName = args.name();
    QString container = args.name();
    // Object names are compared without a leading dot, so the container must lose its own.
    if (container.startsWith(u'.'))
        container = container.mid(1);
    bool containersOnly = false;
    QStringList classes;
    if (search) {
        // atEnd() ends the loop when the count promises more names than the request holds, so a
        // huge count cannot keep it running.
        for (std::uint32_t n = args.u32(); n > 0 && !args.atEnd(); --n)
            classes << args.name();
    } else {
        // A plain listing has one byte where a search has its class list; the remaining arguments
        // are the same for both.
        containersOnly = args.u8() != 0;
    }
    bool derefBaseClass = args.u8() != 0;
    std::uint32_t iteration = args.u32();
    std::uint32_t bufferSize = std::min(args.u32(), MaxReplyBuffer);

    DirTree* tree = state_.findTree(treeName);
    if (!tree)
        return codes::ERR_NO_SERVER_FOUND;
    // A tree without its root object has no replica anyone can reach.
    if (!state_.findObject(tree->name, QStringLiteral("[Root]")))
        return codes::ERR_ALL_REFERRALS_FAILED;
    // The root was looked up just above, and an empty name stands for it too, so only other
    // containers need a lookup.
    if (!isRootName(container) && !state_.findObject(tree->name, container))
        return codes::ERR_NO_SUCH_ENTRY;

    // The iteration is an index into this filtered list, not into the tree's objects. It keeps its
    // meaning between replies only while the caller repeats the same container and filter and the
    // tree's objects stay as they are.
    QList<const DirObject*> below;
    for (const DirObject& o : tree->objects) {
        if (!isDirectlyBelow(o.name, container))
            continue;
        if (containersOnly && !isContainerClass(o.className))
            continue;
        if (search && !hasClassAmong(o, classes))
            continue;
        below << &o;
    }
    std::uint32_t first = iteration == NoMoreIterations ? 0 : iteration;
    // A position equal to the size is allowed, unlike in readAttribute(), because a container may
    // be empty and then 0 is a proper start.
    if (first > static_cast<std::uint32_t>(below.size()))
        return codes::ERR_INVALID_ITERATION;

    // The reply: next iteration, entry count, the entries.
    std::uint32_t used = 8;
    QByteArray encoded;
    std::uint32_t next = first;
    for (; next < static_cast<std::uint32_t>(below.size()); ++next) {
        const DirObject& o = *below[next];
        std::uint32_t flags = 0;
        QString baseClass = o.className;
        if (o.className.compare(QLatin1String("Alias"), Qt::CaseInsensitive) == 0) {
            flags |= AliasEntry;
            QStringList target = o.valuesOf(QStringLiteral("Aliased Object Name"));
            // An alias whose target is not given or not found is still listed, as a plain alias
            // with its own class.
            const DirObject* aliased = target.isEmpty() ? nullptr : state_.findObject(tree->name, target.first());
            if (aliased && isContainerClass(aliased->className))
                flags |= ContainerAlias;
            // The alias flag stays set even when the target's class is reported, so the caller can
            // still tell the entry from a real object.
            if (aliased && derefBaseClass)
                baseClass = aliased->className;
        } else if (isContainerClass(o.className)) {
            flags |= ContainerEntry;
        }
        std::uint32_t subordinates = 0;
        // Every object of the tree is tested for each entry, so a listing costs entries times
        // objects. Aliases report 0, whatever lies below their target.
        if (!(flags & AliasEntry))
            for (const DirObject& other : tree->objects)
                if (isDirectlyBelow(other.name, o.name))
                    ++subordinates;
        wire::Writer entry;
        entry.name(o.name).name(baseClass).u32(flags).u32(subordinates);
        auto size = static_cast<std::uint32_t>(entry.data().size());
        if (used + size > bufferSize)
            break;
        used += size;
        encoded += entry.data();
    }
    // An empty container ends with next, first and the size all 0, which is a success with no
    // entries. Only an entry that was due and did not fit is an error.
    if (next == first && first < static_cast<std::uint32_t>(below.size()))
        return codes::ERR_INSUFFICIENT_BUFFER;
    out.u32(next == static_cast<std::uint32_t>(below.size()) ? NoMoreIterations : next)
        .u32(next - first)
        .raw(encoded);
    return 0;
}

std::int32_t DirectoryModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    // Each case reads its arguments in wire order and writes to out only after its lookups have
    // succeeded, so a failing code comes with no partial reply.
    switch (static_cast<Role>(role)) {
    case Role::DirReadAttribute:
        return readAttribute(args, out);
    case Role::DirListSubordinates:
        return listSubordinates(args, out, false);
    case Role::DirSearchSubordinates:
        return listSubordinates(args, out, true);
    case Role::DirObjectClass: {
        QString treeName = args.name();
        QString objectName = args.name();
        DirTree* tree = state_.findTree(treeName);
        if (!tree)
            return codes::ERR_NO_SERVER_FOUND;
        DirObject* object = state_.findObject(tree->name, objectName);
        if (!object)
            return codes::ERR_NO_SUCH_ENTRY;
        // The name goes out as stored, which may differ from the spelling asked for. The id is the
        // object's own, not the one a server knows it by.
        out.name(object->name).name(object->className).u32(object->id);
        return 0;
    }
    case Role::DirIdToName: {
        std::uint32_t handle = args.u32();
        std::uint32_t id = args.u32();
        DirTree* tree = nullptr;
        if (std::int32_t code = treeOfHandle(session, handle, tree))
            return code;
        // Each server knows the tree's objects under ids of its own.
        Server* srv = state_.findServer(connectionOf(session, handle)->server);
        DirObject* object = srv ? state_.findObjectById(*srv, id) : nullptr;
        if (!object)
            return codes::ERR_NO_SUCH_ENTRY;
        out.name(object->name);
        return 0;
    }
    case Role::DirNameToId: {
        std::uint32_t handle = args.u32();
        QString name = args.name();
        DirTree* tree = nullptr;
        if (std::int32_t code = treeOfHandle(session, handle, tree))
            return code;
        DirObject* object = state_.findObject(tree->name, name);
        Server* srv = state_.findServer(connectionOf(session, handle)->server);
        if (!object || !srv)
            return codes::ERR_NO_SUCH_ENTRY;
        // The id is the one the handle's server uses for the object, so it has to be used with
        // that server.
        out.u32(SimState::serverObjectId(*srv, *object));
        return 0;
    }
    case Role::DirServerName: {
        std::uint32_t handle = args.u32();
        DirTree* tree = nullptr;
        if (std::int32_t code = treeOfHandle(session, handle, tree))
            return code;
        Server* srv = state_.findServer(connectionOf(session, handle)->server);
        // srv needs no test, since treeOfHandle() has just found the same server.
        if (srv->directoryName.isEmpty())
            return codes::ERR_NO_SUCH_ENTRY;
        out.name(srv->directoryName);
        return 0;
    }
    case Role::DirTreeContext: {
        QString treeName = args.name();
        // An empty name asks for the default tree, and the reply names the tree that was chosen.
        DirTree* tree = treeName.isEmpty() ? state_.defaultTree() : state_.findTree(treeName);
        if (!tree)
            return codes::ERR_NO_SERVER_FOUND;
        out.name(tree->name).name(state_.nameContextOf(*tree));
        return 0;
    }
    case Role::DirLogin: {
        QString treeName = args.name();
        QString user = args.name();
        QString password = QString::fromUtf8(args.bytes()); // UTF-8: every character survives
        std::uint32_t id = 0;
        // Logins belong to the session's local user and not to the session or a handle; id is sent
        // only when the login succeeded.
        std::int32_t code = state_.treeLogin(session.localUser, treeName, user, password, id);
        if (code == 0)
            out.u32(id);
        return code;
    }
    case Role::DirLogout:
        return state_.treeLogout(session.localUser, args.name());
    case Role::DirConnectToTree: {
        QString treeName = args.name();
        std::uint32_t ref = 0;
        if (std::int32_t code = state_.connectToTree(session.localUser, treeName, ref))
            return code;
        // Handle numbers are counted per session. The entry ties the number to the connection
        // reference, so both must be stored before the handle goes out.
        std::uint32_t h = session.nextHandle++;
        session.handles.insert(h, ref);
        out.u32(h);
        return 0;
    }
    default:
        return codes::ERR_NCP_NOT_SUPPORTED;
    }
}

} // namespace nwsim
