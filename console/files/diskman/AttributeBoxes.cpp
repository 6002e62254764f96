/*
 * Converts a 32-bit attribute word into three-state boxes and back, with no widgets involved. A
 * factory builds the box list, Load or LoadSelection sets the states, Enforce applies the ties and
 * ApplyTo merges the outcome into a word. The Enable methods read the current states, so they have
 * to run after loading and again after a state changes. A bit without a box needs no special case:
 * it reads as Off, setting it does nothing and ApplyTo leaves it alone. The free functions turn
 * status bits and space limits into text and back into blocks.
 */
#include "console/files/diskman/AttributeBoxes.h"

#include <QStringList>

namespace {
TAttrBox box(std::uint32_t bit, const char* caption)
{
    TAttrBox b;
    b.bit = bit;
    b.caption = QString::fromLatin1(caption);
    return b;
}

bool ExecutableName(const QString& dosName)
{
    return dosName.endsWith(QLatin1String(".EXE"), Qt::CaseInsensitive) ||
           dosName.endsWith(QLatin1String(".COM"), Qt::CaseInsensitive);
}
} // namespace

TAttributeBoxes TAttributeBoxes::ForDirectory()
{
    using namespace attr;
    TAttributeBoxes b;
    b.boxes_ = {box(ReadOnly, "Read-only"),         box(DontCompress, "Don't Compress"),
                box(ImmediateCompress, "Immediate Compression"), box(PurgeImmediate, "Purge Immediate"),
                box(Archive, "Archive"),            box(Hidden, "Hidden"),
                box(RenameInhibit, "Rename Inhibit"), box(DeleteInhibit, "Delete Inhibit"),
                box(System, "System"),              box(DontMigrate, "Don't Migrate")};
    return b;
}

TAttributeBoxes TAttributeBoxes::ForFile()
{
    using namespace attr;
    TAttributeBoxes b;
    b.boxes_ = {box(ReadOnly, "Read-only"),           box(Shareable, "Shareable"),
                box(Archive, "Archive Needed"),       box(Hidden, "Hidden"),
                box(Transactional, "Transactional"),  box(PurgeImmediate, "Purge Immediate"),
                box(RenameInhibit, "Rename Inhibit"), box(DeleteInhibit, "Delete Inhibit"),
                box(System, "System"),                box(ExecuteOnly, "Execute Only"),
                box(DontMigrate, "Don't Migrate"),    box(ImmediateCompress, "Immediate Compression"),
                box(DontCompress, "Don't Compress"),  box(DontSuballocate, "Don't Suballocate")};
    return b;
}

TAttrBox* TAttributeBoxes::Box(std::uint32_t bit)
{
    for (TAttrBox& b : boxes_)
        if (b.bit == bit)
            return &b;
    return nullptr;
}

const TAttrBox* TAttributeBoxes::Box(std::uint32_t bit) const
{
    // Reuses the search above, which changes nothing itself, and hands its result out as const
    // again.
    return const_cast<TAttributeBoxes*>(this)->Box(bit);
}

BoxState TAttributeBoxes::State(std::uint32_t bit) const
{
    const TAttrBox* b = Box(bit);
    return b ? b->state : BoxState::Off;
}

void TAttributeBoxes::SetState(std::uint32_t bit, BoxState state)
{
    if (TAttrBox* b = Box(bit))
        b->state = state;
}

void TAttributeBoxes::Load(std::uint32_t word)
{
    for (TAttrBox& b : boxes_)
        b.state = (word & b.bit) ? BoxState::On : BoxState::Off;
}

void TAttributeBoxes::LoadSelection(const QList<std::uint32_t>& words)
{
    if (words.isEmpty())
        return Load(0);
    Load(words.first());
    for (qsizetype i = 1; i < words.size(); ++i)
        for (TAttrBox& b : boxes_) {
            const bool has = (words[i] & b.bit) != 0;
            // Grey matches neither test, so it is final: the words 0x1, 0x0, 0x1 take ReadOnly
            // from On to Grey, and the third word leaves it there.
            if ((b.state == BoxState::On && !has) || (b.state == BoxState::Off && has))
                b.state = BoxState::Grey;
        }
}

