/*
 * Translates between what the series panel offers and what series descriptions hold. Scales go by
 * formula and text, functions and pen styles by list index, line widths by their text, and bar
 * styles by a table of captions and values. Where a position doubles as a stored value, reordering
 * the list changes the meaning of existing descriptions.
 */
#include "reporter/editor/SeriesScale.h"

#include "reporter/model/SeriesDescription.h"

#include <cmath>
#include <iterator>

namespace seriesscale {

namespace {

// The position gives the exponent in ScaleFactor: 0 to 6 are powers of ten, and kKB must stay the
// index of KB.
const char* const kScaleItems[] = {"x1", "x0.1", "x0.01", "x0.001", "x0.0001", "x0.00001", "x0.000001",
                                   "KB", "MB", "GB"};
constexpr int kKB = 7;

// In menu order; the stored values differ from the positions, and the first entry is the fallback
// of BarStyleCaption.
const TBarStyleItem kBarStyles[] = {{"Rectangle", 0}, {"Gradient", 6}, {"Pyramid", 1},
                                    {"Inverted Pyramid", 2}, {"Cylinder", 3}, {"Ellipse", 4},
                                    {"Arrow", 5}};

} // namespace

QStringList ScaleItems()
{
    QStringList items;
    for (const char* item : kScaleItems)
        items << QString::fromLatin1(item);
    return items;
}

// Item 2 gives 1/100, item 8 gives 1/1048576.
double ScaleFactor(int item)
{
    if (item >= 1 && item < kKB)
        return 1 / std::pow(10.0, item);
    if (item >= kKB && item < kKB + 3)
        return 1 / std::pow(1024.0, item - kKB + 1);
    return 1;
}

// 0.01 becomes 0.0100000, then x0.01; 10 becomes 10.0000000 and stops at x10, since no point is
// left to allow further chopping.
QString ScaleText(double factor)
{
    QString digits = QString::number(factor, 'f', 7);
    while (digits.contains(QLatin1Char('.')) && (digits.endsWith(QLatin1Char('0')) || digits.endsWith(QLatin1Char('.'))))
        digits.chop(1);
    return QLatin1Char('x') + digits;
}

// The 1024 factors are compared first and exactly, as rounding to seven decimals loses them:
// 1/1024 would read x0.0009766 and match no item.
int ScaleItemOf(double factor)
{
    for (int item = kKB; item < kKB + 3; ++item)
        if (factor == ScaleFactor(item))
            return item;
    return int(ScaleItems().indexOf(ScaleText(factor)));
}

QString NewSeriesEntry(const QString& counter, qint32 color, double scale, int function)
{
    TSeriesDescription d;
    d.Path = counter;
    d.Color = color;
    d.Multiplier = scale;
    d.ValueKind = function;
    d.BarStyle = 0;
    d.PenStyle = 0;
    d.PenWidth = 1;
    return d.ToText();
}

QStringList FunctionItems()
{
    return {QStringLiteral("Average"), QStringLiteral("Minimum"), QStringLiteral("Maximum")};
}

const TBarStyleItem* BarStyleItems(int& count)
{
    count = int(std::size(kBarStyles));
    return kBarStyles;
}

QString BarStyleCaption(int value)
{
    for (const TBarStyleItem& item : kBarStyles)
        if (item.value == value)
            return QString::fromLatin1(item.caption);
    return QString::fromLatin1(kBarStyles[0].caption);
}

QStringList LineWidthItems()
{
    return {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("7")};
}

QStringList PenStyleNames()
{
    return {QStringLiteral("psSolid"), QStringLiteral("psDash"), QStringLiteral("psDot"), QStringLiteral("psDashDot"),
            QStringLiteral("psDashDotDot"), QStringLiteral("psClear"), QStringLiteral("psInsideFrame")};
}

} // namespace seriesscale
