/*
 * Condenses a span of minute values into a summary and folds minutes or whole summaries into the
 * running state of one query point. FromMinutes keeps the shape of the rises beside sum and
 * extremes, so that AddSpan can join a span to a run that earlier minutes left open. Minutes and
 * spans have to reach a point in time order, since the increase depends on what came before.
 */
#include "monitor/trenddb/TrendSummary.h"

#include "monitor/trenddb/TrendTime.h"

bool IsPercentCounter(const QString& counter) { return counter.contains(QStringLiteral("|%")); }

TTrendSummary TTrendSummary::FromMinutes(const qint32* day, int first, int count, bool percent)
{
    TTrendSummary s;
    quint32 peak = 0, runStart = 0;
    for (int i = first; i < first + count; ++i) {
        qint32 x = day[i];
        if (percent && x != NoTrendValue && x > 100)
            x = NoTrendValue;
        if (x == NoTrendValue)
            continue;
        if (s.valued == 0) {
            s.firstValue = s.minimum = s.maximum = x;
            // Taken as stored, without the percent rule applied to x above.
            s.beforeFirst = i > 0 ? day[i - 1] : NoTrendValue;
            // The point this span joins compares the first value itself.
            peak = quint32(x);
        } else {
            s.minimum = qMin(s.minimum, x);
            s.maximum = qMax(s.maximum, x);
            // x as a signed number against the peak as an unsigned one, as
            // the minute road compares them.
            if (qint64(x) > qint64(peak)) {
                peak = quint32(x);
            } else if (qint64(x) < qint64(peak)) {
                // The first run's rise stays unsettled, because its start lies with the point that
                // joins this span; later runs are settled here. Values 5, 9, 3, 7, 2 give
                // firstRunPeak 9, laterIncrease 7 - 3 = 4, and an open run with start and peak 2.
                if (s.fell)
                    s.laterIncrease += qint64(quint32(peak - runStart));
                else
                    s.firstRunPeak = peak;
                s.fell = 1;
                peak = runStart = quint32(x);
            }
        }
        ++s.valued;
        s.sum += x;
        if (s.stateCount >= 0) {
            int n = 0;
            while (n < s.stateCount && s.states[size_t(n)] != x)
                ++n;
            if (n < s.stateCount) {
                ++s.stateMinutes[size_t(n)];
            } else if (s.stateCount < MaxStates) {
                s.states[size_t(n)] = x;
                s.stateMinutes[size_t(n)] = 1;
                ++s.stateCount;
            } else {
                // A fifth distinct value gives up the tally for good: at -1 the check above skips
                // all later values. Clearing both arrays keeps equal summaries equal under the
                // member-wise comparison.
                s.stateCount = -1;
                s.states.fill(0);
                s.stateMinutes.fill(0);
            }
        }
    }
    if (s.valued > 0) {
        if (!s.fell)
            s.firstRunPeak = peak;
        s.lastPeak = peak;
        s.lastRunStart = s.fell ? runStart : 0;
    }
    return s;
}

// Extends the open run or, on a fall, banks its rise and starts a new run at x. An equal value
// changes nothing.
void TTrendPointState::Rise(qint32 x)
{
    if (qint64(x) > qint64(peak_)) {
        peak_ = quint32(x);
    } else if (qint64(x) < qint64(peak_)) {
        accumulated_ += qint64(quint32(peak_ - runStart_));
        peak_ = runStart_ = quint32(x);
    }
}

void TTrendPointState::AddMinute(qint32 x, qint32 before, bool countedMinute)
{
    if (x != NoTrendValue || countedMinute)
        ++counted;
    if (x == NoTrendValue)
        return;
    ++valued;
    sum += x;
    if (valued == 1 || x > maximum)
        maximum = x;
    if (valued == 1 || x < minimum)
        minimum = x;
    if (first_) {
        peak_ = quint32(x);
        // Starting at the minute before counts the step into the point's first minute: before 10
        // and x 14 give an increase of 4.
        runStart_ = quint32(before != NoTrendValue ? before : x);
        first_ = false;
    }
    Rise(x);
    // A negative state value never matches.
    if (qint64(x) == qint64(quint32(stateValue_)))
        ++stateHits;
}

bool TTrendPointState::AddSpan(const TTrendSummary& span, qint32 minutes)
{
    qint32 hits = 0;
    // Settled before any member changes, so that a refusal leaves the point as it was and the
    // caller can add the same minutes one by one.
    if (span.valued > 0 && stateValue_ >= 0) {
        if (span.stateCount < 0)
            return false;
        for (int n = 0; n < span.stateCount; ++n) {
            if (span.states[size_t(n)] == stateValue_)
                hits = span.stateMinutes[size_t(n)];
        }
    }
    counted += minutes;
    if (span.valued == 0)
        return true;
    maximum = valued == 0 ? span.maximum : qMax(maximum, span.maximum);
    minimum = valued == 0 ? span.minimum : qMin(minimum, span.minimum);
    valued += span.valued;
    sum += span.sum;
    stateHits += hits;
    if (first_) {
        peak_ = quint32(span.firstValue);
        runStart_ = quint32(span.beforeFirst != NoTrendValue ? span.beforeFirst : span.firstValue);
        first_ = false;
    }
    // Closes the earlier run if the span begins below its peak. In each case the peak then equals
    // the span's first value, so the span's first run can simply carry on from it.
    Rise(span.firstValue);
    if (!span.fell) {
        peak_ = span.firstRunPeak;
    } else {
        // With a run start of 5, a first peak of 9 and later rises of 4, this banks 4 + 4 = 8.
        accumulated_ += qint64(quint32(span.firstRunPeak - runStart_)) + span.laterIncrease;
        peak_ = span.lastPeak;
        runStart_ = span.lastRunStart;
    }
    return true;
}

// The open run is added without being closed, so the total can be read at any time and more
// minutes may follow.
qint64 TTrendPointState::Increase() const { return accumulated_ + qint64(quint32(peak_ - runStart_)); }
