/*
 * Stores the series and their points and passes changes upwards. A changed point makes its series
 * rescan its range, the series then calls DataChanged on the source, and that recomputes the
 * overall range and reports it unless an update is open. These links are callbacks holding plain
 * pointers to the owner, set when a point or series is added. Ranges are cached at both levels, so
 * they are only as fresh as the last recalculation.
 */
#include "console/performance/ChartsDataSource.h"

#include <algorithm>
#include <stdexcept>

QRgb ChartArgb(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    // The channels are taken apart and put together again because TColor keeps red in its lowest
    // byte, where QRgb keeps blue.
    return qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// --- TG32ChartsSerie ---------------------------------------------------

void TG32ChartsSerie::Changed()
{
    if (onChange)
        onChange();
}

void TG32ChartsSerie::SetValue(qint64 value)
{
    if (value_ != value) {
        value_ = value;
        Changed();
    }
}

void TG32ChartsSerie::SetText(const QString& text)
{
    if (text_ != text) {
        text_ = text;
        Changed();
    }
}

void TG32ChartsSerie::SetColor(TColor color)
{
    // Converted before comparing, so two colour values that resolve to the same ARGB do not
    // notify.
    const QRgb argb = ChartArgb(color);
    if (color_ != argb) {
        color_ = argb;
        Changed();
    }
}

void TG32ChartsSerie::SetPixelCount(int count, bool clearFirst)
{
    if (clearFirst)
        pixels_.clear();
    // Without clearFirst the positions already stored survive the resize; added ones start at (0,
    // 0). SetPixel needs an index below this count.
    pixels_.resize(count);
}

// --- TG32ChartsSeries --------------------------------------------------

int TG32ChartsSeries::Add(std::unique_ptr<TG32ChartsSerie> point)
{
    TG32ChartsSerie& p = *point;
    points_.push_back(std::move(point));
    const int index = Count() - 1;
    // Points of a label series get no colour, range or change callback.
    if (!isLabel_) {
        // An empty point holds the smallest 64-bit value and would pull the lowest value down to
        // it.
        if (!p.IsEmpty()) {
            lowest_ = std::min(lowest_, p.Value());
            highest_ = std::max(highest_, p.Value());
        }
        // Coloured before the callback is attached, so that this does not count as a change of the
        // point.
        if (pointColor)
            p.SetColor(pointColor(index));
        p.onChange = [this] { PointChanged(); };
    }
    if (onChange)
        onChange();
    return index;
}

void TG32ChartsSeries::Delete(int index)
{
    points_.erase(points_.begin() + index);
    // The deleted point may have been the lowest or highest, so the rest is scanned again.
    if (!isLabel_)
        RecalcRange();
    if (onChange)
        onChange();
}

void TG32ChartsSeries::Clear()
{
    points_.clear();
    ResetRange();
}

void TG32ChartsSeries::GetTexts(QStringList* list) const
{
    if (!list)
        return;
    list->clear();
    for (const auto& p : points_)
        *list << p->Text();
}

void TG32ChartsSeries::SetColor(TColor color)
{
    color_ = ChartArgb(color);
    if (onChange)
        onChange();
}

void TG32ChartsSeries::SetIsLabelSeries(bool on)
{
    isLabel_ = on;
    if (on)
        RecalcRange();
    else
        ResetRange();
}

void TG32ChartsSeries::ResetRange()
{
    // An inverted range, which the first value replaces at both ends. The highest starts at the
    // minimum plus 1, the smallest value that is not the empty marker.
    lowest_ = std::numeric_limits<qint64>::max();
    highest_ = std::numeric_limits<qint64>::min() + 1;
}

void TG32ChartsSeries::RecalcRange()
{
    ResetRange();
    bool any = false;
    for (const auto& p : points_) {
        if (p->IsEmpty())
            continue;
        any = true;
        lowest_ = std::min(lowest_, p->Value());
        highest_ = std::max(highest_, p->Value());
    }
    // A scan that finds no value gives 0..0, not the inverted range. The source then takes 0 into
    // its overall range: beside a series of 5..9 the result is 0..9.
    if (!any)
        lowest_ = highest_ = 0;
}

void TG32ChartsSeries::PointChanged()
{
    RecalcRange();
    if (onChange)
        onChange();
}

// --- TG32ChartsDataSource ----------------------------------------------

const std::vector<TColor>& TG32ChartsDataSource::DefaultPalette()
{
    static const std::vector<TColor> palette{
        RGB(0xD6, 0x46, 0x46), RGB(0xF6, 0xBD, 0x0F), RGB(0x8B, 0xBA, 0x00), RGB(0xFF, 0x8E, 0x46),
        RGB(0x00, 0x8E, 0x8E), RGB(0xAF, 0xD8, 0xF8), RGB(0x8E, 0x46, 0x8E), RGB(0x58, 0x85, 0x26),
        RGB(0xB3, 0xAA, 0x00), RGB(0x00, 0x8E, 0xD6), RGB(0x9D, 0x08, 0x0D), RGB(0xA1, 0x86, 0xBE),
    };
    return palette;
}

TG32ChartsDataSource::TG32ChartsDataSource()
    : palette_(DefaultPalette())
{
    // The label series takes slot 0, so the data series follow from slot 1.
    AddLabelSeries();
}

void TG32ChartsDataSource::AddLabelSeries()
{
    auto series = std::make_unique<TG32ChartsSeries>();
    series->SetIsLabelSeries(true);
    series_.push_back(std::move(series));
    labelIndex_ = int(series_.size()) - 1;
}

TG32ChartsSeries& TG32ChartsDataSource::AddSeries(std::unique_ptr<TG32ChartsSeries> series, TColor color)
{
    TG32ChartsSeries& s = *series;
    series_.push_back(std::move(series));
    s.onChange = [this] { DataChanged(); };
    s.pointColor = [this](int index) { return GetPaletteColor(index); };
    // The series is already stored, so the count minus 1 is its own position; the first data
    // series gets palette entry 0.
    if (color == DefaultColor)
        color = GetPaletteColor(SeriesCount() - 1);
    s.SetColor(color);
    // Needed here as well, because DataChanged skips the recalculation during an update or without
    // a handler.
    RecalcRange();
    DataChanged();
    return s;
}

int TG32ChartsDataSource::SeriesCount() const
{
    const bool hasLabel = labelIndex_ >= 0 && labelIndex_ < int(series_.size());
    return int(series_.size()) - (hasLabel ? 1 : 0);
}

TG32ChartsSeries& TG32ChartsDataSource::GetSeries(int index)
{
    if (index < 0 || index >= SeriesCount())
        throw std::out_of_range("series index out of range");
    // Steps over the label series: with the label in slot 0, data series 2 is in slot 3.
    return *series_[index >= labelIndex_ ? index + 1 : index];
}

const TG32ChartsSeries& TG32ChartsDataSource::GetSeries(int index) const
{
    return const_cast<TG32ChartsDataSource*>(this)->GetSeries(index);
}

TG32ChartsSeries* TG32ChartsDataSource::GetLabelSeries()
{
    return labelIndex_ >= 0 && labelIndex_ < int(series_.size()) ? series_[labelIndex_].get() : nullptr;
}

const TG32ChartsSeries* TG32ChartsDataSource::GetLabelSeries() const
{
    return const_cast<TG32ChartsDataSource*>(this)->GetLabelSeries();
}

TColor TG32ChartsDataSource::GetPaletteColor(int index) const
{
    if (palette_.empty())
        return 255;
    // Wraps around: with the 12 default colours, index 12 gives the first one again.
    return palette_[std::size_t(index) % palette_.size()];
}

void TG32ChartsDataSource::EndUpdate()
{
    if (updateCount_ <= 0)
        return;
    // The count must reach 0 before DataChanged is called, as that reports nothing while an update
    // is open. An inner end only lowers the count.
    if (--updateCount_ == 0) {
        DataChanged();
        Changed();
    }
}

void TG32ChartsDataSource::DataChanged()
{
    if (updateCount_ == 0 && onDataChange) {
        RecalcRange();
        onDataChange();
    }
}

void TG32ChartsDataSource::Changed()
{
    // Not held back by an open update, unlike DataChanged.
    if (onChange)
        onChange();
}

void TG32ChartsDataSource::ResetRange()
{
    lowest_ = std::numeric_limits<qint64>::max();
    highest_ = std::numeric_limits<qint64>::min() + 1;
}

void TG32ChartsDataSource::RecalcRange()
{
    ResetRange();
    for (int i = 0; i < SeriesCount(); ++i) {
        const TG32ChartsSeries& s = GetSeries(i);
        // A series still at its inverted range changes neither end.
        lowest_ = std::min(lowest_, s.Lowest());
        highest_ = std::max(highest_, s.Highest());
    }
}
