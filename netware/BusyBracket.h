#pragma once
// The wait cursor some NetWare routines show while they run. The access
// layer is headless: the interface installs the two halves of its cursor
// bracket at start (SetBusyHandlers); until then the bracket does nothing.
// The handlers decide themselves which threads count.
#include <functional>

void SetBusyHandlers(std::function<void()> push, std::function<void()> pop);

class TBusyBracket {
public:
    TBusyBracket();
    ~TBusyBracket();
    TBusyBracket(const TBusyBracket&) = delete;
    TBusyBracket& operator=(const TBusyBracket&) = delete;
};
