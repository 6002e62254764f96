/*
 * Gathers the user names of a directory container and its sub-containers by walking the tree depth
 * first. SetServer has to come first: it takes the tree name from a connection, and with an empty
 * name GetContainerUsers leaves the list empty. Collect asks ListBelow twice per container, once
 * for users and once for all entries, then calls itself for the containers found. The whole walk
 * adds to the caller's one list, which is also what duplicates are checked against.
 */
#include "tasks/NDSUsers.h"

#include "netware/NDSContext.h"
#include "netware/client/DirectoryClient.h"
#include "netware/client/DirectoryListing.h"

namespace {

// Deeper than any real tree; a guard against a directory that loops.
constexpr int MaxDepth = 64;
constexpr std::uint32_t ResultBufferSize = 64 * 1024;

// The walk keeps a leading dot on containers so that names join by plain appending; the client
// calls get ".SALES.ACME" as "SALES.ACME".
QString NameContext(const QString& container)
{
    return container.startsWith(QLatin1Char('.')) ? container.mid(1) : container;
}

// The direct subordinates of the container, in one list; errors end it.
QList<nwclient::DSEntryInfo> ListBelow(const QString& tree, const QString& container, const QStringList* classes)
{
    QList<nwclient::DSEntryInfo> entries;
    nwclient::DSContext context = 0;
    if (CreateNDSContext(context, tree, QStringLiteral("[Root]")) != 0)
        return entries;
    const QString base = container.isEmpty() ? QStringLiteral("[Root]") : NameContext(container);
    // The same value starts an iteration and marks its end, hence the test after the body: tested
    // first, the loop would never run.
    std::uint32_t iteration = nwclient::NoMoreIterations;
    do {
        nwclient::DSResultBuffer result;
        const auto code = classes ? nwclient::SearchSubordinates(context, base, *classes, iteration, ResultBufferSize, result)
                                  : nwclient::ListSubordinates(context, base, false, iteration, ResultBufferSize, result);
        if (code != 0)
            break;
        std::uint32_t count = 0;
        nwclient::GetObjectCount(result, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            QString name;
            nwclient::DSEntryInfo info;
            if (nwclient::GetObjectName(result, i, name, info) == 0) {
                info.name = name;
                entries << info;
            }
        }
    } while (iteration != nwclient::NoMoreIterations);
    nwclient::FreeContext(context);
    return entries;
}

} // namespace

void TNDSUsers::SetServer(ConnRef ref)
{
    ref_ = ref;
    treeName_ = GetConnTreeName(ref);
    while (treeName_.endsWith(QLatin1Char('_')))
        treeName_.chop(1);
}

void TNDSUsers::GetContainerUsers(const QString& container, QStringList& list)
{
    list.clear();
    // Without a tree the client would list its preferred tree instead.
    if (!treeName_.isEmpty())
        Collect(container, list, 0);
}

void TNDSUsers::Collect(const QString& container, QStringList& list, int depth)
{
    if (depth > MaxDepth)
        return;
    const QStringList users{QStringLiteral("User")};
    for (const nwclient::DSEntryInfo& user : ListBelow(treeName_, container, &users)) {
        if (user.entryFlags & nwclient::dsentry::Alias)
            continue; // an alias of a user is no user of the container
        // Only the first part of the returned name is used, so "JDOE" and "JDOE.SALES.ACME" both
        // give "JDOE.SALES.ACME" in ".SALES.ACME".
        const QString full = user.name.section(QLatin1Char('.'), 0, 0) + container;
        if (!list.contains(full, Qt::CaseInsensitive))
            list << full;
    }
    for (const nwclient::DSEntryInfo& entry : ListBelow(treeName_, container, nullptr)) {
        if ((entry.entryFlags & nwclient::dsentry::Alias) || !(entry.entryFlags & nwclient::dsentry::Container))
            continue;
        const QString sub = QLatin1Char('.') + entry.name.section(QLatin1Char('.'), 0, 0);
        // From the root, ACME becomes ".ACME"; below it, SALES becomes ".SALES.ACME".
        Collect(container.isEmpty() ? sub : sub + container, list, depth + 1);
    }
}
