/*
 * The header whose include from fx_high the test expects to see reported.
 */
#pragma once
int Side();
