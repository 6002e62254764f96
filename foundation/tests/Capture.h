/*
 * Lets a test see what the foundation reports and move its clock while other code waits. The
 * capture classes install a hook when built and put the previous one back when destroyed, so
 * nested ones must end in reverse order. What the hooks receive is stored under a mutex and handed
 * out as copies, since reports may come from other threads than the one reading.
 */
#pragma once
// Helpers of the foundation's thread tests: capture the diagnostic output
// and the background errors, and move a test clock forward from a thread of
// its own while the code under test waits.
#include "foundation/Diagnostics.h"
#include "foundation/MainThreadDispatcher.h"
#include "platform/Ticks.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

class CapturedDebugOutput {
public:
    CapturedDebugOutput()
    {
        // The previous hook is kept but not called, so it sees nothing while the capture lasts.
        previous_ = SetDebugOutputHook([this](const QString& line) {
            std::lock_guard lock(mutex_);
            lines_.append(line);
        });
    }
    ~CapturedDebugOutput() { SetDebugOutputHook(std::move(previous_)); }

    QStringList Lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    int CountStartingWith(const QString& prefix) const
    {
        int count = 0;
        // Works on the copy from Lines(). Taking mutex_ here as well would lock up, as std::mutex
        // is not recursive.
        for (const QString& line : Lines())
            count += line.startsWith(prefix) ? 1 : 0;
        return count;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
    DebugOutputHook previous_;
};

struct CapturedError {
    BackgroundError error;
    bool onMainThread;
};

class CapturedBackgroundErrors {
public:
    CapturedBackgroundErrors()
    {
        previous_ = SetBackgroundErrorHook([this](const BackgroundError& error) {
            std::lock_guard lock(mutex_);
            // IsMainThread() is asked inside the hook, so it tells which thread made the report,
            // not which one reads it later.
            errors_.push_back({error, IsMainThread()});
        });
    }
    ~CapturedBackgroundErrors() { SetBackgroundErrorHook(std::move(previous_)); }

    std::vector<CapturedError> Errors() const
    {
        std::lock_guard lock(mutex_);
        return errors_;
    }
    int Count() const { return int(Errors().size()); }

private:
    mutable std::mutex mutex_;
    std::vector<CapturedError> errors_;
    BackgroundErrorHook previous_;
};

// Advances the clock by step milliseconds about every real millisecond.
class ClockAdvancer {
public:
    // The thread uses clock by reference until the destructor has joined it, so the clock must be
    // declared before the advancer.
    ClockAdvancer(platform::ticks::TestClock& clock, platform::ticks::Tick step)
        : thread_([this, &clock, step] {
              while (!stop_) {
                  clock.advance(step);
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~ClockAdvancer()
    {
        stop_ = true;
        thread_.join();
    }

private:
    // Must stay above thread_: members are initialised in this order, and the thread reads stop_
    // as soon as it starts.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
