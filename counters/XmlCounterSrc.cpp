/*
 * Holds one counter definition file as a parsed tag tree and answers questions about its counters
 * by walking that tree. LoadFromFile has to come first: it sets root_ and grouped_, on which the
 * lookups rest, and while root_ is null the object, counter and instance lists come out empty.
 * FindGroup, FindObject and InstancesOf narrow the search one level at a time, and a miss at one
 * level travels on as null to the next. Edits change the tree and set changed_; the file itself
 * changes only when the tree is saved.
 */
#include "counters/XmlCounterSrc.h"

#include "counters/NlmProfiler.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace {

// The kind counts as well as the name, so a node of another kind that bears the same name is no
// match.
bool isElement(const THierarchyNode* node, const QString& name)
{
    return node && node->Kind() == TagKind::Element && node->Name().compare(name, Qt::CaseInsensitive) == 0;
}

QString nameOf(THierarchyNode* node)
{
    return node->Attributes().GetValue(QStringLiteral("name"));
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first direct child element of that name whose "name" matches
// (any "name" when match is null).
TTagNode* childNamed(THierarchyNode* parent, const QString& element, const QString* match)
{
    // Taking a null parent here lets FindObject and InstancesOf chain their lookups without
    // checking each step.
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->ChildCount(); ++i) {
        THierarchyNode* child = parent->GetChild(i);
        // The kind check in isElement comes before the cast, which is itself unchecked.
        if (isElement(child, element) && (!match || sameName(nameOf(child), *match)))
            return static_cast<TTagNode*>(child);
    }
    return nullptr;
}

// The "name" of every element of that name below node.
void namesBelow(THierarchyNode* node, const QString& element, QStringList& list)
{
    if (!node)
        return;
    TTagNodeList found;
    node->FindNodesOfKinds(element, found, {TagKind::Element});
    for (int i = 0; i < found.Count(); ++i)
        list << nameOf(found.GetItem(i));
}

} // namespace

TXmlCounterSrc::TXmlCounterSrc() = default;

