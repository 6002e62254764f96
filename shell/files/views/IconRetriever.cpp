/*
 * Looks up file icons and types on a worker thread and hands them to the main thread in batches.
 * Start puts a numbered pass into the shared slot and restarts the thread; Work takes the pass out
 * and owns it from then on. The lock guards just that slot, which holds one pass, so a newer one
 * replaces one not yet begun.
 */
#include "shell/files/views/IconRetriever.h"

TIconRetriever::TIconRetriever(const PostGuard& guard, Receiver receiver) : shared_(std::make_shared<Shared>())
{
    shared_->guard = guard;
    shared_->receiver = std::move(receiver);
    thread_ = TExThread::Create<TRestartableThread>(QStringLiteral("Icon Retriever"));
    thread_->SetRetryOnError(false);
    // The callback holds a weak reference, so it does not keep the shared data alive; while a run
    // works, its locked pointer does.
    std::weak_ptr<Shared> shared = shared_;
    thread_->SetOnRun([shared](TRestartableThread& thread) {
        if (auto s = shared.lock())
            Work(*s, thread);
    });
}

TIconRetriever::~TIconRetriever()
{
    Stop();
    thread_.reset();
}

std::uint64_t TIconRetriever::Start(const QString& uncDir, const QList<TIconRequest>& files, bool showExeIcons)
{
    auto pass = std::make_unique<Pass>();
    pass->number = ++passes_;
    pass->uncDir = uncDir.endsWith(u'\\') ? uncDir : uncDir + u'\\';
    pass->files = files;
    pass->showExeIcons = showExeIcons;
    {
        std::lock_guard guard(shared_->lock);
        shared_->next = std::move(pass);
    }
    if (thread_->Active())
        thread_->BreakRun(true);
    const bool first = !thread_->Started();
    thread_->Restart();
    if (first)
        thread_->SetPriority(TThreadPriority::Lowest);
    return passes_;
}

void TIconRetriever::Stop()
{
    {
        std::lock_guard guard(shared_->lock);
        // Drops a waiting pass too, so a run that starts late finds nothing to do.
        shared_->next.reset();
    }
    thread_->Stop();
}

bool TIconRetriever::IsActive() const
{
    return thread_->Active();
}

void TIconRetriever::Work(Shared& shared, TRestartableThread& thread)
{
    std::unique_ptr<Pass> pass;
    {
        std::lock_guard guard(shared.lock);
        pass = std::move(shared.next);
    }
    if (!pass)
        return;
    QList<TIconAnswer> answers;
    auto post = [&] {
        if (answers.isEmpty())
            return;
        Receiver receiver = shared.receiver;
        const std::uint64_t number = pass->number;
        // Everything is captured by value, as the worker clears its list and may finish before the
        // main thread runs this.
        MainThreadDispatcher::Post(shared.guard, [receiver, number, answers] { receiver(number, answers); });
        answers.clear();
    };
    for (const TIconRequest& file : std::as_const(pass->files)) {
        // A broken pass drops the answers it has not posted yet.
        if (thread.BreakRequested())
            return;
        answers.append(
            {file.name, fileicons::LookUpFileType(pass->uncDir + file.name, file.typeText, false, pass->showExeIcons)});
        if (answers.size() >= BatchSize)
            post();
    }
    // Sends the rest: 150 files go out as 64, 64 and 22.
    post();
}
