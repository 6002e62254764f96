/*
 * Compares the includes in the libraries' files with the links of the build and reports undeclared
 * includes, cycles and the longest chain of links. Run maps each listed file to its libraries,
 * then builds one graph from the links and the undeclared includes. Knots finds the groups of
 * libraries that reach each other in it, and CycleThrough turns each group into readable steps.
 * LongestChain follows the links alone. The Describe functions only format a finished report.
 */
#include "testsupport/layers/LayerCheck.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace {

// A step from one library to another; why holds the finished sentence that CycleThrough puts in
// the report.
struct Edge {
    QString to;
    QString why;
};

using Graph = QMap<QString, QList<Edge>>;

// header path -> the libraries whose sources list it
QHash<QString, QStringList> HeaderOwners(const QList<BuildTarget>& libraries)
{
    QHash<QString, QStringList> owners;
    for (const BuildTarget& library : libraries)
        for (const QString& source : library.sources)
            owners[source] << library.name;
    return owners;
}

// The include's file in the tree: beside the including file first, then
// from the tree's root (the one include folder every library shares).
QString ResolveInclude(const QString& file, const QString& header, const QHash<QString, QStringList>& owners)
{
    // cleanPath folds the dots, so the lookup matches the tree-relative keys: "low.h" in
    // low/low.cpp becomes "low/low.h", and so does "../low/low.h" in high/high.cpp. A header that
    // no library lists, such as a standard one, ends as an empty string.
    const QString besides = QDir::cleanPath(QFileInfo(file).path() + u'/' + header);
    if (owners.contains(besides))
        return besides;
    const QString fromRoot = QDir::cleanPath(header);
    return owners.contains(fromRoot) ? fromRoot : QString();
}

// Tarjan's strongly connected components of more than one library.
QList<QStringList> Knots(const Graph& graph)
{
    QHash<QString, int> index, low;
    QStringList stack;
    QSet<QString> onStack;
    QList<QStringList> knots;
    int next = 0;
    std::function<void(const QString&)> visit = [&](const QString& node) {
        index[node] = low[node] = next++;
        stack << node;
        onStack.insert(node);
        for (const Edge& edge : graph.value(node)) {
            if (!index.contains(edge.to)) {
                visit(edge.to);
                low[node] = std::min(low[node], low[edge.to]);
            } else if (onStack.contains(edge.to)) {
                // Only nodes still on the stack can share this component; an edge into a finished
                // one must not lower low, or separate groups would merge.
                low[node] = std::min(low[node], index[edge.to]);
            }
        }
        // A node that reaches nothing older is the root of its component, and everything above it
        // on the stack belongs to it.
        if (low[node] != index[node])
            return;
        QStringList knot;
        QString member;
        do {
            member = stack.takeLast();
            onStack.remove(member);
            knot << member;
        } while (member != node);
        if (knot.size() > 1) {
            // Sorting fixes the library CycleThrough starts from, whatever order the stack had.
            knot.sort();
            knots << knot;
        }
    };
    for (auto it = graph.constBegin(); it != graph.constEnd(); ++it)
        if (!index.contains(it.key()))
            visit(it.key());
    return knots;
}

// The shortest way from the knot's first library around to itself.
QStringList CycleThrough(const QStringList& knot, const Graph& graph)
{
    const QSet<QString> members(knot.begin(), knot.end());
    const QString start = knot.first();
    // The start is not entered up front, so it gets an entry only when an edge comes back to it,
    // which ends the search.
    QHash<QString, std::pair<QString, QString>> cameFrom; // node -> (previous, why)
    QStringList queue{start};
    while (!queue.isEmpty()) {
        const QString node = queue.takeFirst();
        for (const Edge& edge : graph.value(node)) {
            // The queue makes the search breadth first, so the first arrival at a library is by a
            // shortest way. A path that leaves the knot cannot come back, so other libraries are
            // skipped.
            if (!members.contains(edge.to) || cameFrom.contains(edge.to))
                continue;
            cameFrom.insert(edge.to, {node, edge.why});
            if (edge.to == start) {
                QStringList steps;
                // Walks back from start to start, with the isEmpty test letting the first step
                // through. For a -> b -> a it prepends "b links a", then "a includes b", which
                // leaves the steps in forward order.
                for (QString at = start; steps.isEmpty() || at != start; at = cameFrom[at].first)
                    steps.prepend(cameFrom[at].second);
                return steps;
            }
            queue << edge.to;
        }
    }
    return {};
}

