#pragma once
// The process-wide hook told when a portal page request starts (+1) and
// ends (-1), success or not: the console counts these and shows its busy
// animation while the count is above 0. Called on the requesting thread.
#include <functional>

using TPageBusyHook = std::function<void(int delta)>;

// Replaces the hook (an empty one: nobody is told).
void SetPageBusyHook(TPageBusyHook hook);
void NotifyPageBusy(int delta);
