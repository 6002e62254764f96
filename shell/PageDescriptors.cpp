#include "shell/PageDescriptors.h"

#include "foundation/KeyedRegistry.h"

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

void TPageDescriptors::Clear()
{
    descriptors().Clear();
}
