/*
 * Gives target the same series as source, creating each one through AddSeries and refilling it
 * point by point, gaps included.
 */
#include "ui/ChartCopy.h"

#include "ui/Chart.h"

void CopyChartSeries(const TChart& source, TChart& target)
{
    // Source and target must be different charts, since this clears before anything is read.
    target.ClearSeries();
    for (int i = 0; i < source.SeriesCount(); ++i) {
        const TChartSeries* from = source.Series(i);
        TChartSeries* to = target.AddSeries(from->Kind(), from->Title());
        to->SetLook(from->Look());
        for (int p = 0; p < from->Count(); ++p) {
            const TChartPoint& point = from->Point(p);
            if (point.Null)
                to->AddNullXY(point.X, point.Label);
            else
                to->AddXY(point.X, point.Y, point.Label, point.Color);
        }
    }
}
