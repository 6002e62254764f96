#pragma once
// The SET parameters of a server: categories, parameters and their values,
// one parameter by name, and setting a value on the running server.
//
// From NetWare 4.10 the client library's SET calls are used on a handle
// opened for the call; older servers are asked through the agent KLAGENT.
// Reads never throw: a call that fails ends the list (and a server that
// answers without end is cut off). Hidden parameters (flag 2) come only
// when includeHidden is set; its default is the console option "Show
// hidden settable parameters" (SetHiddenSetsShown).
#include "netware/Connections.h"
#include "netware/setparams/SetCmd.h"

#include <QStringList>
#include <optional>

bool HiddenSetsShown();
void SetHiddenSetsShown(bool shown);

// The categories in server order (sorted when asked, no duplicates).
QStringList GetSetCategories(ConnRef ref, bool sorted);
// Appends the categories in server order.
void ReadSetCategories(ConnRef ref, QStringList& list);

// The parameters of a category ("" for all) in server order, one line per
// parameter (its name). A category the server does not have gives none.
void GetSetParameters(ConnRef ref, const QString& category, TCmdList& list,
                      bool includeHidden = HiddenSetsShown());
// Lines "name=value" of the parameters whose value text is not empty.
void GetSetParamValues(ConnRef ref, const QString& category, TCmdList& list,
                       bool includeHidden = HiddenSetsShown());
// The same over all categories, values trimmed.
void GetAllSetParamValues(ConnRef ref, TCmdList& list, bool includeHidden = HiddenSetsShown());
// The first parameter of that name (case ignored).
std::optional<TSetCmd> FindSetParameter(ConnRef ref, const QString& name, bool includeHidden = HiddenSetsShown());

// Sets cmd's value on the running server; true when the server took it. A
// ticks value is read from its text, and the text is written anew from the
// ticks sent. Before 4.10 the agent gets the console line "Set name=value"
// (a value holding control characters is refused, so that no second
// console command can ride along).
bool ApplySetParameter(TSetCmd& cmd, ConnRef ref);

// The text the agent's console line carries for cmd's value.
QString AgentSetValueText(const TSetCmd& cmd);

// One parameter with the position of its category, as a read gives it.
struct TSetRead {
    TSetCmd Cmd;
    int Category = -1;
};
// Every parameter (of category position wanted, -1 for all).
QList<TSetRead> ReadSetParameters(ConnRef ref, int wanted, bool includeHidden);
