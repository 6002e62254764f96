#pragma once
// The chart style and the predefined chart definitions shipped with the
// reporter: Styles/Default.sty and Templates/<category>/<name>.ctm for the
// counters klmon records by default (utilisation and memory by day, week
// and month). Written by the build into the program data folder.
#include <QString>
#include <QStringList>

namespace shippedcharts {

// Category/name of every definition, e.g. "Utilization/Daily".
QStringList DefinitionNames();
// Writes the style and the definitions under folder (…/share/kalmora);
// throws on a failed write.
void WriteShippedCharts(const QString& folder);

} // namespace shippedcharts
