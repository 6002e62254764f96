/*
 * Creates and frees directory contexts and finds out which tree and name context belong to a
 * connection. NDSContextScope wraps CreateNDSContext, so a context lives as long as the scope
 * object that made it. The connection queries return empty or false when the client library
 * reports a failure. GetConnNDSContext combines them: it tries the logged-in user's container
 * first and the tree's name context after that.
 */
#include "netware/NDSContext.h"

#include "netware/NDSNames.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "platform/CodePages.h"

#include <mutex>

using namespace nwclient;

namespace {
std::mutex creationLock;
} // namespace

std::int32_t CreateNDSContext(DSContext& context, const QString& treeName, const QString& nameContext)
{
    {
        std::lock_guard lock(creationLock);
        // Has to be read before the tree is changed, and under the same lock, or the failure path
        // could restore another thread's tree. After a success treeName stays the preferred tree.
        QString previousTree;
        GetPreferredDSTree(previousTree);
        if (!treeName.isEmpty())
            SetPreferredDSTree(treeName);
        if (std::int32_t code = CreateContextHandle(context)) {
            // A tree nobody answers for must not become the tree of every
            // later context made without one.
            SetPreferredDSTree(previousTree);
            return code;
        }
    }
    // The lock is no longer needed, because from here on only the new context is changed.
    if (!nameContext.isEmpty()) {
        ModifyNDSContextFlags(context, dsflags::TypelessNames, 0);
        SetContext(context, dscontext::NameContext, nameContext);
    } else {
        // Switching off canonical names stops the library from completing a name with the name
        // context, so full names pass as given.
        ModifyNDSContextFlags(context, dsflags::TypelessNames, dsflags::CanonicalizeNames);
    }
    return 0;
}

void ModifyNDSContextFlags(DSContext context, std::uint32_t setBits, std::uint32_t clearBits)
{
    std::uint32_t flags = 0;
    GetContext(context, dscontext::Flags, flags); // a failed read leaves 0
    // Clearing comes last, so a bit present in both masks ends up cleared.
    SetContext(context, dscontext::Flags, (flags | setBits) & ~clearBits);
}

NDSContextScope::NDSContextScope(const QString& treeName, const QString& nameContext)
{
    // When this throws, the destructor does not run; there is no context to free, since the
    // creation itself failed.
    CheckNDSError(QStringLiteral("CreateContextHandle"), CreateNDSContext(context_, treeName, nameContext));
}

NDSContextScope::~NDSContextScope()
{
    FreeContext(context_);
}

bool IsNDSConnection(ConnHandle handle)
{
    std::uint32_t version = 0;
    return GetConnInfo(handle, conninfo::NdsVersion, sizeof version, &version) == 0 && version != 0;
}

bool IsNDSConnectionRef(ConnRef ref)
{
    std::uint32_t version = 0;
    // The test for 0 stands first, so the library is not asked about an empty reference.
    return ref != 0 && GetConnRefInfo(ref, conninfo::NdsVersion, sizeof version, &version) == 0 && version != 0;
}

QString GetConnHandleTreeName(ConnHandle handle)
{
    char tree[33] = {};
    if (GetConnInfo(handle, conninfo::TreeName, sizeof tree, tree) != 0)
        return {};
    return platform::codepages::fromOem(tree);
}

QString GetConnRefTreeName(ConnRef ref)
{
    char tree[257] = {};
    if (ref == 0 || GetConnRefInfo(ref, conninfo::TreeName, sizeof tree, tree) != 0)
        return {};
    // Only the padding at the end goes: "CORP____" becomes "CORP", while an underscore inside the
    // name stays.
    return TrimRightChar(platform::codepages::fromOem(tree), u'_');
}

QString GetDefaultNDSContext()
{
    return DefaultNDSContext();
}

QString GetNDSTreeContext(const QString& treeName)
{
    // The empty name context makes CreateNDSContext leave the context's own one in place, and that
    // is the value read below.
    NDSContextScope context(treeName, QString());
    QString nameContext;
    // The cast to unsigned gives a negative code its 32-bit form: -601 is shown as FFFFFDA7.
    if (std::int32_t code = GetContext(context, dscontext::NameContext, nameContext))
        throw Exception(QStringLiteral("NWDSgetContext failed ") +
                        QString::number(static_cast<std::uint32_t>(code), 16).toUpper().rightJustified(8, u'0'));
    return nameContext;
}

QString GetConnUserContext(ConnRef ref)
{
    if (ref == 0)
        return {};
    ConnInfoRecord record{};
    if (ReadConnInfoRecord(ref, 1, record) != 0)
        return {};
    ConnHandleScope connection(ref);
    if (!connection.isOpen())
        return {};
    QString name = GetObjectFullName(connection.handle(), record.userId);
    // Everything after the first dot is the container. An empty name, as a failed lookup gives,
    // has no dot either and so ends as "[Root]", which keeps GetConnNDSContext from going on to
    // the tree.
    qsizetype dot = name.indexOf(u'.');
    return dot >= 0 ? name.mid(dot + 1) : QStringLiteral("[Root]");
}

QString GetConnNDSContext(ConnRef ref)
{
    if (ref == 0 || ref == 0xFFFFFFFFu)
        return {};
    QString context = GetConnUserContext(ref);
    // The fallback can throw, as it needs a fresh context for the tree.
    return context.isEmpty() ? GetNDSTreeContext(GetConnRefTreeName(ref)) : context;
}

QString AbbreviateNDSName(const QString& name)
{
    if (name.isEmpty())
        return {};
    // Two empty arguments keep the preferred tree and the workstation's name context, against
    // which the name is shortened.
    NDSContextScope context{QString(), QString()};
    QString abbreviated;
    return AbbreviateName(context, name, abbreviated) == 0 ? abbreviated : name;
}
