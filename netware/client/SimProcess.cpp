/*
 * Runs the simulator as a child process and learns from a file it writes which ports it listens
 * on. start() launches it and polls that file until a port appears, the process ends or time runs
 * out; endpoint() and portalPort() then answer from what was read. One object holds at most one
 * process, and both start() and the destructor go through stop().
 */
#include "netware/client/SimProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace nwclient {

SimProcess::~SimProcess()
{
    stop();
}

bool SimProcess::start(const QString& program, const QString& scenario, const QString& dataFolder,
                       const QStringList& extraArgs, int timeoutMs)
{
    stop();
    QDir().mkpath(dataFolder);
    QString portFile = QDir(dataFolder).filePath(QStringLiteral("nwsim.port"));
    // A file left by an earlier run would otherwise be taken for this one's and give a dead port.
    QFile::remove(portFile);
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QStringLiteral("--scenario"), scenario,   QStringLiteral("--data"), dataFolder,
                     QStringLiteral("--port"),     QStringLiteral("0"), QStringLiteral("--port-file"), portFile};
    if (testControl_)
        args << QStringLiteral("--test-control");
    process_->start(program, args + extraArgs);
    if (!process_->waitForStarted(timeoutMs)) {
        error_ = process_->errorString();
        process_.reset();
        return false;
    }
    // The wait for the port gets a full timeoutMs of its own, after the wait for the process to
    // start.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            // The wire's port on the first line, then the web portals'.
            const QList<QByteArray> lines = f.readAll().split('\n');
            // An empty or non-numeric first line gives 0, which means not ready yet, and the loop
            // reads the file again.
            port_ = static_cast<quint16>(lines.value(0).trimmed().toUInt());
            portals_.clear();
            for (const QByteArray& line : lines) {
                const QList<QByteArray> w = line.trimmed().split(' ');
                // For example, "portal fs1 a 81 b 444" stores 81 and 444 under FS1; lines of
                // another shape are skipped.
                if (w.size() == 6 && w[0] == "portal")
                    portals_.insert(QString::fromUtf8(w[1]).toUpper(),
                                    {static_cast<quint16>(w[3].toUInt()), static_cast<quint16>(w[5].toUInt())});
            }
            if (port_ != 0)
                return true;
        }
        if (process_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("the simulator ended with exit code %1").arg(process_->exitCode());
            process_.reset();
            return false;
        }
        // Paces the polling at 10 ms and lets QProcess notice the child's end without an event
        // loop, which the state check above depends on.
        process_->waitForFinished(10);
    }
    error_ = QStringLiteral("the simulator did not start listening");
    stop();
    return false;
}

void SimProcess::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        // The child gets five seconds to end by itself before it is killed.
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
    port_ = 0;
}

QString SimProcess::endpoint() const
{
    // After stop() the port is 0, which parseEndpoint refuses.
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

quint16 SimProcess::portalPort(const QString& server, bool secure) const
{
    // Names are stored in upper case, so the lookup ignores case; an unknown server gives 0.
    const auto it = portals_.constFind(server.toUpper());
    if (it == portals_.constEnd())
        return 0;
    return secure ? it->second : it->first;
}

} // namespace nwclient
