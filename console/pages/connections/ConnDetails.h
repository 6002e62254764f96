#pragma once
// The details pane's data: what the details job reads of one connection,
// the header texts made of it, and the activity chart's samples.
#include "netware/Connections.h"

#include <QString>

#include <cstdint>

struct TConnDetails {
    int connNo = 0;
    int serverVersion = 0; // major * 100 + minor
    QString userName;
    std::uint32_t objectId = 0;
    std::uint8_t loginTime[7] = {};
    std::uint16_t connType = 0;
    std::uint16_t status = 0;
    std::uint32_t fileLocks = 0;
    std::uint32_t recordLocks = 0;
    quint64 bytesRead = 0;
    quint64 bytesWritten = 0;
    std::uint32_t requests = 0;
    bool countersRead = false;
    std::int32_t code = -1; // completion code of the read, 0: success
    bool valid = false;
};

// The job's read (worker thread): below version 4.00 the agent's request
// 125 and the connection information, else the user information; on a
// directory connection the directory name of the object.
TConnDetails ReadConnDetails(ConnRef ref, int connNo);

// "NCP", "NLM", "AFP", "FTAM", "ANCP", "NCPIP", "INT", else four hex digits.
QString ConnTypeText(std::uint16_t type);
// "%.2d-%.2d-%d %.2d:%.2d:%.2d" (day, month, year, time); empty for none.
QString LoginTimeText(const std::uint8_t (&loginTime)[7]);

// The header labels of the pane.
struct TDetailsHeader {
    QString logged;
    QString type;
    QString user;
    bool countersShown = false;
    bool tabsVisible = false;
};
TDetailsHeader DetailsHeaderOf(const TConnDetails& details);

// The samples of the "Activity" (bytes) and "Requests" charts: per second
// between two reads of the same connection, on a monotonic clock; a total
// that went down gives 0, never a negative value. Another connection
// starts the charts over.
class TActivitySampler {
public:
    static constexpr int Points = 61;

    // False when the charts start over (another connection): no values.
    bool Add(const TConnDetails& details, qint64 nowMs, double& bytesPerSec, double& requestsPerSec);
    int Connection() const { return connNo_; }
    void Reset() { connNo_ = -1; }

private:
    int connNo_ = -1;
    quint64 read_ = 0;
    quint64 written_ = 0;
    std::uint32_t requests_ = 0;
    qint64 lastMs_ = 0;
};
