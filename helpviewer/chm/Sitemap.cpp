#include "helpviewer/chm/Sitemap.h"

#include "foundation/HTMLParser.h"

namespace {

struct Flat {
    int depth;
    SitemapEntry entry;
};

bool isElement(const THierarchyNode* node, const char* name)
{
    return node->Kind() == TagKind::Element && node->Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

SitemapEntry entryOf(const THierarchyNode& object)
{
    SitemapEntry entry;
    for (int i = 0; i < object.ChildCount(); ++i) {
        const THierarchyNode* param = object.GetChild(i);
        if (!isElement(param, "param"))
            continue;
        const QString name = param->Attributes().GetValue(QStringLiteral("name")).trimmed();
        const QString value = param->Attributes().GetValue(QStringLiteral("value"));
        if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 && entry.name.isEmpty())
            entry.name = value;
        else if (name.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0 && entry.local.isEmpty())
            entry.local = value;
    }
    return entry;
}

// Depth of an entry = the lists around it; walking the tree in document
// order copes with both ways of nesting (<UL> inside or after the <LI>).
void collect(const THierarchyNode& node, int depth, QList<Flat>& out)
{
    for (int i = 0; i < node.ChildCount(); ++i) {
        const THierarchyNode* child = node.GetChild(i);
        if (isElement(child, "object")) {
            if (child->Attributes().GetValue(QStringLiteral("type")).compare(QLatin1String("text/sitemap"), Qt::CaseInsensitive) == 0) {
                SitemapEntry entry = entryOf(*child);
                if (!entry.name.isEmpty() || !entry.local.isEmpty())
                    out.append({depth, entry});
            }
            continue;
        }
        collect(*child, depth + (isElement(child, "ul") ? 1 : 0), out);
    }
}

// Builds the tree from (depth, entry) pairs; a jump in depth hangs the
// entry below the last one at a smaller depth.
void build(const QList<Flat>& flat, qsizetype& pos, int depth, QList<SitemapEntry>& level)
{
    while (pos < flat.size() && flat[pos].depth >= depth) {
        if (flat[pos].depth > depth && !level.isEmpty()) {
            build(flat, pos, flat[pos].depth, level.last().children);
            continue;
        }
        level.append(flat[pos].entry);
        ++pos;
    }
}

} // namespace

QList<SitemapEntry> parseSitemap(const QString& html)
{
    THTMLParser parser;
    parser.Parse(html);
    QList<Flat> flat;
    collect(parser.Root(), 0, flat);
    QList<SitemapEntry> entries;
    if (flat.isEmpty())
        return entries;
    int top = flat.first().depth;
    for (const Flat& f : flat)
        top = qMin(top, f.depth);
    qsizetype pos = 0;
    build(flat, pos, top, entries);
    return entries;
}
