/*
 * Checks page descriptors on entry and keeps them in a registry keyed by page number, from which
 * single lookups and the navigator's list are drawn.
 */
#include "shell/PageDescriptors.h"

#include <algorithm>

TPageDescriptors::TPageDescriptors() : descriptors_(QStringLiteral("page registry")) {}

bool TPageDescriptors::Register(TPageDescriptor descriptor)
{
    if (descriptor.pageNo == 0 || !descriptor.factory)
        return false;
    // Read out first: the next line moves the descriptor away, and the order in which arguments
    // are evaluated is not fixed.
    const int pageNo = descriptor.pageNo;
    descriptors_.Add(pageNo, std::move(descriptor));
    return true;
}

const TPageDescriptor* TPageDescriptors::Find(int pageNo) const
{
    return descriptors_.Find(pageNo);
}

QList<TPageDescriptor> TPageDescriptors::All() const
{
    return descriptors_.Entries();
}

QList<TPageDescriptor> TPageDescriptors::InNavigator() const
{
    QList<TPageDescriptor> pages = All();
    // Works on the copy All returned, so the registry keeps the pages made by number only.
    pages.removeIf([](const TPageDescriptor& d) { return d.navigation.groupName.isEmpty(); });
    // Stable: equal positions keep the order of their page numbers.
    std::stable_sort(pages.begin(), pages.end(), [](const TPageDescriptor& a, const TPageDescriptor& b) {
        return a.navigation.position < b.navigation.position;
    });
    return pages;
}
