#pragma once
// One series of a TChart: its kind, its look and its points. A point has
// an X position (its index unless given), a value, a label that the
// chart's position axis shows, and optionally a colour of its own; an
// empty point is a gap (lines and areas break there, bars and slices are
// left out).
//
// Series are created and owned by their chart; every change redraws it.
#include "ui/ChartLook.h"

#include <QString>

#include <functional>
#include <vector>

class TChart;

struct TChartPoint {
    double X = 0;
    double Y = 0;
    QString Label;
    TColor Color = clDefault;  // clDefault: the series' colour
    bool Null = false;
};

class TChartSeries {
public:
    TChartSeries(const TChartSeries&) = delete;
    TChartSeries& operator=(const TChartSeries&) = delete;

    TSeriesKind Kind() const { return kind_; }
    TChart* Chart() const { return chart_; }

    const TSeriesLook& Look() const { return look_; }
    void SetLook(const TSeriesLook& look);
    void UpdateLook(const std::function<void(TSeriesLook&)>& change);

    QString Title() const { return look_.Title; }
    void SetTitle(const QString& title);
    // For line and area series the pen takes the colour too.
    TColor Color() const { return look_.Color; }
    void SetColor(TColor color);
    bool Visible() const { return look_.Visible; }
    void SetVisible(bool visible);

    // Named properties of the series' look (SeriesPropertyNames()).
    // "SeriesColor" behaves as SetColor.
    bool SetProperty(const QString& name, const QString& text);
    QString Property(const QString& name, bool* found = nullptr) const;

    int Count() const { return int(points_.size()); }
    const TChartPoint& Point(int index) const { return points_.at(std::size_t(index)); }
    // Add places the point at X = its index.
    int Add(double value, const QString& label = QString(), TColor color = clDefault);
    int AddXY(double x, double value, const QString& label = QString(), TColor color = clDefault);
    int AddNull(const QString& label = QString());
    int AddNullXY(double x, const QString& label = QString());
    void Clear();
    // Room for that many points, for a series about to be filled point by
    // point: thousands of trends otherwise spend much of their loading on
    // moving their points as they grow.
    void Reserve(int count);

    // The colour a point is drawn in: its own, else the palette's when the
    // series colours each point, else the series colour.
    TColor PointColor(int index) const;

private:
    friend class TChart;
    TChartSeries(TChart* chart, TSeriesKind kind, const QString& title, TColor color);
    int Append(const TChartPoint& point);
    void Changed();

    TChart* chart_;
    TSeriesKind kind_;
    TSeriesLook look_;
    std::vector<TChartPoint> points_;
};
