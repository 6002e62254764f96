#pragma once
// What a chart of a report keeps and shows, worked out from its definition
// alone: the series styles read from the chart's style lines, the title
// lines with their variables filled in, and the analysis stored into each
// series entry exactly as a chart window keeps it after drawing. A report's
// sheets out of view need no chart window for their charts' values.
#include <QStringList>

#include <memory>

class IRemoteClient;
class TChartDesc;
class TEnumNames;
class TTrendMessages;

// The style file's names of the line styles ("psSolid" ...).
const TEnumNames& LineStyleNames();

// Colour, bar style, line style and width of each entry from the style.
void ReadSeriesStyles(TChartDesc& desc);

// Lines of the title or footer with their variables ($Analyze, $Range ...).
QStringList ExpandedLines(TChartDesc& desc, QStringList lines);

// Analyses the chart's shown series (reading the trend database at
// trendsBasePath through client, the process's monitor client when none,
// telling messages) and keeps their values in the entries; the period
// becomes fixed, as a generated report's is.
void StoreAnalyzedValues(TChartDesc& desc, const QString& trendsBasePath, TTrendMessages& messages,
                         std::shared_ptr<IRemoteClient> client = {});

// Whether any entry keeps values (a saved or generated report's chart).
bool HasStoredValues(const TChartDesc& desc);

// The titles of the series a window shows for the stored values.
QStringList StoredSeriesTitles(const TChartDesc& desc);
