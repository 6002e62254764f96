/*
 * Looks up the named parameter sets of the view configuration and checks the loaded file for
 * faults. The lookups differ only in the section they pass to the search inherited from
 * TXmlConfig. Problems uses the same search to test the references from views to details and graph
 * styles, so a name it accepts is one that GetDetail or GetGraphStyle finds.
 */
#include "trendviewer/TrendViewManager.h"

#include "foundation/TagNode.h"

namespace {

const QString Item = QStringLiteral("item");
const QString Id = QStringLiteral("id");

} // namespace

TViewManager::TViewManager(const QString& fileName) : TXmlConfig(fileName, QStringLiteral("vconfig")) {}

const TParamList* TViewManager::GetView(const QString& name) const
{
    return FindItemParams(QStringLiteral("views"), Item, name, Id);
}

const TParamList* TViewManager::GetDetail(const QString& name) const
{
    return FindItemParams(QStringLiteral("details"), Item, name, Id);
}

const TParamList* TViewManager::GetGraphStyle(const QString& name) const
{
    return FindItemParams(QStringLiteral("graph-styles"), Item, name, Id);
}

// The names are added to what the list already holds; a caller wanting only the views passes an
// empty list.
void TViewManager::ListViews(QStringList& names) const
{
    QList<TXmlConfigItem> items;
    GetItems(QStringLiteral("views"), Item, items, Id);
    for (const TXmlConfigItem& item : items)
        names.append(item.key);
}

QStringList TViewManager::Problems() const
{
    QStringList problems;
    if (!SyntaxProblem().isEmpty())
        problems.append(SyntaxProblem());
    // Without the root there is nothing to look for sections in, so the check ends here; a syntax
    // problem alone does not end it.
    if (!CurrentRoot()) {
        problems.append(QStringLiteral("it has no \"vconfig\" element"));
        return problems;
    }
    const QString sections[] = {QStringLiteral("views"), QStringLiteral("details"), QStringLiteral("graph-styles")};
    for (const QString& section : sections)
        if (!FindSection(section))
            problems.append(QStringLiteral("the section \"%1\" is missing").arg(section));
    // A number of a parameter within its range; absent parameters take
    // their defaults.
    const auto checkNumber = [&](const TXmlConfigItem& item, const QString& kind, const char* name, int low, int high) {
        const QString text = item.node->Attributes().GetValue(QLatin1String(name));
        if (text.isEmpty())
            return;
        bool ok = false;
        // Blanks around the number are accepted, so " 2 " passes as 2, while "2.5" or "x" clears
        // ok and is reported. The limits themselves are valid: a "pcount" of 1 or 255 passes, 0 or
        // 256 does not.
        const int value = text.trimmed().toInt(&ok);
        if (!ok || value < low || value > high)
            problems.append(QStringLiteral("the %1 \"%2\" has the %3 \"%4\", which is not a number from %5 to %6")
                                .arg(kind, item.key, QLatin1String(name), text)
                                .arg(low)
                                .arg(high));
    };
    QList<TXmlConfigItem> details;
    GetItems(QStringLiteral("details"), Item, details, Id);
    for (const TXmlConfigItem& item : std::as_const(details)) {
        checkNumber(item, QStringLiteral("detail"), "period", 0, 3);
        checkNumber(item, QStringLiteral("detail"), "pcount", 1, 255);
    }
    QList<TXmlConfigItem> views;
    GetItems(QStringLiteral("views"), Item, views, Id);
    // Only for a section that exists; a missing one has been reported above and would otherwise be
    // named twice.
    if (FindSection(QStringLiteral("views")) && views.isEmpty())
        problems.append(QStringLiteral("the section \"views\" holds no view"));
    for (const TXmlConfigItem& item : std::as_const(views)) {
        // A view without an "id" is still checked further; the texts that follow then quote an
        // empty name.
        if (item.key.isEmpty())
            problems.append(QStringLiteral("a view has no \"id\""));
        checkNumber(item, QStringLiteral("view"), "range", 1, 4);
        const TParamList& params = item.node->Attributes();
        const QString detail = params.GetValue(QStringLiteral("detail"));
        // Naming no detail is allowed; only a name that leads nowhere is a fault. The graph style
        // below follows the same rule.
        if (!detail.isEmpty() && !GetDetail(detail))
            problems.append(QStringLiteral("the view \"%1\" names the detail \"%2\", which is not defined")
                                .arg(item.key, detail));
        const QString graph = params.GetValue(QStringLiteral("graph"));
        if (!graph.isEmpty() && !GetGraphStyle(graph))
            problems.append(QStringLiteral("the view \"%1\" names the graph style \"%2\", which is not defined")
                                .arg(item.key, graph));
    }
    return problems;
}
