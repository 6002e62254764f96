#pragma once
// The bindery of each server and the two rights checks of a connection.
#include "nwsim/SimModule.h"

namespace nwsim {

class BinderyModule : public SimModule {
public:
    using SimModule::SimModule;
    QList<RoleRange> roles() const override;
    std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                        Session& session) override;
};

} // namespace nwsim
