#pragma once
// KLTOOLS_PROBE_PORTAL=<folder>: the page that reaches the server's web
// portal for its modules' processor shares, on the server of the command line once the window has it ready
// (as the roads wait for it). On the Running NLM List page it ticks "NLM
// Utilization" as a user does and says, once a module's processor share
// came from the portal,
//   "Portal NLM utilization: <module> <tenths of a percent>"
// (or "Portal NLM utilization: none" after 90 s), saving
// "<folder>/nlm-utilization.png". Then on the Opened Files page it closes
// the demo's quarterly report, held open by another connection, through
// the portal as a user does (Unlock File, "Close file", Yes) and says
//   "Portal forced close: closed"
// once the page lists it no more ("...: still open", "...: no file listed",
// and "Portal forced close error: <text>" for an error shown), saving
// "<folder>/forced-close.png". At the end: "Portal done".
#include <QString>

class TKLMainForm;

void WalkPortalPages(TKLMainForm& window, const QString& folder);
