#pragma once
// The client-library entries for what a server tells of itself: its
// description, serial number, login status, date and time, the media
// manager's objects and a module's resource tags. Same rules as
// NWClient.h: the completion code is the result, out arguments are
// written only on success.
#include "netware/client/NWClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace nwclient {

struct FileServerDescription {
    QString serverName;
    std::uint8_t major = 0;
    std::uint8_t minor = 0; // as the version text shows it (4.11: 11)
    std::uint8_t revision = 0;
    std::uint8_t sftLevel = 0;
    std::uint8_t ttsLevel = 0;
    // The operating system the server names in its description ("NetWare",
    // "Linux" for an Open Enterprise Server's NCP face).
    QString operatingSystem;
};
NWCCODE GetFileServerDescription(ConnHandle handle, FileServerDescription& info);

// The serial number in the library's byte order (the server's 32-bit
// value with its bytes swapped), and the application number.
NWCCODE GetNetworkSerialNumber(ConnHandle handle, std::uint32_t& serialNumber, std::uint16_t& applicationNumber);
NWCCODE GetLoginStatus(ConnHandle handle, bool& loginEnabled);

// The server's date record: year since 1900, month, day, hour, minute,
// second, day of the week (0 Sunday).
struct ServerDateTimeRecord {
    std::uint8_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, dayOfWeek = 0;
};
NWCCODE GetServerDateTime(ConnHandle handle, ServerDateTimeRecord& value);
// Needs console rights; the day of the week is ignored.
NWCCODE SetServerDateTime(ConnHandle handle, const ServerDateTimeRecord& value);

// The media manager: the top-level objects of one type (start 0xFFFFFFFF
// for the first), an object's children of one type (a failure when it has
// none of that type), and one object's information.
NWCCODE GetMediaObjectList(ConnHandle handle, std::uint32_t start, std::uint32_t type, QList<std::uint32_t>& ids);
NWCCODE GetMediaChildList(ConnHandle handle, std::uint32_t objectId, std::uint32_t type, std::uint32_t start,
                          QList<std::uint32_t>& ids);
struct MediaObjectInfo {
    std::uint32_t objectType = 0;
    std::uint32_t deviceType = 0;
    std::uint32_t childCount = 0;
    QString name;
};
NWCCODE GetMediaObjectInfo(ConnHandle handle, std::uint32_t objectId, MediaObjectInfo& info);

// A module's resource tags from index start, as the library's buffer of
// capacity bytes: the total at byte 12, this reply's count at 16, then per
// tag 12 bytes (the count at 8) and its NUL-terminated name.
NWCCODE GetNLMResourceTagList(ConnHandle handle, std::uint32_t moduleNumber, std::uint32_t start,
                              QByteArray& reply, std::uint16_t capacity = 512);

} // namespace nwclient
