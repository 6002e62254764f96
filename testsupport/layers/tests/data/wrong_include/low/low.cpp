/*
 * Defines Low(), which takes no input and returns 1 on every call.
 */
#include "low/low.h"
int Low() { return 1; }
