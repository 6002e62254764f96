/*
 * Runs named operations and collects what is logged meanwhile. RunOperation gives each one a
 * serial and an entry in running_, calls the work and passes every way out through Finish, which
 * rates the messages, reports them, drops the entry and may end the program. AddMessage finds the
 * calling thread's newest entry and stores the message under its serial. Threads share running_
 * and the stored items under the Lock and Unlock of the base class, which are paired by hand, so
 * no exception may leave a locked stretch.
 */
#include "trendviewer/OperationLog.h"

#include "foundation/FatalError.h"
#include "foundation/MessageLog.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

quintptr CurrentThreadId() { return quintptr(QThread::currentThreadId()); }

// False while no application object exists, so Finish then skips the failure handler.
bool OnMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

// Levels 0 to 3 have the same numbers as the kinds okCritical to okWarning, so the two
// enumerations must keep matching.
TOperationKind OperationKindOfLevel(int level)
{
    if (level >= 0 && level <= 3)
        return TOperationKind(level);
    if (level == tmsProgress)
        return okStep;
    return okNoMessage;
}

QString OperationKindName(quint8 kind)
{
    switch (kind) {
    case okCritical:
        return QStringLiteral("Critical Error");
    case okError:
    case okError2:
        return QStringLiteral("Error");
    case okWarning:
        return QStringLiteral("Warning");
    default:
        return QStringLiteral("Message");
    }
}

TOperationLog::TOperationLog()
    : TListStorage(StorageLockKind::CriticalSection, QStringLiteral("TOperationLog")),
      terminate_([] { FatalAppError(QString()); })
{
}

TOperationLog::~TOperationLog()
{
    // Restoring puts back what was there at Install, so logs have to be destroyed in the reverse
    // order of installing.
    if (!installed_)
        return;
    SetOperationRunner(std::move(previousRunner_));
    SetMessageSink(std::move(previousSink_));
}

void TOperationLog::Install()
{
    // A second pass would save this log's own sink and runner as the previous ones. Both lambdas
    // hold this, so the log must stay at its address.
    if (installed_)
        return;
    previousSink_ = SetMessageSink([this](TMessageLevel level, const QString& source, const QString& text) {
        AddMessage(level, source, text);
    });
    previousRunner_ = SetOperationRunner(
        [this](const TOperationParams& params, const OperationWork& work) { return RunOperation(params, work); });
    installed_ = true;
}

// Entries are appended as operations start, so the search from the end meets the newest first. The
// pointer goes into the vector and holds only while the lock is kept.
const TOperationLog::Info* TOperationLog::InnermostOf(quintptr threadId) const
{
    for (auto it = running_.rbegin(); it != running_.rend(); ++it)
        if (it->threadId == threadId)
            return &*it;
    return nullptr;
}

bool TOperationLog::IsRunning(quint32 serial) const
{
    for (const Info& info : running_)
        if (info.serial == serial)
            return true;
    return false;
}

// Serials grow with each start. If operation 1 ends while 2 has ended and 3 still runs, it takes
// the items of 1 and 2 and leaves those of 3.
bool TOperationLog::BelongsTo(const TOperationItem& item, quint32 serial) const
{
    return item.Operation == serial || (item.Operation > serial && !IsRunning(item.Operation));
}

int TOperationLog::RunningCount() const
{
    Lock();
    const int count = int(running_.size());
    Unlock();
    return count;
}

int TOperationLog::StepsDone(quint32 serial) const
{
    Lock();
    int steps = 0;
    for (const Info& info : running_)
        if (info.serial == serial)
            steps = info.stepsDone;
    Unlock();
    return steps;
}

quint32 TOperationLog::CurrentOperation() const
{
    Lock();
    const Info* info = InnermostOf(CurrentThreadId());
    const quint32 serial = info ? info->serial : 0;
    Unlock();
    return serial;
}

