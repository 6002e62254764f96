#pragma once
// Typed reads of a chart's named properties for the editors bound to
// them; a missing chart, an unknown name or unreadable text gives the
// fallback.
#include "ui/StyleValues.h"

#include <QString>

class TChart;

bool ReadChartBool(const TChart* chart, const QString& name, bool fallback = false);
int ReadChartInt(const TChart* chart, const QString& name, int fallback = 0);
TColor ReadChartColor(const TChart* chart, const QString& name, TColor fallback = clBlack);
TChartFont ReadChartFont(const TChart* chart, const QString& name);
// The index of the property's identifier in the list (ignoring case); -1
// when it is none of them.
int ReadChartEnum(const TChart* chart, const QString& name, const QStringList& identifiers);
