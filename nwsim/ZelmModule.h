#pragma once
// The scheduler module ZELM as the simulator plays it. While loaded it
// answers on "TOVIK:ZELM" (one request byte, a 4-byte reply):
//
//   1  read SYS:SYSTEM\ZELM.DAT again (a missing file is an empty list; a
//      file that is not an event file gives 0x89FF), compute every event's
//      next run from its fields and write the file back
//   2  the "saved at" stamp of the data it holds (-1 when it holds none)
//
// The module's clock is the server's clock. Events come due when the clock
// passes their next run, which the test role SimSchedulerClock (0x0B78,
// set or move the clock) makes happen; a due event runs its command at the
// server console once, gets its last run, its next run (a one-time event
// expires instead), and a line in SYS:ETC\ZELM.LOG; the file is written
// back with a new stamp.
#include "nwsim/ServerFiles.h"
#include "nwsim/SimModule.h"

#include <QDateTime>
#include <QHash>

#include <memory>

namespace zelm {
class TEventsData;
}

namespace nwsim {

class ZelmModule : public SimModule {
public:
    static constexpr const char* ServiceName = "TOVIK:ZELM";

    ZelmModule(SimState& state, std::unique_ptr<ServerFiles> files);
    QList<RoleRange> roles() const override;
    std::int32_t handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer& out, Session& session) override;

    // The requests on the service.
    std::int32_t serviceRequest(Server& server, const QByteArray& request, QByteArray& reply);
    // Runs what is due at the server's time now.
    void runDue(Server& server);

private:
    struct Held {
        std::uint32_t stamp = 0;
    };
    bool loaded(const Server& server) const;
    bool readFile(Server& server);
    void writeBack(Server& server, zelm::TEventsData& data);

    std::unique_ptr<ServerFiles> files_;
    QHash<QString, Held> held_; // by server name, while the module holds data
};

} // namespace nwsim
