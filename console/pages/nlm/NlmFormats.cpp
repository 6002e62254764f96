/*
 * Turns raw numbers into cell texts; the decimal point is fixed, while digit grouping follows the
 * default locale.
 */
#include "console/pages/nlm/NlmFormats.h"

#include <QLocale>

QString FormatModuleSize(qint64 v)
{
    if (v <= 1048576)
        return QString::number(double(v) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(v) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString FormatModuleSize(const QString& text)
{
    bool ok = false;
    // The whole text must be a number: "12 KB" counts 0.
    qint64 v = text.trimmed().toLongLong(&ok);
    return FormatModuleSize(ok ? v : 0);
}

QString FormatUtilization(int tenths)
{
    return QString::number(double(tenths) / 10.0, 'f', 1) + QStringLiteral(" %");
}

QString FormatMemoryValue(qint64 value)
{
    return QLocale().toString(value);
}
