/*
 * Turns block counts and volume figures into report texts and reads restriction lists part by
 * part. Both row functions start from preset texts and replace only those whose figures apply,
 * using the same KB conversion and the same figure for space left on the volume.
 */
#include "netware/filescore/DiskReportTexts.h"

#include "netware/client/VolumeEntries.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace diskreports {

namespace {

// Multiplied in 64 bits, so a large 32-bit block count does not overflow. 25 blocks give "100K".
QString Blocks(std::int64_t blocks)
{
    return QString::number(blocks * 4) + u'K';
}

} // namespace

std::int64_t RoundHalfEven(double value)
{
    return std::int64_t(std::nearbyint(value)); // the default rounding mode is to nearest, ties to even
}

QString Grouped(std::int64_t value)
{
    QLocale locale;
    // Clears any option that leaves out group separators, which the C locale sets by itself.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(qlonglong(value));
}

std::uint32_t VolumeBlocksLeft(const TVolInfo& volume)
{
    // Four KB make a block: 10 KB is 2.5 and rounds to 2, 14 KB is 3.5 and rounds to 4. A negative
    // sum becomes 0 before the unsigned cast, which would otherwise make it huge.
    return std::uint32_t(std::max<std::int64_t>(0, RoundHalfEven(double(volume.Free + volume.Salvageable) / 4)));
}

TSpaceTexts RestrictionTexts(bool read, std::uint32_t restriction, std::uint32_t used, const TVolInfo& volume)
{
    TSpaceTexts t{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    if (!read)
        return t;
    t.limit = Blocks(restriction);
    if (used < NoLimit) {
        t.inUse = Blocks(used);
        if (used < restriction) {
            // Widened before subtracting so the difference can go negative. Limit 100, used 40 and
            // 30 left on the volume give 30 - 40 = -10, shown as "0K".
            const std::int64_t left = std::int64_t(std::min(restriction, VolumeBlocksLeft(volume))) - used;
            t.available = Blocks(std::max<std::int64_t>(left, 0));
        }
    }
    return t;
}

TSpaceTexts UsageTexts(std::uint32_t restriction, std::uint32_t used, const TVolInfo& volume)
{
    TSpaceTexts t{QString(), QStringLiteral("0"), QStringLiteral("0")};
    if (restriction != 0 && restriction < NoLimit)
        t.limit = Blocks(restriction);
    if (used < NoLimit) {
        t.inUse = Blocks(used);
        if (used < restriction) {
            // Without a limit the use is not subtracted, because the volume's free space does not
            // contain it: 500 blocks left and 40 used show "2000K".
            const std::int64_t left = restriction >= NoLimit
                                          ? std::int64_t(VolumeBlocksLeft(volume))
                                          : std::int64_t(std::min(restriction, VolumeBlocksLeft(volume))) - used;
            t.available = Blocks(std::max<std::int64_t>(left, 0));
        }
    }
    return t;
}

QString NameSpacesText(std::uint8_t nameSpaces)
{
    QString text;
    // Bit n stands for name space n, so 0x11 yields the names at 0 and 4.
    for (int n = 0; n < 6; ++n)
        if ((nameSpaces >> n) & 1)
            text += QLatin1String(NameSpaceNames[n]) + QStringLiteral(", ");
    return text;
}

std::int32_t ClientRestrictionScan(nwclient::ConnHandle handle, std::uint32_t volumeNumber, std::uint32_t sequence,
                                   QList<TRestrictionEntry>& part)
{
    // Emptied before the call, so a failed scan does not leave the previous part's entries behind.
    part.clear();
    nwclient::VolumeRestrictionPart raw{};
    const std::int32_t code = nwclient::ScanVolumeRestrictions(handle, volumeNumber, sequence, raw);
    if (code != 0)
        return code;
    for (int i = 0; i < std::min<int>(raw.count, 16); ++i)
        part.append({nwclient::RestrictionObjectId(raw.entries[i].objectId), raw.entries[i].restriction});
    return 0;
}

} // namespace diskreports
