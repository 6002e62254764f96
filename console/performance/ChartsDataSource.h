#pragma once
// What the line chart draws from: a label series (the x-axis texts), any
// number of data series of 64-bit values, a colour palette and the overall
// value range. Changes are batched between BeginUpdate and EndUpdate and
// reported through two events: OnDataChange (the chart recomputes its
// range and redraws) and OnChange (a redraw only). Main thread only.
#include "ui/ColorUtils.h"

#include <QList>
#include <QPointF>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

// A point without a value.
inline constexpr qint64 kEmptyPoint = std::numeric_limits<qint64>::min();

// One point of a series.
class TG32ChartsSerie {
public:
    TG32ChartsSerie() = default;
    TG32ChartsSerie(const QString& text, qint64 value)
        : value_(value)
        , text_(text)
    {
    }

    bool IsEmpty() const { return value_ == kEmptyPoint; }
    qint64 Value() const { return value_; }
    const QString& Text() const { return text_; }
    QRgb Color() const { return color_; }
    // Each stores and notifies only when the value differs.
    void SetValue(qint64 value);
    void SetText(const QString& text);
    void SetColor(TColor color);

    // Where the chart last drew the point (one position), for hit tests.
    const QList<QPointF>& Pixels() const { return pixels_; }
    void SetPixelCount(int count, bool clearFirst);
    void SetPixel(int index, QPointF position) { pixels_[index] = position; }
    void ClearPixels() { pixels_.clear(); }

    std::function<void()> onChange;

private:
    void Changed();

    qint64 value_ = kEmptyPoint;
    QString text_;
    QRgb color_ = 0xFF000000;
    QList<QPointF> pixels_;
};

// One line, or the label series.
class TG32ChartsSeries {
public:
    TG32ChartsSeries() = default;
    explicit TG32ChartsSeries(const QString& name)
        : name_(name)
    {
    }
    TG32ChartsSeries(const TG32ChartsSeries&) = delete;
    TG32ChartsSeries& operator=(const TG32ChartsSeries&) = delete;

    // Takes the point; its index.
    int Add(std::unique_ptr<TG32ChartsSerie> point);
    int Add(const QString& text, qint64 value) { return Add(std::make_unique<TG32ChartsSerie>(text, value)); }
    void Delete(int index);
    // Back to the empty range, without notifying.
    void Clear();
    int Count() const { return int(points_.size()); }
    TG32ChartsSerie& Items(int index) { return *points_.at(index); }
    const TG32ChartsSerie& Items(int index) const { return *points_.at(index); }
    // The point texts in order; nothing without a list.
    void GetTexts(QStringList* list) const;

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    QRgb Color() const { return color_; }
    void SetColor(TColor color);
    bool IsLabelSeries() const { return isLabel_; }
    void SetIsLabelSeries(bool on);
    qint64 Lowest() const { return lowest_; }
    qint64 Highest() const { return highest_; }
    void ResetRange();
    void RecalcRange();

    std::function<void()> onChange;
    std::function<TColor(int pointIndex)> pointColor;

private:
    void PointChanged();

    std::vector<std::unique_ptr<TG32ChartsSerie>> points_;
    QString name_;
    qint64 lowest_ = std::numeric_limits<qint64>::max();
    qint64 highest_ = std::numeric_limits<qint64>::min() + 1;
    bool isLabel_ = false;
    QRgb color_ = 0xFF000000;
};

class TG32ChartsDataSource {
public:
    // The colour that asks for the palette colour of the series' position.
    static constexpr TColor DefaultColor = clNone;
    static const std::vector<TColor>& DefaultPalette();

    TG32ChartsDataSource();
    TG32ChartsDataSource(const TG32ChartsDataSource&) = delete;
    TG32ChartsDataSource& operator=(const TG32ChartsDataSource&) = delete;

    TG32ChartsSeries& AddSeries(std::unique_ptr<TG32ChartsSeries> series, TColor color);
    // Data series only; the label series is not counted.
    int SeriesCount() const;
    TG32ChartsSeries& GetSeries(int index);
    const TG32ChartsSeries& GetSeries(int index) const;
    // Null when there is none.
    TG32ChartsSeries* GetLabelSeries();
    const TG32ChartsSeries* GetLabelSeries() const;

    // An empty list clears the palette (every lookup then gives 255).
    void SetPalette(std::vector<TColor> palette) { palette_ = std::move(palette); }
    TColor GetPaletteColor(int index) const;

    void BeginUpdate() { ++updateCount_; }
    // The outermost end reports one data change, then one change.
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    void DataChanged();
    void Changed();

    void RecalcRange();
    void ResetRange();
    qint64 Lowest() const { return lowest_; }
    qint64 Highest() const { return highest_; }

    std::function<void()> onDataChange;
    std::function<void()> onChange;

private:
    void AddLabelSeries();

    std::vector<std::unique_ptr<TG32ChartsSeries>> series_;
    int labelIndex_ = -1;
    qint64 lowest_ = std::numeric_limits<qint64>::max();
    qint64 highest_ = std::numeric_limits<qint64>::min() + 1;
    int updateCount_ = 0;
    std::vector<TColor> palette_;
};

// An ARGB colour of alpha 255 from a colour of the suite (system colours
// resolved).
QRgb ChartArgb(TColor color);
