/*
 * Calls High() and returns its result as the exit status.
 */
#include "high/high.h"
int main() { return High(); }
