/*
 * Turns scan records into the values of a connection row. Assign compares a record with the sample
 * kept in the row to get the rates, then stores the record as the next sample, so records must
 * arrive in the order they were taken. Value hands a single column out by number, and the free
 * functions build the address text, the login time and the session text. The row keeps the login
 * time and works out the session length when asked.
 */
#include "console/pages/connections/NWConnObject.h"

#include <cmath>
#include <cstring>

namespace conncol {

const char* Name(int column)
{
    // The order must match the Column enum, as the column number is the index: 5 is
    // BytesReadPerSec in both. A name missing at the end would leave a null pointer.
    static const char* const names[Count] = {
        "ConnNo", "Server", "ObjectName", "OpenFiles", "totalBytesRead", "BytesReadPerSec",
        "BytesWritePerSec", "totalBytesWritten", "totalRequests", "requestsPerSec", "Inactive", "Utilization",
        "TotalUtilization", "RequestUtilization", "ReadUtilization", "WriteUtilization", "diskUsage",
        "diskUsageDelta", "Address", "ConnType", "Logged", "SessionTime", "RecNo"};
    return column >= 0 && column < Count ? names[column] : "";
}

} // namespace conncol

namespace {

// Rounds to the nearest whole unit: from 4096 to 10240 in 2.5 seconds is 2457.6, so 2458. The
// caller must rule out zero seconds.
std::int32_t Rate(qint64 now, qint64 before, double seconds)
{
    return static_cast<std::int32_t>(std::llround(double(now - before) / seconds));
}

} // namespace

QString ConnAddressText(const nwclient::ConnAddressRecord& address)
{
    const std::uint8_t* b = address.bytes;
    if (address.type() == 11)
        return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
    // Four bytes of network number, then six of node, as in 00000001:000000000001.
    const QString text = BytesToHex(b, 4) + QLatin1Char(':') + BytesToHex(b + 4, 6);
    return text == QLatin1String("00000000:000000000000") ? QString() : text;
}

