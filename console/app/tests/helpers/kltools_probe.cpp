// The console's program body with what its tests need around it, started
// as "kltools" from a test's program folder. Message boxes go to standard
// error ("MessageBox <caption>: <text>") instead of waiting for a click,
// and the environment asks for one fault:
//
//   KLTOOLS_PROBE_FAULT=formcreate    FormCreate raises after its steps
//   KLTOOLS_PROBE_FAULT=stuck-thread  a worker thread ignores every stop
//   KLTOOLS_PROBE_FAULT=modal         a modal dialog is open once shown
//
// Once its window shows it says "Window shown: visible" (or "minimized"),
// and when "kltools.close" appears beside it, it closes its window twice
// in a row, as a quick double "Exit" would.
#include "console/app/ConsoleProgram.h"
#include "console/app/KLMainForm.h"
#include "foundation/Exception.h"
#include "foundation/ExThread.h"
#include "foundation/FatalError.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

QByteArray Fault() { return qgetenv("KLTOOLS_PROBE_FAULT"); }

void BoxesToStandardError()
{
    SetMessageBoxHandler([](const QString& text, const QString& caption, MessageBoxKind) {
        QString line = text;
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        std::fprintf(stderr, "MessageBox %s: %s\n", qPrintable(caption), qPrintable(line));
        std::fflush(stderr);
    });
}

// A worker that never looks at its stop.
class TStuckThread : public TExThread {
public:
    TStuckThread() : TExThread(false, QStringLiteral("Stuck Probe Thread")) {}

protected:
    void Execute() override
    {
        for (;;)
            QThread::msleep(50);
    }
};

std::shared_ptr<TStuckThread>& Stuck()
{
    static std::shared_ptr<TStuckThread> thread;
    return thread;
}

} // namespace

int main(int argc, char** argv)
{
    TConsoleProgramOptions options;
    options.formCreateExtension = [](TKLMainForm&) {
        BoxesToStandardError();
        if (Fault() == "formcreate")
            throw Exception(QStringLiteral("Injected failure in the window's creation"));
    };
    options.afterShow = [](TKLMainForm& window) {
        std::fprintf(stderr, "Window shown: %s\n", window.isMinimized() ? "minimized" : "visible");
        std::fflush(stderr);
        auto* poll = new QTimer(&window);
        QPointer<TKLMainForm> target(&window);
        QObject::connect(poll, &QTimer::timeout, [target] {
            QFile request(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kltools.close")));
            if (!target || !request.exists())
                return;
            request.remove();
            QMetaObject::invokeMethod(target.data(), [target] { if (target) target->close(); }, Qt::QueuedConnection);
            QMetaObject::invokeMethod(target.data(), [target] { if (target) target->close(); }, Qt::QueuedConnection);
        });
        poll->start(50);
        if (Fault() == "stuck-thread")
            Stuck() = TExThread::Create<TStuckThread>();
        if (Fault() == "modal")
            QTimer::singleShot(0, [] {
                QDialog dialog;
                dialog.setObjectName(QStringLiteral("ProbeModalDialog"));
                std::fprintf(stderr, "Modal dialog open\n");
                std::fflush(stderr);
                dialog.exec();
                std::fprintf(stderr, "Modal dialog closed\n");
                std::fflush(stderr);
            });
    };
    return RunConsoleProgram(argc, argv, options);
}
