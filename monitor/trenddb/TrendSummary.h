#pragma once
// Consolidated values of one counter over a closed span of minutes (an hour
// or a day): everything a trend query point needs from those minutes, so a
// point over whole hours and days never looks at their minutes again.
//
// TTrendPointState is the running state of one point; it takes minutes one
// by one or whole spans at once, and both roads give the same point.
#include <QString>
#include <QtGlobal>

#include <array>

// Values of a percent counter above 100 count as missing.
bool IsPercentCounter(const QString& counter);

struct TTrendSummary {
    static constexpr int MaxStates = 4;

    qint32 valued = 0; // minutes with a value
    qint64 sum = 0;
    qint32 minimum = 0, maximum = 0;
    // The first value, and the stored value of the minute before it (the
    // missing marker at midnight): a point that begins here starts its
    // first rise there.
    qint32 firstValue = 0, beforeFirst = 0;
    // The rises: the peak of the run that the first value begins, whether
    // a fall ended that run, what the runs after it rose in all, and the
    // run that is open at the end.
    quint32 firstRunPeak = 0;
    qint32 fell = 0;
    qint64 laterIncrease = 0;
    quint32 lastPeak = 0, lastRunStart = 0;
    // The distinct values with their minutes; stateCount -1 when there were
    // more than MaxStates of them.
    qint32 stateCount = 0;
    std::array<qint32, MaxStates> states{};
    std::array<qint32, MaxStates> stateMinutes{};

    // Minutes first .. first + count - 1 of a day's 1440 stored values.
    static TTrendSummary FromMinutes(const qint32* day, int first, int count, bool percent);
    bool operator==(const TTrendSummary&) const = default;
};

class TTrendPointState {
public:
    // stateValue as the query got it: a negative one never matches.
    explicit TTrendPointState(qint32 stateValue) : stateValue_(stateValue) {}

    // One minute: x after the percent rule, before the stored value of the
    // minute before it, counted whether it counts towards availability.
    void AddMinute(qint32 x, qint32 before, bool counted);
    // A span whose minutes all count; false (and nothing added) when the
    // state share needs values the span did not keep.
    bool AddSpan(const TTrendSummary& span, qint32 minutes);

    qint32 counted = 0, valued = 0, stateHits = 0;
    qint64 sum = 0;
    qint32 minimum = 0, maximum = 0;
    // The total increase so far.
    qint64 Increase() const;

private:
    void Rise(qint32 x);
    qint32 stateValue_;
    bool first_ = true;
    quint32 peak_ = 0, runStart_ = 0;
    qint64 accumulated_ = 0;
};
