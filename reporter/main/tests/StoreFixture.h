#pragma once
// A private Reports store for the list, wizard and main-window tests:
// templates and reports written with the reporter's own writers.
#include "reporter/ReporterState.h"
#include "reporter/model/PgvFolders.h"
#include "reporter/model/PgvReport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <functional>

namespace storetest {

inline QString Reports() { return reporter::ReportsFolder(); }

// chattr on the path, quietly; its exit code.
inline int Chattr(const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("chattr"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

inline void ClearStore()
{
    // An immutable folder left by a failed run would keep the store.
    if (QFileInfo::exists(Reports()))
        Chattr({QStringLiteral("-R"), QStringLiteral("-i"), Reports()});
    QDir(Reports()).removeRecursively();
    QDir().mkpath(Reports());
}

// A template in Reports/<folder>/template.dtp.
inline QString WriteTemplate(const QString& folder, qint32 id, const QString& name, const QString& description = {})
{
    TPgvReportTemplate t;
    t.SetId(id);
    t.SetName(name);
    t.SetDescription(description);
    const QString dir = QDir(Reports()).filePath(folder);
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(QStringLiteral("template.dtp"));
    t.SaveToFile(file);
    return file;
}

// A report of the template for the servers on the date, as <file> in the
// template's year folder.
inline QString WriteReport(qint32 id, const QDate& date, const QString& file, const QStringList& servers)
{
    TPgvReport r;
    r.SetId(id);
    r.SetReportDate(QDateTime(date, QTime(0, 0)));
    QList<TServerEntry> entries;
    for (const QString& s : servers)
        entries.append({s, 1});
    r.SetServers(entries);
    const QString dir = QDir(TemplateFolder(id)).filePath(QString::number(date.year()));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(file);
    r.SaveToFile(path);
    return path;
}

// Waits on the signal until the condition holds (at most timeoutMs).
inline bool WaitFor(QSignalSpy& spy, const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        spy.wait(int(std::max<qint64>(1, timeoutMs - timer.elapsed())));
    }
    return true;
}

inline QString BuildFile(const QString& name) { return QStringLiteral(QT_TESTCASE_BUILDDIR) + u'/' + name; }

} // namespace storetest
