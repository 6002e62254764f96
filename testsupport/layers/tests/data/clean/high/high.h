/*
 * Declares High() and pulls in low.h through a path relative to this folder.
 */
#pragma once
#include "../low/low.h"
int High();
