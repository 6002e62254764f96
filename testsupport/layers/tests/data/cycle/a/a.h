/*
 * The include below closes the cycle, since fx_b links fx_a.
 */
#pragma once
#include "b/b.h"
int A();
