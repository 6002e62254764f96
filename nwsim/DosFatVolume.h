#pragma once
// The server's DOS partition seen as the volume "DOSFAT_C" while the DOS
// FAT storage module DOSFAT.NSS runs.
//
// Mounting moves the partition's C: files into the volume's folder, which
// holds them while the volume is mounted: the workstation reads and writes
// them in place, and the server's own reads and writes of "C:\..." paths go
// there too (VolumeServerFiles). Dismounting moves them back into the
// server's state. The volume is made at its first mount and keeps its
// number after.
#include <QString>

namespace nwsim {

struct Server;
class Volume;
class VolumeStore;

namespace dosfat {

inline constexpr char VolumeName[] = "DOSFAT_C";
inline constexpr char ModuleFile[] = "DOSFAT.NSS";

bool isVolumeName(const QString& name);
bool moduleRunning(const Server& server);

// Mounts the volume (already mounted: nothing changes); null when the module
// does not run or the server keeps no volumes on disk.
Volume* mount(VolumeStore& volumes, Server& server);
// False when the volume was not mounted.
bool dismount(VolumeStore& volumes, Server& server);
Volume* mounted(VolumeStore& volumes, const Server& server);

} // namespace dosfat
} // namespace nwsim
