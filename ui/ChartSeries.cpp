/*
 * Holds the look and the points of one series and tells its chart when either changes. The look
 * setters go through SetLook, which ignores a look equal to the present one; the Add methods go
 * through Append. Both paths end in Changed, which does nothing without a chart.
 */
#include "ui/ChartSeries.h"

#include "ui/Chart.h"

namespace {

// These kinds show their colour through the pen, so it has to follow the series colour; for the
// others the pen is only an outline.
bool PenFollowsColor(TSeriesKind kind) { return kind == TSeriesKind::skLine || kind == TSeriesKind::skArea; }

} // namespace

TChartSeries::TChartSeries(TChart* chart, TSeriesKind kind, const QString& title, TColor color)
    : chart_(chart), kind_(kind)
{
    // The fields are set directly, so the chart gets no notice while the series is being built.
    look_.Title = title;
    look_.Color = color;
    if (PenFollowsColor(kind))
        look_.Pen.Color = color;
    if (kind == TSeriesKind::skPie) {
        look_.ColorEachPoint = true;
        look_.MarksVisible = true;
    }
}

void TChartSeries::Changed()
{
    if (chart_)
        chart_->SeriesChanged();
}

void TChartSeries::SetLook(const TSeriesLook& look)
{
    if (look == look_)
        return;
    look_ = look;
    Changed();
}

void TChartSeries::UpdateLook(const std::function<void(TSeriesLook&)>& change)
{
    TSeriesLook look = look_;
    change(look);
    SetLook(look);
}

void TChartSeries::SetTitle(const QString& title)
{
    UpdateLook([&](TSeriesLook& l) { l.Title = title; });
}

void TChartSeries::SetColor(TColor color)
{
    UpdateLook([&](TSeriesLook& l) {
        l.Color = color;
        if (PenFollowsColor(kind_))
            l.Pen.Color = color;
    });
}

void TChartSeries::SetVisible(bool visible)
{
    UpdateLook([&](TSeriesLook& l) { l.Visible = visible; });
}

bool TChartSeries::SetProperty(const QString& name, const QString& text)
{
    TSeriesLook look = look_;
    if (!SetSeriesProperty(look, name, text))
        return false;
    // A colour given as text moves the pen as SetColor does. The reverse does not hold:
    // "Pen.Color" leaves the series colour alone.
    if (name.compare(QLatin1String("SeriesColor"), Qt::CaseInsensitive) == 0 && PenFollowsColor(kind_))
        look.Pen.Color = look.Color;
    SetLook(look);
    return true;
}

QString TChartSeries::Property(const QString& name, bool* found) const
{
    QString text;
    const bool ok = GetSeriesProperty(look_, name, text);
    if (found)
        *found = ok;
    return text;
}

int TChartSeries::Append(const TChartPoint& point)
{
    points_.push_back(point);
    Changed();
    return Count() - 1;
}

int TChartSeries::Add(double value, const QString& label, TColor color)
{
    // Count() is read before the point is stored, so x is the point's own index: 0 for the first.
    return Append({double(Count()), value, label, color, false});
}

int TChartSeries::AddXY(double x, double value, const QString& label, TColor color)
{
    return Append({x, value, label, color, false});
}

int TChartSeries::AddNull(const QString& label) { return Append({double(Count()), 0, label, clDefault, true}); }

int TChartSeries::AddNullXY(double x, const QString& label) { return Append({x, 0, label, clDefault, true}); }

void TChartSeries::Clear()
{
    if (points_.empty())
        return;
    points_.clear();
    Changed();
}

void TChartSeries::Reserve(int count)
{
    // A negative count cast to size_t would turn into a huge request.
    if (count > 0)
        points_.reserve(std::size_t(count));
}

TColor TChartSeries::PointColor(int index) const
{
    // clDefault marks a point without a colour of its own, so it cannot serve as a real one.
    const TColor own = Point(index).Color;
    if (own != clDefault)
        return own;
    return look_.ColorEachPoint ? ChartPaletteColor(index) : look_.Color;
}
