/*
 * Keeps the page descriptors in one process-wide map keyed by page number, so All returns them in
 * ascending order.
 */
#include "console/shell/PageDescriptors.h"

#include <QMap>

namespace {

QMap<int, TPageDescriptor>& descriptors()
{
    // Built on first use, so registering works even during static initialization.
    static QMap<int, TPageDescriptor> map;
    return map;
}

} // namespace

bool TPageDescriptors::Register(TPageDescriptor descriptor)
{
    // The first registration of a number stays; a second is refused.
    if (descriptor.pageNo == 0 || !descriptor.factory || descriptors().contains(descriptor.pageNo))
        return false;
    descriptors().insert(descriptor.pageNo, std::move(descriptor));
    return true;
}

// The pointer leads into the map and dangles after Clear.
const TPageDescriptor* TPageDescriptors::Find(int pageNo)
{
    const auto it = descriptors().constFind(pageNo);
    return it == descriptors().constEnd() ? nullptr : &it.value();
}

QList<TPageDescriptor> TPageDescriptors::All()
{
    return descriptors().values();
}

void TPageDescriptors::Clear()
{
    descriptors().clear();
}
