#pragma once
// Keeps the directory tab from reading the same directory's properties
// more than once a second: the path and tick of the last read, compared
// wrap-safe on the 32-bit tick counter.
#include "platform/Ticks.h"

#include <QString>

class TDirInfoThrottle {
public:
    static constexpr platform::ticks::Tick IntervalMs = 1000;

    // True when path is to be read now (and notes the read); false for the
    // path last read within the interval.
    bool ShouldRead(const QString& path);
    void Forget();

private:
    QString path_;
    platform::ticks::Tick readAt_ = 0;
};
