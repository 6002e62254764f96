/*
 * The include resolves beside this file, to low/low.h.
 */
#include "low.h"
int Low() { return 1; }
