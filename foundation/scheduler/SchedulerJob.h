#pragma once
// One scheduled job and its job file ("kltsk 1.job" in the scheduler's
// folder): a small JSON document, written to a temporary file and renamed
// into place.
#include "foundation/scheduler/TaskTrigger.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace scheduler {

class ESchedulerError : public std::runtime_error {
public:
    explicit ESchedulerError(const QString& message);
};

struct TSchedulerJob {
    QString Name;            // "kltsk 1.job"
    QString Application;     // full path of the program
    QString Parameters;      // "/S FS1 Nightly purge"
    QString WorkingFolder;
    bool HasTrigger = false;
    TTaskTrigger Trigger;
    int IdleMinutes = 0;
    int IdleDeadlineMinutes = 0;
    QString Account;         // "host\user"; empty until set
    // When the trigger was last saved: runs before it are never due.
    QDateTime TriggerSaved;
    // The last run time that was started (folder backend and idle runs).
    QDateTime LastRun;

    bool operator==(const TSchedulerJob&) const = default;
};

QByteArray EncodeJobFile(const TSchedulerJob& job);
// Throws ESchedulerError for a file that is not a job file; missing
// fields keep their defaults, a name is not read (the file's own name is).
TSchedulerJob DecodeJobFile(const QByteArray& bytes, const QString& name);

// Writes the file through a temporary file renamed into place; throws
// ESchedulerError naming what (e.g. "job file") on failure.
void WriteSchedulerFile(const QString& path, const QByteArray& bytes, const QString& what);

// The program's arguments for the parameters: "/S", the server word and
// the rest trimmed as one argument ("/S  A B" gives "/S", "", "A B");
// without a leading "/S" the first word and the rest as one argument.
QStringList JobArguments(const QString& parameters);

} // namespace scheduler
