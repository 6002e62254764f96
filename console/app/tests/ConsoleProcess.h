#pragma once
// A program folder of the console's tests: copies of a console (the real
// kltools or its probe) and of the monitor's stand-in as "klmon", a
// simulator for them, and a console run with its output.
#include "LocalUpdateCheck.h"
#include "foundation/MonitorConnection.h"
#include "platform/NamedEvent.h"
#include "platform/Process.h"
#include "netware/client/SimProcess.h"
#include "testsupport/HomeMonitor.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <utility>
#include <vector>

namespace consoletest {

enum class ConsoleKind { Product, Probe };

inline QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ProgramFolder {
public:
    // More arguments of the simulator (its portal) may follow "--reset".
    bool Prepare(const QStringList& simulatorArguments = {})
    {
        if (!dir_.isValid())
            return Fail(QStringLiteral("no temporary folder"));
        if (!sim_.start(QStringLiteral(KAL_NWSIM_PATH), QStringLiteral(KAL_NWSIM_SCENARIO), dir_.filePath("nwsim"),
                        QStringList{QStringLiteral("--reset")} + simulatorArguments))
            return Fail(QStringLiteral("the simulator did not start: ") + sim_.errorText());
        KeepUpdateCheckLocal();
        // The stand-in takes any free port and stores it where the console
        // looks for it.
        QFile::remove(platform::NamedEvent::filePathFor(MonitorSyncEventName));
        return true;
    }
    QString Error() const { return error_; }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString SimulatorEndpoint() const { return sim_.endpoint(); }

    bool AddConsole(ConsoleKind kind)
    {
        const QString source = kind == ConsoleKind::Product ? QStringLiteral(KAL_KLTOOLS_PATH)
                                                            : testsupport::helperPath(QStringLiteral("kltools_probe"));
        // The help viewer beside it, as in the build's folder.
        const QString vuedoc = QFileInfo(QStringLiteral(KAL_KLTOOLS_PATH)).absolutePath() + QStringLiteral("/Vuedoc");
        if (QFileInfo::exists(vuedoc) && !QFile::link(vuedoc, Path(QStringLiteral("Vuedoc"))))
            return false;
        // The help files where a copied program finds them: its current
        // folder (the build's share folder is not beside the copy).
        const QDir help(QFileInfo(QStringLiteral(KAL_KLTOOLS_PATH)).absolutePath() +
                        QStringLiteral("/../share/kalmora/help"));
        for (const QString& file : help.entryList({QStringLiteral("*.chm")}, QDir::Files))
            if (!QFile::link(help.filePath(file), Path(file)))
                return false;
        return QFile::copy(source, Path(QStringLiteral("kltools")));
    }
    bool AddMonitor(const QString& config = QStringLiteral(R"({"servers": [{"id": 1, "name": "FS1", "tree": "CORP", "state": 3}]})"))
    {
        QFile json(Path(QStringLiteral("klmon.json")));
        if (!json.open(QIODevice::WriteOnly) || json.write(config.toUtf8()) < 0)
            return false;
        return QFile::copy(testsupport::helperPath(QStringLiteral("klmon_double")), Path(QStringLiteral("klmon")));
    }
#ifdef KAL_KLMON_PATH
    // The real monitor as "klmon" of the folder (a link, so it finds its
    // own data beside the build's programs); its servers come from the
    // test's private registry.
    bool AddRealMonitor()
    {
        realMonitor_ = true;
        return QFile::link(QStringLiteral(KAL_KLMON_PATH), Path(QStringLiteral("klmon")));
    }
#endif
    // Starts the stand-in as a user would, and waits until it is ready.
    bool StartMonitorOurselves(bool waitUntilReady = true)
    {
        try {
            monitorPid_ = platform::process::startProgram(Path(QStringLiteral("klmon")), {});
        } catch (const std::exception&) {
            return false;
        }
        return !waitUntilReady || platform::NamedEvent::createOrOpen(MonitorSyncEventName).wait(15000);
    }
    // Ends the monitor of the test's home that still runs: the one started
    // here, or the one the test's console or connect started.
    void StopMonitor()
    {
        const qint64 pid = platform::process::isRunning(monitorPid_) ? monitorPid_ : testsupport::HomeMonitorPid(1000);
        if (pid <= 0)
            return;
        if (realMonitor_)
            ::kill(pid_t(pid), SIGTERM);
        else
            Command(QStringLiteral("exit"));
        if (!platform::process::waitForExit(pid, 5000))
            ::kill(pid_t(pid), SIGKILL);
        platform::process::waitForExit(pid, 5000);
    }
    qint64 MonitorPid() const { return monitorPid_; }

    void Command(const QString& command)
    {
        QFile file(Path(QStringLiteral("klmon.command.tmp")));
        if (file.open(QIODevice::WriteOnly))
            file.write(command.toUtf8());
        file.close();
        QFile::rename(file.fileName(), Path(QStringLiteral("klmon.command")));
    }

    // The arguments of each start of the stand-in, one entry per start.
    QStringList MonitorStarts() const
    {
        QStringList lines = ReadText(Path(QStringLiteral("klmon.starts"))).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    bool WaitForMonitorStarts(int count, int timeoutMs = 15000) const
    {
        return testsupport::waitUntil([&] { return MonitorStarts().size() >= count; }, timeoutMs);
    }
    int CallCount(const QString& call) const
    {
        return int(ReadText(Path(QStringLiteral("klmon.calls"))).split(QLatin1Char('\n')).count(call));
    }
    bool WaitForCalls(const QString& call, int count, int timeoutMs) const
    {
        return testsupport::waitUntil([&] { return CallCount(call) >= count; }, timeoutMs);
    }

private:
    bool Fail(const QString& text)
    {
        error_ = text;
        return false;
    }

    QTemporaryDir dir_;
    nwclient::SimProcess sim_;
    qint64 monitorPid_ = 0;
    bool realMonitor_ = false;
    QString error_;
};

class ConsoleRun {
public:
    ConsoleRun(ProgramFolder& folder, QStringList arguments, std::vector<std::pair<QString, QString>> environment = {})
        : folder_(folder), arguments_(std::move(arguments))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KALMORA_NWSIM"), folder.SimulatorEndpoint());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto& [name, value] : environment)
            env.insert(name, value);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setWorkingDirectory(folder.Path(QString()));
    }
    ~ConsoleRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool Start()
    {
        process_.start(folder_.Path(QStringLiteral("kltools")), arguments_);
        return process_.waitForStarted(10000);
    }
    bool Running() const { return process_.state() == QProcess::Running; }
    QString Output()
    {
        output_ += QString::fromUtf8(process_.readAll());
        return output_;
    }
    bool WaitForLine(const QString& text, int timeoutMs)
    {
        return testsupport::waitUntil([&] { return Output().contains(text); }, timeoutMs);
    }
    bool WaitForEnd(int timeoutMs)
    {
        const bool ended = testsupport::waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
        Output();
        return ended;
    }
    int ExitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }
    // The probe closes its window (twice, quickly) when it finds this file.
    void Close()
    {
        QFile file(folder_.Path(QStringLiteral("kltools.close")));
        file.open(QIODevice::WriteOnly);
    }

private:
    ProgramFolder& folder_;
    QStringList arguments_;
    QProcess process_;
    QString output_;
};

// The shutdown traced its 19 steps once, in order.
inline void ExpectOneOrderedShutdown(const QString& output)
{
    static const QRegularExpression step(QStringLiteral("^Shutdown (\\d\\d)/19: "),
                                         QRegularExpression::MultilineOption);
    QList<int> steps;
    for (auto it = step.globalMatch(output); it.hasNext();)
        steps.append(it.next().captured(1).toInt());
    QList<int> expected;
    for (int i = 1; i <= 19; ++i)
        expected.append(i);
    EXPECT_EQ(steps, expected) << output.toStdString();
}

} // namespace consoletest
