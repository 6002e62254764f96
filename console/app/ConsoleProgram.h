#pragma once
// The console's program body: the application, its title, skin and
// options, the registrations the shell's library needs from its program,
// the main window in its three stages, and the message loop.
//
// A failure while the window is made (FormCreate) or started (StartUp)
// ends the program with its message and exit status 1, without a window.
#include <functional>

class TKLMainForm;

struct TConsoleProgramOptions {
    // Runs at the end of FormCreate (tests inject failures there).
    std::function<void(TKLMainForm&)> formCreateExtension;
    // Runs once the window is shown, before the message loop.
    std::function<void(TKLMainForm&)> afterShow;
};

int RunConsoleProgram(int argc, char** argv, const TConsoleProgramOptions& options = {});
