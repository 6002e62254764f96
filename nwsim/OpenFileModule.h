#pragma once
// Open files, logical and physical record locks and semaphores of the server
// connections: the scans by connection and by file, the volume names and
// directory-entry paths the open-file records point at, the two name-space
// forms of an open file's path, and the test control that opens a file on
// the workstation's own connection.
#include "nwsim/SimModule.h"

namespace nwsim {

class OpenFileModule : public SimModule {
public:
    using SimModule::SimModule;
    QList<RoleRange> roles() const override;
    std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                        Session& session) override;

    // Lock records per physical-locks-by-file reply, as the library's
    // structure holds them.
    static constexpr int LocksPerBlock = 31;
    static constexpr int LockRecordSize = 17;
};

} // namespace nwsim
