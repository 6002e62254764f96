#pragma once
// Counts what clients do, so that what a server reports follows them: every
// answered request that went to a server connection is one request and a
// packet each way for that server and one request for the connection,
// which is active from then on; file bytes read and written are added to
// both. Requests the workstation answers itself (its connection table,
// information items) and the test roles count nowhere.
#include "nwsim/SimModule.h"

namespace nwsim {

class TrafficCounter {
public:
    // Starts the simulator's clock, so that idle times count from the start.
    explicit TrafficCounter(SimState& state);

    // Takes the link's RequestTraffic of the request just answered.
    void count(Session& session);

private:
    SimState& state_;
};

} // namespace nwsim
