/*
 * Hands out one process-wide set of options, built with its defaults on first use.
 */
#include "shell/OptionGlobals.h"

TOptionGlobals& TOptionGlobals::Instance()
{
    static TOptionGlobals globals;
    return globals;
}
