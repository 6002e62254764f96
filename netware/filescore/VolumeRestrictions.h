#pragma once
// Users' space limits on a volume, as the restrictions window shows and
// changes them: the server counts 4 KB blocks, the window kilobytes.
#include "netware/Volumes.h"

#include <QList>
#include <QString>
#include <cstdint>

namespace volrestr {

// A limit of this many blocks or more is no limit.
constexpr std::uint32_t NoLimitBlocks = 0x8000000;

// KB typed for a user's limit to blocks: 4 KB and more divided by 4, 1 to
// 3 KB one block, 0 none.
std::uint32_t KbToBlocks(std::int64_t kb);
// KB / 4 to the nearest block, halves to even (the change dialog).
std::int64_t RoundKbToBlocks(double kb);
// "4K": blocks as KB.
QString BlocksText(std::uint32_t blocks);
// The KB number of a limit text ("1000K" gives 1000; 0 when none).
std::int64_t KbOfText(const QString& text);

struct Restriction {
    std::uint32_t objectId = 0;
    std::uint32_t blocks = 0;
};
// Every object with a limit below NoLimitBlocks on the volume, through the
// restriction scan, 16 at a time from the running sequence number.
QList<Restriction> ScanRestrictions(nwclient::ConnHandle handle, std::uint32_t volumeNumber);

// Limit, space in use and space available of an object, each "0" when
// its restriction cannot be read.
struct RestrictionTexts {
    QString limit = QStringLiteral("0");
    QString inUse = QStringLiteral("0");
    QString available = QStringLiteral("0");
};
RestrictionTexts ReadRestrictionTexts(nwclient::ConnHandle handle, std::uint32_t volumeNumber,
                                      std::uint32_t objectId, const TVolInfo& volume);

// The change dialog's operations and units.
enum class ChangeOp { Increase, Decrease, Set, Pool };
enum class ChangeUnit { KB, MB, Percent };
// The new KB limit of one of `selected` rows whose limit is currentKb,
// never below 0.
std::int64_t ChangedLimitKb(ChangeOp op, ChangeUnit unit, double value, std::int64_t currentKb, int selected);

} // namespace volrestr
