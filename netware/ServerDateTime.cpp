#include "netware/ServerDateTime.h"

#include "netware/client/ConnectionServices.h"

std::int32_t GetServerDateTime(ConnRef ref, std::uint32_t& value1, std::uint32_t& value2, QDateTime& serverTime)
{
    value1 = 0;
    value2 = 0;
    ConnHandle handle = 0;
    std::int32_t code = nwclient::OpenConnByReference(ref, 1, 0, handle);
    if (code != 0)
        return code;
    nwclient::ServerInformation info;
    code = nwclient::GetServerInformation(handle, info);
    if (code == 0) {
        value1 = info.value1;
        value2 = info.value2;
        std::uint8_t bytes[7] = {};
        code = nwclient::GetServerDateTime(handle, bytes);
        if (code == 0) {
            const QDateTime time = DecodeServerDateTime(bytes);
            if (time.isValid())
                serverTime = time;
        }
    }
    nwclient::CloseConn(handle);
    return code;
}

QDateTime DecodeServerDateTime(const std::uint8_t (&bytes)[7])
{
    // The year byte always counts from 1900: 109 is 2009, 9 is 1909.
    const QDate date(1900 + bytes[0], bytes[1], bytes[2]);
    const QTime time(bytes[3], bytes[4], bytes[5], 0);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}