bool TOperationLog::RunOperation(const TOperationParams& params, const OperationWork& work)
{
    Lock();
    // Counting starts at 1, which leaves 0 free for "no operation" in CurrentOperation.
    const quint32 serial = ++serialCounter_;
    running_.push_back(Info{params.name, params.progressSteps, 0, CurrentThreadId(), serial});
    Unlock();

    try {
        if (work)
            work();
    } catch (const EOperationAbort&) {
        // The critical message that raised it is recorded already.
    } catch (const std::exception& e) {
        const QString text = ExceptionMessage(e);
        if (auto log = GlobalMessageLog())
            log->Add(tmsException, QStringLiteral("Operation Log"), text);
        AddMessage(tmsException, QStringLiteral("Operation Log"), text);
    } catch (...) {
        // Even an exception of unknown type must take the entry out of running_, or later messages
        // of this thread would go to a dead operation.
        Finish(params, serial);
        throw;
    }
    return Finish(params, serial);
}

bool TOperationLog::Finish(const TOperationParams& params, quint32 serial)
{
    quint8 worst = okNoMessage;
    bool onlyOne = false;
    Lock();
    for (int i = 0; i < Count(); ++i) {
        const auto* item = ItemAs<TOperationItem>(i);
        // A lower number is worse: a warning (3) followed by an error (1) leaves 1, and the result
        // below is false.
        if (item && item->Operation == serial && item->Kind < worst)
            worst = item->Kind;
    }
    // The ending operation is still in running_ and other threads' entries count too, so 1 means
    // that nothing else runs.
    onlyOne = running_.size() == 1;
    Unlock();
    bool result = worst == okWarning || worst == okNoMessage;

    const bool report = !params.reportOutermostOnly || onlyOne;
    // The messages are copied and the lock released before the handler runs, because a dialog can
    // stay open for long while other threads need the lock to log.
    if (report && failureHandler_ && OnMainThread()) {
        std::vector<TOperationMessage> messages;
        Lock();
        for (int i = 0; i < Count(); ++i) {
            const auto* item = ItemAs<TOperationItem>(i);
            if (item && BelongsTo(*item, serial))
                messages.push_back({item->Kind, item->Source, item->Text});
        }
        Unlock();
        const bool answer = failureHandler_(params.name, worst, messages, params.askContinue);
        // The answer replaces the computed result, so a Yes after errors returns true.
        if (params.askContinue)
            result = answer;
    }

    // A nested operation that leaves its report to the one around it keeps
    // its messages for that one.
    const bool erase = report;
    Lock();
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        if (it->serial == serial) {
            running_.erase(it);
            break;
        }
    }
    if (erase) {
        // Runs from the end so that a deletion does not shift the items still to be visited.
        for (int i = Count() - 1; i >= 0; --i) {
            const auto* item = ItemAs<TOperationItem>(i);
            if (item && BelongsTo(*item, serial))
                Delete(i);
        }
    }
    Unlock();

    // Comes last, after the report has been shown and the lock released.
    if (worst == okCritical && terminate_)
        terminate_();
    return result;
}

void TOperationLog::AddMessage(int level, const QString& source, const QString& text)
{
    const TOperationKind kind = OperationKindOfLevel(level);
    if (kind == okNoMessage || RunningCount() == 0)
        return;
    const quintptr thread = CurrentThreadId();
    if (kind == okStep) {
        Lock();
        // Only the innermost operation of this thread counts the step; those around it stay
        // unchanged.
        for (auto it = running_.rbegin(); it != running_.rend(); ++it) {
            if (it->threadId == thread) {
                ++it->stepsDone;
                break;
            }
        }
        Unlock();
        return;
    }
    bool recorded = false;
    Lock();
    try {
        if (const Info* info = InnermostOf(thread)) {
            Add(new TOperationItem(kind, source, text, info->serial, thread));
            recorded = true;
        }
    } catch (...) {
        // A message that cannot be kept is lost; the caller goes on.
    }
    // The catch above ensures that this is reached, and the abort below is thrown only once the
    // lock is free.
    Unlock();
    // Covers okCritical and okError, also from a thread without an operation of its own while
    // another thread runs one.
    if (kind <= okError)
        std::fprintf(stderr, "%s: %s\n", qPrintable(source), qPrintable(text));
    // Only a thread inside an operation can be unwound to its end.
    if (kind == okCritical && recorded)
        throw EOperationAbort(QStringLiteral("Fatal Error"));
}

// Only the step count changes; AddMessage returns before it would use the text or source.
void TOperationLog::StepProgress(const QString& text, const QString& source) { AddMessage(tmsProgress, source, text); }

void TOperationLog::ShowProgress(const QString&, const QString&)
{
    // No progress display is attached in this program.
}
