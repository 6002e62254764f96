#pragma once
// The texts of the Running NLM List page's cells and labels.
#include <QString>
#include <QtGlobal>

// "%.1f KB" up to 1,048,576 bytes, "%.1f MB" above (so 1,048,576 bytes are
// "1024.0 KB"); always with ".".
QString FormatModuleSize(qint64 bytes);
// A text that is no number counts 0.
QString FormatModuleSize(const QString& text);
// "%.1f %" of tenths of a percent.
QString FormatUtilization(int tenths);
// Digits grouped ("###,###,##0").
QString FormatMemoryValue(qint64 value);
