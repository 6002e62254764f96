#pragma once
// The utilisation shares of a completed scan. In the "Summary" view the
// totals count, in the others the rates. A request weighs as 500 bytes of
// activity; shares are percentages of the busiest row (read, write,
// requests) and of the server's whole activity (Utilization), and
// TotalUtilization is Utilization against the largest one of the list.
#include <QString>

class TNWConnObjList;

enum class TConnViewType { All, Overall, Activity };

void ComputeConnShares(TNWConnObjList& list, const QString& serverName, TConnViewType viewType);
