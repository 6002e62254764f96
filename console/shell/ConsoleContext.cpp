/*
 * The defaulted constructor leaves the SET category reader unset until SetSetCategories is called.
 */
#include "console/shell/ConsoleContext.h"

TConsoleContext::TConsoleContext() = default;

TConsoleContext::~TConsoleContext() = default;
