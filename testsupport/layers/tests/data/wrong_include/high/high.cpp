/*
 * Uses Side() through a header of fx_side, which fx_high does not link.
 */
#include "high/high.h"
#include <vector>
#include "side/side.h"
int High() { return Low() + Side(); }
