#pragma once
// Server files as a workstation's redirector uses them (roles
// 0x0581-0x05FF): open, read, write, size, close, delete, and directories,
// with the rights, attributes and space restrictions of the volume store;
// the server-side copy between two open files (0x07B0) and a write fault
// for tests (0x0B98).
#include "nwsim/SimModule.h"
#include "nwsim/VolumeStore.h"

#include <QMap>
#include <QString>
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
    // The descriptor of an open file for one request, -1 when its path no
    // longer names a file inside the volume.
    static int descriptorOf(OpenServerFile& file, Volume& volume);
    // Forgets the link's files whose connection was cleared.
    static void dropClosedFiles(VolumeSession& files);

    std::int32_t serverCopy(nwwire::Reader& args, nwwire::Writer& out, Session& session);
    // How many of wanted bytes a write to the server may still make under
    // its write fault (all without one); takes them from the budget.
    std::uint64_t writableBytes(const QString& server, std::uint64_t wanted);

    std::shared_ptr<VolumeStore> volumes_;
    // Servers with a write fault: the bytes still to be written before
    // writes fail.
    QMap<QString, std::uint64_t> writeBudget_;
};

} // namespace nwsim
