/*
 * Hands the page's plain integers on to the agent calls and copies the answers back, so callers
 * need no agent request type.
 */
#include "console/pages/connections/ConnAgent.h"

#include "netware/AgentRequests.h"

bool AgentRunsOn(std::uint32_t connRef)
{
    return connRef != 0 && IsModuleLoaded(connRef, QStringLiteral("KLAGENT"));
}

bool ReadAgentConnCounts(std::uint32_t connRef, std::uint32_t (&counts)[4])
{
    TAgentConnCounts c;
    // Zero means success; after a failure counts still holds what the caller put in.
    if (AgentGetStatus(connRef, c) != 0)
        return false;
    counts[0] = c.Licensed;
    counts[1] = c.Inactive;
    counts[2] = c.NotLoggedIn;
    counts[3] = c.Total;
    return true;
}

int ClearInactiveThroughAgent(std::uint32_t connRef, std::uint32_t minutes, bool withOpenFiles)
{
    return AgentClearInactiveConnections(connRef, minutes, withOpenFiles);
}
