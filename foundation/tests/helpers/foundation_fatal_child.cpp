// Child program for the fatal-error tests:
//   foundation_fatal_child <mode> <text> [twice]
// reports a fatal error in the given termination mode and tells on
// standard output what happened afterwards.
#include "foundation/FatalError.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    SetTerminationMode(args[1].toInt());
    SetTerminationHook([](const QString& text) {
        std::printf("hook: %s\n", text.toUtf8().constData());
        std::fflush(stdout);
        throw std::runtime_error("the hook's own failure is swallowed");
    });
    FatalAppError(args[2]);
    std::printf("after first\n");
    if (args.size() > 3) {
        FatalAppError(QStringLiteral("second"));
        std::printf("after second\n");
    }
    std::fflush(stdout);
    if (args[1] == QLatin1String("2"))
        return app.exec() == 0 ? 7 : 8; // mode 2 asks the loop to quit
    return 0;
}
