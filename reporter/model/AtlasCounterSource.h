#pragma once
// The counters a series description with "*" stands for, as the local
// server atlas lists them: the counters of the server's trend set that
// match the pattern, in display form. One atlas serves a whole report's
// series, so the monitor client is let go once, when this goes.
#include "reporter/model/ChartTemplate.h"
#include "trendcommon/LocalAtlasBase.h"

class TAtlasCounterSource : public ICounterSource {
public:
    // Over the monitor client of the window that generates; without one,
    // over the process's client.
    explicit TAtlasCounterSource(std::shared_ptr<IRemoteClient> client = {}) : atlas_(std::move(client)) {}

    QStringList ListMatchingCounters(const QString& server, const QString& pattern) override;

private:
    TLocalAtlasBase atlas_;
};
