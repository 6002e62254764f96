/*
 * Hands the command line to RunMonitorProgram and returns its result as the exit status.
 */
#include "monitor/app/KlMonProgram.h"

int main(int argc, char** argv) { return RunMonitorProgram(argc, argv); }
