#include "counters/CountFormat.h"

#include <QLocale>

#include <cmath>

QString FormatCount(qint64 value)
{
    QLocale locale;
    // The C locale leaves the separator out by default; the format always
    // groups the thousands.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(value);
}

QString FormatCount(double value)
{
    return FormatCount(qint64(std::round(value)));
}
