#pragma once
// A tolerant one-pass parser that turns HTML or simple XML text into a tree
// of TTagNodes (elements with attributes, decoded text, comments,
// declarations, character data and processing instructions), and the
// serialisers that write such a tree back.
//
// Bad markup never raises: the parser closes elements whose end tags HTML
// lets one omit, reports oddities through OnSyntaxWarning and carries on.
// Once MaxNestingDepth elements are open, further start tags are added
// below the innermost one without being opened themselves (their content
// goes beside them), so hostile input cannot build a tree deep enough to
// exhaust a recursive walk.
#include "foundation/HTMLEntities.h"
#include "foundation/ParamList.h"
#include "foundation/TagNode.h"

#include <QString>
#include <QStringView>

#include <functional>

class THTMLParser {
public:
    // Fired when an element is finished: at its end tag, or at once for an
    // empty element. The handler may read the tree; a Parse or Clear it
    // starts on the same parser is ignored.
    using THTMLTagNotifyEvent = std::function<void(THTMLParser& sender, TTagNode& node)>;
    using TSyntaxNotifyEvent = std::function<void(THTMLParser& sender, const QString& text)>;

    static constexpr int MaxNestingDepth = 256;

    THTMLParser();
    THTMLParser(const THTMLParser&) = delete;
    THTMLParser& operator=(const THTMLParser&) = delete;
    virtual ~THTMLParser();

    // Rebuilds the tree from text. "<?" starts a declaration.
    void Parse(QStringView text);
    // The same, with processing instructions ("<?target data?>"); with
    // trimText every text node is trimmed and whitespace-only ones are not
    // created.
    void ParseEx(QStringView text, bool trimText);
    // Frees the tree; the root stays.
    void Clear();

    // The document node (kind 0): the top-level nodes are its children.
    TTagNode& Root() { return root_; }
    const TTagNode& Root() const { return root_; }
    bool Busy() const { return busy_; }

    void SetOnHTMLTag(THTMLTagNotifyEvent handler) { onHTMLTag_ = std::move(handler); }
    void SetOnSyntaxWarning(TSyntaxNotifyEvent handler) { onSyntaxWarning_ = std::move(handler); }

private:
    class Pass;

    void Run(QStringView text, bool instructions, bool trimText);

    TTagNode root_;
    bool busy_ = false;
    THTMLTagNotifyEvent onHTMLTag_;
    TSyntaxNotifyEvent onSyntaxWarning_;
};

// Whether HTML declares the element empty (br, img, meta, ...); ignores case.
bool IsHTMLEmptyElement(QStringView name);

// Splits a tag's text ("<a href='x' checked>") into its name, returned, and
// its attributes, added to attributes. Double or single quotes group a value
// and are dropped; values are decoded (HTMLDecode); a name without "="
// gets an empty value.
QString ParseTagText(QStringView tagText, TParamList& attributes);
// "<name a=\"1\" b=\"2\">" (or "/>" when emptyElement), values encoded so
// that ParseTagText reads them back unchanged.
QString BuildTagText(const QString& name, const TParamList& attributes, bool emptyElement);

// Writes node's children, and the node itself with includeNode. Pretty
// output indents by two blanks per level and breaks lines with CR LF. Text
// is encoded, so parsing the output gives the same text back.
// The normal form writes HTML: empty elements have no end tag. Both walk
// the tree recursively; parsed trees are at most MaxNestingDepth + 1 deep.
QString TagNodeToText(const THierarchyNode& node, bool pretty, bool includeNode);
// The strict form writes XML: an element without children is "<name/>",
// every other element is closed.
QString TagNodeToTextStrict(const THierarchyNode& node, bool pretty, bool includeNode);
