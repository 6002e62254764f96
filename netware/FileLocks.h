#pragma once
// The logical record locks, physical record locks and semaphores of a
// server connection or a file, as '|'-separated lines that the pages split
// into columns. The numbers are shown as the server gives them. Each
// routine opens a handle on the reference for the call, clears List first
// (ListFilePhysicalLocks does not) and returns true when List holds at
// least one line at the end.
#include "netware/Connections.h"
#include "netware/TaggedStrings.h"

#include <QString>
#include <cstdint>

// name|number|0x<flags><flag words>
bool ListLogicalLocks(ConnRef ref, std::uint16_t connNumber, TaggedStringList& list);
// name|third|second|first|
bool ListConnSemaphores(ConnRef ref, std::uint16_t connNumber, TaggedStringList& list);
// file|0x<flags><flag words>|number|first|second|
bool ListConnPhysicalLocks(ConnRef ref, std::uint16_t connNumber, const QString& fileName, TaggedStringList& list);
// <Share|Lock|0xNN>|conn|task|shareable|start|end|logged| per lock record;
// false without asking for an empty name or a file in "SYS:_NETWARE\";
// no lines before version 4.11; at most a little over 1,000 lines.
bool ListFilePhysicalLocks(ConnRef ref, const QString& fileName, TaggedStringList& list);

// The flag words of a lock: " Exclusive", " Shareable", " Logged",
// " TTS Holding" (logical) or " TTS" (physical), " TTS Transaction"
// (logical only).
QString LogicalLockFlagWords(std::uint8_t flags);
QString PhysicalLockFlagWords(std::uint8_t flags);

// Lines ListFilePhysicalLocks stops after.
constexpr int MaxFileLockLines = 1000;