void TAttributeBoxes::Enforce()
{
    // These ties only push one way. Turning read-only off leaves the inhibit boxes as they are,
    // and a grey read-only forces nothing.
    if (State(attr::ReadOnly) == BoxState::On) {
        SetState(attr::RenameInhibit, BoxState::On);
        SetState(attr::DeleteInhibit, BoxState::On);
    }
    if (State(attr::DontCompress) == BoxState::On)
        SetState(attr::ImmediateCompress, BoxState::Off);
}

// With ReadOnly off, Hidden on and Archive grey, 0x21 becomes 0x22. Bits without a box, such as
// Compressed, pass through.
std::uint32_t TAttributeBoxes::ApplyTo(std::uint32_t word) const
{
    for (const TAttrBox& b : boxes_) {
        if (b.state == BoxState::On)
            word |= b.bit;
        else if (b.state == BoxState::Off)
            word &= ~b.bit;
    }
    return word;
}

void TAttributeBoxes::EnableForDirectory(const TVolumeFeatures& volume)
{
    // A grey read-only also locks the inhibit boxes, since only Off counts here.
    const bool readOnlyOff = State(attr::ReadOnly) == BoxState::Off;
    for (TAttrBox& b : boxes_)
        b.enabled = true;
    if (TAttrBox* b = Box(attr::RenameInhibit))
        b->enabled = readOnlyOff;
    if (TAttrBox* b = Box(attr::DeleteInhibit))
        b->enabled = readOnlyOff;
    if (TAttrBox* b = Box(attr::DontMigrate))
        b->enabled = volume.migration;
    // The directory set has no such box, so this takes effect only for the file set.
    if (TAttrBox* b = Box(attr::DontSuballocate))
        b->enabled = volume.suballocation;
    TAttrBox* dc = Box(attr::DontCompress);
    if (dc)
        dc->enabled = volume.compression;
    // Must follow the volume check on "Don't Compress", whose enabled flag it reads. A grey "Don't
    // Compress" disables this box as well.
    if (TAttrBox* ic = Box(attr::ImmediateCompress))
        ic->enabled = dc && dc->enabled && dc->state == BoxState::Off;
}

void TAttributeBoxes::EnableForFile(const TVolumeFeatures& volume, int selectedCount, const QString& dosName)
{
    // Has to come first, because it enables every box before narrowing the choice.
    EnableForDirectory(volume);
    if (TAttrBox* eo = Box(attr::ExecuteOnly))
        eo->enabled = selectedCount == 1 && eo->state == BoxState::Off && ExecutableName(dosName);
}

QString FileStatusText(std::uint32_t word)
{
    QStringList words;
    if (word & attr::Compressed)
        words << QStringLiteral("Compressed");
    if (word & attr::CantCompress)
        words << QStringLiteral("Can't Compress");
    if (word & attr::Migrated)
        words << QStringLiteral("Migrated");
    return words.join(QLatin1String(", "));
}

TSpaceTexts SpaceLimitTexts(std::int32_t limitBlocks, std::int32_t availableBlocks)
{
    if (limitBlocks == -1)
        return {QStringLiteral("0"), QStringLiteral("0")};
    if (limitBlocks == 0)
        return {QStringLiteral("No limits"), QStringLiteral("No limits")};
    // Widened to 64 bits before multiplying, as a large block count times 4 would overflow 32. A
    // limit of 256 with -3 available gives "1024" and "0".
    return {QString::number(qint64(limitBlocks) * 4), QString::number(qint64(std::max(availableBlocks, 0)) * 4)};
}

int LimitKbFromText(const QString& shown)
{
    bool ok = false;
    const int kb = shown.trimmed().toInt(&ok);
    return ok ? kb : 0;
}

std::int32_t LimitBlocksFromKb(std::int32_t kb)
{
    if (kb <= 0)
        return kb;
    // Adding 3 before dividing rounds up: 4 KB gives 1 block, 5 KB gives 2. The 64-bit sum cannot
    // overflow at the largest kb.
    return std::int32_t((qint64(kb) + 3) / 4);
}
