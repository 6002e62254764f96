#pragma once
// The server files the console, the module loader and the agent reach:
// the files of the server's mounted volumes, as a workstation sees them,
// and the DOS partition kept in the server's state. Servers the scenario
// gives no volumes keep their files in memory.
#include "nwsim/ServerFiles.h"

#include <memory>

namespace nwsim {

class VolumeStore;

class VolumeServerFiles : public ServerFiles {
public:
    explicit VolumeServerFiles(std::shared_ptr<VolumeStore> volumes);

    std::optional<ServerFile> read(Server& server, const QString& path) override;
    bool write(Server& server, const QString& path, const QByteArray& data, bool failIfExists = false) override;
    bool remove(Server& server, const QString& path) override;
    void moduleChanged(Server& server, const QString& fileName, bool loaded) override;

private:
    // The volume path a normalized path is kept under; nullopt for what
    // the memory keeps (the DOS partition, servers without volumes).
    std::optional<QString> onVolumes(const Server& server, const QString& normalized) const;

    std::shared_ptr<VolumeStore> volumes_;
    // The DOS partition, and the files of servers without volumes.
    MemoryServerFiles memory_;
};

} // namespace nwsim
