#pragma once
// The data series panel's choices as the descriptions store them: scale
// factors ("x1" .. "x0.000001", "KB", "MB", "GB"), value functions, bar
// styles and pen styles.
#include <QString>
#include <QStringList>

namespace seriesscale {

QStringList ScaleItems();
// The factor of an item; 1 for an unknown index.
double ScaleFactor(int item);
// The item showing a stored factor: exactly 1/1024, 1/1048576 and
// 1/1073741824 are "KB", "MB" and "GB"; any other is formatted as
// "x0.#######" and its equal item taken; -1 when none is equal.
int ScaleItemOf(double factor);
// "x0.#######" of a factor: up to seven decimals, trailing zeros dropped.
QString ScaleText(double factor);

QStringList FunctionItems();

// A new series entry as the series panel and the chart wizard add one:
// rectangle bars and a solid pen of width 1.
QString NewSeriesEntry(const QString& counter, qint32 color, double scale, int function);

// The bar style menu: items and the values the descriptions store.
struct TBarStyleItem {
    const char* caption;
    int value;
};
const TBarStyleItem* BarStyleItems(int& count);
QString BarStyleCaption(int value);

QStringList LineWidthItems();
// "psSolid" .. "psInsideFrame", index = stored pen style.
QStringList PenStyleNames();

} // namespace seriesscale
