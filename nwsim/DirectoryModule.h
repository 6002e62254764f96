#pragma once
// The directory (eDirectory) of the trees: attribute values, object
// classes, ids and names, each server's own object, and the workstation's
// name context per tree. Names arrive full and typeless; the client library
// works out relative names itself.
#include "nwsim/SimModule.h"

namespace nwsim {

class DirectoryModule : public SimModule {
public:
    using SimModule::SimModule;
    QList<RoleRange> roles() const override;
    std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                        Session& session) override;

private:
    std::int32_t readAttribute(nwwire::Reader& args, nwwire::Writer& out);
    // DirListSubordinates and DirSearchSubordinates: one reply of the
    // container's subordinates (those of the given classes when search).
    std::int32_t listSubordinates(nwwire::Reader& args, nwwire::Writer& out, bool search);
    // The tree of the handle's server; a code when there is none.
    std::int32_t treeOfHandle(Session& session, std::uint32_t handle, DirTree*& tree);
};

} // namespace nwsim
