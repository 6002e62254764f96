#pragma once
// TSimpleGauge: a dial that shows one live value (the performance and
// health windows place several side by side). A quarter-circle scale runs
// from the minimum at 9 o'clock to the maximum at 12 o'clock, with ticks
// and numbers, coloured bands for the normal and warning ranges (or for a
// list of value ranges), a caption and an arrow at the current value. The
// "Gauge" style colours it.
//
// Angles are in radians as on a clock face seen from the centre: pi points
// left, pi/2 up (y grows downwards on the screen).
#include "ui/ColorUtils.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

struct TGaugeArrowInfo {
    TColor Color = clBlack;
    int Width = 3;
    bool Visible = true;
    bool operator==(const TGaugeArrowInfo&) const = default;
};

struct TGaugeBackgroundInfo {
    TColor Color = clBtnFace;
    int BitmapIndex = -1;  // a picture of the gauge's BitmapList; -1 none
    bool operator==(const TGaugeBackgroundInfo&) const = default;
};

// Which bands are drawn: none, all, the part up to the value, only the
// normal band, only the warning band.
enum TTickBackMode { tbDisable = 0, tbDrawAll = 1, tbTrackValue = 2, tbNormalOnly = 3, tbWarnOnly = 4 };

struct TGaugeScaleInfo {
    TGaugeScaleInfo();
    TColor Color = clBlack;  // ticks, numbers and the base line
    QFont Font;              // of the numbers
    int TickLen = 8;
    TColor WarnColor = clRed;
    TColor NormalColor = clYellow;
    TTickBackMode TickBackMode = tbTrackValue;
    bool BaseLineVisble = true;  // (spelt as the forms name it)
    bool operator==(const TGaugeScaleInfo&) const = default;
};

// A coloured value range: from its value to the next range's value.
struct TScaleRange {
    double Value = 0;
    TColor Color = clBlack;
    bool operator==(const TScaleRange&) const = default;
};

class TSimpleGauge : public QWidget {
    Q_OBJECT
public:
    explicit TSimpleGauge(QWidget* parent = nullptr);

    // Drawn at (10, 4) in the widget's font ("Tahoma", 8).
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    // Range rules: a maximum x with |x| < 10 becomes sign(x) x 10 (0 stays
    // 0); whichever end is set, the other moves so that the range spans at
    // least 10 (the minimum to max - 10, the maximum to min + 10). Both
    // recompute the tick step.
    double MaxValue() const { return maxValue_; }
    void SetMaxValue(double value);
    double MinValue() const { return minValue_; }
    void SetMinValue(double value);
    // Not clamped when stored; the arrow stops at the ends.
    double Value() const { return value_; }
    void SetValue(double value);
    double WarnValue() const { return warnValue_; }
    void SetWarnValue(double value);

    QList<QImage> BitmapList() const { return bitmaps_; }
    void SetBitmapList(const QList<QImage>& bitmaps);
    const TGaugeArrowInfo& Arrow() const { return arrow_; }
    void SetArrow(const TGaugeArrowInfo& arrow);
    const TGaugeBackgroundInfo& Background() const { return background_; }
    void SetBackground(const TGaugeBackgroundInfo& background);
    const TGaugeScaleInfo& Scale() const { return scale_; }
    void SetScale(const TGaugeScaleInfo& scale);
    const QList<TScaleRange>& ScaleRangeList() const { return ranges_; }
    void SetScaleRangeList(const QList<TScaleRange>& ranges);

    // The distance between ticks: 1, 2 or 5 fifths of a power of ten (a
    // span of 100 gives 4, 50 gives 2, 30 gives 1, 10 gives 0.4).
    double TickStep() const { return tickStep_; }
    static double TickStepFor(double minValue, double maxValue);
    // Value - MinValue, a value beyond an end taken as that end's integer
    // part.
    double ValueOffset(double value) const;
    // The scale angle of a value: pi at the minimum, pi/2 at the maximum.
    double ValueAngle(double value) const;
    // The point at R + Offset from the centre at an angle from the left
    // (0 left, pi/2 up), for the current size.
    QPoint AngleToPoint(double offset, double angle) const;
    // Number texts: fixed point with 2 or 3 decimals for scales within
    // -1..1, else up to 6 significant digits; empty when it fails.
    virtual QString FormatValue(double value) const;
    // Minimum below 0 and farther from 0 than the maximum: numbers then
    // count from the maximum.
    bool IsMaxAnchored() const;

    // The layout for the current size: radius and centre.
    int Radius() const;
    QPointF Centre() const;

    struct TTick {
        int Index = 0;        // 0 at the minimum
        double Angle = 0;     // from the left, as AngleToPoint takes it
        double Value = 0;
        bool Major = false;   // every fifth, with a number
        QString Text;         // the number of a major tick
    };
    QList<TTick> Ticks() const;

    // A band of the scale from one angle to another, in one colour.
    struct TBand {
        double From = 0;  // towards the minimum (the larger angle)
        double To = 0;
        TColor Color = clBlack;
        bool operator==(const TBand&) const = default;
    };
    QList<TBand> Bands() const;

    QSize sizeHint() const override { return QSize(160, 120); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct TLayout {
        int radius = 1;
        double cx = 0;
        double cy = 0;
    };
    TLayout ComputeLayout() const;
    double Range() const { return maxValue_ - minValue_; }
    void RecomputeTickStep();
    void DrawScale(QPainter& painter, const TLayout& layout) const;
    void DrawTicks(QPainter& painter, const TLayout& layout) const;
    void DrawArrow(QPainter& painter, const TLayout& layout) const;

    QString caption_;
    double maxValue_ = 100;
    double minValue_ = 0;
    double value_ = 0;
    double warnValue_ = 80;
    double tickStep_ = 4;
    QList<QImage> bitmaps_;
    TGaugeArrowInfo arrow_;
    TGaugeBackgroundInfo background_;
    TGaugeScaleInfo scale_;
    QList<TScaleRange> ranges_;
};
