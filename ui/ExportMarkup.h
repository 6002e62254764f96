#pragma once
// Writes the exports' tag trees (foundation/TagNode.h) as text that is both
// well-formed XML and valid HTML: every element is closed (HTML's empty
// elements as <br/>), texts and attribute values are escaped by the strict
// rule of XMLWriter.h, and the non-breaking space is written as &#160;.
//
// An element's own text (THierarchyNode::Text) is written as its first
// text child. Declaration nodes are written as "<" + name + ">". Output is
// indented by two blanks per level; lines end with CR LF.
#include <QString>

class THierarchyNode;

enum class TMarkupMode {
    Xml,   // an element without content is <name/>
    Html,  // only HTML's empty elements are <name/>; others <name></name>
};

// The node's children, and the node itself with includeNode; level is the
// indentation of the first level written.
QString WriteMarkup(const THierarchyNode& node, TMarkupMode mode, bool includeNode, int level = 0);
