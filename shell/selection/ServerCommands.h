#pragma once
// What the selected server allows: the enabled states of the server
// commands by the connection's rights, the agent and the server's version,
// and the caption of the status bar's context button.
#include <QString>

struct TServerRights {
    bool console = false;    // console operator rights
    bool management = false; // server-management rights
    bool agentRuns = false;  // KLAGENT answers
    bool atLeast42 = false;  // NetWare 4.2 or later (4.11 counts)
    bool nds = false;        // an eDirectory connection
};

struct TServerCommandStates {
    bool canCommand = false;     // console rights and a way to give commands
    bool consoleCommands = false; // broadcast, remote console, login status, shutdown, date and time
    bool parameters = false;
    bool loadUnload = false;     // "Load/Execute..." and "Unload NLM..."
    bool restart = false;
    bool binderyContext = false;
    bool ndsContextCommand = false;
    bool contextButton = false;

    bool operator==(const TServerCommandStates&) const = default;
};

TServerCommandStates ServerCommandStates(const TServerRights& rights);

// The longest context the button shows whole.
inline constexpr int ContextCaptionLength = 25;
// A blank and the context, cut to ContextCaptionLength and "..." appended
// when longer.
QString ContextButtonCaption(const QString& context);
