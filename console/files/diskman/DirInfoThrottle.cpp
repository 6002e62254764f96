/*
 * Notes the last path and tick, allowing a reread once the path differs or more than 1000 ms have
 * passed.
 */
#include "console/files/diskman/DirInfoThrottle.h"

bool TDirInfoThrottle::ShouldRead(const QString& path)
{
    const platform::ticks::Tick now = platform::ticks::now();
    if (!path_.isEmpty() && path == path_ && platform::ticks::elapsedSince(readAt_, now) <= IntervalMs)
        return false;
    path_ = path;
    readAt_ = now;
    return true;
}

void TDirInfoThrottle::Forget()
{
    path_.clear();
    readAt_ = 0;
}
