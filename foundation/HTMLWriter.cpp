// The serialisers of the tag parser's trees (declared in HTMLParser.h).
#include "foundation/HTMLParser.h"

namespace {

// A None node counts as well, because WriteNode puts out its text encoded, just as it does for a
// Text node.
bool isTextLike(const THierarchyNode& node)
{
    return node.Kind() == TagKind::None || node.Kind() == TagKind::Text;
}

// A text node of nothing but line breaks and blanks.
bool isBlankText(const THierarchyNode& node)
{
    if (node.Kind() != TagKind::Text)
        return false;
    // An empty text passes the loop and counts as blank. A tab does not, so a text holding one is
    // kept in pretty output.
    for (QChar c : node.Text()) {
        if (c != u'\r' && c != u'\n' && c != u' ')
            return false;
    }
    return true;
}

// Asks the tree, not the writer: the parent counts even when it is not being written itself, so
// its lone text gets no indent and no line break in that case either.
bool isOnlyTextLikeChild(const THierarchyNode& node)
{
    const THierarchyNode* parent = node.GetParent();
    return parent && parent->ChildCount() == 1 && isTextLike(node);
}

// The same test seen from the parent. The two must agree, since together they keep an element that
// holds only a short text on one line, start tag to end tag.
bool hasSingleTextLikeChild(const THierarchyNode& node)
{
    return node.ChildCount() == 1 && isTextLike(*node.GetChild(0));
}

bool emptyFlag(const THierarchyNode& node)
{
    // The flag exists only on TTagNode; for other THierarchyNode types the cast gives null and the
    // answer is false.
    const auto* tag = dynamic_cast<const TTagNode*>(&node);
    return tag && tag->EmptyElement();
}

// Serves a single call: out_ grows while WriteNode walks the tree depth first, and Write then
// moves it out, so each serialisation needs a new Writer.
class Writer {
public:
    Writer(bool pretty, bool strict) : pretty_(pretty), strict_(strict) {}

    QString Write(const THierarchyNode& node, bool includeNode)
    {
        if (includeNode) {
            WriteNode(node, 0);
        } else {
            for (int i = 0; i < node.ChildCount(); ++i)
                WriteNode(*node.GetChild(i), 0);
        }
        return std::move(out_);
    }

private:
    void Indent(int level) { out_.append(QString(2 * level, u' ')); }
    void LineBreak() { out_.append(QLatin1StringView("\r\n")); }

    // The tree's depth is bounded by its builder (the parser nests at most
    // THTMLParser::MaxNestingDepth levels), so recursion is safe here.
    void WriteNode(const THierarchyNode& node, int level)
    {
        const bool blank = isBlankText(node);
        const bool onlyTextLike = isOnlyTextLikeChild(node);
        const bool singleTextLike = hasSingleTextLikeChild(node);
        const bool hasChildren = node.ChildCount() > 0;
        // HTML's empty elements (br) have no end tag; an element read as
        // <name/> is written that way again.
        const bool emptyElement = emptyFlag(node) || IsHTMLEmptyElement(node.Name());
        // Having children overrides the flag in both forms: an element read as self-closing that
        // has since gained content is written with a start and an end tag.
        const bool selfClosing = strict_ ? !hasChildren
                                         : emptyFlag(node) && !IsHTMLEmptyElement(node.Name()) && !hasChildren;

        if (pretty_ && !blank && !onlyTextLike)
            Indent(level);
        switch (node.Kind()) {
        case TagKind::Element:
            out_ += BuildTagText(node.Name(), node.Attributes(), selfClosing);
            break;
        case TagKind::Text:
            // Pretty output supplies its own white space, so blank texts are dropped; keeping them
            // would add more blanks each time the output is parsed and written again. An element
            // whose only child is a blank comes out with nothing between its tags.
            if (!(pretty_ && blank))
                out_ += HTMLEncode(node.Text(), false);
            break;
        case TagKind::Comment:
            out_ += QLatin1StringView("<!-- ") + node.Text() + QLatin1StringView(" -->");
            break;
        case TagKind::Declaration:
            out_ += QLatin1Char('<') + node.Name();
            if (!node.Text().isEmpty())
                out_ += QLatin1Char(' ') + node.Text();
            out_ += QLatin1Char('>');
            break;
        case TagKind::CData:
            out_ += QLatin1StringView("<![CDATA[") + node.Text() + QLatin1StringView("]]>");
            break;
        default:
            out_ += HTMLEncode(node.Text(), false);
            break;
        }
        // In the normal form a childless element that still needs an end tag gets no break here,
        // so an empty div stays on one line and the break follows its end tag.
        if (pretty_ && !blank && !onlyTextLike && !singleTextLike
            && (strict_ || hasChildren || emptyElement || isTextLike(node)))
            LineBreak();

        for (int i = 0; i < node.ChildCount(); ++i)
            WriteNode(*node.GetChild(i), level + 1);

        if (node.Kind() != TagKind::Element)
            return;
        // An HTML empty element that was given children is closed after all, as otherwise nothing
        // would mark where its content ends.
        const bool close = strict_ ? hasChildren : !(emptyElement && !hasChildren);
        if (!close)
            return;
        // Blanks go before the end tag only when the content had lines of its own. After a single
        // text, or right after the start tag, they would become part of the element's content.
        if (pretty_ && !(singleTextLike || (!strict_ && !hasChildren)))
            Indent(level);
        out_ += QLatin1StringView("</") + node.Name() + QLatin1Char('>');
        if (pretty_)
            LineBreak();
    }

    bool pretty_;
    bool strict_;
    QString out_;
};

} // namespace

// Attributes keep the order of the list, and one with an empty value is still written with an
// equals sign and a pair of quotes.
QString BuildTagText(const QString& name, const TParamList& attributes, bool emptyElement)
{
    QString text = QLatin1Char('<') + name;
    for (int i = 0; i < attributes.Count(); ++i) {
        // Encoded values hold no quotes, so double quotes always delimit them.
        text += QLatin1Char(' ') + attributes.GetName(i) + QLatin1StringView("=\"")
                + HTMLEncode(attributes.GetValueAt(i), false) + QLatin1Char('"');
    }
    text += emptyElement ? QLatin1StringView("/>") : QLatin1StringView(">");
    return text;
}

QString TagNodeToText(const THierarchyNode& node, bool pretty, bool includeNode)
{
    return Writer(pretty, false).Write(node, includeNode);
}

QString TagNodeToTextStrict(const THierarchyNode& node, bool pretty, bool includeNode)
{
    return Writer(pretty, true).Write(node, includeNode);
}
