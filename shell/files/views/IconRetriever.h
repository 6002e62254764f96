#pragma once
// The "Icon Retriever": looks up the icons and type names of a listing's
// files in the background, after the listing, at the lowest priority. It
// works on the names it was handed and posts what it found to the view
// keyed by name, so a sort meanwhile moves nothing to the wrong row.
#include "shell/files/views/FileIcons.h"
#include "foundation/MainThreadDispatcher.h"
#include "foundation/RestartableThread.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

struct TIconRequest {
    QString name;
    QString typeText; // the extension
};

struct TIconAnswer {
    QString name;
    fileicons::FileType type;
};

class TIconRetriever {
public:
    // Runs on the main thread for each batch, while guard lives; pass is
    // the number Start gave, so answers of an older pass can be dropped.
    using Receiver = std::function<void(std::uint64_t pass, const QList<TIconAnswer>& answers)>;

    TIconRetriever(const PostGuard& guard, Receiver receiver);
    ~TIconRetriever();

    // Looks up the files below uncDir (a '\' is added when missing); a
    // pass running is broken and starts over with these. showExeIcons: the
    // "Show executable files icons" option. Returns the pass's number.
    std::uint64_t Start(const QString& uncDir, const QList<TIconRequest>& files, bool showExeIcons);
    void Stop();
    bool IsActive() const;
    TRestartableThread& Thread() { return *thread_; }

    // Answers posted together.
    static constexpr int BatchSize = 64;

private:
    struct Pass {
        std::uint64_t number = 0;
        QString uncDir;
        QList<TIconRequest> files;
        bool showExeIcons = false;
    };
    struct Shared {
        std::mutex lock;
        std::unique_ptr<Pass> next;
        PostGuard guard;
        Receiver receiver;
    };
    static void Work(Shared& shared, TRestartableThread& thread);

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<TRestartableThread> thread_;
    std::uint64_t passes_ = 0;
};
