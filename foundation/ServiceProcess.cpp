/*
 * Decides from command line and environment whether the process is a service, and keeps one answer
 * in an atomic that threads share.
 */
#include "foundation/ServiceProcess.h"

#include "foundation/CommandLine.h"

#include <QCoreApplication>

#include <atomic>

namespace {

enum : int { Undecided = -1 };
std::atomic<int> decidedService{Undecided};

} // namespace

bool IsServiceProcess(const QStringList& arguments, const QProcessEnvironment& environment)
{
    if (FindCmdLineSwitch(arguments, QStringLiteral("install"))
        || FindCmdLineSwitch(arguments, QStringLiteral("uninstall")))
        return true;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!environment.value(QLatin1String(variable)).isEmpty())
            return false;
    return true;
}

bool IsServiceProcess()
{
    // Without an application object the arguments are empty, so a first IsService call made that
    // early is settled by the environment alone.
    const QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList();
    return IsServiceProcess(arguments, QProcessEnvironment::systemEnvironment());
}

bool IsService()
{
    int decided = decidedService.load();
    if (decided == Undecided) {
        int expected = Undecided;
        // Stores only while still undecided, so a SetIsService or another thread that got in first
        // wins; the reload picks up that value.
        decidedService.compare_exchange_strong(expected, IsServiceProcess() ? 1 : 0);
        decided = decidedService.load();
    }
    return decided == 1;
}

void SetIsService(bool isService) { decidedService.store(isService ? 1 : 0); }
