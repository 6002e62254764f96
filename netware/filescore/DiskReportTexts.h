#pragma once
// The figures of the printed disk reports as texts: space limits and use
// of objects on a volume (4 KB blocks printed as KB with "K"), the
// volume's grouped figures and name spaces; and the
// scan of a volume's space restrictions in parts, as the restrictions
// report reads them.
#include "netware/Volumes.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace diskreports {

// A restriction of this many blocks or more means no limit.
inline constexpr std::uint32_t NoLimit = 0x8000000;

struct TSpaceTexts {
    QString limit;
    QString inUse;
    QString available;
};

// Rounds to the nearest integer, halves to even.
std::int64_t RoundHalfEven(double value);
// "###,###,##0": digits grouped by the user's locale, no decimals.
QString Grouped(std::int64_t value);
// The volume's free and salvageable space in blocks, rounded.
std::uint32_t VolumeBlocksLeft(const TVolInfo& volume);

// The restrictions report's row of an object whose restriction could be
// read (read false: all "0"): the limit, the space in use while it is
// below NoLimit, and while the use is below the limit what is left of the
// smaller of limit and volume, never below 0; "0" otherwise.
TSpaceTexts RestrictionTexts(bool read, std::uint32_t restriction, std::uint32_t used, const TVolInfo& volume);
// The usage report's row: no limit text for 0 or NoLimit and more; for no
// limit the volume's free and salvageable space is what is available.
TSpaceTexts UsageTexts(std::uint32_t restriction, std::uint32_t used, const TVolInfo& volume);

// "DOS, LONG, ": the loaded name spaces 0..5 in order, each followed by ", ".
QString NameSpacesText(std::uint8_t nameSpaces);

// One entry of a volume's restriction list.
struct TRestrictionEntry {
    std::uint32_t objectId = 0;
    std::uint32_t restriction = 0; // blocks
};
// Reads the part of volume's restriction list from sequence on (up to 16
// entries); the completion code. An empty part ends the list.
using TRestrictionScan = std::function<std::int32_t(nwclient::ConnHandle handle, std::uint32_t volumeNumber,
                                                    std::uint32_t sequence, QList<TRestrictionEntry>& part)>;

// The client library's scan of the volume's restriction list, the object
// ids turned back from the server's byte order.
std::int32_t ClientRestrictionScan(nwclient::ConnHandle handle, std::uint32_t volumeNumber, std::uint32_t sequence,
                                   QList<TRestrictionEntry>& part);

} // namespace diskreports
