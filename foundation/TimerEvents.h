#pragma once
// The timer-event service: one thread (TxTimer) fires named periodic
// events, on the timer thread or, when synchronized, on the main thread.
//
// AddEvent returns the event; its owner keeps that shared_ptr for as long
// as the event shall live. The timer itself only holds a weak reference:
// an event whose owner has let it go is dropped unrun at its next visit.
// An owner whose handler uses the owner itself calls Remove before it goes
// away; Remove waits for a run in progress on another thread.
//
// Events start disabled; Start makes one fire at the next pass, then every
// Interval ms (measured from the end of the previous run; an interval below
// 1 never fires). The thread pauses 50 ms after every full pass.
#include "foundation/ExThread.h"
#include "foundation/ThreadEvent.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TxTimer;
struct TxTimerList;

class TxTimerEvent : public std::enable_shared_from_this<TxTimerEvent> {
public:
    using Handler = std::function<void(TxTimer& timer)>;

    TxTimerEvent(QString name, Handler handler);
    TxTimerEvent(const TxTimerEvent&) = delete;
    TxTimerEvent& operator=(const TxTimerEvent&) = delete;
    virtual ~TxTimerEvent();

    bool GetEnabled() const { return enabled_; }
    const Handler& GetOnTimer() const { return onTimer_; }
    int GetInterval() const { return interval_; }
    bool GetSynchronized() const { return synchronized_; }
    const QString& GetName() const { return name_; }

    // Enabling an event that never ran counts its interval from now.
    void SetEnabled(bool value);
    void SetInterval(int intervalMs) { interval_ = intervalMs; }
    void SetSynchronized(bool value) { synchronized_ = value; }
    // Disables the event and takes it out of its timer's list; waits for a
    // run in progress on another thread.
    void Remove();
    // When disabled: enables the event to fire at the next pass.
    void Start();
    // Disables, takes a new interval when above 0, and enables again: the
    // next run comes one full interval from now.
    void Restart(int intervalMs = 0);

protected:
    friend class TxTimer;
    // True when the event is due at this moment.
    virtual bool IsDue() const;
    virtual bool IsOneShot() const { return false; }
    void Attach(const std::shared_ptr<TxTimerList>& list);
    void Detach();
    // Marks a run on the calling thread; false when the event was disabled.
    bool BeginRun();
    void EndRun();

    std::atomic<bool> enabled_{false};
    std::atomic<int> interval_{0};
    std::atomic<bool> synchronized_{false};
    std::atomic<platform::ticks::Tick> lastTick_{0};
    std::atomic<bool> ticked_{false}; // lastTick_ holds a real time
    std::atomic<bool> dueNow_{false}; // Start: fire at the next pass

private:
    const QString name_;
    const Handler onTimer_;
    mutable std::mutex mutex_;
    std::weak_ptr<TxTimerList> list_;
    bool attached_ = false;
    int runningThread_ = 0;
};

// A one-shot call on the main thread with a text argument (PostSynchro).
class TSynchroEvent : public TxTimerEvent {
public:
    using TextHandler = std::function<void(TxTimer& timer, const QString& text)>;

    TSynchroEvent(QString text, TextHandler handler);
    const QString& GetText() const { return text_; }
    const TextHandler& GetHandler() const { return handler_; }

protected:
    bool IsDue() const override;
    bool IsOneShot() const override { return true; }

private:
    const QString text_;
    const TextHandler handler_;
};

class TxTimer : public TExThread {
public:
    // Use TExThread::Create<TxTimer>(); the thread is named "TxTimer".
    TxTimer();
    ~TxTimer() override;

    // A new, disabled event in this timer's list.
    std::shared_ptr<TxTimerEvent> AddEvent(int intervalMs, const QString& name, bool synchronized,
                                           TxTimerEvent::Handler handler);
    // The same, named "Timer Event".
    std::shared_ptr<TxTimerEvent> AddDefaultEvent(int intervalMs, bool synchronized, TxTimerEvent::Handler handler);
    // Takes the event out of the variable and removes it.
    void RemoveEvent(std::shared_ptr<TxTimerEvent>& event);
    // Runs handler(timer, text) once on the main thread after delayMs; on
    // the main thread with delay 0 at once.
    void PostSynchro(const QString& text, int delayMs, TSynchroEvent::TextHandler handler);

    void Clear();
    int Count() const;
    // False pauses firing; true resumes.
    bool GetActive() const { return active_; }
    void SetActive(bool value);
    // The message of the last exception of a handler.
    QString LastError() const;

    // Stops the thread and detaches the remaining events (listing them in
    // the diagnostic output). Also done when the last reference goes.
    void Shutdown();
    // Also wakes an idle timer, which waits for events to come.
    void TerminateAndWait() override;

protected:
    void Execute() override;
    void BeforeDestroy() override;

private:
    void Append(const std::shared_ptr<TxTimerEvent>& event, bool holdStrongly);
    void RunCurrent(const std::weak_ptr<TxTimerEvent>& event);
    void RunSynchroEvent(const std::shared_ptr<TxTimerEvent>& event);
    void Failed(const std::exception* e);

    std::shared_ptr<TxTimerList> list_;
    ThreadEvent stop_;
    std::atomic<bool> active_{true};
    std::atomic<bool> shutDown_{false};
    mutable std::mutex errorMutex_;
    QString lastError_;
};

// The process-wide timer: made on first use, freed by FreeGlobalTimer or
// at process exit. Empty after the exit-time shutdown.
std::shared_ptr<TxTimer> GlobalTimer();
void FreeGlobalTimer();
