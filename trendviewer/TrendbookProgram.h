#pragma once
// Trendbook's program body: the data folder names, the operation log with
// its failure dialog, the main window and its start-up operation
// "Initializing" (an error there ends the program), then the message loop.
int RunTrendbookProgram(int argc, char** argv);

class TProgramHelp;

// Trendbook's help: its help file, F1 and What's this on every window (the
// main window's topic by default), shown by a help viewer of its own.
void InstallTrendbookHelp(TProgramHelp& help);
