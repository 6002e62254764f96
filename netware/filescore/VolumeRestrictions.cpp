/*
 * Converts space limits between KB, blocks of 4 KB and display text, and reads them from a server
 * for a whole volume or a single object. ChangedLimitKb only calculates a new limit; nothing here
 * writes one.
 */
#include "netware/filescore/VolumeRestrictions.h"

#include "netware/client/VolumeEntries.h"

#include <cmath>

namespace volrestr {

std::uint32_t KbToBlocks(std::int64_t kb)
{
    if (kb <= 0)
        return 0;
    // 1 to 3 KB become one block so that a small limit does not turn into 0. Larger values round
    // down, 7 KB to 1 block, and stop at the 32-bit maximum.
    if (kb < 4)
        return 1;
    return std::uint32_t(std::min<std::int64_t>(kb / 4, 0xFFFFFFFF));
}

std::int64_t RoundKbToBlocks(double kb)
{
    // 10 KB is 2.5 blocks and gives 2, while 14 KB is 3.5 and gives 4.
    return std::int64_t(std::nearbyint(kb / 4)); // the default rounding mode: halves to even
}

QString BlocksText(std::uint32_t blocks)
{
    // Widened before multiplying, since 0x40000000 blocks times 4 would wrap to 0 in 32 bits.
    return QString::number(std::uint64_t(blocks) * 4) + u'K';
}

std::int64_t KbOfText(const QString& text)
{
    // Only leading digits count: "1024K" gives 1024. Text that starts otherwise gives 0, and so
    // does a number too large for 64 bits.
    qsizetype end = 0;
    while (end < text.size() && text[end].isDigit())
        ++end;
    return text.left(end).toLongLong();
}

QList<Restriction> ScanRestrictions(nwclient::ConnHandle handle, std::uint32_t volumeNumber)
{
    QList<Restriction> out;
    std::uint32_t sequence = 0;
    for (int parts = 0; parts < 1000000; ++parts) { // a server that never ends cannot hang us
        nwclient::VolumeRestrictionPart part{};
        // A failing call ends the scan too, and the entries gathered so far are returned.
        if (nwclient::ScanVolumeRestrictions(handle, volumeNumber, sequence, part) != 0 || part.count == 0)
            break;
        for (int i = 0; i < part.count; ++i)
            if (part.entries[i].restriction < NoLimitBlocks)
                out.append({nwclient::RestrictionObjectId(part.entries[i].objectId), part.entries[i].restriction});
        // Advances by all entries received, including those left out above for having no limit.
        sequence += part.count;
    }
    return out;
}

RestrictionTexts ReadRestrictionTexts(nwclient::ConnHandle handle, std::uint32_t volumeNumber,
                                      std::uint32_t objectId, const TVolInfo& volume)
{
    RestrictionTexts t;
    std::uint32_t limit = 0, used = 0;
    if (nwclient::GetObjectVolumeRestriction(handle, volumeNumber, objectId, limit, used) != 0)
        return t;
    t.limit = BlocksText(limit);
    if (used < NoLimitBlocks) {
        t.inUse = BlocksText(used);
        if (used < limit) {
            const std::int64_t freeBlocks = std::llround(double(volume.Free + volume.Salvageable) / 4);
            const std::int64_t available = std::max<std::int64_t>(std::min<std::int64_t>(limit, freeBlocks) - used, 0);
            t.available = BlocksText(std::uint32_t(available));
        }
    }
    return t;
}

std::int64_t ChangedLimitKb(ChangeOp op, ChangeUnit unit, double value, std::int64_t currentKb, int selected)
{
    double amount = unit == ChangeUnit::MB ? value * 1024 : value;
    // A pool of 3 MB shared by 2 selected objects gives 1536 KB each. The test avoids a division
    // by zero.
    if (op == ChangeOp::Pool)
        amount = selected > 0 ? amount / selected : 0;
    if (unit == ChangeUnit::Percent)
        amount = value * double(currentKb) / 100;
    double result = amount;
    if (op == ChangeOp::Increase)
        result = double(currentKb) + amount;
    else if (op == ChangeOp::Decrease)
        result = double(currentKb) - amount;
    // Lowering 2000 KB by 5000 gives 0, not a negative limit. Fractions of a KB are cut off.
    return result < 0 ? 0 : std::int64_t(result);
}

} // namespace volrestr
