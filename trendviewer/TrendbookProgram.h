#pragma once
// Trendbook's program body: the data folder names, the operation log with
// its failure dialog, the main window and its start-up operation
// "Initializing" (an error there ends the program), then the message loop.
//
// KAL_TEST_TRENDBOOK_SNAPSHOT=<path without extension> (tests only): once
// the window shows, refreshes until every trend has at least
// KAL_TEST_TRENDBOOK_POINTS points with values (default 3; at most 90 s),
// saves the window as <path>.png and the print-out as <path>.pdf, and ends
// with exit status 0 (3 when the points did not come).
int RunTrendbookProgram(int argc, char** argv);

// Trendbook's help: its help file, F1 and What's this on every window (the
// main window's topic by default), shown by a help viewer of its own.
void InstallTrendbookHelp();
