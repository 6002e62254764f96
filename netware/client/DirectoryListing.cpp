/*
 * Lists or searches a container one bounded reply at a time and hands the entries out from the
 * caller's own result buffer. Both calls read the context's settings through GetContext, send the
 * full container name with the iteration and buffer size, and share readEntries to decode the
 * reply. The caller repeats a call with the same iteration variable until it is NoMoreIterations,
 * taking the entries out by index in between, since the next reply replaces the buffer's contents.
 */
#include "netware/client/DirectoryListing.h"

#include "netware/client/Request.h"

namespace nwclient {

namespace {

constexpr ClientLibrary library = ClientLibrary::NetWin32;

// What a listing needs of its context.
struct ListingContext {
    QString tree;
    QString nameContext;
    std::uint32_t flags = 0;
};

// Stops at the first failure and returns its code, so an unknown context ends the call before a
// request is built.
NWCCODE readContext(DSContext context, ListingContext& c)
{
    if (NWCCODE code = GetContext(context, dscontext::TreeName, c.tree))
        return code;
    if (NWCCODE code = GetContext(context, dscontext::NameContext, c.nameContext))
        return code;
    return GetContext(context, dscontext::Flags, c.flags);
}

// The container as the simulator wants it: full, "[Root]" for the top.
QString fullContainer(const ListingContext& c, const QString& container)
{
    // An empty container has to be caught here, because canonicalDSName returns an empty name
    // unchanged. Any casing, such as "[ROOT]", is sent in the one spelling.
    if (container.isEmpty() || container.compare(QLatin1String("[Root]"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("[Root]");
    return canonicalDSName(container, c.nameContext, c.flags);
}

NWCCODE readEntries(const ListingContext& c, Role role, const wire::Writer& args, std::uint32_t& iteration,
                    DSResultBuffer& result)
{
    return detail::request(library, role, args, [&](wire::Reader& r) {
        // The starting value NoMoreIterations is the largest number there is, so it is left out of
        // the comparison; from 8 on, a reply must give at least 9 or the end mark.
        std::uint32_t next = r.u32();
        // The position must move on, or a caller's loop would never end.
        if (next != NoMoreIterations && iteration != NoMoreIterations && next <= iteration)
            return codes::ERR_INVALID_SERVER_RESPONSE;
        DSResultBuffer read;
        for (std::uint32_t n = r.u32(); n > 0; --n) {
            DSEntryInfo e;
            QString full = r.name();
            // GetContext reports the top as "[Root]", for which relativeDSName returns the name
            // unchanged; such a context yields full names even with the flag set.
            e.name = (c.flags & dsflags::CanonicalizeNames) ? relativeDSName(full, c.nameContext) : full;
            e.baseClass = r.name();
            e.entryFlags = r.u32();
            e.subordinateCount = r.u32();
            read.entries << e;
        }
        // Replaces the previous reply's entries instead of adding to them, and moves iteration on
        // in the same step.
        result = read;
        iteration = next;
        return 0;
    });
}

} // namespace

NWCCODE ListSubordinates(DSContext context, const QString& container, bool containersOnly,
                         std::uint32_t& iteration, std::uint32_t bufferSize, DSResultBuffer& result)
{
    requireLibrary(library);
    ListingContext c;
    if (NWCCODE code = readContext(context, c))
        return code;
    wire::Writer w;
    w.name(c.tree)
        .name(fullContainer(c, container))
        .u8(containersOnly ? 1 : 0)
        .u8((c.flags & dsflags::DerefBaseClass) ? 1 : 0)
        .u32(iteration)
        .u32(bufferSize);
    return readEntries(c, Role::DirListSubordinates, w, iteration, result);
}

NWCCODE SearchSubordinates(DSContext context, const QString& container, const QStringList& classes,
                           std::uint32_t& iteration, std::uint32_t bufferSize, DSResultBuffer& result)
{
    requireLibrary(library);
    ListingContext c;
    if (NWCCODE code = readContext(context, c))
        return code;
    wire::Writer w;
    // The number of classes goes ahead of their names to show where the list ends and the flag
    // byte after it begins.
    w.name(c.tree).name(fullContainer(c, container)).u32(static_cast<std::uint32_t>(classes.size()));
    for (const QString& name : classes)
        w.name(name);
    w.u8((c.flags & dsflags::DerefBaseClass) ? 1 : 0).u32(iteration).u32(bufferSize);
    return readEntries(c, Role::DirSearchSubordinates, w, iteration, result);
}

NWCCODE GetObjectCount(const DSResultBuffer& result, std::uint32_t& count)
{
    count = static_cast<std::uint32_t>(result.entries.size());
    return 0;
}

NWCCODE GetObjectName(const DSResultBuffer& result, std::uint32_t index, QString& name, DSEntryInfo& info)
{
    // Compared as unsigned, so an empty result refuses index 0 as well, and name and info stay
    // untouched.
    if (index >= static_cast<std::uint32_t>(result.entries.size()))
        return codes::ERR_BUFFER_EMPTY;
    info = result.entries[index];
    name = info.name;
    return 0;
}

} // namespace nwclient
