#pragma once
// klmon starts the scheduler's due jobs once a minute while it runs: all
// of them on the folder backend (machines without a user manager), the
// "When idle" ones on the systemd backend, whose timers run the rest.
#include <QObject>

#include <memory>

class QTimer;
namespace scheduler {
class IJobScheduler;
}

class TScheduledJobsRunner : public QObject {
    Q_OBJECT
public:
    explicit TScheduledJobsRunner(QObject* parent = nullptr);
    ~TScheduledJobsRunner() override;

    // One pass now; the timer calls it every minute.
    void RunDueJobs();

private:
    QTimer* timer_;
    std::unique_ptr<scheduler::IJobScheduler> scheduler_;
    bool unavailable_ = false;
};
