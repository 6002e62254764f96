#pragma once
// The client-library entries for server files: open, read, write, size,
// close, delete, and directories (CALWIN32), answered by the simulator.
// Paths as in VolumeEntries.h. File handles belong to the process's link
// to the simulator and end with it.
#include "netware/client/NWClient.h"
#include "netware/client/WireTypes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace nwclient {

// Opens a file; 0x89FF when it is missing (and not to be created).
NWCCODE OpenFile(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t nameSpace,
                 std::uint8_t flags, std::uint32_t& fileHandle, std::uint32_t& size);
// Up to count bytes (at most MaxFileTransfer) from offset; fewer at the end.
NWCCODE ReadFile(std::uint32_t fileHandle, std::uint32_t offset, std::uint32_t count, QByteArray& data);
// 0x8901 when a space restriction or the volume's free space does not
// allow the file to grow.
NWCCODE WriteFile(std::uint32_t fileHandle, std::uint32_t offset, const QByteArray& data);
NWCCODE SetFileSize(std::uint32_t fileHandle, std::uint32_t size);
NWCCODE CloseFile(std::uint32_t fileHandle);
// The server copies up to count bytes (at most MaxServerCopy) from one of
// its open files to another without the data passing the workstation;
// copied tells how many it moved (fewer at the source's end, or when its
// disk fails).
NWCCODE ServerFileCopy(std::uint32_t fromHandle, std::uint32_t fromOffset, std::uint32_t toHandle,
                       std::uint32_t toOffset, std::uint32_t count, std::uint32_t& copied);
// Tests: the server's writes fail once bytes more were written; 0 ends it.
NWCCODE SimSetWriteFault(const QString& server, std::uint32_t bytes);
// Deletes a file; the server keeps it for salvage.
NWCCODE DeleteFile(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t nameSpace,
                   std::uint16_t searchAttrs = search::Files);
NWCCODE CreateDirectory(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t nameSpace);
// 0x89A0 when the directory is not empty.
NWCCODE RemoveDirectory(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t nameSpace);

} // namespace nwclient
