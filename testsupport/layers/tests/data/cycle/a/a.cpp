/*
 * Includes only its own library's header, which needs no link.
 */
#include "a/a.h"
int A() { return 1; }
