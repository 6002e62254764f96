#pragma once
// The end of a report run: the run's lines wrapped in a date block and
// filed in the task's report folder (<data folder>/Reports/<task>/).
//
// A plain task writes a new "<task> NNNNNN.xml" (the first free number from
// 0). An incremental task keeps one file, named in the task: each run
// inserts its block before the closing "</diskreport>" line. When that
// file is missing, empty or does not end with "</diskreport>", a new
// numbered file is started, named in the task, and the task is saved.
// Files are ANSI text with CR LF, written to a temporary file and renamed.
#include <QDateTime>
#include <QString>
#include <QStringList>

class TTaskBase;
class TTaskReport;

// The report file's full name. Raises Exception when it cannot be written.
QString FinishTaskReport(TTaskReport& task, const TTaskBase& taskStore,
                         const QDateTime& when = QDateTime::currentDateTime());

// "<task> NNNNNN.xml" in the folder with the first number from 0 that has no file.
QString NewReportFileName(const QString& folder, const QString& taskName);
