#pragma once
// Server files as a workstation's redirector uses them (roles
// 0x0581-0x05FF): open, read, write, size, close, delete, and directories,
// with the rights, attributes and space restrictions of the volume store.
#include "nwsim/SimModule.h"
#include "nwsim/VolumeStore.h"

#include <memory>

namespace nwsim {

class FileModule : public SimModule {
public:
    FileModule(SimState& state, std::shared_ptr<VolumeStore> volumes);
    QList<RoleRange> roles() const override;
    std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                        Session& session) override;

private:
    std::int32_t fileRole(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                          Session& session);
    std::int32_t pathRole(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                          Session& session);
    // The open file behind a handle, null when the handle is unknown or
    // its volume was dismounted.
    OpenServerFile* openFile(Session& session, std::uint32_t fileHandle, Volume** volume);
    // Forgets the link's files whose connection was cleared.
    static void dropClosedFiles(VolumeSession& files);

    std::shared_ptr<VolumeStore> volumes_;
};

} // namespace nwsim
