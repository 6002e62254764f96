// kltools, the management console.
#include "console/app/ConsoleProgram.h"

int main(int argc, char** argv) { return RunConsoleProgram(argc, argv); }
