#pragma once
// The server side of connections: the connection limit, per-connection
// information and user information, connection lists of objects, clearing,
// broadcasts into the connections' inboxes, opening by name with busy
// servers, authentication through the directory, bindery set properties and
// object names; and the test controls that add servers and read inboxes.
#include "nwsim/SimModule.h"

namespace nwsim {

class ServerConnectionModule : public SimModule {
public:
    using SimModule::SimModule;
    QList<RoleRange> roles() const override;
    std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out,
                        Session& session) override;

    // At most this many connection numbers in one broadcast request.
    static constexpr int MaxBroadcastTargets = 62;

private:
    std::int32_t control(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out);
    std::int32_t openByName(nwwire::Reader& args, nwwire::Writer& out, Session& session);
    std::int32_t authenticate(nwwire::Reader& args, Session& session);
    std::int32_t readProperty(Server& server, nwwire::Reader& args, nwwire::Writer& out);
    std::int32_t addServer(const QByteArray& json);
};

// The 7 bytes of a login time: year - 1900, month, day, hour, minute,
// second, day of the week (0 Sunday); all zero for an invalid time.
QByteArray encodeLoginTime(const QDateTime& time);

} // namespace nwsim
