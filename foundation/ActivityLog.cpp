/*
 * Hands begin, step and end reports to one process-wide sink, which is held as a function-local
 * static and guarded by a mutex.
 */
#include "foundation/ActivityLog.h"

#include <mutex>

namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

ActivitySink& Sink()
{
    static ActivitySink sink;
    return sink;
}

void Report(TActivityEvent event, const QString& source, const QString& text)
{
    // The copy keeps the callable alive during the call, yet a replaced sink may still get a
    // report already under way.
    ActivitySink sink;
    {
        std::lock_guard lock(SinkMutex());
        sink = Sink();
    }
    // Called outside the lock: a sink may report in turn.
    if (sink)
        sink(event, source, text);
}

} // namespace

ActivitySink SetActivitySink(ActivitySink sink)
{
    std::lock_guard lock(SinkMutex());
    std::swap(Sink(), sink);
    return sink;
}

void LogActivityBegin(const QString& source, const QString& text)
{
    Report(TActivityEvent::Begin, source, text);
}

void LogActivityStep()
{
    Report(TActivityEvent::Step, QString(), QString());
}

void LogActivityEnd(const QString& source, const QString& text)
{
    Report(TActivityEvent::End, source, text);
}
