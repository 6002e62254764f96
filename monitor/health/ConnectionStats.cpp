/*
 * Fills the group from one agent request; a non-zero status clears the old values, records an
 * error and charges a cost of 15.
 */
#include "monitor/health/ConnectionStats.h"

#include "netware/AgentRequests.h"

#include <algorithm>

TConnectionStats::TConnectionStats()
{
    SetName(QStringLiteral("Connections"));
}

void TConnectionStats::Retrieve(ConnHandle handle)
{
    BeginSample();
    TAgentConnCounts counts;
    if (AgentGetStatus(GetConnRef(handle), counts) != 0) {
        Clear();
        SetError(QStringLiteral("svr_GetAllConnInfo Error"));
        AddCost(15);
        return;
    }
    // Attached is derived: a Total of 50 with 30 licensed and 12 not logged in gives 8, while a
    // Total of 40 would give -2 and is stored as 0.
    SetValue(QStringLiteral("Licensed"), counts.Licensed);
    SetValue(QStringLiteral("Inactive"), counts.Inactive);
    SetValue(QStringLiteral("NotLoggedIn"), counts.NotLoggedIn);
    // Counts taken at slightly different moments can overlap; never below 0.
    SetValue(QStringLiteral("Attached"),
             std::max<qint64>(0, qint64(counts.Total) - qint64(counts.Licensed) - qint64(counts.NotLoggedIn)));
    SetValue(QStringLiteral("Total"), counts.Total);
}
