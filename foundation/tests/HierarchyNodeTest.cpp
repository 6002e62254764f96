/*
 * Exercises the node tree: inserting, moving, removing and clearing nodes, the refusal of cycles,
 * the searches, and a very deep chain. A parent owns its children, so the raw pointers kept by the
 * tests only observe, and they dangle once a node is deleted or its tree is freed. The names
 * helpers join children or search results with commas, so one comparison covers both membership
 * and order.
 */
#include "foundation/HierarchyNode.h"
#include "foundation/TagNode.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Hands a new TTagNode to parent, which owns it from then on, and returns the pointer that
// AddChild gives for it.
THierarchyNode* child(THierarchyNode& parent, const char* name, int kind = TagKind::Element)
{
    auto node = std::make_unique<TTagNode>(QString::fromLatin1(name), kind);
    return parent.AddChild(std::move(node));
}

std::string names(const THierarchyNode& node)
{
    QStringList result;
    for (int i = 0; i < node.ChildCount(); ++i)
        result << node.GetChild(i)->Name();
    return result.join(QLatin1Char(',')).toStdString();
}

std::string names(const TTagNodeList& list)
{
    QStringList result;
    for (int i = 0; i < list.Count(); ++i)
        result << list.GetItem(i)->Name();
    return result.join(QLatin1Char(',')).toStdString();
}

} // namespace

TEST(HierarchyNode, TreeOperations)
{
    THierarchyNode root(QStringLiteral("root"));
    THierarchyNode* a = child(root, "a");
    THierarchyNode* b = child(root, "b");
    THierarchyNode* c = child(root, "c");
    EXPECT_EQ(names(root), "a,b,c");
    EXPECT_EQ(c->IndexInParent(), 2);
    EXPECT_EQ(root.IndexInParent(), -1);

    c->MoveTo(0);
    EXPECT_EQ(names(root), "c,a,b");
    THierarchyNode* d = root.InsertChild(1, new THierarchyNode(QStringLiteral("d")));
    EXPECT_EQ(names(root), "c,d,a,b");
    // Inserting at the child count, here 4, appends. MoveTo has no such extra place: with five
    // children the last position is 4, so 5 throws below.
    root.InsertChild(4, new THierarchyNode(QStringLiteral("e")));
    EXPECT_EQ(names(root), "c,d,a,b,e");
    // This node sits on the stack, so a tree that took it over would end up deleting it wrongly.
    // The insert at 7 with five children has to throw before attaching it.
    THierarchyNode outside(QStringLiteral("outside"));
    EXPECT_THROW(root.InsertChild(7, &outside), EHierarchyError);
    EXPECT_EQ(outside.GetParent(), nullptr) << "a refused insert changes nothing";
    EXPECT_THROW(a->MoveTo(5), EHierarchyError);
    EXPECT_THROW(root.GetChild(5), EHierarchyError);

    // Moving a subtree to another parent, and levels below it.
    THierarchyNode* grandchild = a->AddNew(QStringLiteral("text"), 7);
    EXPECT_EQ(grandchild->Level(), 2);
    EXPECT_EQ(grandchild->Data(), 7);
    a->SetParent(b);
    EXPECT_EQ(names(root), "c,d,b,e");
    EXPECT_EQ(names(*b), "a");
    // Level counts the steps up to the root: root, a, grandchild gave 2, and root, b, a,
    // grandchild gives 3.
    EXPECT_EQ(grandchild->Level(), 3);

    std::unique_ptr<THierarchyNode> removed = root.RemoveChild(d);
    ASSERT_EQ(removed.get(), d);
    EXPECT_EQ(d->GetParent(), nullptr);
    EXPECT_EQ(root.RemoveChild(a), nullptr) << "only direct children are removed";
    EXPECT_EQ(a->GetParent(), b);

    // Destroying a node detaches it; Clear keeps the name and the place.
    delete root.GetChild(0);
    EXPECT_EQ(names(root), "b,e");
    b->SetText(QStringLiteral("t"));
    b->SetKind(TagKind::Element);
    b->Attributes().SetValue(QStringLiteral("x"), QStringLiteral("1"));
    b->Clear();
    EXPECT_EQ(b->Name(), QStringLiteral("b"));
    EXPECT_EQ(b->GetParent(), &root);
    EXPECT_EQ(b->ChildCount(), 0);
    EXPECT_EQ(b->Attributes().Count(), 0);
    EXPECT_TRUE(b->Text().isEmpty());
    EXPECT_EQ(b->Kind(), TagKind::None);
}

