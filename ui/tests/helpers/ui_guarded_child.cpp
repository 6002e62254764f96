// Child program: an event handler throws an expected failure, then a
// fault; the program must survive both and say so.
#include "foundation/Exception.h"
#include "foundation/FatalError.h"
#include "ui/GuardedApplication.h"

#include <QTimer>

#include <cstdio>

class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    SetMessageBoxHandler([](const QString& text, const QString&, MessageBoxKind) {
        std::printf("box: %s\n", qPrintable(text));
    });
    QTimer::singleShot(0, [] { throw EFOpenError(QStringLiteral("Cannot open file \"x.tsk\"")); });
    QTimer::singleShot(10, [] { throw std::logic_error("broken invariant"); });
    QTimer::singleShot(20, [&] {
        std::printf("still running\n");
        app.quit();
    });
    return app.exec();
}
