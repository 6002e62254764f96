#pragma once
// The workstation's mapped drive letters: a table per local user, shared by
// every program of that user (a file in the user's run-time folder, changed
// under a lock and replaced whole), as a client's drive mappings are.
//
// Drives are numbered 1 (A:) to 26 (Z:); A: to C: stand for local drives
// and are never mapped. A mapping names a connection reference and a
// folder on one of its volumes ("SYS:" or "SYS:PUBLIC"); it counts as
// unused once its connection is gone.
#include "netware/client/NWClient.h"

#include <QList>
#include <QString>
#include <cstdint>

namespace nwclient {

namespace drive {
constexpr std::uint16_t Local = 0x0010;
constexpr std::uint16_t Unused = 15;
// The top bit of a status: a network drive.
constexpr std::uint16_t Network = 0x0080;
} // namespace drive

struct DriveMapping {
    int drive = 0;
    ConnRef ref = 0;
    QString server;
    QString path; // "SYS:PUBLIC", upper case
};

// The status of a drive; for a network drive also its connection and
// path. 0x8875 for a number outside 1..26.
NWCCODE GetDriveStatus(int drive, std::uint16_t& status, DriveMapping& mapping);
// Maps the drive to a folder of the handle's server ("SYS", "SYS:" or
// "SYS:PUBLIC"); the folder must exist (0x899C). Replaces an earlier
// mapping of the drive.
NWCCODE MapNetworkDrive(int drive, ConnHandle handle, const QString& path);
NWCCODE UnmapNetworkDrive(int drive);
// Every mapping whose connection is still there, by drive.
QList<DriveMapping> MappedDrives();

// "F" for 6, 0 outside 1..26.
char DriveLetter(int drive);
// 6 for 'F' or 'f', 0 for anything else.
int DriveNumber(QChar letter);

} // namespace nwclient