void TXmlCounterSrc::LoadFromFile(const QString& fileName)
{
    changed_ = false;
    grouped_ = false;
    // root_ points into the tree, so it is dropped before Clear empties it. Resetting everything
    // ahead of the open means a failed load cannot leave the old file's counters behind.
    root_ = nullptr;
    Clear();
    fileName_ = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    // readAll gives no sign of failure in its result: after an error it returns what it had read
    // so far. Only error() tells a cut-off read from a short file.
    if (file.error() != QFile::NoError)
        throw std::runtime_error(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    ParseEx(QString::fromUtf8(bytes), true);
    root_ = childNamed(&Root(), QStringLiteral("counters"), nullptr);
    if (root_) {
        TTagNodeList groups;
        root_->FindNodesOfKinds(QStringLiteral("group"), groups, {TagKind::Element});
        // A single group anywhere below the root switches the whole file to the grouped form.
        // Objects are then sought inside a group, and those directly under the root are no longer
        // found.
        grouped_ = groups.Count() > 0;
    }
}

TTagNode* TXmlCounterSrc::FindGroup(const QString& group)
{
    return childNamed(root_, QStringLiteral("group"), group.isEmpty() ? nullptr : &group);
}

TTagNode* TXmlCounterSrc::FindObject(const QString& group, const QString& object)
{
    // In a file without groups the group name is ignored. In one with groups, an unknown name
    // gives a null parent and so no object.
    THierarchyNode* parent = grouped_ ? FindGroup(group) : root_;
    return childNamed(parent, QStringLiteral("object"), &object);
}

TTagNode* TXmlCounterSrc::InstancesOf(const QString& group, const QString& object)
{
    return childNamed(FindObject(group, object), QStringLiteral("instances"), nullptr);
}

void TXmlCounterSrc::GetServerList(QStringList& list)
{
    // The file takes the place of a server: the list has exactly one entry, the file name without
    // its directory.
    list.clear();
    list << QFileInfo(fileName_).fileName();
}

void TXmlCounterSrc::SetServerName(const QString&) {}

QString TXmlCounterSrc::GetServerName()
{
    return {};
}

void TXmlCounterSrc::GetObjects(QStringList& list, bool withCountersOnly)
{
    list.clear();
    // The interface passes no group, so in a grouped file only the objects of the first group are
    // listed.
    THierarchyNode* below = grouped_ ? FindGroup(QString()) : root_;
    if (!below)
        return;
    TTagNodeList objects;
    below->FindNodesOfKinds(QStringLiteral("object"), objects, {TagKind::Element});
    for (int i = 0; i < objects.Count(); ++i) {
        THierarchyNode* object = objects.GetItem(i);
        // An object passes with a counter at any depth below it, not just among its children.
        if (withCountersOnly) {
            TTagNodeList counters;
            object->FindNodesOfKinds(QStringLiteral("counter"), counters, {TagKind::Element});
            if (counters.Count() == 0)
                continue;
        }
        list << nameOf(object);
    }
}

void TXmlCounterSrc::GetCounters(const QString& object, QStringList& list, bool)
{
    list.clear();
    // For an unknown object namesBelow gets null and adds nothing, so the caller sees an empty
    // list, not an error.
    namesBelow(FindObject(QString(), object), QStringLiteral("counter"), list);
}

void TXmlCounterSrc::GetInstances(const QString& object, QStringList& list, int level)
{
    GetInstancesOf(QString(), object, level, list);
}

// The level is ignored: the items of the file are listed in one go.
void TXmlCounterSrc::GetInstancesOf(const QString& group, const QString& object, int, QStringList& list)
{
    FileInstances(group, object, list);
}

void TXmlCounterSrc::FileInstances(const QString& group, const QString& object, QStringList& list)
{
    list.clear();
    namesBelow(InstancesOf(group, object), QStringLiteral("item"), list);
}

// The result is 0 on every path, so an empty text is the only sign that the object, the counter or
// its help was not found. The first counter of the name decides, even when it has no help and a
// later one does.
int TXmlCounterSrc::GetCounterHelp(const QString& object, const QString& counter, QString& text)
{
    text.clear();
    TTagNode* found = FindObject(QString(), object);
    if (!found)
        return 0;
    TTagNodeList counters;
    found->FindNodesOfKinds(QStringLiteral("counter"), counters, {TagKind::Element});
    for (int i = 0; i < counters.Count(); ++i) {
        THierarchyNode* c = counters.GetItem(i);
        if (!sameName(nameOf(c), counter))
            continue;
        if (TTagNode* help = childNamed(c, QStringLiteral("help"), nullptr))
            text = help->GetText();
        return 0;
    }
    return 0;
}

bool TXmlCounterSrc::CanEditInstances()
{
    return false;
}

bool TXmlCounterSrc::CanSelectServer()
{
    return false;
}

QString TXmlCounterSrc::GetDefaultObject()
{
    THierarchyNode* holder = grouped_ ? FindGroup(QString()) : root_;
    return holder ? holder->Attributes().GetValue(QStringLiteral("default")) : QString();
}

int TXmlCounterSrc::GetObjectInstanceCount(const QString&)
{
    return 1;
}

bool TXmlCounterSrc::HasInstances(const QString& object, const QString& counter)
{
    return HasInstancesOf(QString(), object, counter);
}

// Answers without looking at the file, so true does not mean that the instance list has entries.
bool TXmlCounterSrc::HasInstancesOf(const QString&, const QString&, const QString&)
{
    return true;
}

QString TXmlCounterSrc::GetSourceName()
{
    return sourceName_;
}

void TXmlCounterSrc::SaveChanges()
{
    if (changed_)
        SaveToFile(fileName_);
}

void TXmlCounterSrc::AddInstance(const QString& object, const QString& instance)
{
    AddInstanceTo(QString(), object, instance);
}

void TXmlCounterSrc::RemoveInstance(const QString& object, const QString& instance)
{
    RemoveInstanceFrom(QString(), object, instance);
}

void TXmlCounterSrc::AddInstanceTo(const QString& group, const QString& object, const QString& instance)
{
    TTagNode* instances = InstancesOf(group, object);
    // An object without an "instances" element is not given one; the call then does nothing and
    // changed_ stays as it was. Names are not compared with those present, so adding one twice
    // makes two items.
    if (!instances)
        return;
    auto item = std::make_unique<TTagNode>(QStringLiteral("item"), TagKind::Element);
    item->Attributes().SetValue(QStringLiteral("name"), instance);
    item->SetEmptyElement(true);
    instances->AddChild(std::move(item));
    changed_ = true;
}

void TXmlCounterSrc::RemoveInstanceFrom(const QString& group, const QString& object, const QString& instance)
{
    TTagNode* instances = InstancesOf(group, object);
    if (!instances)
        return;
    TTagNodeList items;
    // Collects the items at any depth before removing one, so the search never runs over a
    // changing tree. Every item of the name goes, not just the first.
    instances->FindNodesOfKinds(QStringLiteral("item"), items, {TagKind::Element});
    // Last first, so an item nested in a removed one is never touched after.
    for (int i = items.Count() - 1; i >= 0; --i) {
        THierarchyNode* item = items.GetItem(i);
        if (sameName(nameOf(item), instance))
            item->GetParent()->RemoveChild(item); // the returned node frees it
    }
    changed_ = true;
}

std::pair<qint32, qint32> TXmlCounterSrc::GetOwnerData()
{
    return ownerData_;
}

void TXmlCounterSrc::SetOwnerData(qint32 a, qint32 b)
{
    ownerData_ = {a, b};
}

void TXmlCounterSrc::SaveToFile(const QString& fileName)
{
    changed_ = false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()).toStdString());
    file.write(TagNodeToTextStrict(Root(), true, false).toUtf8());
    // The result of write is not looked at because commit also fails after an earlier write error.
    // Until commit succeeds the old file stays in place.
    if (!file.commit())
        throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()).toStdString());
}

QString PortalUserName()
{
    QString user, password;
    GetPortalCredentials(user, password);
    return user;
}

QString PortalPassword()
{
    QString user, password;
    GetPortalCredentials(user, password);
    return password;
}
