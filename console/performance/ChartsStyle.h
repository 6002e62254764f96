#pragma once
// Every visual setting of the line chart, set up from a list of
// name=value settings (ApplyParams). Applying a list resets what it does
// not mention to its default. Colours are kept as opaque ARGB. Main thread
// only.
#include "ui/ColorUtils.h"

#include <QFont>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <functional>

class TParamList;

// The base of the style's parts: CopyFrom copies a part of the same class
// and answers false for any other.
class TG32ChartItemStyle {
public:
    virtual ~TG32ChartItemStyle() = default;
    virtual bool CopyFrom(const TG32ChartItemStyle& source) = 0;
};

class TG32ChartSolidStyle : public TG32ChartItemStyle {
public:
    TG32ChartSolidStyle(TColor color, std::uint8_t thickness);
    bool CopyFrom(const TG32ChartItemStyle& source) override;
    QRgb color;
    std::uint8_t thickness;
};

// A gradient when the two colours differ, else a solid fill.
class TG32ChartGradientStyle : public TG32ChartItemStyle {
public:
    explicit TG32ChartGradientStyle(TColor color);
    bool CopyFrom(const TG32ChartItemStyle& source) override;
    bool IsGradient() const { return startColor != endColor; }
    void SetColor(TColor color) { startColor = endColor = ChartColor(color); }
    static QRgb ChartColor(TColor color);
    QRgb startColor;
    QRgb endColor;
    std::uint8_t direction = 0;
};

// A part with a change event; its setters fire it only on a change.
class TG32ChartNotifyingPart : public TG32ChartItemStyle {
public:
    std::function<void()> onChange;

protected:
    template <typename T> void Set(T& field, T value)
    {
        if (field != value) {
            field = value;
            if (onChange)
                onChange();
        }
    }
};

class TG32ChartsTitles : public TG32ChartNotifyingPart {
public:
    bool CopyFrom(const TG32ChartItemStyle& source) override;
    QString caption, subcaption, xAxisTitle, yAxisTitle;
    bool RotateYAxisTitle() const { return rotateYAxisTitle_; }
    void SetRotateYAxisTitle(bool on) { Set(rotateYAxisTitle_, on); }

private:
    bool rotateYAxisTitle_ = true;
};

class TG32ChartsDataLabels : public TG32ChartNotifyingPart {
public:
    TG32ChartsDataLabels();
    bool CopyFrom(const TG32ChartItemStyle& source) override;
    QFont font;
    std::uint8_t Kind() const { return kind_; }
    bool Staggering() const { return staggering_; }
    std::uint8_t StaggerLines() const { return staggerLines_; }
    bool Visible() const { return visible_; }
    void SetKind(std::uint8_t kind) { Set(kind_, kind); }
    void SetStaggering(bool on) { Set(staggering_, on); }
    void SetStaggerLines(std::uint8_t lines) { Set(staggerLines_, lines); }
    void SetVisible(bool on) { Set(visible_, on); }

private:
    std::uint8_t kind_ = 0; // 0 horizontal, 1 none, 2 turned
    bool staggering_ = false;
    std::uint8_t staggerLines_ = 2;
    bool visible_ = true;
};

class TG32ChartsDataValues : public TG32ChartNotifyingPart {
public:
    TG32ChartsDataValues();
    // Copies the flags; the font is set back to the default font.
    bool CopyFrom(const TG32ChartItemStyle& source) override;
    QFont font;
    bool Rotated() const { return rotated_; }
    bool PlaceInside() const { return placeInside_; }
    void SetRotated(bool on) { Set(rotated_, on); }
    void SetPlaceInside(bool on) { Set(placeInside_, on); }

private:
    bool rotated_ = false;
    bool placeInside_ = false;
};

class TG32ChartsStyle {
public:
    // The default font: "Tahoma" (as the desktop substitutes it), 7 points.
    static QFont DefaultFont(bool bold = false);

    TG32ChartsStyle();

    // Applies every key of the list in groups; nothing without a list. A
    // colour text that does not convert raises std::invalid_argument;
    // what was applied before it stays.
    void ApplyParams(const TParamList* params);
    // Name, size and colour of all six fonts (styles unchanged).
    void SetBaseFont(const QString& name, int size, TColor color);

    TG32ChartsTitles titles;
    TG32ChartsDataLabels dataLabels;
    TG32ChartsDataValues dataValues;
    TG32ChartGradientStyle background{clWhite};
    bool canvasBorderOn = true;
    TG32ChartSolidStyle canvasBorder{clBtnShadow, 2};
    float fontGap = 1.2f;
    QFont captionFont, subcaptionFont, xTitleFont, yTitleFont;
    QRgb fontColor;
    bool dataPlotBorderOn = true;
    TG32ChartSolidStyle dataPlotBorder{clWindowText, 1};
    bool dataPlotShadow = false;
    std::uint8_t dataPlotKind = 1;
    QRgb dataPlotGradientColor;
    std::uint8_t dataPlotGradientDirection = 0;
    int dataPlotSpacePercent = 20;
    TG32ChartSolidStyle gridLine{clBtnShadow, 1};
    std::uint8_t gridBandsKind = 0;
    TG32ChartGradientStyle gridBands{clWhite};
    QRgb oddBandColor, evenBandColor;
    std::uint8_t topMargin = 18, leftMargin = 18, rightMargin = 18, bottomMargin = 18;
    std::uint8_t captionPadding = 18;
    std::uint8_t xAxisTitlePadding = 8, yAxisTitlePadding = 8;
    std::uint8_t xAxisValuePadding = 5, yAxisValuePadding = 5;
    std::uint8_t valueLabelPadding = 2;
    bool legendBorderOn = true;
    TG32ChartSolidStyle legendBorder{0x545454, 1};
    TG32ChartGradientStyle legendFill{clWhite};
    std::uint8_t legendTopPadding = 8, legendLeftPadding = 8, legendRightPadding = 8, legendBottomPadding = 8;
    std::uint8_t legendBoxWidth = 5, legendBoxHeight = 6, legendBoxPadding = 6;
    bool resetMissingMargins = true;

private:
    void ApplyGridBands(const TParamList& params);
};
