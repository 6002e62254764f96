#pragma once
// The counters a series description with "*" stands for, as the local
// server atlas lists them: the counters of the server's trend set that
// match the pattern, in display form. One atlas serves a whole report's
// series, so the shared monitor client is let go once, when this goes.
#include "reporter/model/ChartTemplate.h"
#include "trendcommon/LocalAtlasBase.h"

class TAtlasCounterSource : public ICounterSource {
public:
    QStringList ListMatchingCounters(const QString& server, const QString& pattern) override;

private:
    TLocalAtlasBase atlas_;
};
