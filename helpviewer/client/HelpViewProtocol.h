#pragma once
// What the help viewer Vuedoc and its callers agree on: the bus names of the
// HelpView object and the HTML Help commands they pass.
//
// Every Vuedoc process serves exactly one HelpView object, at kObjectPath,
// under a bus name made from its process id (instanceService). A process
// the bus starts through the service file also owns kActivationService.
#include <QString>

namespace helpview {

// The name in the service file that registration writes.
inline const QString kActivationService = QStringLiteral("com.tovik.Vuedoc");
inline const QString kObjectPath = QStringLiteral("/HelpView");
inline const QString kInterface = QStringLiteral("com.tovik.Vuedoc.IHelpView");

// "com.tovik.Vuedoc.Instance<pid>": the name of one Vuedoc process.
inline QString instanceService(qint64 pid)
{
    return QStringLiteral("com.tovik.Vuedoc.Instance%1").arg(pid);
}

// HTML Help commands (the Cmd argument of HHelpA).
enum HtmlHelpCommand : qint32 {
    HH_DISPLAY_TOPIC = 0,   // Data: 0, or the topic as text
    HH_DISPLAY_TOC = 1,     // Data: 0
    HH_DISPLAY_INDEX = 2,   // Data: the keyword as text, or 0
    HH_DISPLAY_SEARCH = 3,  // not supported: no full-text search
    HH_HELP_CONTEXT = 15,   // Data: the context number
    HH_CLOSE_ALL = 18,      // Data: 0
};

// HHelpA's result when the Vuedoc process has gone (RPC_S_SERVER_UNAVAILABLE
// as COM reported it).
constexpr qint32 kServerUnavailable = qint32(0x800706BAu);
// HHelpA's result when the help file cannot be shown.
constexpr qint32 kNoHelp = -1;

} // namespace helpview
