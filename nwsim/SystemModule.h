#pragma once
// What a server runs: modules and their NCP-extension services, the
// server-management calls (load, unload, execute an NCF file), module lists
// and information, server statistics, the bindery scan, and the requests
// to the agent KLAGENT on "TOVIK:STD5". Also the test roles that read the
// console's record and reach server files. Roles 0x07xx and 0x08xx.
#include "nwsim/ServerFiles.h"
#include "nwsim/SimModule.h"

#include <QMap>

#include <functional>
#include <memory>

namespace nwsim {

class SystemModule : public SimModule {
public:
    // Answers the requests of a registered service other than the agent's
    // own ("TOVIK:CSE6"): 0 or a completion code, the reply in reply.
    using ServiceHandler = std::function<std::int32_t(Server& server, const WorkstationConnection& caller,
                                                      Session& session, const QByteArray& request,
                                                      std::uint16_t capacity, QByteArray& reply)>;

    // files: how the console, the loader and the agent reach server files.
    SystemModule(SimState& state, std::unique_ptr<ServerFiles> files);
    void setServiceHandler(const QString& service, ServiceHandler handler);
    QList<RoleRange> roles() const override;
    std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                        Session& session) override;

    // Size of the buffer of the library's loaded-module list, and the most
    // module numbers one call gives.
    static constexpr int LoadedListSize = 1556;
    static constexpr int LoadedListBatch = 128;

private:
    std::int32_t serverRole(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                            Session& session);
    std::int32_t testRole(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out);
    std::int32_t serverFacts(Server& server, bool console, std::uint16_t role, nwwire::Reader& args,
                             nwwire::Writer& out);
    std::int32_t scanBindery(Server& server, nwwire::Reader& args, nwwire::Writer& out);

    std::unique_ptr<ServerFiles> files_;
    QMap<QString, ServiceHandler> services_;
};

} // namespace nwsim
