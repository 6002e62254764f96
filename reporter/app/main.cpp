// pgview: the trend reporter.
#include "reporter/main/PgviewProgram.h"

int main(int argc, char** argv) { return RunPgviewProgram(argc, argv); }
