/*
 * Decides by exact class name whether an uncaught exception is an expected failure, shown in a
 * box, or a fault that also gets a crash report.
 */
#include "foundation/ExceptionFilter.h"

#include "foundation/CrashHandler.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"

#include <QCoreApplication>

const QStringList& FilteredExceptionClasses()
{
    static const QStringList names = {
        QStringLiteral("TNWException"),      QStringLiteral("EDBEditError"),
        QStringLiteral("TNDSException"),     QStringLiteral("EFCreateError"),
        QStringLiteral("EcxValidateException"), QStringLiteral("ETemplateException"),
        QStringLiteral("EFOpenError"),       QStringLiteral("ENWClientException"),
        QStringLiteral("EKLClientError"),    QStringLiteral("EShellBrowserError"),
    };
    return names;
}

bool IsFilteredException(const std::exception& exception)
{
    // The name comes from the object's dynamic type, so a new exception class, even one derived
    // from a listed class, needs its own entry to skip the crash report.
    return FilteredExceptionClasses().contains(ExceptionClassName(exception), Qt::CaseInsensitive);
}

void HandleUncaughtException(std::exception_ptr exception, const QString& where)
{
    const QString caption = QCoreApplication::applicationName();
    try {
        // Rethrowing is how the type held by the pointer is recovered. The pointer must not be
        // null, which std::rethrow_exception does not allow.
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        if (IsFilteredException(e)) {
            ShowMessageBox(ExceptionMessage(e), caption, MessageBoxKind::Error);
            return;
        }
        // Written before the box is shown, so the report does not depend on the box.
        WriteCrashReport(QStringLiteral("%1 in %2: %3").arg(ExceptionClassName(e), where, ExceptionMessage(e)));
        ShowMessageBox(ExceptionMessage(e), caption, MessageBoxKind::Error);
    } catch (...) {
        WriteCrashReport(QStringLiteral("Unknown exception in %1").arg(where));
        ShowMessageBox(QStringLiteral("An unknown error occurred in %1.").arg(where), caption, MessageBoxKind::Error);
    }
}
