#pragma once
// The workstation's connections: the per-user connection table, handles,
// connection information items and connection addresses.
#include "nwsim/SimModule.h"

namespace nwsim {

class ConnectionModule : public SimModule {
public:
    using SimModule::SimModule;
    QList<RoleRange> roles() const override;
    std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                        Session& session) override;

    // The value of one information item of a connection (library layout);
    // nullopt for an unknown item.
    std::optional<QByteArray> infoItem(const WorkstationConnection& conn, std::uint32_t item);
};

// The 14-byte address record of a connection address text
// ("127.0.0.20" or "IPX:01020304:00001B2C3D4E"); nullopt when malformed.
std::optional<QByteArray> encodeConnAddress(const QString& text);

} // namespace nwsim
