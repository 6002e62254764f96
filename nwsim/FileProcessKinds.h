#pragma once
// The agent's file services as process kinds: directory statistics
// (65537), the file search and listing (65569) and the purge of erased
// files (65544), on the volumes of the volume store. They follow the
// console's own rules, so both roads give the same rows.
//
// Tests steer them per server: a mode (a malformed batch, a search that
// never ends, replies that each take SlowAgentReplyMs) and the last parameter
// block each kind was opened with.
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <cstdint>
#include <memory>

namespace nwsim {

class RemoteProcessModule;
class VolumeStore;

enum class FileAgentMode : std::uint8_t { Normal = 0, MalformedBatch = 1, NeverEnds = 2, SlowReplies = 3 };
constexpr int SlowAgentReplyMs = 200;

struct FileAgentControl {
    QHash<QString, FileAgentMode> modes; // by upper-case server name
    QHash<QString, QMap<std::uint32_t, QByteArray>> lastBlocks;
};
// The one control of the simulator process.
FileAgentControl& fileAgentControl();

void registerFileProcessKinds(RemoteProcessModule& module, std::shared_ptr<VolumeStore> volumes);

} // namespace nwsim
