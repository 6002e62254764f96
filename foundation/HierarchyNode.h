#pragma once
// Tree nodes with a name, a text, a kind, an attribute list and ordered
// children: the base of the tag parser's document tree and of the trees the
// exports build.
//
// Ownership follows the parent, as with QObject: a node in a tree belongs
// to its parent, which destroys it with itself; destroying a node first
// detaches it from its parent. Nodes placed in a tree must therefore be
// created with new. SetParent(nullptr) hands the node back to the caller,
// who then owns it; RemoveChild does the same and says so in its type.
//
// Not thread-safe; a tree shared between threads is guarded by its owner.
#include "foundation/Exception.h"
#include "foundation/ParamList.h"

#include <QChar>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class THierarchyNode;
class TTagNode;

// "List index out of bounds (%d)" and the refusal to build a cycle.
class EHierarchyError : public Exception {
public:
    using Exception::Exception;
};

// A list of nodes that does not own them (search results).
class TTagNodeList {
public:
    void Clear() { nodes_.clear(); }
    int Count() const { return int(nodes_.size()); }
    // nullptr outside the list.
    THierarchyNode* GetItem(int index) const;
    // The same as a tag node; nullptr also when the node is not one.
    TTagNode* GetTag(int index) const;
    int Add(THierarchyNode* node);
    // Ignored outside the list.
    void Delete(int index);
    int IndexOf(const THierarchyNode* node) const;

private:
    std::vector<THierarchyNode*> nodes_;
};

class THierarchyNode {
public:
    // sender is the node IterateAll was called on, node the one visited.
    using IterateEvent = std::function<void(THierarchyNode& sender, THierarchyNode& node)>;

    explicit THierarchyNode(QString name = QString());
    THierarchyNode(const THierarchyNode&) = delete;
    THierarchyNode& operator=(const THierarchyNode&) = delete;
    virtual ~THierarchyNode();

    const QString& Name() const { return name_; }
    void SetName(QString name) { name_ = std::move(name); }
    const QString& Text() const { return text_; }
    void SetText(QString text) { text_ = std::move(text); }
    std::int32_t Data() const { return data_; }
    void SetData(std::int32_t data) { data_ = data; }
    // The parser's kinds are in TagNode.h; 0 means none.
    std::int32_t Kind() const { return kind_; }
    void SetKind(std::int32_t kind) { kind_ = kind; }
    TParamList& Attributes() { return attributes_; }
    const TParamList& Attributes() const { return attributes_; }

    virtual THierarchyNode* GetParent() const { return parent_; }
    // Appends this node to parent's children (nullptr detaches it). Nothing
    // happens for the current parent or the node itself; a descendant of
    // this node raises EHierarchyError, since that would make a cycle.
    virtual void SetParent(THierarchyNode* parent);
    // Raises EHierarchyError outside 0..ChildCount()-1.
    virtual THierarchyNode* GetChild(int index) const;
    int ChildCount() const { return int(children_.size()); }
    // The child's SetParent(this); returns the child.
    virtual THierarchyNode* AddChild(THierarchyNode* child);
    // Takes the node over only on success: after an error the caller
    // still owns it.
    template <class T>
    T* AddChild(std::unique_ptr<T>&& child)
    {
        CheckNoCycle(child.get());
        T* raw = child.release();
        AddChild(static_cast<THierarchyNode*>(raw));
        return raw;
    }
    // Places the child at index (0..ChildCount(), counting it once);
    // raises EHierarchyError, without changing anything, outside that.
    virtual THierarchyNode* InsertChild(int index, THierarchyNode* child);
    // A plain node with the text and data, appended as a child.
    virtual THierarchyNode* AddNew(const QString& text, std::int32_t data);
    // Detaches one of this node's children and gives it to the caller;
    // nullptr (and no change) when child is not a child of this node.
    virtual std::unique_ptr<THierarchyNode> RemoveChild(THierarchyNode* child);

    // Destroys the children, clears attributes, text, data and kind. The
    // name and the node's place in its parent stay.
    void Clear();
    void FreeChildren();
    // Number of ancestors; 0 for a root.
    int Level() const;
    // Position among the parent's children; -1 without a parent.
    int IndexInParent() const;
    // Moves the node within its parent's children; nothing without a
    // parent; EHierarchyError for an index outside the children.
    void MoveTo(int index);
    bool IsDescendantOf(const THierarchyNode* ancestor) const;

    void SetOnIterate(IterateEvent handler) { onIterate_ = std::move(handler); }
    // Fires this node's OnIterate for this node and every descendant, depth
    // first, each node before its children. The handler must not remove
    // nodes. Returns true.
    bool IterateAll();

    // Searches. Names compare ignoring case; "" or "*" matches any name.
    // The texts of the text nodes (kind 2) at and below this node, in order.
    QString GetText() const;
    // Position of the first child with the name; -1 when none.
    int IndexOfChild(const QString& name) const;
    // Clear list, then add every matching descendant (not this node), depth
    // first in document order.
    void FindNodes(const QString& name, TTagNodeList& list);
    // The same, for nodes whose kind is one of kinds (only 0..7 count).
    void FindNodesOfKinds(const QString& name, TTagNodeList& list, const QList<int>& kinds);
    // The same, for nodes whose attribute attrName equals value ignoring
    // case.
    void FindNodesByAttr(const QString& name, TTagNodeList& list, const QString& value, const QString& attrName);
    // Follows child names split at separator; nullptr when a step is
    // missing or the path is empty.
    THierarchyNode* FindPath(const QString& path, QChar separator = QLatin1Char('.'));

private:
    void CheckNoCycle(const THierarchyNode* child) const;
    void Detach();
    template <class Match>
    void Collect(TTagNodeList& list, Match match);

    std::vector<THierarchyNode*> children_;
    QString name_;
    QString text_;
    std::int32_t data_ = 0;
    TParamList attributes_;
    std::int32_t kind_ = 0;
    THierarchyNode* parent_ = nullptr;
    IterateEvent onIterate_;
};
