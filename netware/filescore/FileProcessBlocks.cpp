/*
 * Builds the byte blocks for the statistics, search and purge requests and turns a batch of found
 * entries back into records. The encoders append field after field to one QByteArray, so the order
 * of the calls is the layout. DirStatsParams and PurgeParams return nothing for text that is too
 * long, and DecodeFoundBatch drops the whole batch at its first bad entry. No state is kept
 * between calls.
 */
#include "netware/filescore/FileProcessBlocks.h"

#include "platform/CodePages.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace fileblocks {

namespace {

void putU16(QByteArray& b, std::uint16_t v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}

void putU32(QByteArray& b, std::uint32_t v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

void putCounted(QByteArray& b, const QByteArray& text)
{
    // The count is that of the converted bytes, not of the source characters, and no NUL follows.
    // An empty text is two zero bytes.
    putU16(b, std::uint16_t(text.size()));
    b.append(text);
}

std::uint32_t u32At(const QByteArray& b, qsizetype at)
{
    // Does no bounds check: the caller must know that four bytes remain at this offset.
    return qFromLittleEndian<std::uint32_t>(b.constData() + at);
}

std::uint16_t u16At(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<std::uint16_t>(b.constData() + at);
}

QByteArray oem(const QString& text)
{
    return platform::codepages::toOem(text);
}

} // namespace

std::optional<QByteArray> DirStatsParams(const QString& dosPath, bool subDirs)
{
    QByteArray path = oem(dosPath);
    if (path.size() > MaxStatsPath)
        return std::nullopt;
    QByteArray b;
    b.append(char(subDirs ? 1 : 0));
    b.append(char(path.size()));
    b.append(path);
    // The path has at most 255 bytes, and 2 + 255 is exactly 257, so the padding count cannot go
    // below zero. A path of 11 bytes gets 244 zeros.
    b.append(QByteArray(257 - b.size(), '\0'));
    return b;
}

QByteArray JoinMasks(const QStringList& masks)
{
    return oem(masks.join(u',').toUpper());
}

QByteArray SearchParams(const TSearchCtrl& c, std::int32_t linkedHandle)
{
    // Fields are packed without gaps, so the 32-bit AttrValue starts at offset 21. With all five
    // texts empty the block has 48 + 5 * 2 = 58 bytes.
    QByteArray b;
    putU32(b, 0);
    putU32(b, std::uint32_t(linkedHandle));
    b.append(char(c.SubDirs));
    b.append(char(linkedHandle != 0 ? 1 : 0));
    b.append('\0');
    b.append(char(c.EntryKinds));
    b.append(char(c.LegacyServer));
    b.append(QByteArray(3, '\0'));
    b.append(char(c.CaseSensitive));
    b.append(char(c.SpareFlag2));
    b.append(char(c.OwnerKind));
    b.append(char(c.OwnerRelation));
    b.append(char(c.DateKind));
    putU32(b, c.AttrValue);
    putU32(b, c.AttrMask);
    b.append(char(c.AttrRelation));
    b.append(char(c.DateRelation));
    putU32(b, c.Date1);
    putU32(b, c.Date2);
    b.append(char(c.SizeRelation));
    putU32(b, c.Size1);
    putU32(b, c.Size2);
    putCounted(b, oem(c.Path));
    putCounted(b, JoinMasks(c.Masks));
    putCounted(b, JoinMasks(c.ExcludeMasks));
    putCounted(b, oem(c.Text));
    putCounted(b, oem(c.OwnerName));
    return b;
}

std::optional<QByteArray> PurgeParams(const QString& dosPath, const QString& mask, std::uint32_t deletedBefore,
                                      const QString& ownerName, bool subDirs)
{
    // Counts characters before the OEM conversion: 499 together pass, 500 do not.
    if (dosPath.size() + mask.size() + ownerName.size() >= MaxPurgeText)
        return std::nullopt;
    QByteArray b;
    putU32(b, deletedBefore);
    b.append(char(subDirs ? 1 : 0));
    putCounted(b, oem(dosPath));
    putCounted(b, oem(mask));
    putCounted(b, oem(ownerName));
    return b;
}

QString FieldText(const QByteArray& field)
{
    qsizetype nul = field.indexOf('\0');
    return platform::codepages::fromOem(nul < 0 ? field : field.left(nul));
}

std::optional<QList<TNWEntryInfo>> DecodeFoundBatch(const QByteArray& reply)
{
    if (reply.size() < 4)
        return std::nullopt;
    std::uint32_t count = u32At(reply, 0);
    QList<TNWEntryInfo> entries;
    qsizetype at = 4;
    qsizetype total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + 4 > reply.size())
            return std::nullopt;
        std::uint32_t length = u32At(reply, at);
        // The length includes its own four bytes, so 31 leaves room for just the NUL of an empty
        // name. Checking it against the rest of the reply must come before the fixed offsets are
        // read.
        if (length < EntryFixedPart + 1 || length > std::uint32_t(reply.size() - at))
            return std::nullopt;
        total += length;
        if (total > BatchCapacity)
            return std::nullopt;
        const char* name = reply.constData() + at + EntryFixedPart;
        qsizetype nameRoom = qsizetype(length) - EntryFixedPart;
        // The search ends with the entry, so a name lacking its NUL cannot run into the next one.
        // An entry of 40 bytes leaves 10 for name and NUL.
        const void* nul = std::memchr(name, 0, std::size_t(nameRoom));
        if (!nul)
            return std::nullopt;
        // The record keeps the length in 8 bits; without the cap 260 would become 4.
        qsizetype nameLength = std::min<qsizetype>(static_cast<const char*>(nul) - name, 255);
        TNWEntryInfo e;
        std::memset(&e, 0, sizeof e);
        e.dirEntryNumber = u32At(reply, at + 4);
        e.attributes = u32At(reply, at + 8);
        e.modifyTime = u16At(reply, at + 12);
        e.modifyDate = u16At(reply, at + 14);
        e.creationTime = u16At(reply, at + 16);
        e.creationDate = u16At(reply, at + 18);
        e.lastAccessDate = u16At(reply, at + 20);
        e.archiveTime = u16At(reply, at + 22);
        e.archiveDate = u16At(reply, at + 24);
        e.dataStreamSize = u32At(reply, at + 26);
        e.nameLength = std::uint8_t(nameLength);
        std::memcpy(e.name, name, std::size_t(nameLength));
        entries.append(e);
        // Steps by the stated length, skipping whatever follows the NUL. Entries of 31 and 40
        // bytes start at offsets 4 and 35.
        at += length;
    }
    return entries;
}

QString EntryName(const TNWEntryInfo& entry)
{
    return platform::codepages::fromOem(QByteArrayView(entry.name, entry.nameLength));
}

} // namespace fileblocks