QDateTime ConnLoginTime(const TConnInfoRec& record)
{
    const std::uint8_t* t = record.loginTime;
    if (record.objectId == 0 || t[0] == 0)
        return {};
    // The bytes run year, month, day, hour, minute, second, so 124, 3, 9 gives 9 March 2024. The
    // seventh byte is not used here.
    const QDate date(1900 + t[0], t[1], t[2]);
    const QTime time(t[3], t[4], t[5]);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QString SessionText(qint64 seconds)
{
    if (seconds <= 0)
        return {};
    // 93784 seconds split into 1 day, 2 hours, 3 minutes and a rest of 4 seconds, which is not
    // shown. Once a larger unit appears the smaller ones follow even at zero: 86400 gives "1 day 0
    // hours 0 min.".
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds % 86400 / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    const qint64 rest = seconds % 60;
    const QString dayText = days == 1 ? QStringLiteral("%1 day").arg(days) : QStringLiteral("%1 days").arg(days);
    const QString hourText =
        hours == 1 ? QStringLiteral("%1 hour").arg(hours) : QStringLiteral("%1 hours").arg(hours);
    const QString minuteText = QStringLiteral("%1 min.").arg(minutes);
    QString text;
    if (days > 0)
        text = dayText + QLatin1Char(' ') + hourText + QLatin1Char(' ') + minuteText;
    else if (hours > 0)
        text = hourText + QLatin1Char(' ') + minuteText;
    else if (minutes > 0)
        text = minuteText;
    // Still empty only below one minute, the one case in which seconds are shown.
    if (text.isEmpty() && rest != 0)
        text = QStringLiteral("%1 sec.").arg(rest);
    return text;
}

void TNWConnObject::Assign(const TConnScanRecord& record)
{
    const TConnInfoRec& r = record.info;
    Marked = false;
    // The old object id and login bytes are taken before they are overwritten, because the rates
    // below depend on whether the login is still the same.
    const std::uint32_t previousObject = ObjectId;
    std::array<std::uint8_t, 7> login;
    std::memcpy(login.data(), r.loginTime, login.size());
    const bool sameLoginTime = login == LoginBytes;
    ConnNo = static_cast<std::int32_t>(r.connNumber);
    if (ObjectName != r.userName)
        ObjectName = r.userName;
    ObjectId = r.objectId;
    ConnType = r.connType;
    Logged = r.loggedIn != 0;
    // The test for no earlier sample covers a first record whose login bytes are all zero and so
    // equal the row's initial ones.
    if (!sameLoginTime || previousObject != ObjectId || PreviousSampleMs == 0)
        LoginTime = ConnLoginTime(r);
    LoginBytes = login;
    OpenFiles = static_cast<std::uint16_t>(r.openFiles);
    Inactive = static_cast<std::int32_t>(r.inactivity);

    // Keeps the low 48 bits of the counter, so the signed value cannot turn negative.
    const qint64 read = static_cast<qint64>(r.bytesRead & 0xFFFFFFFFFFFFull);
    const qint64 written = static_cast<qint64>(r.bytesWritten & 0xFFFFFFFFFFFFull);
    const qint64 requests = static_cast<qint64>(r.totalRequests);
    if (PreviousSampleMs != 0) {
        const bool sameLogin = previousObject == ObjectId && sameLoginTime;
        // Equal totals pass and give a rate of 0. The request total is stored signed, so it goes
        // back through unsigned before widening: 3000000000 is held as -1294967296 and compares as
        // 3000000000 again.
        const bool totalsGrew =
            read >= totalBytesRead && written >= totalBytesWritten && requests >= qint64(std::uint32_t(totalRequests));
        // Samples at 5000 and 7500 ms are 2.5 seconds apart. A time that stands still or goes
        // back, as after a counter wrap, gives 0 and with it zero rates for this scan.
        const double seconds =
            record.sampleMs > PreviousSampleMs ? double(record.sampleMs - PreviousSampleMs) / 1000.0 : 0.0;
        if (seconds != 0.0 && sameLogin && totalsGrew) {
            BytesReadPerSec = Rate(read, totalBytesRead, seconds);
            BytesWritePerSec = Rate(written, totalBytesWritten, seconds);
            requestsPerSec = Rate(requests, qint64(std::uint32_t(totalRequests)), seconds);
        } else {
            BytesReadPerSec = 0;
            BytesWritePerSec = 0;
            requestsPerSec = 0;
        }
    }
    const QString address = ConnAddressText(r.address);
    if (Address != address)
        Address = address;
    // The sample and its totals are replaced only now, after the rates have used the old ones.
    PreviousSampleMs = record.sampleMs;
    totalBytesRead = read;
    totalBytesWritten = written;
    totalRequests = static_cast<std::int32_t>(r.totalRequests);
    Utilization = 0;
    RequestUtilization = 0;
    ReadUtilization = 0;
    WriteUtilization = 0;
    // The record counts in units of 4096 bytes, so 3 becomes 12288.
    diskUsage = r.diskUsage * 4096;
    diskUsageDelta = r.diskUsageDelta * 4096;
}

QString TNWConnObject::SessionTime(const QDateTime& now) const
{
    if (!LoginTime.isValid())
        return {};
    // A login time later than now gives a negative count, for which SessionText returns an empty
    // text.
    return SessionText(LoginTime.secsTo(now));
}

// The row does not know its own position, so the caller passes recNo. Only SessionTime reads now;
// an invalid time will do for the other columns.
QVariant TNWConnObject::Value(int column, int recNo, const QDateTime& now) const
{
    switch (column) {
    case conncol::RecNo: return recNo;
    case conncol::ConnNo: return ConnNo;
    case conncol::Server: return Server;
    case conncol::ObjectName: return ObjectName;
    case conncol::OpenFiles: return int(OpenFiles);
    case conncol::totalBytesRead: return totalBytesRead;
    case conncol::BytesReadPerSec: return BytesReadPerSec;
    case conncol::BytesWritePerSec: return BytesWritePerSec;
    case conncol::totalBytesWritten: return totalBytesWritten;
    case conncol::totalRequests: return totalRequests;
    case conncol::requestsPerSec: return requestsPerSec;
    case conncol::Inactive: return Inactive;
    case conncol::Utilization: return int(Utilization);
    case conncol::TotalUtilization: return int(TotalUtilization);
    case conncol::RequestUtilization: return int(RequestUtilization);
    case conncol::ReadUtilization: return int(ReadUtilization);
    case conncol::WriteUtilization: return int(WriteUtilization);
    case conncol::diskUsage: return diskUsage;
    case conncol::diskUsageDelta: return diskUsageDelta;
    case conncol::Address: return Address;
    case conncol::ConnType: return int(ConnType);
    case conncol::Logged: return Logged;
    case conncol::SessionTime: return SessionTime(now);
    default: return {};
    }
}
