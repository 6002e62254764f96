#pragma once
// The parameter blocks and replies of the agent's file services, encoded
// and decoded apart from the requests so that their bytes can be checked.
// Integers are little-endian and unaligned; a counted string is a 16-bit
// length and that many OEM bytes.
#include "netware/DirEntries.h"
#include "netware/filescore/SearchCtrl.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace fileblocks {

// The longest batch of found entries a reply carries.
constexpr int BatchCapacity = 4097;
// An entry's fixed part before its name.
constexpr int EntryFixedPart = 30;
// The longest DOS path the statistics block holds.
constexpr int MaxStatsPath = 255;
// The purge's three strings stay below this many characters together.
constexpr int MaxPurgeText = 500;

// Statistics: SubDirs, the path as a length byte and its characters,
// zeros to 257 bytes. Nothing for a path over 255 characters: a cut path
// would make the agent count another folder.
std::optional<QByteArray> DirStatsParams(const QString& dosPath, bool subDirs);

// The search's masks joined with ',' and upper-cased.
QByteArray JoinMasks(const QStringList& masks);
// The search's block: 48 fixed bytes and five counted strings. The caller's
// masks are used as given (TDirSearchProcess rewrites "*" first).
QByteArray SearchParams(const TSearchCtrl& ctrl, std::int32_t linkedHandle);

// The purge's block: the date limit, SubDirs and three counted strings;
// nothing when the strings reach 500 characters together.
std::optional<QByteArray> PurgeParams(const QString& dosPath, const QString& mask, std::uint32_t deletedBefore,
                                      const QString& ownerName, bool subDirs);

// A text in a fixed field: up to the first NUL, OEM.
QString FieldText(const QByteArray& field);

// One batch of found entries decoded into entry records (the directory
// index in dirEntryNumber). Each entry must be at least 31 bytes, lie
// inside the reply, hold its name's NUL and keep the running total within
// 4097 bytes; a batch breaking any of these gives nothing.
std::optional<QList<TNWEntryInfo>> DecodeFoundBatch(const QByteArray& reply);
// The name of a decoded entry.
QString EntryName(const TNWEntryInfo& entry);

} // namespace fileblocks
