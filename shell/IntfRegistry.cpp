/*
 * Keeps named factories in an index keyed by each entry's own name. Registration, removal and
 * lookup all start with Find, which also gives the position of the entry.
 */
#include "shell/IntfRegistry.h"

TIntfRegList::TIntfRegList() : TStrObjIndex<TIntfReg>([](const TIntfReg& reg) { return reg.name; }, true) {}

bool TIntfRegList::RegisterFactory(const QString& name, TIntfFactory factory)
{
    int index = 0;
    if (Find(name, index))
        return false;
    Add(std::make_shared<TIntfReg>(TIntfReg{name, std::move(factory)}));
    return true;
}

void TIntfRegList::Unregister(const QString& name)
{
    int index = 0;
    if (Find(name, index))
        Delete(index);
}

std::shared_ptr<IInterface> TIntfRegList::GetIntf(const QString& name)
{
    int index = 0;
    if (!Find(name, index))
        return nullptr;
    // A copy: the factory may register or unregister names meanwhile.
    const std::shared_ptr<TIntfReg> reg = Shared(index);
    if (!reg || !reg->factory)
        return nullptr;
    std::shared_ptr<IInterface> intf;
    // Passes the name as registered, not as the caller spelt it, so a factory may compare it
    // exactly.
    reg->factory(*this, reg->name, intf);
    return intf;
}

void TIntfRegList::GetNames(QStringList& list) const
{
    for (int i = 0; i < Count(); ++i)
        list.append(Items(i)->name);
}
