#pragma once
// The busy-cursor bracket: PushCursor shows the wait cursor, and the
// matching outermost PopCursor restores what was there before. Only the
// main thread's calls count; other threads' calls do nothing.
void PushCursor();
void PopCursor();

// The bracket as a scope.
class BusyCursor {
public:
    BusyCursor() { PushCursor(); }
    ~BusyCursor() { PopCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
