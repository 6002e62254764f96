#pragma once
// The erased-entry calls of the client library (roles 0x07A2-0x07A4) on the
// volumes' salvage stores: the scan of a folder's deleted files one record
// a call, the purge of one and its recovery under a name.
#include "nwsim/SimModule.h"
#include "nwsim/VolumeStore.h"

#include <memory>

namespace nwsim {

class SalvageModule : public SimModule {
public:
    SalvageModule(SimState& state, std::shared_ptr<VolumeStore> volumes);
    QList<RoleRange> roles() const override;
    std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                        Session& session) override;

    // The directory base the scan reports for a folder of a volume, which
    // purge and recover must name again.
    static std::uint32_t directoryBase(const QString& folder);

private:
    std::shared_ptr<VolumeStore> volumes_;
};

} // namespace nwsim
