#pragma once
// The NCP extensions a server registers (role 0x0601): looked up by their
// case-sensitive names.
#include "nwsim/SimModule.h"

namespace nwsim {

class NcpExtensionModule : public SimModule {
public:
    using SimModule::SimModule;
    bool serves(std::uint16_t role) const override;
    std::int32_t handle(std::uint16_t role, nwclient::wire::Reader& args, nwclient::wire::Writer& out,
                        Session& session) override;
};

} // namespace nwsim
