#pragma once
// The agent requests of the Connections page, behind a header of their own
// (the agent request header and the scan header name the usage type
// differently and cannot meet in one file).
#include <cstdint>

// KLAGENT is loaded on the server.
bool AgentRunsOn(std::uint32_t connRef);
// Request 212: licensed, inactive, not logged in, total; false when it fails.
bool ReadAgentConnCounts(std::uint32_t connRef, std::uint32_t (&counts)[4]);
// Request 203: the number of connections cleared (below 1: none).
int ClearInactiveThroughAgent(std::uint32_t connRef, std::uint32_t minutes, bool withOpenFiles);
