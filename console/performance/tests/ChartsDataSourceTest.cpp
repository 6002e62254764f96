// The line chart's data source: ranges, palette colours and the batching
// of change reports.
#include "console/performance/ChartsDataSource.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
// The empty range uses one more than this limit as its highest value, so the two constants are not
// used symmetrically below.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

QRgb Argb(TColor c)
{
    return ChartArgb(c);
}

} // namespace

TEST(ChartsDataSource, LabelSeriesAloneHasNoDataAndAnEmptyRange)
{
    TG32ChartsDataSource ds;
    EXPECT_EQ(ds.SeriesCount(), 0);
    ASSERT_NE(ds.GetLabelSeries(), nullptr);
    EXPECT_TRUE(ds.GetLabelSeries()->IsLabelSeries());
    ds.RecalcRange();
    EXPECT_EQ(ds.Lowest(), kMax);
    // An empty range is upside down, with the lowest above the highest, so code that reads it must
    // expect that until a value is counted.
    EXPECT_EQ(ds.Highest(), kMin + 1);
    // Label points take part in no range.
    ds.GetLabelSeries()->Add(QStringLiteral("10:00"), 500);
    ds.RecalcRange();
    EXPECT_EQ(ds.Lowest(), kMax);
    // The label series has no index of its own: with it alone present, index 0 is already out of
    // range.
    EXPECT_THROW(ds.GetSeries(0), std::out_of_range);
}

TEST(ChartsDataSource, DefaultColoursTakeThePaletteColourOfTheirPosition)
{
    TG32ChartsDataSource ds;
    const auto& palette = TG32ChartsDataSource::DefaultPalette();
    ASSERT_EQ(palette.size(), 12u);
    for (int i = 0; i < 3; ++i)
        ds.AddSeries(std::make_unique<TG32ChartsSeries>(), TG32ChartsDataSource::DefaultColor);
    // A series with a fixed colour still uses up its position: this one is number 3, so the next
    // default takes palette[4] and palette[3] is skipped.
    ds.AddSeries(std::make_unique<TG32ChartsSeries>(), clBlue);
    ds.AddSeries(std::make_unique<TG32ChartsSeries>(), TG32ChartsDataSource::DefaultColor);
    EXPECT_EQ(ds.GetSeries(0).Color(), Argb(palette[0]));
    EXPECT_EQ(ds.GetSeries(1).Color(), Argb(palette[1]));
    EXPECT_EQ(ds.GetSeries(2).Color(), Argb(palette[2]));
    EXPECT_EQ(ds.GetSeries(3).Color(), Argb(clBlue));
    EXPECT_EQ(ds.GetSeries(4).Color(), Argb(palette[4]));
    // The checks above compare with the palette itself and would pass with other colours in it;
    // this one pins the first entry.
    EXPECT_EQ(ds.GetSeries(0).Color(), qRgb(0xD6, 0x46, 0x46));

    // Point k of a series takes palette colour k: 5 colours, point 7 -> 2.
    ds.SetPalette({clRed, clLime, clBlue, clYellow, clAqua});
    TG32ChartsSeries& s = ds.GetSeries(0);
    for (int i = 0; i < 8; ++i)
        s.Add(QString(), i);
    EXPECT_EQ(s.Items(7).Color(), Argb(clBlue));
    ds.SetPalette({});
    // No position can be reduced modulo an empty palette, so a fixed 255 comes back.
    EXPECT_EQ(ds.GetPaletteColor(3), 255);
}

TEST(ChartsDataSource, RangesOfEmptyPointsAndSeriesWithoutPoints)
{
    TG32ChartsDataSource ds;
    TG32ChartsSeries& empty = ds.AddSeries(std::make_unique<TG32ChartsSeries>(), clRed);
    TG32ChartsSeries& gaps = ds.AddSeries(std::make_unique<TG32ChartsSeries>(), clRed);
    for (int i = 0; i < 3; ++i)
        gaps.Add(std::make_unique<TG32ChartsSerie>());
    gaps.Delete(0);
    // Two points without a value remain, and they count as 0..0, unlike a series that never had a
    // point.
    EXPECT_EQ(gaps.Lowest(), 0);
    EXPECT_EQ(gaps.Highest(), 0);
    gaps.Items(0).SetText(QStringLiteral("x"));
    EXPECT_EQ(gaps.Highest(), 0);
    EXPECT_EQ(empty.Lowest(), kMax) << "a series that never had points keeps the empty range";
    ds.RecalcRange();
    // The inverted range of the empty series must not leak into the total: merged with 0..0 it
    // leaves 0..0.
    EXPECT_EQ(ds.Lowest(), 0);
    EXPECT_EQ(ds.Highest(), 0);
    gaps.Items(1).SetValue(-40);
    gaps.Add(QString(), 90);
    ds.RecalcRange();
    EXPECT_EQ(ds.Lowest(), -40);
    EXPECT_EQ(ds.Highest(), 90);
}

TEST(ChartsDataSource, OneDataChangeThenOneChangePerOuterEndUpdate)
{
    TG32ChartsDataSource ds;
    QStringList events;
    ds.onDataChange = [&] { events << QStringLiteral("data"); };
    ds.onChange = [&] { events << QStringLiteral("change"); };
    TG32ChartsSeries& s = ds.AddSeries(std::make_unique<TG32ChartsSeries>(), clRed);
    events.clear();
    s.Add(QString(), 5);
    EXPECT_EQ(events, QStringList{"data"});
    events.clear();
    s.Items(0).SetValue(5);
    EXPECT_TRUE(events.isEmpty()) << "the same value calls nothing";

    ds.BeginUpdate();
    ds.BeginUpdate();
    s.Add(QString(), 7);
    s.Items(0).SetValue(9);
    // The values go from 5, 7 to 9, 7 and then to 7 alone, which is the lowest value expected at
    // the end.
    s.Delete(0);
    ds.EndUpdate();
    // The count went from 2 to 1, so the reports are still held back; the next EndUpdate brings it
    // to 0 and sends one of each, data first.
    EXPECT_TRUE(events.isEmpty());
    ds.EndUpdate();
    EXPECT_EQ(events, (QStringList{"data", "change"}));
    EXPECT_EQ(ds.Lowest(), 7);
    ds.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(ds.UpdateCount(), 0);
}