TEST(HierarchyNode, RefusesToBuildACycle)
{
    THierarchyNode root(QStringLiteral("root"));
    THierarchyNode* a = child(root, "a");
    THierarchyNode* b = child(*a, "b");
    THierarchyNode* c = child(*b, "c");

    a->SetParent(a);
    EXPECT_EQ(a->GetParent(), &root) << "placing a node under itself does nothing";

    try {
        a->SetParent(c);
        FAIL() << "no error";
    } catch (const EHierarchyError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Node \"a\" cannot be placed under its own descendant \"c\""));
    }
    // AddChild and InsertChild have to refuse just as SetParent does, or a cycle could still be
    // built through them.
    EXPECT_THROW(c->AddChild(a), EHierarchyError);
    EXPECT_THROW(b->InsertChild(0, a), EHierarchyError);

    // A refused subtree stays with its owner.
    auto detached = std::make_unique<THierarchyNode>(QStringLiteral("top"));
    THierarchyNode* below = detached->AddNew(QString(), 0);
    EXPECT_THROW(below->AddChild(std::move(detached)), EHierarchyError);
    // After the throw the pointer must still own the tree. Had it been given up, the whole
    // subtree, below included, would be freed and the next check would read freed memory.
    ASSERT_TRUE(detached);
    EXPECT_EQ(below->GetParent(), detached.get());

    // Nothing moved.
    EXPECT_EQ(a->GetParent(), &root);
    EXPECT_EQ(c->GetParent(), b);
    EXPECT_EQ(c->ChildCount(), 0);
    EXPECT_EQ(c->Level(), 3);
}

TEST(HierarchyNode, IteratesAndSearchesInDocumentOrder)
{
    TTagNode root;
    THierarchyNode* html = child(root, "html");
    THierarchyNode* body = child(*html, "BODY");
    THierarchyNode* first = child(*body, "td");
    first->Attributes().SetValue(QStringLiteral("class"), QStringLiteral("Value"));
    child(*first, "PCDATA", TagKind::Text)->SetText(QStringLiteral("one "));
    THierarchyNode* second = child(*body, "TD");
    child(*second, "!", TagKind::Comment)->SetText(QStringLiteral("not text"));
    THierarchyNode* inner = child(*second, "td");
    inner->Attributes().SetValue(QStringLiteral("CLASS"), QStringLiteral("value"));
    child(*inner, "PCDATA", TagKind::Text)->SetText(QStringLiteral("two"));

    QStringList visited;
    root.SetOnIterate([&](THierarchyNode& sender, THierarchyNode& node) {
        EXPECT_EQ(&sender, &root);
        visited << node.Name();
    });
    EXPECT_TRUE(root.IterateAll());
    // The walk begins with root itself, whose empty name is why the string starts with a comma.
    EXPECT_EQ(visited.join(QLatin1Char(',')).toStdString(), ",html,BODY,td,PCDATA,TD,!,td,PCDATA");

    TTagNodeList list;
    root.FindNodes(QStringLiteral("td"), list);
    EXPECT_EQ(names(list), "td,TD,td");
    // The same list is passed again, and each search replaces its earlier contents.
    body->FindNodes(QStringLiteral("*"), list);
    EXPECT_EQ(names(list), "td,PCDATA,TD,!,td,PCDATA") << "the node itself is not a match";
    root.FindNodesOfKinds(QString(), list, {TagKind::Text, TagKind::Comment, 9});
    EXPECT_EQ(names(list), "PCDATA,!,PCDATA");
    // The arguments are node name, list, value and attribute name, and all three strings match
    // without regard to case. The outer TD has no class attribute, so two of the three cells are
    // found.
    root.FindNodesByAttr(QStringLiteral("TD"), list, QStringLiteral("VALUE"), QStringLiteral("Class"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetItem(0), first);
    EXPECT_EQ(list.GetTag(1), inner);
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_EQ(list.IndexOf(inner), 1);
    list.Delete(5);
    // Removes the entry from the list only; the node stays in the tree, where FindPath finds it
    // below.
    list.Delete(0);
    EXPECT_EQ(list.GetItem(0), inner);

    EXPECT_EQ(root.GetText(), QStringLiteral("one two"));
    EXPECT_EQ(body->IndexOfChild(QStringLiteral("td")), 0);
    EXPECT_EQ(body->IndexOfChild(QStringLiteral("tr")), -1);
    EXPECT_EQ(root.FindPath(QStringLiteral("HTML.body.td")), first);
    EXPECT_EQ(root.FindPath(QStringLiteral("html/body/missing"), QLatin1Char('/')), nullptr);
    EXPECT_EQ(root.FindPath(QString()), nullptr);
}

TEST(HierarchyNode, VeryDeepTreeIsWalkedAndFreedWithoutRecursion)
{
    auto root = std::make_unique<THierarchyNode>(QStringLiteral("root"));
    THierarchyNode* node = root.get();
    const int depth = 300000;
    for (int i = 0; i < depth; ++i)
        node = node->AddNew(QString(), i);
    // Only the last node gets the Text kind, so GetText yields just leaf and the kind search has
    // to reach the end of the chain.
    node->SetKind(TagKind::Text);
    node->SetText(QStringLiteral("leaf"));

    EXPECT_EQ(node->Level(), depth);
    EXPECT_EQ(root->GetText(), QStringLiteral("leaf"));
    TTagNodeList list;
    root->FindNodesOfKinds(QStringLiteral("*"), list, {TagKind::Text});
    EXPECT_EQ(list.GetItem(0), node);
    // Frees the 300000-level chain inside the test; a destructor calling itself once per level
    // could exhaust the stack. node and the entry in list dangle after this.
    root.reset();
}
