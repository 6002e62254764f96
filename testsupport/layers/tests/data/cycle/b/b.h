/*
 * Includes nothing itself; the cycle comes from a/a.h including it.
 */
#pragma once
int B();
