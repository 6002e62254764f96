/*
 * Gets a module's files onto a server and lets a page wait for the server without freezing.
 * Copying looks the module name up, then reads and writes one file at a time and stops at the
 * first failure. Both waits run on one polling loop that handles events between checks.
 */
#include "console/pages/scripts/ToolModules.h"

#include "netware/NWErrors.h"
#include "netware/NlmMgr.h"
#include "netware/client/ServerFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>

QString CopyModuleToServer(ConnRef ref, const QString& name, const QStringList& extraFiles)
{
    const auto desc = NlmMgr().FindNlm(name, 0);
    if (!desc)
        return QStringLiteral("%1 is not known to the NLM manager").arg(name);
    const QString folder = QStringLiteral("\\\\") + GetConnServerName(ref) + QStringLiteral("\\SYS\\SYSTEM\\");
    for (const QString& file : QStringList{desc->FileName} + extraFiles) {
        QFile local(QDir(NlmMgr().NlmFolder()).filePath(file));
        if (!local.open(QIODevice::ReadOnly))
            return QStringLiteral("Cannot copy %1: %2").arg(file, local.errorString());
        if (nwclient::NWCCODE rc = nwclient::WriteServerFile(folder + file, local.readAll()); rc != 0)
            return QStringLiteral("Cannot copy %1 to %2: %3").arg(file, folder, NWErrorText(rc));
    }
    return {};
}

void WaitProcessingEvents(int ms)
{
    WaitProcessingEventsUntil([] { return false; }, ms);
}

bool WaitProcessingEventsUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        // Asking before looking at the clock gives done() at least one call, even with ms at 0,
        // and one more after the last sleep.
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // processEvents returns once nothing is pending, so this pause keeps the loop from
        // spinning; with 30 ms left it sleeps 30, not 100.
        QThread::msleep(std::min<qint64>(100, std::max<qint64>(1, deadline.remainingTime())));
    }
}
