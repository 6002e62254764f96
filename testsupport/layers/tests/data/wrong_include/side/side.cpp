/*
 * Defines Side(); the include resolves beside this file, to side/side.h.
 */
#include "side.h"
int Side() { return 2; }
