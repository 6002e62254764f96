#pragma once
// Where the period arithmetic of a report, a template or an editor reads
// the present time: the wall clock unless its owner was handed another.
#include <QDateTime>

#include <functional>
#include <utility>

class TPeriodClock {
public:
    // The wall clock.
    TPeriodClock() = default;
    explicit TPeriodClock(std::function<QDateTime()> now) : now_(std::move(now)) {}

    QDateTime Now() const { return now_ ? now_() : QDateTime::currentDateTime(); }

private:
    std::function<QDateTime()> now_;
};
