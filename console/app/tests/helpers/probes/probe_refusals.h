#pragma once
// KLTOOLS_PROBE_REFUSALS=<server>: bad input typed into the console as a
// user types it, on that server (tree in KLTOOLS_PROBE_ROADS_TREE). Once
// the server is ready it says "Refusals server ready: <name>", then:
// - "Send Message to...": picks the recipient KLTOOLS_PROBE_REFUSALS_USER,
//   presses "Send" with 400 characters, then with the text
//   "Refusal road: sent", saying "Refusals send dialog: open <0|1>" after
//   each press;
// - types a server name of 300 characters into the server combo and says
//   "Refusals server: current <server> combo <combo's text>";
// - loads "NOSUCH.NLM" from the load dialog's NLM page.
// The boxes the console shows come as the probe's "MessageBox" lines. At
// the end: "Refusals done".
#include <QString>

class TKLMainForm;

void WalkRefusals(TKLMainForm& window, const QString& server);
