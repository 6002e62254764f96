/*
 * Calls into fx_a, the direction of the cycle that a link declares.
 */
#include "b/b.h"
#include "a/a.h"
int B() { return A(); }
