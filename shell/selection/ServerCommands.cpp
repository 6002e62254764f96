/*
 * Derives command states from plain flags and shortens the context caption, keeping no state.
 */
#include "shell/selection/ServerCommands.h"

TServerCommandStates ServerCommandStates(const TServerRights& r)
{
    TServerCommandStates s;
    s.canCommand = r.console && (r.agentRuns || r.atLeast42);
    s.consoleCommands = r.console;
    s.parameters = (r.atLeast42 || s.canCommand) && r.console;
    // From 4.2 on this needs management rights; below that, canCommand, which then requires the
    // agent.
    s.loadUnload = r.console && (r.atLeast42 ? r.management : s.canCommand);
    s.restart = r.atLeast42 && r.management && r.console;
    s.binderyContext = r.atLeast42 && r.console;
    s.ndsContextCommand = r.atLeast42;
    s.contextButton = r.nds;
    return s;
}

QString ContextButtonCaption(const QString& context)
{
    // 25 characters stay whole; 30 become 25 plus the dots.
    const QString shown =
        context.size() > ContextCaptionLength ? context.left(ContextCaptionLength) + QStringLiteral("...") : context;
    return QLatin1Char(' ') + shown;
}
