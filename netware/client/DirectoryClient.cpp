/*
 * Keeps the directory contexts of the process in one mutex-guarded table and turns calls on them
 * into requests to the simulator. A call that needs the directory copies the context's state out
 * of the table, works out full names from that copy and sends them; the reply handler converts
 * returned names to the form the flags ask for and fills the out arguments. The table is not
 * locked while a request runs. Reading, changing and freeing a context, and abbreviating a name,
 * need no request. CreateContextHandle comes first, because an id that is not in the table gives
 * ERR_BAD_CONTEXT.
 */
#include "netware/client/DirectoryClient.h"

#include "netware/client/Request.h"

#include <QHash>
#include <mutex>
#include <optional>

namespace nwclient {

namespace {

// The settings behind one context id. The table hands it out by value, so a caller's copy does not
// follow later changes.
struct ContextState {
    QString tree;
    QString nameContext;
    std::uint32_t flags = dsflags::Defaults;
    std::uint32_t confidence = dsconfidence::High;
};

// The contexts of the process and the preferred tree; any thread may use
// them.
class ContextTable {
public:
    DSContext add(const ContextState& state)
    {
        std::lock_guard lock(mutex_);
        DSContext id = next_++;
        // The counter wraps to 0 after 0xFFFFFFFF; stepping on to 1 keeps 0 from ever being given
        // out as an id.
        if (next_ == 0)
            next_ = 1;
        contexts_.insert(id, state);
        return id;
    }

    bool remove(DSContext id)
    {
        std::lock_guard lock(mutex_);
        // The hash reports how many entries it removed, so freeing the same id a second time
        // yields false.
        return contexts_.remove(id) > 0;
    }

    // Returns a copy rather than a reference: the caller can use it through a whole request while
    // another thread changes or frees the context.
    std::optional<ContextState> get(DSContext id)
    {
        std::lock_guard lock(mutex_);
        auto it = contexts_.constFind(id);
        if (it == contexts_.constEnd())
            return std::nullopt;
        return *it;
    }

    // Runs change on the context's state; false for an unknown context.
    template <class Change>
    bool update(DSContext id, Change change)
    {
        // The lock is held while change runs and the mutex is not recursive, so change must not
        // call back into the table.
        std::lock_guard lock(mutex_);
        auto it = contexts_.find(id);
        if (it == contexts_.end())
            return false;
        change(*it);
        return true;
    }

    QString preferredTree()
    {
        std::lock_guard lock(mutex_);
        return preferredTree_;
    }

