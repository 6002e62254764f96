/*
 * Turns a tag tree into indented markup text by walking it recursively. WriteMarkup creates a
 * MarkupWriter and passes it the node or its children; Node picks the form by kind, and Element
 * comes back to Node for its children one level deeper. The output gathers in out_, mostly through
 * Line, and is taken once at the end.
 */
#include "ui/ExportMarkup.h"

#include "foundation/XMLWriter.h"

#include "foundation/HTMLParser.h"
#include "foundation/TagNode.h"

namespace {

class MarkupWriter {
public:
    explicit MarkupWriter(TMarkupMode mode) : mode_(mode) {}

    void Node(const THierarchyNode& node, int level)
    {
        switch (node.Kind()) {
        case TagKind::Element:
            Element(node, level);
            break;
        case TagKind::Comment:
            Line(level, QLatin1StringView("<!-- ") + QString(node.Text()).replace(QLatin1StringView("--"), QLatin1StringView("- -"))
                            + QLatin1StringView(" -->"));
            break;
        case TagKind::Declaration:
            // The text is itself markup and goes out unescaped; with an empty text no blank
            // follows the name.
            Line(level, QLatin1Char('<') + node.Name() + (node.Text().isEmpty() ? QString() : QLatin1Char(' ') + node.Text())
                            + QLatin1Char('>'));
            break;
        default:
            // Text nodes, and the nameless roots of trees.
            if (!node.Text().isEmpty())
                Line(level, Text(node.Text()));
            // Children stay at the same level, since this node writes no tag of its own to indent
            // them under.
            for (int i = 0; i < node.ChildCount(); ++i)
                Node(*node.GetChild(i), level);
            break;
        }
    }

    // Moves the text out, so this is the last call on a writer.
    QString Result() { return std::move(out_); }

private:
    static bool IsPlainText(const THierarchyNode& node)
    {
        return node.Kind() == TagKind::Text && node.ChildCount() == 0;
    }

    // Picks among four layouts: raw text, an empty element, a single text on one line, or start
    // and end tags around indented children.
    void Element(const THierarchyNode& node, int level)
    {
        QString start = QLatin1Char('<') + node.Name();
        const TParamList& attributes = node.Attributes();
        for (int i = 0; i < attributes.Count(); ++i)
            start += QLatin1Char(' ') + attributes.GetName(i) + QLatin1StringView("=\"")
                     + Attribute(attributes.GetValueAt(i)) + QLatin1Char('"');
        const QString end = QLatin1StringView("</") + node.Name() + QLatin1Char('>');
        // Tested before the children are counted, so an empty script in Html mode still gets
        // separate start and end tags. In Xml mode style and script are escaped like other
        // elements.
        if (mode_ == TMarkupMode::Html && IsRawTextElement(node.Name())) {
            RawText(node, start + QLatin1Char('>'), end, level);
            return;
        }
        const bool ownText = !node.Text().isEmpty();
        // The own text counts as one more child, so an element with only that text takes the
        // one-line form below.
        const int children = node.ChildCount() + (ownText ? 1 : 0);
        if (children == 0) {
            // An empty td is <td/> in Xml mode but <td></td> in Html mode, while br is <br/> in
            // both.
            const bool selfClose = mode_ == TMarkupMode::Xml || IsHTMLEmptyElement(node.Name());
            Line(level, start + (selfClose ? QLatin1StringView("/>") : QLatin1StringView("></") + node.Name() + QLatin1Char('>')));
            return;
        }
        // A lone text stays between its tags on one line, because line breaks and indentation
        // would become part of the content.
        if (children == 1 && (ownText || IsPlainText(*node.GetChild(0)))) {
            const QString text = ownText ? node.Text() : node.GetChild(0)->Text();
            Line(level, start + QLatin1Char('>') + Text(text) + end);
            return;
        }
        // An own text goes on the start tag's line: no indentation blanks
        // get in front of it.
        Line(level, start + QLatin1Char('>') + (ownText ? Text(node.Text()) : QString()));
        for (int i = 0; i < node.ChildCount(); ++i)
            Node(*node.GetChild(i), level + 1);
        Line(level, end);
    }

    // HTML reads the content of style and script as it stands: entities
    // would stay entities there.
    static bool IsRawTextElement(const QString& name)
    {
        return name.compare(QLatin1StringView("style"), Qt::CaseInsensitive) == 0
               || name.compare(QLatin1StringView("script"), Qt::CaseInsensitive) == 0;
    }

    // The content is the own text followed by the children's text, written without indentation so
    // that no blanks are added to it. In it "</b>" becomes "<\/b>".
    void RawText(const THierarchyNode& node, const QString& start, const QString& end, int level)
    {
        QString text = node.Text();
        for (int i = 0; i < node.ChildCount(); ++i)
            text += node.GetChild(i)->GetText();
        // Nothing in the text may end the element early.
        text.replace(QLatin1StringView("</"), QLatin1StringView("<\\/"));
        Line(level, start);
        if (!text.isEmpty())
            out_ += text + QLatin1StringView("\r\n");
        Line(level, end);
    }

    // Must run after EscapeMarkup; the other way round the ampersand of &#160; would itself be
    // escaped.
    static QString Nbsp(QString text) { return text.replace(QChar(0xA0), QLatin1StringView("&#160;")); }
    static QString Text(const QString& text) { return Nbsp(EscapeMarkup(text, TXmlEscaping::Strict)); }
    static QString Attribute(const QString& text) { return Nbsp(EscapeMarkup(text, TXmlEscaping::Strict, true)); }

    void Line(int level, const QString& text)
    {
        out_ += QString(2 * level, QLatin1Char(' '));
        out_ += text;
        out_ += QLatin1StringView("\r\n");
    }

    TMarkupMode mode_;
    QString out_;
};

} // namespace

QString WriteMarkup(const THierarchyNode& node, TMarkupMode mode, bool includeNode, int level)
{
    MarkupWriter writer(mode);
    if (includeNode) {
        writer.Node(node, level);
    } else {
        // The children start at level itself, and the node's own text is not written.
        for (int i = 0; i < node.ChildCount(); ++i)
            writer.Node(*node.GetChild(i), level);
    }
    return writer.Result();
}
