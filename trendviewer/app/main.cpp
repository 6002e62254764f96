// Trendbook: the trend viewer.
#include "trendviewer/TrendbookProgram.h"

int main(int argc, char** argv) { return RunTrendbookProgram(argc, argv); }
