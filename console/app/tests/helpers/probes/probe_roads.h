#pragma once
// KLTOOLS_PROBE_ROADS=<folder>: walks the servers that
// KLTOOLS_PROBE_ROADS_SERVERS names (blank-separated, tree in
// KLTOOLS_PROBE_ROADS_TREE) in turn. For each it selects the server in the
// window as the server combo does, waits until the monitor has it ready
// (choosing "Continue..." on the agent install page), says
//   "Roads no page: <name> global <form>"
// when the window still shows no page of it three seconds later, and says
//   "Roads server: <name> linux <0|1> groups <tag> <tag>..."
// with the page numbers of the visible navigator groups; then it shows each
// of those pages, saves "<folder>/<name>-page<tag>.png" and says
//   "Roads page: <name> <tag> server <server of the page's connection>"
// While the window goes from one server to the next on the Connections
// page it looks at the grid every 20 ms and says
//   "Roads foreign row: <row's server> under <window's server>"
// for a row of another server. After the first server's pages it presses
// F1 on its Connections page and says "Roads help: <viewer pid> <topic>"
// once the help viewer shows a topic. At the end: "Roads done".
#include <QString>

class TKLMainForm;

void WalkServerRoads(TKLMainForm& window, const QString& folder);
// Whether the window shows the server, logged in or with a warning, as the
// walk waits for it: the agent install page is passed with "Continue...",
// a question of the server's is answered No ("Roads question: <name> <text>").
bool RoadsServerReady(TKLMainForm& window, const QString& name);
