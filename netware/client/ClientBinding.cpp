/*
 * Answers whether the client libraries count as present, and stops the program with a warning when
 * a call needs a missing one. The four libraries share one answer, taken from the configured
 * endpoint. In UnboundClientEntry, warningState lets one thread show the window while the others
 * wait, and then each caller gets the exception. The tick-timeout test at the end stands apart
 * from this.
 */
#include "netware/client/ClientBinding.h"

#include "foundation/ExThread.h"
#include "foundation/FatalError.h"
#include "foundation/MainThreadDispatcher.h"
#include "platform/Ticks.h"
#include "netware/client/SimLink.h"

#include <atomic>

namespace nwclient {

namespace {
// The state only moves forward, from NotShown through Showing to Shown, so the window is claimed
// by one caller per process.
enum WarningState { NotShown, Showing, Shown };
std::atomic<int> warningState{NotShown};
} // namespace

bool isLibraryLoaded(ClientLibrary)
{
    // All four stand for the one simulator link.
    return configuredEndpoint().has_value();
}

QString libraryLabel(ClientLibrary library)
{
    switch (library) {
    case ClientLibrary::CalWin32: return QStringLiteral("CalWin32");
    case ClientLibrary::ClxWin32: return QStringLiteral("ClxWin32");
    case ClientLibrary::Lgnw9532: return QStringLiteral("Lgnw9532");
    case ClientLibrary::NetWin32: return QStringLiteral("NetWin32");
    }
    return {};
}

QString libraryStatusLines()
{
    QString lines;
    for (ClientLibrary lib : {ClientLibrary::CalWin32, ClientLibrary::ClxWin32, ClientLibrary::Lgnw9532,
                              ClientLibrary::NetWin32}) {
        lines += libraryLabel(lib);
        lines += isLibraryLoaded(lib) ? QStringLiteral(": Loaded") : QStringLiteral(": Not Loaded!");
        lines += u'\r';
    }
    return lines;
}

QString clientWarningCaption()
{
    return QStringLiteral("NetWare Client Libraries not Loaded...");
}

QString clientWarningText()
{
    return QStringLiteral("The program needs Novell Client to be installed on this machine.\r\n"
                          "You may freely download it from:");
}

QString clientDownloadAddress()
{
    return QStringLiteral("https://www.novell.com/download");
}

void ShowClientWarning()
{
    QString text = clientWarningText() + QStringLiteral("\n") + clientDownloadAddress() + QStringLiteral("\n\n") +
                   libraryStatusLines();
    ShowMessageBox(text, clientWarningCaption(), MessageBoxKind::Warning);
    TerminateApplication();
}

void UnboundClientEntry()
{
    // Exactly one caller shows the window; others that arrive meanwhile wait
    // until it has been shown. The wait runs the main thread's queue, so a
    // main thread waiting here lets a worker's window through.
    int expected = NotShown;
    if (warningState.compare_exchange_strong(expected, Showing)) {
        ExSynchronize([] { ShowClientWarning(); });
        warningState = Shown;
        // Shown is stored before the wake-up, so a main thread waiting in the other branch finds
        // its condition true.
        MainThreadDispatcher::Wake();
    } else {
        WaitForCondition([] { return warningState.load() == Shown; }, -1);
    }
    throw Exception(QStringLiteral("NWCLIENT: Uninitialized procedure called"));
}

bool clientWarningShown()
{
    // Showing counts too, so this is true while the window is still open.
    return warningState.load() != NotShown;
}

bool IsTickTimeoutElapsed(std::uint32_t startTick, std::uint32_t timeoutMs)
{
    std::uint32_t now = platform::ticks::now();
    // A counter below its start counts as elapsed, and the check keeps the unsigned subtraction
    // from wrapping. With start 1000 and timeout 500, tick 1500 gives false and 1501 true.
    if (now < startTick)
        return true;
    return timeoutMs < now - startTick;
}

} // namespace nwclient
