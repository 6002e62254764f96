#pragma once
// Puts the server agent KLAGENT on a server: the NLM manager copies the
// files the server lacks or holds in older versions and loads the agent
// with the NLMs it needs; with addToAutoexec the server's AUTOEXEC.NCF
// then holds one "LOAD KLAGENT.NLM" line (an older one is replaced, a
// ".BAK" copy kept and the file's attributes restored). What the manager
// raises passes on.
#include "netware/Connections.h"

inline constexpr const char* AgentNlmName = "KLAGENT";

void InstallAgentOnServer(ConnRef ref, bool addToAutoexec);
