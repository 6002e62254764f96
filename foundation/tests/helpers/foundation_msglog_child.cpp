// Child process of the message log tests: a program with the process-wide
// log, started with or without the switch "t".
//
//   foundation_msglog_child [-t|/T] lines <count> <source>
//       logs <count> warnings and one information (below the threshold)
//   foundation_msglog_child [-t|/T] routes
//       a synchronized call that throws, a crash report, then a fatal error
#include "foundation/CrashHandler.h"
#include "foundation/Exception.h"
#include "foundation/ExThread.h"
#include "foundation/FatalError.h"
#include "foundation/MessageLog.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    InitMessageLog();
    QStringList args = QCoreApplication::arguments().mid(1);
    args.removeIf([](const QString& a) { return a.compare(QStringLiteral("-t"), Qt::CaseInsensitive) == 0
                                                || a.compare(QStringLiteral("/t"), Qt::CaseInsensitive) == 0; });
    const QString mode = args.value(0);
    if (mode == QStringLiteral("lines")) {
        const int count = args.value(1).toInt();
        const QString source = args.value(2);
        for (int i = 0; i < count; ++i)
            LogMessage(tmsWarning, source, QStringLiteral("line %1 of 100% width").arg(i));
        LogMessage(tmsMessage, source, QStringLiteral("not kept"));
        DoneMessageLog();
        return 0;
    }
    if (mode == QStringLiteral("routes")) {
        ExSynchronize([] { throw Exception(QStringLiteral("sync boom")); });
        WriteCrashReport(QStringLiteral("crash text"));
        SetTerminationMode(3); // end without a box
        FatalAppError(QStringLiteral("start-up failed"));
        return 0; // not reached
    }
    return 2;
}
