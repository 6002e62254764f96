/*
 * The bool, integer and colour reads fetch the property's text and let the matching parser's
 * result choose between value and fallback, while the font and identifier reads each have a
 * default of their own.
 */
#include "reporter/dialogs/ChartPropertyReads.h"

#include "ui/Chart.h"

#include <QStringList>

bool ReadChartBool(const TChart* chart, const QString& name, bool fallback)
{
    bool value = fallback;
    // The null test comes first, so Property is never called on a missing chart.
    return chart && ParseStyleBool(chart->Property(name), value) ? value : fallback;
}

int ReadChartInt(const TChart* chart, const QString& name, int fallback)
{
    int value = fallback;
    return chart && ParseStyleInt(chart->Property(name), value) ? value : fallback;
}

TColor ReadChartColor(const TChart* chart, const QString& name, TColor fallback)
{
    TColor value = fallback;
    return chart && ParseStyleColor(chart->Property(name), value) ? value : fallback;
}

TChartFont ReadChartFont(const TChart* chart, const QString& name)
{
    TChartFont font;
    if (chart)
        StrToFont(chart->Property(name), font);
    return font;
}

int ReadChartEnum(const TChart* chart, const QString& name, const QStringList& identifiers)
{
    if (!chart)
        return -1;
    const QString text = chart->Property(name);
    // Identifiers are tried in order, so of duplicates the lowest index wins.
    for (int i = 0; i < identifiers.size(); ++i)
        if (text.compare(identifiers[i], Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
