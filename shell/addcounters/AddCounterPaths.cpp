/*
 * Crosses each chosen counter text with a list of instance parts to get the path strings.
 * BuildCounterPaths settles the instance parts first, then splits each list text, has
 * MakeCounterPath join the pieces, and appends a rate mark where one is asked for. No state is
 * kept between calls.
 */
#include "shell/addcounters/AddCounterPaths.h"

#include "counters/CounterPath.h"

QString SplitCounterListText(const QString& text, bool* perSec)
{
    const QString suffix = PerSecSuffix();
    const bool per = text.endsWith(suffix, Qt::CaseInsensitive);
    if (perSec)
        *perSec = per;
    return per ? text.left(text.size() - suffix.size()) : text;
}

bool CanMeasurePerSecond(const QString& counterText)
{
    // The mark counts anywhere in the text here, while SplitCounterListText takes it only at the
    // end.
    return !counterText.contains(PerSecSuffix(), Qt::CaseInsensitive) && !counterText.contains(QLatin1Char('%'));
}

QStringList BuildCounterPaths(const TCounterChoice& choice)
{
    QStringList instanceParts;
    // With several levels the names become one part, so "A" and "1" give "A,1". One empty name
    // drops the whole choice.
    if (choice.instanceCount >= 2) {
        for (const QString& name : choice.positional)
            if (name.isEmpty())
                return {};
        if (choice.positional.isEmpty())
            return {};
        instanceParts << choice.positional.join(QLatin1Char(','));
    } else if (choice.allInstances) {
        instanceParts << QStringLiteral("*");
    } else if (choice.instances.isEmpty()) {
        // One empty part makes the loop below run once, so a counter without instances still gets
        // a path.
        instanceParts << QString();
    } else {
        instanceParts = choice.instances;
    }

    QStringList paths;
    for (const QString& text : choice.counters) {
        bool perSec = false;
        const QString name = SplitCounterListText(text, &perSec);
        for (const QString& instance : instanceParts) {
            QString path = MakeCounterPath(choice.object, name, instance, perSec);
            // A percentage has no rate, and a rate gets no second suffix.
            if (choice.measurePerSecond && CanMeasurePerSecond(text)
                && !path.endsWith(PerSecSuffix(), Qt::CaseInsensitive))
                path += PerSecSuffix();
            paths << path + choice.suffix;
        }
    }
    return paths;
}

QString CounterSuffix(bool alarmMode, bool samplingShown, int sample, const QString& lower, const QString& upper,
                      bool raising)
{
    if (alarmMode)
        return QStringLiteral("=%1 %2 %3 %4")
            .arg(QString::number(sample), lower, upper, raising ? QStringLiteral("R") : QStringLiteral("F"));
    if (samplingShown)
        return QLatin1Char('=') + QString::number(sample);
    return {};
}
