#pragma once
// The open files of a server: which files a connection holds open and how
// (access rights, deny modes, lock state), which connections use a file,
// and the server-wide scan of the open-files page, through the agent's
// scan when its switch is on, else connection by connection through the
// client library. The lines are shown as they are, so their texts are part
// of the interface.
#include "netware/Connections.h"
#include "netware/NlmUsageType.h"
#include "netware/TaggedStrings.h"

#include <QString>
#include <atomic>
#include <cstdint>

// "(" read/write words ")", then "  Deny:(" deny words ")" when a deny bit
// is set, then " Status:" with the detached and TTS words; 0 gives "()".
QString AccessRightsText(std::uint8_t access);
// "Lock" (0xFE) or "Share" (0xFF), then the lock flag's words
// (", Open Normal" for 5, ...).
QString LockStateText(std::uint8_t lockFlag, std::uint8_t lockType);

// The full server path of an open file ("SYS:SYSTEM\AUTOEXEC.NCF"): its
// directory entry's path in the DOS name space, else (0x899C) in the long
// one; "" when it cannot be built.
QString BuildOpenFilePath(ConnHandle handle, std::uint8_t volume, std::uint32_t dirEntry, const QString& name);

// One line per open file of the connection whose path matches the masks
// (all when mask is empty): the path; the path, " - ", the access text, a
// space and the lock text; the path, the access text and the lock text
// with separator between them. Appended to list.
void ListConnOpenFiles(ConnHandle handle, TaggedStringList& list, std::uint16_t connNumber, const QString& mask);
void ListConnOpenFilesDetailed(ConnHandle handle, TaggedStringList& list, std::uint16_t connNumber,
                               const QString& mask);
void ListConnOpenFilesDelimited(ConnHandle handle, TaggedStringList& list, std::uint16_t connNumber,
                                const QString& mask, const QString& separator);

// The access text with which the workstation's own connection holds the
// file open; "" when it does not. A '\' right after the volume's ':' does
// not matter.
QString GetOwnOpenFileMode(ConnRef ref, const QString& fileName);

// One line per connection using the file: "%3d: %s %s %s" (number, user,
// access text, lock text), " - " and the address text. The user is
// "SERVER" for connection 0 and "??????" for any other whose information
// cannot be read.
void ListFileUsers(ConnHandle handle, TaggedStringList& list, const QString& fileName);

// The open files of the whole server (from connection 1, from 0 with
// includeServerFiles) matching fileFilter; with directory (upper case)
// only the files directly in it. Appended to list.
void ScanOpenFiles(ConnHandle handle, TaggedStringList& list, const QString& directory, const QString& fileFilter,
                   bool includeServerFiles, const std::atomic<bool>* cancel = nullptr,
                   TNlmUsageType nlmUsage = nutDefault);
// The agent's detailed lines; false when the agent path is not taken (no
// fallback).
bool ScanOpenFilesEx(ConnRef ref, const QString& fileFilter, TaggedStringList& list, int& total,
                     bool includeServerFiles, const std::atomic<bool>* cancel = nullptr,
                     TNlmUsageType nlmUsage = nutDefault);

// The directory part of a server path, upper case, without a trailing '\'
// ("SYS:SYSTEM" of "SYS:SYSTEM\AUTOEXEC.NCF", "SYS:" of "SYS:A.TXT").
QString OpenFileDirectory(const QString& path);
