// Child program for the crash-report tests: foundation_crash_child signal|throw
#include "foundation/CrashHandler.h"
#include "foundation/Exception.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

namespace {
// Installs the crash handler, prints the path of the crash report, then ends itself on purpose: by
// an uncaught exception when the argument is "throw", otherwise by SIGSEGV.
class EBrokenInvariant : public Exception {
public:
    using Exception::Exception;
};

[[gnu::noinline]] void faultingFunction(const QString& how)
{
    if (how == QLatin1String("throw"))
        throw EBrokenInvariant(QStringLiteral("the index went wrong"));
    std::raise(SIGSEGV);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InstallCrashHandler();
    std::printf("%s\n", CrashReportPath().toUtf8().constData());
    // A crash does not flush stdio buffers, so the path would be lost without this.
    std::fflush(stdout);
    faultingFunction(app.arguments().value(1));
    return 0;
}
