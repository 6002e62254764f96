// A klmon of another home of the same user, running while the suite runs:
// the end-to-end tests start monitors of their own homes beside it and
// must neither reach nor signal it.
//
//   kal_foreign_monitor start <klmon> <home>   starts it hidden in <home>
//                                               (made afresh) and waits
//                                               until it is ready
//   kal_foreign_monitor check <home>           fails unless the monitor it
//                                               started still runs, holds
//                                               its home's lock and answers
//                                               at the port its home
//                                               stores; then ends it
//
// The monitor's process id and start time are kept in <home>/klmon.pid, so
// the check ends only the process the start began.
#include "foundation/KlMonClient.h"
#include "foundation/MonitorConnection.h"
#include "foundation/MonitorInstance.h"
#include "foundation/RemoteKlClient.h"
#include "foundation/ServerPort.h"
#include "platform/NamedEvent.h"
#include "platform/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstdio>

namespace {

// The home's folders, as a test program sets its own.
void UseHome(const QString& home)
{
    const QByteArray root = QFile::encodeName(home);
    qputenv("KALMORA_HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/xdg-config");
    qputenv("XDG_DATA_HOME", root + "/xdg-data");
    qputenv("XDG_RUNTIME_DIR", root + "/xdg-runtime");
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString PidFile(const QString& home) { return QDir(home).filePath(QStringLiteral("klmon.pid")); }

struct Started {
    qint64 pid = -1;
    quint64 startTime = 0;
};

Started ReadStarted(const QString& home)
{
    QFile file(PidFile(home));
    Started started;
    if (!file.open(QIODevice::ReadOnly))
        return started;
    const QList<QByteArray> words = file.readAll().simplified().split(' ');
    if (words.size() == 2) {
        started.pid = words[0].toLongLong();
        started.startTime = words[1].toULongLong();
    }
    return started;
}

// True while the process the start began runs (not another of that id).
bool StillRuns(const Started& started)
{
    const auto stat = platform::process::readStat(started.pid);
    return stat && stat->startTime == started.startTime && platform::process::isRunning(started.pid);
}

void Stop(const Started& started)
{
    if (!StillRuns(started))
        return;
    ::kill(pid_t(started.pid), SIGTERM);
    if (!platform::process::waitForExit(started.pid, 20000) && StillRuns(started))
        ::kill(pid_t(started.pid), SIGKILL);
    platform::process::waitForExit(started.pid, 5000);
}

int Fail(const QString& text)
{
    std::fprintf(stderr, "foreign klmon: %s\n", qPrintable(text));
    return 1;
}

int Start(const QString& klmon, const QString& home)
{
    Stop(ReadStarted(home)); // one a run of ours left behind
    QDir(home).removeRecursively();
    if (!QDir().mkpath(home + QStringLiteral("/xdg-runtime")) ||
        !QFile::setPermissions(home + QStringLiteral("/xdg-runtime"),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return Fail(QStringLiteral("cannot make the home ") + home);
    UseHome(home);
    // Detached, with its output in the home: the test's own output ends
    // when this program ends.
    QProcess process;
    process.setProgram(klmon);
    process.setArguments({QStringLiteral("-Embedding")});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QDir(home).filePath(QStringLiteral("klmon.out")));
    process.setStandardErrorFile(QDir(home).filePath(QStringLiteral("klmon.out")), QIODevice::Append);
    Started started;
    if (!process.startDetached(&started.pid) || started.pid <= 0)
        return Fail(QStringLiteral("cannot start %1: %2").arg(klmon, process.errorString()));
    if (const auto stat = platform::process::readStat(started.pid))
        started.startTime = stat->startTime;
    QFile file(PidFile(home));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray::number(started.pid) + ' ' + QByteArray::number(started.startTime) + '\n') < 0)
        return Fail(QStringLiteral("cannot write ") + file.fileName());
    file.close();
    if (!WaitMonitorSyncEvent(60000))
        return Fail(QStringLiteral("the monitor did not get ready"));
    if (RunningMonitorPid() != started.pid)
        return Fail(QStringLiteral("the monitor does not hold its home's lock"));
    std::printf("foreign klmon %lld runs in %s at port %d\n", started.pid, qPrintable(home),
                ReadServerPort(KlMonServerPortKey, KlMonDefaultPort));
    return 0;
}

int Check(const QString& home)
{
    UseHome(home);
    const Started started = ReadStarted(home);
    if (started.pid <= 0)
        return Fail(QStringLiteral("it was not started"));
    struct Ender {
        Started started;
        ~Ender() { Stop(started); }
    } ender{started};
    if (!StillRuns(started))
        return Fail(QStringLiteral("the monitor %1 of %2 was ended while the tests ran").arg(started.pid).arg(home));
    if (RunningMonitorPid() != started.pid)
        return Fail(QStringLiteral("the monitor no longer holds its home's lock"));
    try {
        const std::shared_ptr<IRemoteClientEx> client = CreateMonitorClient();
        if (!client->Connect())
            return Fail(QStringLiteral("the monitor does not answer at its home's port"));
        const auto services = TRemoteKlClient::Create(client, {});
        if (!services || !services->CheckStatus())
            return Fail(QStringLiteral("the monitor does not serve its list"));
    } catch (const std::exception& e) {
        return Fail(QString::fromUtf8(e.what()));
    }
    std::printf("foreign klmon %lld of %s lived on\n", started.pid, qPrintable(home));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("start"))
        return Start(args[1], args[2]);
    if (args.size() == 2 && args[0] == QLatin1String("check"))
        return Check(args[1]);
    std::fprintf(stderr, "usage: kal_foreign_monitor start <klmon> <home> | check <home>\n");
    return 2;
}
