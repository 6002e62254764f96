#include "shell/PageDescriptors.h"

#include "foundation/KeyedRegistry.h"

#include <algorithm>

namespace {

TKeyedRegistry<int, TPageDescriptor>& descriptors()
{
    static TKeyedRegistry<int, TPageDescriptor> registry(QStringLiteral("page registry"));
    return registry;
}

} // namespace

bool TPageDescriptors::Register(TPageDescriptor descriptor)
{
    if (descriptor.pageNo == 0 || !descriptor.factory)
        return false;
    const int pageNo = descriptor.pageNo;
    descriptors().Add(pageNo, std::move(descriptor));
    return true;
}

const TPageDescriptor* TPageDescriptors::Find(int pageNo)
{
    return descriptors().Find(pageNo);
}

QList<TPageDescriptor> TPageDescriptors::All()
{
    return descriptors().Entries();
}

QList<TPageDescriptor> TPageDescriptors::InNavigator()
{
    QList<TPageDescriptor> pages = All();
    pages.removeIf([](const TPageDescriptor& d) { return d.navigation.groupName.isEmpty(); });
    // Stable: equal positions keep the order of their page numbers.
    std::stable_sort(pages.begin(), pages.end(), [](const TPageDescriptor& a, const TPageDescriptor& b) {
        return a.navigation.position < b.navigation.position;
    });
    return pages;
}

void TPageDescriptors::Clear()
{
    descriptors().Clear();
}
