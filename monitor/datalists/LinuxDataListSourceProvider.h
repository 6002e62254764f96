#pragma once
// Makes the Linux data lists on first demand: "Process.<id>" and
// "OpenedFiles.<id>" (names compared ignoring case) for a monitored server
// the lookup knows. Each is dropped with its SSH session when its last
// client closes it.
#include "monitor/datalists/DataAccessIntf.h"
#include "monitor/linux/MonitoredServerLookup.h"

class IDataListServer;

class TLinuxOESDataListSourceProvider : public IDataListSourceProvider {
public:
    explicit TLinuxOESDataListSourceProvider(MonitoredServerLookupPtr servers) : servers_(std::move(servers)) {}

    bool CreateSource(const QString& name, DataListSourcePtr& source, bool& autoRemove, bool& snapshot) override;

private:
    const MonitoredServerLookupPtr servers_;
};

// Registers one provider with the data-list server (the process-wide one
// when none is given), replacing an earlier registration;
// UnregisterLinuxDataListProvider takes it away again.
void RegisterLinuxDataListProvider(MonitoredServerLookupPtr servers, std::shared_ptr<IDataListServer> server = {});
void UnregisterLinuxDataListProvider();