    void setPreferredTree(const QString& tree)
    {
        std::lock_guard lock(mutex_);
        preferredTree_ = tree;
    }

private:
    std::mutex mutex_;
    QHash<DSContext, ContextState> contexts_;
    DSContext next_ = 1;
    QString preferredTree_;
};

ContextTable& table()
{
    // Built on first use; the language makes this initialization safe when several threads arrive
    // together.
    static ContextTable contexts;
    return contexts;
}

// The library these entries belong to. They pass it to requireLibrary before anything else, so a
// missing library shows up before the table is touched.
constexpr ClientLibrary library = ClientLibrary::NetWin32;

bool isRootContext(const QString& nameContext)
{
    // The top of the tree has two spellings, an empty string and "[Root]" in any case. Both mean
    // there is no suffix to add or strip.
    return nameContext.isEmpty() || nameContext.compare(QLatin1String("[Root]"), Qt::CaseInsensitive) == 0;
}

// "[Root]", "[Public]", "[Supervisor]": names of their own, never relative.
bool isBracketName(const QString& name)
{
    // The dot test keeps a name such as "[Public].corp" out: it has a parent and is handled like
    // an ordinary name.
    return name.startsWith(u'[') && !name.contains(u'.');
}

// The full name to send for a name given to the library.
QString fullName(const ContextState& c, const QString& name)
{
    return canonicalDSName(name, c.nameContext, c.flags);
}

// A name the simulator returned, as the library hands it out.
QString outputName(const ContextState& c, const QString& full)
{
    return (c.flags & dsflags::CanonicalizeNames) ? relativeDSName(full, c.nameContext) : full;
}

// Fills just the fields that belong to the syntax's encoding; the others keep their defaults. For
// a network address the type precedes the bytes on the wire, so the two reads must stay in this
// order.
DSValue readValue(wire::Reader& r, std::uint32_t syntaxId)
{
    DSValue v;
    switch (valueEncoding(syntaxId)) {
    case ValueEncoding::Text: v.text = r.name(); break;
    case ValueEncoding::Number: v.number = r.u32(); break;
    case ValueEncoding::Bytes: v.bytes = r.bytes(); break;
    case ValueEncoding::NetAddress:
        v.addressType = r.u32();
        v.bytes = r.bytes();
        break;
    }
    return v;
}

} // namespace

// Resolves a name by dropping one leading part of the context for each trailing dot, then joining
// the rest. With the context "west.sales.corp", "hp.." has two dots, which leaves "corp" and gives
// "hp.corp".
QString canonicalDSName(const QString& name, const QString& nameContext, std::uint32_t flags)
{
    // Tested before the flags: a leading dot marks a full name even when CanonicalizeNames is
    // clear, and the dot itself is not part of the name sent.
    if (name.startsWith(u'.'))
        return name.mid(1);
    if (name.isEmpty() || isBracketName(name) || !(flags & dsflags::CanonicalizeNames) || isRootContext(nameContext))
        return name;
    // The name does not start with a dot here, so the count stops before the first character and
    // base cannot end up empty.
    qsizetype up = 0;
    while (up < name.size() && name[name.size() - 1 - up] == u'.')
        ++up;
    QStringList parents = nameContext.split(u'.', Qt::SkipEmptyParts);
    // More dots than levels stop at the top: "admin..." in "sales.corp" counts 3, is limited to 2,
    // and leaves plain "admin".
    parents = parents.mid(std::min<qsizetype>(up, parents.size()));
    QString base = name.left(name.size() - up);
    return parents.isEmpty() ? base : base + u'.' + parents.join(u'.');
}

// Undoes canonicalDSName for names it gets back from the directory: it strips the context where
// the name lies below it, and otherwise marks the name as full.
QString relativeDSName(const QString& full, const QString& nameContext)
{
    if (full.isEmpty() || isBracketName(full) || isRootContext(nameContext))
        return full;
    // The dot in the suffix makes the match end on a whole part. In "sales.corp",
    // "amy.presales.corp" does not match and becomes ".amy.presales.corp".
    QString suffix = u'.' + nameContext;
    // The size test leaves something in front of the suffix. The context's own name, "sales.corp",
    // is shorter than ".sales.corp" and so comes back as ".sales.corp".
    if (full.size() > suffix.size() && full.endsWith(suffix, Qt::CaseInsensitive))
        return full.left(full.size() - suffix.size());
    // Without this dot, canonicalDSName would append the context to the name when it is passed
    // back in.
    return u'.' + full;
}

// Stores the name without asking whether such a tree exists; that comes out when
// CreateContextHandle sends it. Contexts already made keep their own tree.
NWCCODE SetPreferredDSTree(const QString& tree)
{
    requireLibrary(library);
    table().setPreferredTree(tree);
    return 0;
}

NWCCODE GetPreferredDSTree(QString& tree)
{
    requireLibrary(library);
    tree = table().preferredTree();
    return 0;
}

NWCCODE CreateContextHandle(DSContext& context)
{
    requireLibrary(library);
    wire::Writer w;
    w.name(table().preferredTree());
    ContextState state;
    // The tree name is taken from the reply, not from the preferred tree that was sent, so later
    // requests use the name the simulator answered with.
    NWCCODE code = detail::request(library, Role::DirTreeContext, w, [&](wire::Reader& r) {
        state.tree = r.name();
        state.nameContext = r.name();
        return 0;
    });
    // The state enters the table after success alone; a failed request leaves no entry behind and
    // does not touch the caller's handle.
    if (code == 0)
        context = table().add(state);
    return code;
}

NWCCODE FreeContext(DSContext context)
{
    requireLibrary(library);
    return table().remove(context) ? 0 : codes::ERR_BAD_CONTEXT;
}

NWCCODE GetContext(DSContext context, std::uint32_t key, std::uint32_t& value)
{
    requireLibrary(library);
    auto c = table().get(context);
    // The context is checked before the key, so a call with both wrong reports ERR_BAD_CONTEXT.
    // SetContext keeps the same precedence.
    if (!c)
        return codes::ERR_BAD_CONTEXT;
    if (key == dscontext::Flags)
        value = c->flags;
    else if (key == dscontext::Confidence)
        value = c->confidence;
    else
        return codes::ERR_BAD_KEY;
    return 0;
}

NWCCODE GetContext(DSContext context, std::uint32_t key, QString& value)
{
    requireLibrary(library);
    auto c = table().get(context);
    if (!c)
        return codes::ERR_BAD_CONTEXT;
    // Both spellings of the top come out as "[Root]", so callers need not test for an empty name
    // context.
    if (key == dscontext::NameContext)
        value = isRootContext(c->nameContext) ? QStringLiteral("[Root]") : c->nameContext;
    else if (key == dscontext::TreeName)
        value = c->tree;
    else
        return codes::ERR_BAD_KEY;
    return 0;
}

NWCCODE SetContext(DSContext context, std::uint32_t key, std::uint32_t value)
{
    requireLibrary(library);
    // A key that is not numeric is turned away before any change; the lookup here serves just to
    // choose between the two error codes.
    if (key != dscontext::Flags && key != dscontext::Confidence)
        return table().get(context) ? codes::ERR_BAD_KEY : codes::ERR_BAD_CONTEXT;
    bool known = table().update(context, [&](ContextState& c) {
        (key == dscontext::Flags ? c.flags : c.confidence) = value;
    });
    return known ? 0 : codes::ERR_BAD_CONTEXT;
}

// The value is stored unchecked against the directory. Dropping the leading dot matters to
// relativeDSName, which puts its own dot before the context: a stored ".sales.corp" would give the
// suffix "..sales.corp" and match no ordinary name.
NWCCODE SetContext(DSContext context, std::uint32_t key, const QString& value)
{
    requireLibrary(library);
    if (key != dscontext::NameContext && key != dscontext::TreeName)
        return table().get(context) ? codes::ERR_BAD_KEY : codes::ERR_BAD_CONTEXT;
    // A name context given with a leading dot means the same container.
    QString text = key == dscontext::NameContext && value.startsWith(u'.') ? value.mid(1) : value;
    bool known = table().update(context, [&](ContextState& c) {
        (key == dscontext::NameContext ? c.nameContext : c.tree) = text;
    });
    return known ? 0 : codes::ERR_BAD_CONTEXT;
}

// Sends iteration as the starting point and replaces it with the position from the reply, so a
// caller repeats the call with the same variable until it holds NoMoreIterations again.
NWCCODE ReadAttribute(DSContext context, const QString& objectName, const QString& attributeName,
                      std::uint32_t& iteration, std::uint32_t bufferSize, DSReadReply& reply)
{
    requireLibrary(library);
    auto c = table().get(context);
    if (!c)
        return codes::ERR_BAD_CONTEXT;
    wire::Writer w;
    w.name(c->tree).name(fullName(*c, objectName)).name(attributeName).u32(iteration).u32(bufferSize);
    return detail::request(library, Role::DirReadAttribute, w, [&](wire::Reader& r) {
        // NoMoreIterations is the largest 32-bit value, so on a first read any real position would
        // look like a step back; that is why it is exempt. With iteration at 5, a next of 6 or
        // NoMoreIterations passes, while 5 or 4 is refused.
        std::uint32_t next = r.u32();
        // The position must move on, or a caller's loop would never end.
        if (next != NoMoreIterations && iteration != NoMoreIterations && next <= iteration)
            return codes::ERR_INVALID_SERVER_RESPONSE;
        DSReadReply read;
        for (std::uint32_t n = r.u32(); n > 0; --n) {
            DSAttribute a;
            a.name = r.name();
            // The syntax has to be known before the values, since readValue picks the decoding
            // from it.
            a.syntax = r.u32();
            for (std::uint32_t count = r.u32(); count > 0; --count) {
                DSValue v = readValue(r, a.syntax);
                // Values of this syntax name other objects, so they follow the context's flags
                // like any returned name; text of other syntaxes is passed on unchanged.
                if (a.syntax == syntax::DistinguishedName)
                    v.text = outputName(*c, v.text);
                a.values << v;
            }
            read.attributes << a;
        }
        // Assigned together once the whole reply is decoded, so a refused position leaves both the
        // caller's reply and iteration as they were.
        reply = read;
        iteration = next;
        return 0;
    });
}

NWCCODE ReadObjectInfo(DSContext context, const QString& objectName, QString& distinguishedName,
                       QString& baseClass)
{
    requireLibrary(library);
    auto c = table().get(context);
    if (!c)
        return codes::ERR_BAD_CONTEXT;
    wire::Writer w;
    w.name(c->tree).name(fullName(*c, objectName));
    return detail::request(library, Role::DirObjectClass, w, [&](wire::Reader& r) {
        // Both names are read in wire order before either out argument is written.
        QString dn = r.name();
        QString base = r.name();
        distinguishedName = outputName(*c, dn);
        baseClass = base;
        return 0;
    });
}

// The handle picks the server that the id belongs to. The context's tree is not sent; the context
// decides just the form of the returned name.
NWCCODE MapIDToName(DSContext context, ConnHandle handle, std::uint32_t objectId, QString& name)
{
    requireLibrary(library);
    auto c = table().get(context);
    if (!c)
        return codes::ERR_BAD_CONTEXT;
    wire::Writer w;
    w.u32(handle).u32(objectId);
    return detail::request(library, Role::DirIdToName, w, [&](wire::Reader& r) {
        name = outputName(*c, r.name());
        return 0;
    });
}

NWCCODE MapNameToID(DSContext context, ConnHandle handle, const QString& name, std::uint32_t& objectId)
{
    requireLibrary(library);
    auto c = table().get(context);
    if (!c)
        return codes::ERR_BAD_CONTEXT;
    wire::Writer w;
    // The name is completed here, so the server gets a full name and needs to know nothing of the
    // context.
    w.u32(handle).name(fullName(*c, name));
    return detail::request(library, Role::DirNameToId, w, [&](wire::Reader& r) {
        objectId = r.u32();
        return 0;
    });
}

NWCCODE AbbreviateName(DSContext context, const QString& name, QString& abbreviated)
{
    requireLibrary(library);
    auto c = table().get(context);
    if (!c)
        return codes::ERR_BAD_CONTEXT;
    // Expands first and shortens after, which brings differing inputs to one form. With
    // CanonicalizeNames set and the context "sales.corp", "admin." becomes "admin.corp" and then
    // ".admin.corp".
    abbreviated = relativeDSName(fullName(*c, name), c->nameContext);
    return 0;
}

NWCCODE GetServerDN(DSContext context, ConnHandle handle, QString& serverName)
{
    requireLibrary(library);
    auto c = table().get(context);
    if (!c)
        return codes::ERR_BAD_CONTEXT;
    wire::Writer w;
    w.u32(handle);
    return detail::request(library, Role::DirServerName, w, [&](wire::Reader& r) {
        serverName = outputName(*c, r.name());
        return 0;
    });
}

NWCCODE DSLogin(DSContext context, const QString& user, const QString& password)
{
    requireLibrary(library);
    auto c = table().get(context);
    if (!c)
        return codes::ERR_BAD_CONTEXT;
    wire::Writer w;
    w.name(c->tree).name(fullName(*c, user)).bytes(password.toUtf8());
    return detail::request(library, Role::DirLogin, w, [](wire::Reader& r) {
        // Read to consume the reply; callers of DSLogin get just the completion code.
        r.u32(); // the user's object id
        return 0;
    });
}

NWCCODE DSLogout(DSContext context)
{
    requireLibrary(library);
    auto c = table().get(context);
    if (!c)
        return codes::ERR_BAD_CONTEXT;
    wire::Writer w;
    w.name(c->tree);
    return detail::request(library, Role::DirLogout, w);
}

// Works without a context: the tree is sent as given, and neither the preferred tree nor any flags
// play a part.
NWCCODE OpenConnToTree(const QString& tree, ConnHandle& handle)
{
    requireLibrary(library);
    wire::Writer w;
    w.name(tree);
    return detail::request(library, Role::DirConnectToTree, w, [&](wire::Reader& r) {
        handle = r.u32();
        return 0;
    });
}

} // namespace nwclient
