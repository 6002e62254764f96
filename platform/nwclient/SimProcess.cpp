/*
 * Runs the simulator as a child process and learns its port through a file: start asks for port 0,
 * then polls nwsim.port until a nonzero number appears, the child ends or the time is up. endpoint
 * then gives the loopback address, and stop, which start and the destructor also call, ends the
 * child.
 */
#include "platform/nwclient/SimProcess.h"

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
    // A file left by an earlier run would otherwise be read at once and give its old port.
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
    // The wait for the port gets a full timeoutMs of its own, so start may take about twice that.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            port_ = static_cast<quint16>(f.readAll().trimmed().toUInt());
            // An empty file converts to 0, which means keep polling.
            if (port_ != 0)
                return true;
        }
        if (process_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("the simulator ended with exit code %1").arg(process_->exitCode());
            process_.reset();
            return false;
        }
        // Serves as the pause between polls and returns early when the child ends.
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
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

} // namespace nwclient
