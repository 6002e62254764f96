#pragma once
// Pictures of the named styles at work: dial gauges, a chart in each of
// the three chart styles, the colour choosers and a grouped grid.
#include <QString>

// Writes gauges.png, chart-default.png, chart-dark.png, chart-light.png,
// color-picker.png, grid.png, color-choose.png, color-234.png,
// color-rgb.png and color-hex.png into the folder; returns how many could
// not be written.
int SaveStylePictures(const QString& folder);
