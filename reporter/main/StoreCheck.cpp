/*
 * Caches the answer of look_; its age counts from before the look, so a slow look uses up part of
 * the interval.
 */
#include "reporter/main/StoreCheck.h"

#include "ui/BusyCursor.h"

bool TStoreCheck::Get()
{
    const platform::ticks::Tick now = platform::ticks::now();
    if (stale_ || platform::ticks::elapsedSince(checkedAt_, now) >= kInterval) {
        BusyCursor busy;
        exists_ = look_();
        checkedAt_ = now;
        stale_ = false;
    }
    return exists_;
}
