#pragma once
// One row of the connection grid: a server connection as the last scans
// saw it, with the rates derived from two consecutive samples, its address
// text and its session time. Rows live on the main thread only; a scan
// hands its records over and the list assigns them here.
#include "netware/AgentScans.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>

// One record of a scan: the connection as the server gave it and its sample
// time in milliseconds (the agent's ticks converted, or the workstation's
// counter on the client-library road).
struct TConnScanRecord {
    TConnInfoRec info;
    std::uint32_t sampleMs = 0;
};

// The grid's columns. Their names are the row's property names; they are
// also the keys of the saved column layout.
// ConnNo comes first: a group row shows its text in the first column.
namespace conncol {
enum Column : int {
    ConnNo,
    Server,
    ObjectName,
    OpenFiles,
    totalBytesRead,
    BytesReadPerSec,
    BytesWritePerSec,
    totalBytesWritten,
    totalRequests,
    requestsPerSec,
    Inactive,
    Utilization,
    TotalUtilization,
    RequestUtilization,
    ReadUtilization,
    WriteUtilization,
    diskUsage,
    diskUsageDelta,
    Address,
    ConnType,
    Logged,
    SessionTime,
    RecNo,
    Count
};
const char* Name(int column);
} // namespace conncol

class TNWConnObject {
public:
    std::int32_t ConnNo = 0;
    QString Server;
    QString ObjectName;
    std::uint32_t ObjectId = 0;
    std::uint16_t ConnType = 0;
    bool Logged = false;
    std::uint16_t OpenFiles = 0;
    qint64 totalBytesRead = 0;
    qint64 totalBytesWritten = 0;
    std::int32_t BytesReadPerSec = 0;
    std::int32_t BytesWritePerSec = 0;
    std::int32_t totalRequests = 0;
    std::int32_t requestsPerSec = 0;
    qint64 diskUsage = 0; // bytes
    qint64 diskUsageDelta = 0; // bytes
    std::int32_t Inactive = 0; // minutes
    QString Address;
    std::int16_t Utilization = 0;
    std::int16_t TotalUtilization = 0;
    std::int16_t RequestUtilization = 0;
    std::int16_t ReadUtilization = 0;
    std::int16_t WriteUtilization = 0;

    QDateTime LoginTime; // invalid: unknown
    // The login time as the record gave it (year - 1900 first), and the
    // object id it was read for: a repeated record leaves LoginTime as it
    // is, since making a local date-time costs time-zone lookups.
    std::array<std::uint8_t, 7> LoginBytes{};
    std::uint32_t PreviousSampleMs = 0; // 0: no sample yet
    bool Marked = false;

    // Takes a record of a scan. The rates come from the previous sample of
    // this row; they start over at 0 when the number now belongs to another
    // login (another object id or login time) or a total went down (the
    // server restarted its counters), where a difference would be nonsense.
    void Assign(const TConnScanRecord& record);

    // Time since login as "1 day 2 hours 3 min.", "45 sec."; empty when the
    // login time is unknown or no whole second has passed.
    QString SessionTime(const QDateTime& now = QDateTime::currentDateTime()) const;

    // The value of a column (conncol), as the grid sorts and sums it.
    QVariant Value(int column, int recNo, const QDateTime& now) const;
};

// "%d.%d.%d.%d" for an IP address (type 11), else "%s:%s" of the network
// number and the node in hexadecimal; empty for an all-zero IPX address.
QString ConnAddressText(const nwclient::ConnAddressRecord& address);
// The login time of a record; invalid without an object id, for a zero
// year byte or an impossible date.
QDateTime ConnLoginTime(const TConnInfoRec& record);
// The session text of a number of whole seconds.
QString SessionText(qint64 seconds);
