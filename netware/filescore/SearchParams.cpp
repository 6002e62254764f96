/*
 * Moves the search criteria between the controls, a stored INI section and the request a search
 * runs on. SaveSearchParams and LoadSearchParams carry the values under the same key names, with
 * -1 for a list where nothing is chosen. FillAdvancedCriteria then turns them into a TSearchCtrl,
 * taking the attribute masks from BuildAttrMasks and the dates from PackedOf and PeriodStart.
 * ApplyAttrMasks goes the other way and sets the three-state boxes from a stored value and mask.
 */
#include "netware/filescore/SearchParams.h"

#include "netware/filescore/IniFile.h"
#include "netware/DirEntries.h"
#include "platform/CodePages.h"
#include "platform/DelphiDateTime.h"
#include "platform/nwwire/EntryTests.h"
#include "platform/nwwire/DosDateTime.h"

namespace searchparams {

// The position in this table is also the index into TAttrStates and must agree with AttrIndex: RO
// is entry 0, RI 9 and DI 10. Moving a row without changing the enum would make BuildAttrMasks set
// the wrong boxes.
const std::array<TAttrBox, AttrBoxCount> AttrBoxes = {{
    {"af_RO", "Read-only", 0x1},
    {"af_H", "Hidden", 0x2},
    {"af_SS", "System", 0x4},
    {"af_EO", "Execute Only", 0x8},
    {"af_A", "Archive Needed", 0x20},
    {"af_S", "Shareable", 0x80},
    {"af_DS", "Don't Suballocate", 0x800},
    {"af_T", "Transactional", 0x1000},
    {"af_PI", "Purge Immediate", 0x10000},
    {"af_RI", "Rename Inhibit", 0x20000},
    {"af_DI", "Delete Inhibit", 0x40000},
    {"af_MI", "Migrated", 0x400000},
    {"af_DM", "Don't Migrate", 0x800000},
    {"af_IC", "Immediate Compression", 0x2000000},
    {"af_CO", "Compressed", 0x4000000},
    {"af_DC", "Don't Compress", 0x8000000},
    {"af_CC", "Can't compress", 0x20000000},
}};

// The boxes are changed too, so the caller sees the two inhibit boxes set. With Read-only checked
// and the rest grayed, value and mask both come out as 0x60001 (0x1, 0x20000 and 0x40000). An
// unchecked box goes into mask alone, which asks for the bit to be clear.
void BuildAttrMasks(TAttrStates& boxes, std::uint32_t& value, std::uint32_t& mask)
{
    if (boxes[RO] == Qt::Checked)
        boxes[RI] = boxes[DI] = Qt::Checked;
    value = mask = 0;
    for (int i = 0; i < AttrBoxCount; ++i) {
        if (boxes[i] == Qt::PartiallyChecked)
            continue;
        mask |= AttrBoxes[i].bit;
        if (boxes[i] == Qt::Checked)
            value |= AttrBoxes[i].bit;
    }
}

// With value 0x1 and mask 0x3, Read-only becomes checked, Hidden unchecked and the other boxes
// grayed. Mask bits that belong to no box are ignored.
void ApplyAttrMasks(TAttrStates& boxes, std::uint32_t value, std::uint32_t mask)
{
    for (int i = 0; i < AttrBoxCount; ++i) {
        const std::uint32_t bit = AttrBoxes[i].bit;
        boxes[i] = !(mask & bit) ? Qt::PartiallyChecked : (value & bit) ? Qt::Checked : Qt::Unchecked;
    }
}

bool SaveSearchParams(const QString& fileName, const TSearchParams& p, QString* error)
{
    // Loading first keeps the other sections of an existing file, as Save writes the whole text
    // again.
    TIniFile ini(fileName);
    // A file we cannot read is written anew.
    ini.Load(nullptr);
    const QString s = QLatin1String(Section);
    // Without this, advanced keys of an earlier save would outlive a save with Advanced off, and
    // LoadSearchParams would read them back.
    ini.EraseSection(s);
    ini.WriteString(s, QStringLiteral("EdMask"), p.EdMask);
    ini.WriteString(s, QStringLiteral("EdXMask"), p.EdXMask);
    if (p.Advanced) {
        ini.WriteString(s, QStringLiteral("Advanced"), QStringLiteral("Yes"));
        ini.WriteString(s, QStringLiteral("EdContents"), p.EdContents);
        ini.WriteInteger(s, QStringLiteral("FileDateTypes"), p.FileDateTypes);
        ini.WriteInteger(s, QStringLiteral("FileDateRelation"), p.FileDateRelation);
        ini.WriteFloat(s, QStringLiteral("DateFrom"), p.DateFrom);
        ini.WriteFloat(s, QStringLiteral("DateTo"), p.DateTo);
        ini.WriteInteger(s, QStringLiteral("NDays"), p.NDays);
        ini.WriteInteger(s, QStringLiteral("PeriodType"), p.PeriodType);
        ini.WriteInteger(s, QStringLiteral("SizeRelation"), p.SizeRelation);
        ini.WriteInteger(s, QStringLiteral("SizeFrom"), p.SizeFrom);
        ini.WriteInteger(s, QStringLiteral("SizeTo"), p.SizeTo);
        ini.WriteInteger(s, QStringLiteral("IdKind"), p.IdKind);
        ini.WriteInteger(s, QStringLiteral("IdRel"), p.IdRel);
        ini.WriteString(s, QStringLiteral("IdName"), p.IdName);
        ini.WriteInteger(s, QStringLiteral("AttrRel"), p.AttrRel);
        if (p.AttrRel >= 0) {
            ini.WriteInteger(s, QStringLiteral("SetAttr"), p.SetAttr);
            ini.WriteInteger(s, QStringLiteral("MaskAttr"), p.MaskAttr);
        }
    }
    return ini.Save(error);
}

// A key that is missing leaves its field as the caller passed it in. When the file cannot be
// loaded, p is not touched at all.
bool LoadSearchParams(const QString& fileName, TSearchParams& p, QString* error)
{
    TIniFile ini(fileName);
    if (!ini.Load(error))
        return false;
    const QString s = QLatin1String(Section);
    p.EdMask = ini.ReadString(s, QStringLiteral("EdMask"), p.EdMask);
    p.EdXMask = ini.ReadString(s, QStringLiteral("EdXMask"), p.EdXMask);
    // The section name serves as the default, so a missing key ends here as well. Other text, even
    // "No", turns the advanced criteria on. On this early return p.Advanced keeps the caller's
    // value.
    if (ini.ReadString(s, QStringLiteral("Advanced"), QLatin1String(Section)) == QLatin1String(Section))
        return true;
    p.Advanced = true;
    p.EdContents = ini.ReadString(s, QStringLiteral("EdContents"), p.EdContents);
    p.FileDateTypes = ini.ReadInteger(s, QStringLiteral("FileDateTypes"), p.FileDateTypes);
    p.FileDateRelation = ini.ReadInteger(s, QStringLiteral("FileDateRelation"), p.FileDateRelation);
    p.DateFrom = ini.ReadFloat(s, QStringLiteral("DateFrom"), p.DateFrom);
    p.DateTo = ini.ReadFloat(s, QStringLiteral("DateTo"), p.DateTo);
    p.NDays = ini.ReadInteger(s, QStringLiteral("NDays"), p.NDays);
    p.PeriodType = ini.ReadInteger(s, QStringLiteral("PeriodType"), p.PeriodType);
    p.SizeRelation = ini.ReadInteger(s, QStringLiteral("SizeRelation"), p.SizeRelation);
    p.SizeFrom = ini.ReadInteger(s, QStringLiteral("SizeFrom"), p.SizeFrom);
    p.SizeTo = ini.ReadInteger(s, QStringLiteral("SizeTo"), p.SizeTo);
    p.IdKind = ini.ReadInteger(s, QStringLiteral("IdKind"), p.IdKind);
    p.IdRel = ini.ReadInteger(s, QStringLiteral("IdRel"), p.IdRel);
    p.IdName = ini.ReadString(s, QStringLiteral("IdName"), p.IdName);
    p.AttrRel = ini.ReadInteger(s, QStringLiteral("AttrRel"), p.AttrRel);
    if (p.AttrRel >= 0) {
        // Read as a double because ReadInteger returns an int, which cannot hold masks from
        // 0x80000000 up; a double holds each 32-bit value exactly.
        p.SetAttr = std::uint32_t(ini.ReadFloat(s, QStringLiteral("SetAttr"), p.SetAttr));
        p.MaskAttr = std::uint32_t(ini.ReadFloat(s, QStringLiteral("MaskAttr"), p.MaskAttr));
    }
    return true;
}

// Two weeks back from 10 March 2024 is 25 February 2024. Units other than Weeks and Months count
// as days, and the day offsets are computed in 64 bits so that a large count does not overflow.
QDate PeriodStart(const QDate& today, int count, int unit)
{
    switch (unit) {
    case Weeks:
        return today.addDays(-7LL * count);
    case Months:
        // QDate::addMonths clamps the day to the target month's length.
        return today.addMonths(-count);
    default:
        return today.addDays(-qint64(count));
    }
}

// The date ends up in the high 16 bits, where FillAdvancedCriteria picks it out.
std::uint32_t PackedOf(double delphiDateTime)
{
    const nwwire::dosdate::DosStamp stamp =
        nwwire::dosdate::fromDateTime(platform::fromDelphiDateTime(delphiDateTime));
    return PackNWDateTime(stamp.date, stamp.time);
}

// Path, masks, subdirectory flag and owner test of ctrl are left alone; IdKind, IdRel and IdName
// are not carried over here.
void FillAdvancedCriteria(const TSearchParams& p, const TAttrStates& boxes, bool caseInsensitive,
                          const QDateTime& now, TSearchCtrl& ctrl)
{
    // With no relation chosen both masks stay 0, and a zero mask means no attribute test.
    ctrl.AttrRelation = p.AttrRel < 0 ? 255 : std::uint8_t(p.AttrRel);
    ctrl.AttrValue = ctrl.AttrMask = 0;
    if (ctrl.AttrRelation != 255) {
        // BuildAttrMasks may set the inhibit boxes, so it works on a copy and the caller's boxes
        // stay as they are.
        TAttrStates copy = boxes;
        BuildAttrMasks(copy, ctrl.AttrValue, ctrl.AttrMask);
    }

    ctrl.DateKind = p.FileDateTypes < 0 ? searchctrl::NoDateTest : std::uint8_t(p.FileDateTypes);
    ctrl.Date1 = ctrl.Date2 = 0;
    if (ctrl.DateKind != searchctrl::NoDateTest) {
        // A date kind without a relation is tested as "equal".
        int relation = std::max(p.FileDateRelation, 0);
        ctrl.Date1 = PackedOf(p.DateFrom);
        if (relation == DateBetween)
            ctrl.Date2 = PackedOf(p.DateTo);
        // The stored DateFrom is replaced by the start of the period. With NDays 2 in weeks on 10
        // March 2024, "older" becomes "before 25 February 2024" and "newer" becomes "after" that
        // day.
        if (relation == DateOlder || relation == DateNewer) {
            const QDate start = PeriodStart(now.date(), p.NDays, p.PeriodType < 0 ? Days : p.PeriodType);
            const nwwire::dosdate::DosStamp stamp = nwwire::dosdate::fromDateTime(QDateTime(start, now.time()));
            ctrl.Date1 = PackNWDateTime(stamp.date, stamp.time);
            relation = relation == DateOlder ? DateBefore : DateAfter;
        }
        ctrl.DateRelation = std::uint8_t(relation);
        // The test compares dates alone.
        ctrl.Date1 >>= 16;
        // A packed 2 January 2024, 0x58220000, becomes 0x5822, and a value below 0x10000 marks a
        // date alone. For relations other than "between" Date2 is still 0.
        ctrl.Date2 >>= 16;
    }

    ctrl.SizeRelation = p.SizeRelation < 0 ? searchctrl::NoSizeTest : std::uint8_t(p.SizeRelation);
    ctrl.Size1 = ctrl.Size2 = 0;
    if (ctrl.SizeRelation != searchctrl::NoSizeTest) {
        // A negative limit counts as 0; cast directly it would become a huge unsigned size.
        ctrl.Size1 = std::uint32_t(std::max(p.SizeFrom, 0));
        ctrl.Size2 = std::uint32_t(std::max(p.SizeTo, 0));
    }

    ctrl.Text = p.EdContents;
    ctrl.CaseSensitive = caseInsensitive ? 0 : 1;
    if (caseInsensitive) {
        // Folded by the same Windows-1252 table as the file contents.
        QByteArray bytes = platform::codepages::toAnsi(ctrl.Text);
        // The cast keeps bytes from 0x80 up in the range 128 to 255 where char is signed.
        for (char& c : bytes)
            c = char(nwwire::upperAnsi(std::uint8_t(c)));
        ctrl.Text = platform::codepages::fromAnsi(bytes);
    }
}

} // namespace searchparams
