#pragma once
// The chart style providers: "Chart.Default", "Chart.Dark" and
// "Chart.Light" for TChart, and "G32Chart.Default", "G32Chart.Dark" and
// "G32Chart.Light" for the performance views' line charts, which take
// their style as a parameter list through IG32StyledChart. Names are
// exact (case matters).
#include "ui/ChartStyle.h"
#include "ui/StyleRegistry.h"

#include <memory>

class TParamList;

// What the line-chart style provider needs of a line chart.
class IG32StyledChart {
public:
    virtual ~IG32StyledChart() = default;
    // Applies the name=value settings of the list (colours in the colour
    // text form, integers in decimal, Booleans "True"/"False") between the
    // chart's begin and end of update; a null list only runs those two.
    virtual void ApplyStyleParams(const TParamList* params) = 0;
    // The kind of the chart's value labels, kept when a style is applied.
    virtual int DataLabelsKind() const = 0;
    virtual void SetDataLabelsVisible(bool visible) = 0;
    virtual void SetShowLegend(bool show) = 0;
};

class TChartStyles : public IThemeElementMgr {
public:
    bool HandlesStyle(const QString& name) const override;
    void Refresh() override {}
    // The default style first, then the style's back wall, grid and
    // background gradient.
    void ApplyStyle(const QString& name, QObject* control) override;

    // The style every chart style starts from, built on first use.
    const TChartStyle& DefaultStyle();
    static void FillDefaultStyle(TChartStyle& style);

private:
    std::unique_ptr<TChartStyle> default_;
};

class TG32ChartsStyles : public IThemeElementMgr {
public:
    bool HandlesStyle(const QString& name) const override;
    void Refresh() override {}
    // Hands the style's parameters to the chart, then hides its legend and
    // its value labels. Controls that are not IG32StyledChart are ignored.
    void ApplyStyle(const QString& name, QObject* control) override;

    // The parameter lines of a style for a chart whose labels are of Kind;
    // empty for an unknown name.
    static QStringList StyleParams(const QString& name, int dataLabelsKind);
};
