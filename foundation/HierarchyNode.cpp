/*
 * Builds, reorders, searches and destroys trees whose nodes are linked both ways: a child's
 * parent_ and the parent's children_ name each other. Attaching runs through SetParent and
 * detaching through Detach, which keep the two links in step; FreeChildren cuts them itself while
 * it destroys a subtree. Checks for cycles and index ranges come before the links change, so a
 * refused call leaves the tree as it was. The walks that visit or search a tree use a stack of
 * their own instead of recursion and push children in reverse, so that the first child is popped
 * first.
 */
#include "foundation/HierarchyNode.h"

#include "foundation/TagNode.h"

#include <algorithm>

namespace {

QString indexError(int index)
{
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}

// The wildcards count in wanted alone, so the order of the arguments matters.
bool nameMatches(const QString& wanted, const QString& name)
{
    return wanted.isEmpty() || wanted == QLatin1String("*") || name.compare(wanted, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------- TTagNodeList

THierarchyNode* TTagNodeList::GetItem(int index) const
{
    return index >= 0 && index < Count() ? nodes_[size_t(index)] : nullptr;
}

TTagNode* TTagNodeList::GetTag(int index) const
{
    return dynamic_cast<TTagNode*>(GetItem(index));
}

int TTagNodeList::Add(THierarchyNode* node)
{
    nodes_.push_back(node);
    return Count() - 1;
}

void TTagNodeList::Delete(int index)
{
    if (index >= 0 && index < Count())
        nodes_.erase(nodes_.begin() + index);
}

int TTagNodeList::IndexOf(const THierarchyNode* node) const
{
    const auto it = std::find(nodes_.begin(), nodes_.end(), node);
    return it == nodes_.end() ? -1 : int(it - nodes_.begin());
}

// -------------------------------------------------------------- THierarchyNode

THierarchyNode::THierarchyNode(QString name) : name_(std::move(name)) {}

// Detaching comes first, or the parent would keep a pointer to a destroyed node. For a node that
// FreeChildren deletes, both calls find nothing left to do.
THierarchyNode::~THierarchyNode()
{
    Detach();
    FreeChildren();
}

void THierarchyNode::Detach()
{
    if (!parent_)
        return;
    auto& siblings = parent_->children_;
    // The find has to succeed, since erasing the end iterator is undefined: parent_ may be set
    // only while the parent lists this node.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_ = nullptr;
}

// Looks for child among the ancestors of this node. child == this passes, because SetParent and
// InsertChild turn that case away themselves.
void THierarchyNode::CheckNoCycle(const THierarchyNode* child) const
{
    // Only a node with children can be an ancestor; new leaves skip the walk.
    if (child && child != this && !child->children_.empty() && IsDescendantOf(child))
        throw EHierarchyError(QStringLiteral("Node \"%1\" cannot be placed under its own descendant \"%2\"")
                                  .arg(child->Name(), Name()));
}

bool THierarchyNode::IsDescendantOf(const THierarchyNode* ancestor) const
{
    for (const THierarchyNode* node = parent_; node; node = node->parent_) {
        if (node == ancestor)
            return true;
    }
    return false;
}

void THierarchyNode::SetParent(THierarchyNode* parent)
{
    if (parent == parent_ || parent == this)
        return;
    // Checked before Detach, so that a refusal leaves the node under its old parent.
    if (parent)
        parent->CheckNoCycle(this);
    Detach();
    if (parent) {
        parent->children_.push_back(this);
        parent_ = parent;
    }
}

THierarchyNode* THierarchyNode::GetChild(int index) const
{
    if (index < 0 || index >= ChildCount())
        throw EHierarchyError(indexError(index));
    return children_[size_t(index)];
}

THierarchyNode* THierarchyNode::AddChild(THierarchyNode* child)
{
    if (child)
        child->SetParent(this);
    return child;
}

THierarchyNode* THierarchyNode::InsertChild(int index, THierarchyNode* child)
{
    if (!child || child == this)
        return child;
    CheckNoCycle(child);
    // With three children, a newcomer makes four and may take index 0 to 3; a child already here
    // leaves three, so 0 to 2.
    const int countAfter = ChildCount() + (child->parent_ == this ? 0 : 1);
    if (index < 0 || index >= countAfter)
        throw EHierarchyError(indexError(index));
    // Appends a newcomer and does nothing for a child already here; MoveTo then brings either to
    // its index.
    AddChild(child);
    child->MoveTo(index);
    return child;
}

THierarchyNode* THierarchyNode::AddNew(const QString& text, std::int32_t data)
{
    auto node = std::make_unique<THierarchyNode>();
    node->SetText(text);
    node->SetData(data);
    return AddChild(std::move(node));
}

std::unique_ptr<THierarchyNode> THierarchyNode::RemoveChild(THierarchyNode* child)
{
    if (!child || child->parent_ != this)
        return nullptr;
    // Detached before it is wrapped, so that the tree and the unique_ptr do not both own the node.
    child->SetParent(nullptr);
    return std::unique_ptr<THierarchyNode>(child);
}

void THierarchyNode::FreeChildren()
{
    // Iterative, so that a very deep tree cannot exhaust the stack: every
    // node is emptied and detached before it is destroyed.
    std::vector<THierarchyNode*> pending;
    pending.swap(children_);
    while (!pending.empty()) {
        THierarchyNode* node = pending.back();
        pending.pop_back();
        // The children are queued before the node lets go of them. With children_ empty and
        // parent_ null, the node's destructor neither recurses nor searches its old parent, which
        // may be gone by then.
        pending.insert(pending.end(), node->children_.begin(), node->children_.end());
        node->children_.clear();
        node->parent_ = nullptr;
        delete node;
    }
}

// The OnIterate handler also survives, and so does the node object itself.
void THierarchyNode::Clear()
{
    FreeChildren();
    attributes_.Clear();
    text_.clear();
    data_ = 0;
    kind_ = 0;
}

int THierarchyNode::Level() const
{
    int level = 0;
    for (const THierarchyNode* node = parent_; node; node = node->parent_)
        ++level;
    return level;
}

int THierarchyNode::IndexInParent() const
{
    if (!parent_)
        return -1;
    const auto& siblings = parent_->children_;
    return int(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void THierarchyNode::MoveTo(int index)
{
    if (!parent_)
        return;
    auto& siblings = parent_->children_;
    if (index < 0 || index >= int(siblings.size()))
        throw EHierarchyError(indexError(index));
    const int current = IndexInParent();
    if (index == current)
        return;
    // index is the final position, counted after the removal: moving a to 2 in a, b, c, d gives b,
    // c, d and then b, c, a, d.
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + index, this);
}

bool THierarchyNode::IterateAll()
{
    std::vector<THierarchyNode*> pending{this};
    while (!pending.empty()) {
        THierarchyNode* node = pending.back();
        pending.pop_back();
        if (onIterate_)
            onIterate_(*this, *node);
        // Read after the handler has run, so children it adds to the visited node are visited too.
        pending.insert(pending.end(), node->children_.rbegin(), node->children_.rend());
    }
    return true;
}

QString THierarchyNode::GetText() const
{
    QString text;
    std::vector<const THierarchyNode*> pending{this};
    while (!pending.empty()) {
        const THierarchyNode* node = pending.back();
        pending.pop_back();
        // A text node ends its branch, and the text_ of other kinds is passed over. An element
        // holding "a", a nested element with "b", and "c" yields "abc".
        if (node->kind_ == TagKind::Text)
            text += node->text_;
        else
            pending.insert(pending.end(), node->children_.rbegin(), node->children_.rend());
    }
    return text;
}

int THierarchyNode::IndexOfChild(const QString& name) const
{
    for (int i = 0; i < ChildCount(); ++i) {
        if (children_[size_t(i)]->name_.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

template <class Match>
void THierarchyNode::Collect(TTagNodeList& list, Match match)
{
    // Earlier results are dropped first. The list then borrows its pointers, so it must not be
    // used for nodes destroyed after the search.
    list.Clear();
    std::vector<THierarchyNode*> pending(children_.rbegin(), children_.rend());
    while (!pending.empty()) {
        THierarchyNode* node = pending.back();
        pending.pop_back();
        if (match(*node))
            list.Add(node);
        pending.insert(pending.end(), node->children_.rbegin(), node->children_.rend());
    }
}

void THierarchyNode::FindNodes(const QString& name, TTagNodeList& list)
{
    Collect(list, [&](const THierarchyNode& node) { return nameMatches(name, node.name_); });
}

void THierarchyNode::FindNodesOfKinds(const QString& name, TTagNodeList& list, const QList<int>& kinds)
{
    // The range test comes before the lookup in kinds, so a kind of 9 finds nothing even when
    // kinds lists it.
    Collect(list, [&](const THierarchyNode& node) {
        return node.kind_ >= 0 && node.kind_ <= 7 && kinds.contains(node.kind_) && nameMatches(name, node.name_);
    });
}

void THierarchyNode::FindNodesByAttr(const QString& name, TTagNodeList& list, const QString& value,
                                     const QString& attrName)
{
    Collect(list, [&](THierarchyNode& node) {
        return nameMatches(name, node.name_)
               && node.attributes_.GetValue(attrName).compare(value, Qt::CaseInsensitive) == 0;
    });
}

THierarchyNode* THierarchyNode::FindPath(const QString& path, QChar separator)
{
    if (path.isEmpty())
        return nullptr;
    THierarchyNode* node = this;
    // The first child with the name is followed, with no return to a later namesake: if two
    // children are called a and just the second has b, "a.b" gives nullptr. Steps are compared
    // literally, so "*" is no wildcard here, and "a..b" asks for a child with an empty name.
    for (const QString& step : path.split(separator)) {
        const int index = node->IndexOfChild(step);
        if (index < 0)
            return nullptr;
        node = node->children_[size_t(index)];
    }
    return node;
}
