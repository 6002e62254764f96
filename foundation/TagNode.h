#pragma once
// A node of the tag parser's document tree.
#include "foundation/HierarchyNode.h"

#include <QString>

#include <utility>

// The node kinds the tag parser creates (THierarchyNode::Kind).
namespace TagKind {
constexpr int None = 0;         // the root, and malformed comments, declarations and instructions
constexpr int Element = 1;
constexpr int Text = 2;         // name "PCDATA"
constexpr int Comment = 3;      // name "!"
constexpr int Declaration = 4;  // name "!" + keyword, or "?" + target for a processing instruction
constexpr int CData = 5;        // name "CDATA"
} // namespace TagKind

class TTagNode : public THierarchyNode {
public:
    // Attributes keep empty values, so that <option selected> and title=""
    // survive a round trip.
    explicit TTagNode(QString name = QString(), int kind = TagKind::None) : THierarchyNode(std::move(name))
    {
        SetKind(kind);
        Attributes().SetKeepEmptyValues(true);
    }

    // Written as <name/>, or an element HTML declares empty (br, img, ...).
    bool EmptyElement() const { return emptyElement_; }
    void SetEmptyElement(bool empty) { emptyElement_ = empty; }

private:
    bool emptyElement_ = false;
};
