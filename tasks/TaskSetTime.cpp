/*
 * Sets a server's clock from the stored moment or the workstation's clock. Execute opens a
 * connection handle, packs the moment into the byte-sized fields of the request, sends it and
 * closes the handle before reporting the outcome.
 */
#include "tasks/TaskSetTime.h"

#include "netware/NWErrors.h"
#include "platform/DelphiDateTime.h"
#include "netware/client/ServerInfoClient.h"
#include "tasks/TaskStream.h"

TTaskSetTime::TTaskSetTime()
{
    SetKindCaption(QStringLiteral("Set server date and time"));
}

const TTaskFields<TTaskSetTime>& TTaskSetTime::Fields()
{
    static const auto fields = TTaskFields<TTaskSetTime>()
                                   .Double("date and time", &TTaskSetTime::DateTime);
    return fields;
}

// Two spans share one byte without overlap: 1980 to 1999 give 80 to 99, and 2000 to 2079 give 0 to
// 79. So 1999 gives 99 and 2024 gives 24; years outside are held at the nearest end.
std::uint8_t TTaskSetTime::YearCode(int year)
{
    if (year < 1980)
        return 80;
    if (year < 2000)
        return std::uint8_t(year - 1900);
    if (year < 2080)
        return std::uint8_t(year - 2000);
    return 79;
}

void TTaskSetTime::Execute(ConnRef connection)
{
    ConnHandle handle = 0;
    const auto opened = nwclient::OpenConnByReference(connection, 1, 0, handle);
    if (opened != 0) {
        ReportStatus(QStringLiteral("Can't connect to server (%1)").arg(NWErrorText(std::int32_t(opened))));
        return;
    }
    QDateTime moment = DateTime != 0 ? platform::fromDelphiDateTime(DateTime) : QDateTime::currentDateTime();
    // A stored number that yields no valid date falls back to the clock as well.
    if (!moment.isValid())
        moment = QDateTime::currentDateTime();
    // Date and time come from the same moment, so a run across midnight cannot mix two days.
    const QDate date = moment.date();
    const QTime time = moment.time();
    nwclient::ServerDateTimeRecord value;
    value.year = YearCode(date.year());
    value.month = std::uint8_t(date.month());
    value.day = std::uint8_t(date.day());
    value.hour = std::uint8_t(time.hour());
    value.minute = std::uint8_t(time.minute());
    value.second = std::uint8_t(time.second());
    const auto e = nwclient::SetServerDateTime(handle, value);
    // Closed before the result is looked at, so both outcomes release the handle.
    nwclient::CloseConn(handle);
    if (e != 0)
        ReportStatus(QStringLiteral("Can't set date/time on server (%1)").arg(NWErrorText(std::int32_t(e))));
    else
        ReportStatus(QStringLiteral("Time set"));
}
