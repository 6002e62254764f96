#pragma once
// What a chart looks like, apart from its data: the parts of the chart and
// of its series, each reachable by a dotted property name as chart styles
// write them ("Legend.Font", "LeftAxis.Grid.Style", "BackWall.Pen.Visible")
// with the text forms of StyleValues.h.
//
// The chart is drawn flat: the 3D settings and the side walls are kept (a
// style read back gives what was set) but do not change the picture.
#include "foundation/ChartPalette.h"
#include "ui/StyleValues.h"

#include <QPen>
#include <QString>
#include <QStringList>

// Enumerations, named as styles write them.
enum class TChartPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TChartBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
                              bsDiagCross };
enum class TLegendAlignment { laLeft, laRight, laTop, laBottom };
enum class TTitleAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TGradientDirection { gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft, gdFromCenter, gdFromTopLeft,
                                gdFromBottomLeft };
enum class TBackImageMode { pbmStretch, pbmTile, pbmCenter };
enum class TBarStyle { bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow, bsRectGradient };
// How the bar series of a chart share a category: side by side, stacked,
// or stacked to 100 per cent (mbNone draws them side by side too).
enum class TMultiBar { mbNone, mbSide, mbStacked, mbStacked100 };
// What a series' marks (the labels at its points) show.
enum class TMarksStyle { smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue };

struct TChartPen {
    TColor Color = clBlack;
    TChartPenStyle Style = TChartPenStyle::psSolid;
    int Width = 1;
    bool Visible = true;
    bool SmallDots = false;  // alternate pixels, whatever the style

    // Qt::NoPen when invisible or clear.
    QPen ToQPen() const;
    bool operator==(const TChartPen&) const = default;
};

struct TChartGradient {
    bool Visible = false;
    TGradientDirection Direction = TGradientDirection::gdTopBottom;
    TColor StartColor = clWhite;
    TColor MidColor = clNone;  // clNone: two colours only
    TColor EndColor = clYellow;
    bool operator==(const TChartGradient&) const = default;
};

struct TChartLegend {
    bool Visible = true;
    TLegendAlignment Alignment = TLegendAlignment::laRight;
    bool ResizeChart = true;  // kept; the plot always makes room
    bool FrameVisible = true;
    bool Transparent = false;
    TChartFont Font;
    int ShadowSize = 3;
    TColor ShadowColor = clBlack;
    TColor Color = clWhite;
    bool operator==(const TChartLegend&) const = default;
};

// The title above the chart and the foot below it.
struct TChartTitle {
    bool Visible = true;
    QStringList Text;
    TChartFont Font;
    TTitleAlignment Alignment = TTitleAlignment::taCenter;
    bool operator==(const TChartTitle&) const = default;
};

struct TChartAxis {
    bool Visible = true;
    bool LabelsVisible = true;
    TChartFont Font;  // of the labels
    QString TitleCaption;
    TChartFont TitleFont;
    bool Inverted = false;
    TChartPen Axis;   // the axis line
    TChartPen Grid;
    // The range follows the data unless Automatic is off (then Minimum to
    // Maximum) or one end's automatic switch is off (then that end is
    // fixed).
    bool Automatic = true;
    bool AutomaticMinimum = true;
    bool AutomaticMaximum = true;
    double Minimum = 0;
    double Maximum = 0;
    // The smallest step between labels; 0 lets the chart choose.
    double Increment = 0;
    // Pixels kept free at the axis' low and high ends ("StartOffset",
    // "EndOffset"): the first and last labels stay clear of the frame.
    int StartOffset = 0;
    int EndOffset = 0;
    bool operator==(const TChartAxis&) const = default;
};

struct TChartView3D {
    int Elevation = 345;
    bool Orthogonal = true;
    int Perspective = 15;
    int Rotation = 345;
    int Tilt = 0;
    int HorizOffset = 0;
    int VertOffset = 0;
    int Zoom = 100;
    bool ZoomText = true;
    bool operator==(const TChartView3D&) const = default;
};

struct TChartWall {
    bool Visible = true;
    TColor Color = clWhite;
    int Size = 0;
    TChartPen Pen;
    TChartBrushStyle BrushStyle = TChartBrushStyle::bsSolid;
    bool Transparent = false;
    bool operator==(const TChartWall&) const = default;
};

struct TChartLook {
    TChartLook();

    bool View3D = false;
    int Chart3DPercent = 15;
    TColor Color = clBtnFace;          // the chart's background
    TChartPen Frame;                   // around the plot area
    TChartGradient Gradient;           // over the background when visible
    TChartLegend Legend;
    TChartTitle Title;
    TChartTitle Foot;
    TChartAxis LeftAxis;
    TChartAxis BottomAxis;
    TChartView3D View3DOptions;        // the "3D." properties
    TChartWall BackWall;               // the plot area's background
    TChartWall LeftWall;
    TChartWall BottomWall;
    TBackImageMode BackImageMode = TBackImageMode::pbmStretch;
    bool BackImageInside = false;      // inside the plot area, else the whole chart
    TMultiBar MultiBar = TMultiBar::mbSide;
    // Space around everything, in pixels.
    int MarginLeft = 4;
    int MarginTop = 4;
    int MarginRight = 4;
    int MarginBottom = 4;

    bool operator==(const TChartLook&) const = default;
};

// The series kinds of the chart.
enum class TSeriesKind { skLine, skBar, skHorizBar, skArea, skPie };

struct TSeriesLook {
    QString Title;
    TColor Color = clRed;              // "SeriesColor"
    bool Visible = true;
    bool ShowInLegend = true;
    // The line of line and area series; the outline of bars and slices.
    TChartPen Pen;
    TBarStyle BarStyle = TBarStyle::bsRectangle;
    int BarWidthPercent = 70;
    bool PointerVisible = false;       // a marker at every point
    int PointerSize = 4;               // pixels
    bool MarksVisible = false;         // a label at every point
    TMarksStyle MarksStyle = TMarksStyle::smsValue;
    // The line from a slice to its mark ("Marks.Arrow.Color").
    TColor MarksArrowColor = clWhite;
    bool ColorEachPoint = false;       // points without a colour take the palette's
    bool operator==(const TSeriesLook&) const = default;
};

// The named properties. Set returns false, and changes nothing, for an
// unknown name or a text that does not read as the property's type; a font
// text takes the parts it can read (and returns false when some could not
// be read). Get returns false for an unknown name. Names ignore case.
bool SetChartProperty(TChartLook& look, const QString& name, const QString& text);
bool GetChartProperty(const TChartLook& look, const QString& name, QString& text);
QStringList ChartPropertyNames();

bool SetSeriesProperty(TSeriesLook& look, const QString& name, const QString& text);
bool GetSeriesProperty(const TSeriesLook& look, const QString& name, QString& text);
QStringList SeriesPropertyNames();

// ChartPaletteColor (foundation/ChartPalette.h) gives the colours series and points
// take when none is given.
