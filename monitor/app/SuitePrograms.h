#pragma once
// Starting the suite's other programs (kltools, Trendbook, pgview) from
// the program's folder, without waiting for them.
#include <QString>
#include <QStringList>

class TExecFile;

// Each start sets its own parameters, so that nothing of an earlier start
// reaches this one. True when the program started.
bool StartSuiteProgram(TExecFile& starter, const QString& folder, const QString& program,
                       const QStringList& arguments);
