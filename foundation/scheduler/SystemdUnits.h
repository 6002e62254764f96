#pragma once
// The user units of a job: "<unit>.service" runs the job's program once,
// "<unit>.timer" starts it at the trigger's times.
#include "foundation/scheduler/SchedulerJob.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace scheduler {

// One argument of ExecStart=: always in double quotes, with "\" and '"'
// escaped by a backslash, '%' doubled (specifiers) and '$' doubled
// (variables); a control character is written as \n, \t or \xNN.
QString QuoteExecArgument(const QString& argument);
// The program of ExecStart=: quoted, '%' doubled; systemd takes '$' in it
// as it is and refuses a program path with a quote, a backslash or a
// control character, which is an ESchedulerError here.
QString QuoteExecProgram(const QString& program);
// The value of Environment= for one assignment ("NAME=value" quoted).
QString QuoteEnvironmentAssignment(const QString& name, const QString& value);
// A value whose specifiers are doubled (WorkingDirectory=, Description=).
QString EscapeSpecifiers(const QString& value);

// "kalmora-job-" and the job name without ".job", escaped as
// systemd-escape does ("kltsk 1.job" -> "kalmora-job-kltsk\x201").
QString JobUnitName(const QString& jobName);

// The OnCalendar= expressions that fire at the trigger's run times after
// now: day patterns bounded below by the begin date where the calendar can
// say it, else (intervals above 1, end dates, repetitions past midnight,
// "last week", once) the dates themselves for the next three years (at
// most 2000 runs). Empty for the non-calendar types.
QStringList OnCalendarLines(const TTaskTrigger& trigger, const QDateTime& now);

// The two unit files' texts. kalmoraHome: KALMORA_HOME to pass on (empty:
// none).
QString ServiceUnitText(const TSchedulerJob& job, const QString& kalmoraHome);
// Empty when the trigger never fires from a timer ("When idle", a job
// without trigger, a disabled trigger).
QString TimerUnitText(const TSchedulerJob& job, const QDateTime& now);

} // namespace scheduler
