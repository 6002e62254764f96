// Calls a client-library entry from two worker threads at once in a process
// where the libraries are not loaded, and reports on standard output what
// the warning window showed and what each call raised.
#include "foundation/FatalError.h"
#include "foundation/MainThreadDispatcher.h"
#include "netware/client/NWClient.h"

#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    qunsetenv("KALMORA_NWSIM");
    QCoreApplication app(argc, argv);
    std::atomic<int> boxes{0};
    std::atomic<bool> boxOnMainThread{false};
    SetMessageBoxHandler([&](const QString& text, const QString& caption, MessageBoxKind) {
        ++boxes;
        boxOnMainThread = IsMainThread();
        std::printf("CAPTION %s\nTEXT %s\n", qPrintable(caption), qPrintable(QString(text).replace(u'\r', u'|')));
    });
    std::atomic<int> done{0};
    auto call = [&] {
        try {
            std::uint32_t it = 0;
            nwclient::ConnRef ref = 0;
            nwclient::ScanConnRefs(it, ref);
            std::printf("RETURNED\n");
        } catch (const Exception& e) {
            std::printf("RAISED %s\n", qPrintable(e.message()));
        }
        ++done;
    };
    std::thread a(call), b(call);
    WaitForCondition([&] { return done.load() == 2; }, 20000);
    a.join();
    b.join();
    call(); // a later call raises without a window
    std::printf("BOXES %d\nMAIN %d\nTERMINATED %d\n", boxes.load(), boxOnMainThread ? 1 : 0,
                ApplicationTerminated() ? 1 : 0);
    return 0;
}
