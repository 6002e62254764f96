#pragma once
// Volumes, directory handles, directory entries, trustees and space
// restrictions (roles 0x0501-0x057F) on the volumes of the volume store.
#include "nwsim/SimModule.h"
#include "nwsim/VolumeStore.h"

#include <QHash>
#include <memory>

namespace nwsim {

class VolumeModule : public SimModule {
public:
    VolumeModule(SimState& state, std::shared_ptr<VolumeStore> volumes);
    QList<RoleRange> roles() const override;
    std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                        Session& session) override;

private:
    std::int32_t volumeRole(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                            WorkstationConnection& conn, Server& server);
    std::int32_t entryRole(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                           WorkstationConnection& conn, Server& server, Session& session);
    std::uint32_t volumeObjectId(const Server& server, const Volume& volume);
    // The simulator-only roles of the agent's file services.
    std::int32_t testRole(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out);

    // The listing an entry scan on a directory handle goes on in.
    struct ScanListing {
        Volume* volume = nullptr;
        QString folder;
        QList<Volume::Child> kids;
    };
    static QHash<std::uint8_t, ScanListing>& scanListings(Session& session);

    std::shared_ptr<VolumeStore> volumes_;
};

// Whether search attributes find an entry with these attributes.
bool searchFinds(bool isDir, std::uint32_t attributes, std::uint16_t searchAttrs);

} // namespace nwsim
