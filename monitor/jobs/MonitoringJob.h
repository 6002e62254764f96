#pragma once
// The contracts of the monitoring pool: a periodic job (one check of a
// monitored server, the trend compressor, an XML file collection), the
// handle its adder gets back, the pool's job registry and its statistics.
//
// Jobs are shared between the pool and whoever made them: the pool holds
// its reference until it frees the job's wrapper (after RemoveJob, once the
// job's last run has ended), then calls Detach and drops it.
#include <QString>
#include <QtGlobal>

#include <memory>

class THierarchyNode;

// Bits of IMonitoringJob::Flags.
namespace MonitoringJobFlags {
constexpr quint8 Enabled = 0x01;      // never started without it
constexpr quint8 IgnoreBusy = 0x02;   // may start while fewer than 5 worker slots are free
constexpr quint8 Killable = 0x04;     // may be given up at shutdown when it does not stop
} // namespace MonitoringJobFlags

class IMonitoringJob {
public:
    virtual ~IMonitoringJob();
    // One run; on a worker thread. Exceptions are swallowed by the pool.
    virtual void Execute() = 0;
    // Asks a running Execute to stop early; from another thread, with the
    // job server's start lock held: set a flag, do not call the pool.
    virtual void Abort() = 0;
    // Seconds between the starts of two runs; read before every due test.
    virtual int IntervalSeconds() = 0;
    // MonitoringJobFlags; read before every start.
    virtual quint8 Flags() = 0;
    // Called once when the pool lets the job go.
    virtual void Detach() {}
};
using MonitoringJobPtr = std::shared_ptr<IMonitoringJob>;

// What AddJob returns. Stays usable after the pool has let the job go
// (then it changes nothing).
class IMonitorJobHandle {
public:
    virtual ~IMonitorJobHandle();
    // The job is due at the next pass.
    virtual void RunNow() = 0;
    virtual QString GetJobName() const = 0;
    virtual void SetJobName(const QString& name) = 0;
};
using MonitorJobHandlePtr = std::shared_ptr<IMonitorJobHandle>;

// Job priorities: higher ones leave the queue first.
namespace MonitorJobPriority {
constexpr int Normal = 0;  // Params ""
constexpr int High = 1;    // Params "H"
constexpr int Critical = 2; // Params "C" (and any other text)
} // namespace MonitorJobPriority

class IMonitorJobServer {
public:
    virtual ~IMonitorJobServer();
    // Registers the job; it is first due at the next pass. kind 0 is
    // monitoring work, other kinds follow GetStarted. priority 0..2
    // (clamped).
    virtual MonitorJobHandlePtr AddJob(const MonitoringJobPtr& job, const QString& name, quint8 kind, int priority) = 0;
    // Cancels the job without waiting and takes it out of the queue; the
    // pool frees it once its run has ended. Unknown jobs are ignored.
    virtual void RemoveJob(const IMonitoringJob* job) = 0;
    // Empty when the pool does not hold the job.
    virtual MonitorJobHandlePtr FindJob(const IMonitoringJob* job) = 0;
    // The run flag of the jobs whose kind is not 0.
    virtual bool GetStarted() = 0;
    virtual void SetStarted(bool started) = 0;
};
using MonitorJobServerPtr = std::shared_ptr<IMonitorJobServer>;

class IMonitorPoolInfo {
public:
    virtual ~IMonitorPoolInfo();
    // Adds a child "Monitoring.Threads" to node with the pool's figures as
    // integer attributes (see TMonitorThreadPool::GetStatistics).
    virtual void GetStatistics(THierarchyNode& node) = 0;
};
