#pragma once
// What the scheduler's tests share: reading the stand-in executor's
// records and asking systemd-analyze for a calendar's times.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace schedulertest {

// The argument lists the argv recorder wrote, argv[0] first.
inline QList<QStringList> ReadArgvRecords(const QString& path)
{
    QList<QStringList> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList arguments;
        for (const QByteArray& argument : line.split('\0'))
            arguments << QString::fromUtf8(argument);
        arguments.removeLast(); // after the last NUL
        records << arguments;
    }
    return records;
}

// The first count times after base at which any of the expressions
// elapses, as systemd-analyze calendar tells them.
inline QList<QDateTime> SystemdCalendarTimes(const QStringList& expressions, const QDateTime& base, int count,
                                             QString* error = nullptr)
{
    QStringList arguments{QStringLiteral("calendar"),
                          QStringLiteral("--base-time=") + base.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                          QStringLiteral("--iterations=%1").arg(count)};
    arguments += expressions;
    QProcess process;
    process.start(QStringLiteral("systemd-analyze"), arguments);
    process.waitForFinished(30000);
    if (process.exitCode() != 0 && error)
        *error = QString::fromLocal8Bit(process.readAllStandardError());
    static const QRegularExpression elapse(
        QStringLiteral(R"((?:Next elapse|Iter\. #\d+): \w+ (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d))"));
    QList<QDateTime> times;
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    for (auto it = elapse.globalMatch(output); it.hasNext();)
        times << QDateTime::fromString(it.next().captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.size() > count)
        times.resize(count);
    return times;
}

} // namespace schedulertest