QStringList LongestChain(const QList<BuildTarget>& libraries)
{
    QHash<QString, const BuildTarget*> byName;
    for (const BuildTarget& library : libraries)
        byName.insert(library.name, &library);
    QHash<QString, QStringList> memo;
    QSet<QString> visiting;
    std::function<QStringList(const QString&)> chainFrom = [&](const QString& name) -> QStringList {
        if (memo.contains(name))
            return memo[name];
        if (visiting.contains(name)) // a cycle of links; reported apart
            return {};
        visiting.insert(name);
        QStringList best;
        // linked already holds indirect libraries, yet the longest path still passes each layer:
        // if A links B and C, and B links C, the way over B gives A, B, C and beats A, C. Sorting
        // settles ties, since only a strictly longer chain replaces best.
        QStringList below(byName[name]->linked.begin(), byName[name]->linked.end());
        below.sort();
        for (const QString& next : below) {
            const QStringList chain = chainFrom(next);
            if (chain.size() > best.size())
                best = chain;
        }
        visiting.remove(name);
        best.prepend(name);
        memo.insert(name, best);
        return best;
    };
    QStringList longest;
    for (const BuildTarget& library : libraries) {
        const QStringList chain = chainFrom(library.name);
        if (chain.size() > longest.size())
            longest = chain;
    }
    return longest;
}

} // namespace

LayerReport LayerCheck::Run(const BuildModel& model)
{
    QList<BuildTarget> libraries;
    LayerReport report;
    for (const BuildTarget& target : model.targets) {
        if (target.isLibrary && !target.sources.isEmpty())
            libraries << target;
        else if (!target.isLibrary)
            report.linkedCounts.insert(target.name, int(target.linked.size()));
    }
    const QHash<QString, QStringList> owners = HeaderOwners(libraries);
    // Takes quoted and angled includes alike. Conditional blocks are not evaluated, so an include
    // inside one counts too.
    static const QRegularExpression includeLine(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"));

    Graph graph;
    for (const BuildTarget& library : libraries) {
        QStringList linked(library.linked.begin(), library.linked.end());
        // QSet has no fixed order; sorted edges keep the reported cycles the same from run to run.
        linked.sort();
        for (const QString& other : linked)
            graph[library.name] << Edge{other, QStringLiteral("%1 links %2").arg(library.name, other)};
        QSet<QString> includedFrom;
        for (const QString& source : library.sources) {
            QFile file(model.sourceDir + u'/' + source);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            int lineNumber = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++lineNumber;
                const QRegularExpressionMatch match = includeLine.match(line);
                if (!match.hasMatch())
                    continue;
                const QString header = ResolveInclude(source, match.captured(1), owners);
                const QStringList headerOwners = owners.value(header);
                // A library's own header needs no link, even if another library lists it as well.
                if (header.isEmpty() || headerOwners.contains(library.name))
                    continue;
                const IncludeSite site{source, lineNumber, match.captured(1), library.name, headerOwners};
                // With several owners, linking one of them is enough.
                const bool declared = std::any_of(headerOwners.begin(), headerOwners.end(),
                                                  [&](const QString& owner) { return library.linked.contains(owner); });
                if (!declared)
                    report.undeclared << site;
                for (const QString& owner : headerOwners) {
                    // Every undeclared site is reported above, but the graph takes one edge per
                    // owner, from the first site. A declared include adds none, since the link to
                    // an owner is already an edge.
                    if (declared || includedFrom.contains(owner))
                        continue;
                    includedFrom.insert(owner);
                    graph[library.name] << Edge{owner, QStringLiteral("%1 includes %2 of %3 at %4:%5")
                                                           .arg(library.name, site.header, owner, site.file)
                                                           .arg(site.line)};
                }
            }
        }
    }
    for (const QStringList& knot : Knots(graph))
        report.cycles << CycleThrough(knot, graph);
    report.longestChain = LongestChain(libraries);
    return report;
}

QString LayerCheck::DescribeFindings(const LayerReport& report)
{
    QStringList lines;
    // A single arg fills the lowest-numbered placeholder left, so these calls must keep the order
    // of the numbers.
    for (const IncludeSite& site : report.undeclared)
        lines << QStringLiteral("%1:%2: includes %3 of %4, which %5 does not link")
                     .arg(site.file)
                     .arg(site.line)
                     .arg(site.header, site.owners.join(QStringLiteral(" or ")), site.library);
    for (const QStringList& cycle : report.cycles)
        lines << QStringLiteral("cycle: ") + cycle.join(QStringLiteral(", "));
    return lines.join(u'\n');
}

QString LayerCheck::DescribeShape(const LayerReport& report, const QStringList& programs)
{
    QStringList lines;
    lines << QStringLiteral("longest chain (%1 libraries): %2")
                 .arg(report.longestChain.size())
                 .arg(report.longestChain.join(QStringLiteral(" -> ")));
    // A name that is no executable of the build is left out without a message.
    for (const QString& program : programs)
        if (report.linkedCounts.contains(program))
            lines << QStringLiteral("%1 links %2 libraries").arg(program).arg(report.linkedCounts.value(program));
    return lines.join(u'\n');
}
