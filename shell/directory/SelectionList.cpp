/*
 * Keeps chosen objects in a map per container, so adding, clearing and counting each work on whole
 * containers in key order.
 */
#include "shell/directory/SelectionList.h"

void TSelectionList::AddObj(const QString& name, const QString& container, int kind)
{
    Objects& objects = containers_[container];
    // The first spelling and kind win: adding "ADMIN" after "Admin" changes nothing.
    if (!objects.contains(name.toUpper()))
        objects.insert(name.toUpper(), {name, kind});
}

void TSelectionList::ClrContainer(const QString& container)
{
    auto it = containers_.find(container);
    // The emptied container stays in the map, so HasContainer still answers true.
    if (it != containers_.end())
        it->clear();
}

QList<std::pair<QString, int>> TSelectionList::GetAllObjects() const
{
    QList<std::pair<QString, int>> all;
    for (auto c = containers_.cbegin(); c != containers_.cend(); ++c)
        for (const auto& object : *c)
            all << std::pair{object.first + c.key(), object.second};
    return all;
}

int TSelectionList::ObjectsCount() const
{
    int count = 0;
    for (const Objects& objects : containers_)
        count += static_cast<int>(objects.size());
    return count;
}
