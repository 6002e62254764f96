/*
 * Turns the traffic counters of a list's rows into percentages and writes them back into the rows.
 * ComputeConnShares passes over the list three times: the first finds the server's largest
 * counters and its summed activity, the second sets the shares of its rows from them, and the
 * third scales Utilization to the largest value found. CountersOf picks the counters for the view,
 * so the first two passes measure the same thing.
 */
#include "console/pages/connections/NWConnShares.h"

#include "console/pages/connections/NWConnObjList.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double RequestBytes = 500.0;

// Rounds to the nearest percent, so 1 of 3 gives 33. A total of zero, as on an idle server, gives
// 0 instead of a division by zero, and the clamp keeps the result within 0 to 255.
std::int16_t Pct(double total, double part)
{
    if (total <= 0)
        return 0;
    return static_cast<std::int16_t>(std::clamp<long long>(std::llround(part / total * 100.0), 0, 255));
}

struct Counters {
    double read = 0;
    double written = 0;
    double requests = 0;
    double Activity() const { return read + written + RequestBytes * requests; }
};

Counters CountersOf(const TNWConnObject& row, TConnViewType viewType)
{
    // The request total goes through an unsigned type, so a count past 2147483647 does not come
    // out negative. Negative rates count as 0.
    if (viewType == TConnViewType::Overall)
        return {double(row.totalBytesRead), double(row.totalBytesWritten), double(std::uint32_t(row.totalRequests))};
    return {double(std::max(0, row.BytesReadPerSec)), double(std::max(0, row.BytesWritePerSec)),
            double(std::max(0, row.requestsPerSec))};
}

} // namespace

void ComputeConnShares(TNWConnObjList& list, const QString& serverName, TConnViewType viewType)
{
    auto ofServer = [&](const TNWConnObject& row) {
        return row.Server.compare(serverName, Qt::CaseInsensitive) == 0;
    };
    Counters largest;
    double activity = 0;
    for (int r = 0; r < list.RowCount(); ++r) {
        const TNWConnObject& row = *list.Row(r);
        if (!ofServer(row))
            continue;
        const Counters c = CountersOf(row, viewType);
        largest.read = std::max(largest.read, c.read);
        largest.written = std::max(largest.written, c.written);
        largest.requests = std::max(largest.requests, c.requests);
        activity += c.Activity();
    }
    int busiest = 0;
    for (int r = 0; r < list.RowCount(); ++r) {
        TNWConnObject& row = *list.Row(r);
        if (!ofServer(row))
            continue;
        const Counters c = CountersOf(row, viewType);
        row.RequestUtilization = Pct(largest.requests, c.requests);
        row.ReadUtilization = Pct(largest.read, c.read);
        row.WriteUtilization = Pct(largest.written, c.written);
        row.Utilization = Pct(activity, c.Activity());
        busiest = std::max<int>(busiest, row.Utilization);
    }
    for (int r = 0; r < list.RowCount(); ++r) {
        TNWConnObject& row = *list.Row(r);
        // A row at 10 with the busiest at 40 gets 25.
        row.TotalUtilization = busiest > 0 ? static_cast<std::int16_t>(std::lround(row.Utilization * 100.0 / busiest)) : 0;
    }
}
