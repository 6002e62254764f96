#pragma once
// The file-search request shared by the agent's search, the search threads,
// file deletion, the file-cleanup task and stored searches.
#include <QString>
#include <QStringList>
#include <cstdint>

struct TSearchCtrl {
    QString Path; // start directory (server path)
    QString Text; // text inside files; empty: no text test
    QString OwnerName; // full object name for the owner test
    QStringList Masks; // include masks
    QStringList ExcludeMasks;
    std::uint8_t SubDirs = 0;
    std::uint8_t SpareFlag1 = 0; // stored with saved searches, never sent
    std::uint8_t LegacyServer = 0;
    std::uint8_t EntryKinds = 0; // 0 files, 2 subdirectories, 3 both
    std::uint8_t CaseSensitive = 0;
    std::uint8_t SpareFlag2 = 0; // sent, read by no client-side search
    std::uint8_t OwnerKind = 0; // 0 creator, 1 modifier, 2 archiver; 255 none
    std::uint8_t OwnerRelation = 0; // 0 equal, 1 different, 2 the id has no name
    std::uint8_t DateKind = 0; // 0 modified, 1 created, 2 archived, 3 accessed; 255 none
    std::uint32_t AttrValue = 0;
    std::uint32_t AttrMask = 0; // 0: no attribute test
    std::uint8_t AttrRelation = 0; // 0 any masked bit agrees, 1 all agree
    std::uint8_t DateRelation = 0; // 0 equal, 1 before, 2 after, 3 between (inclusive)
    // Packed DOS date-times (date in the high 16 bits); a value below
    // 0x10000 is a DOS date alone.
    std::uint32_t Date1 = 0;
    std::uint32_t Date2 = 0;
    std::uint8_t SizeRelation = 0; // 0 equal, 1 less, 2 greater, 3 strictly between; 255 none
    std::uint32_t Size1 = 0;
    std::uint32_t Size2 = 0;
};

namespace searchctrl {
constexpr std::uint8_t NoOwnerTest = 255;
constexpr std::uint8_t NoDateTest = 255;
constexpr std::uint8_t NoSizeTest = 255;
constexpr std::uint8_t KindFiles = 0;
constexpr std::uint8_t KindDirs = 2;
constexpr std::uint8_t KindFilesAndDirs = 3;
} // namespace searchctrl

// The fresh record of listings, file-list loading and deletion: all zero,
// empty mask lists, no date and no size test (the owner kind stays 0).
void InitSearchCtrl(TSearchCtrl& ctrl);
