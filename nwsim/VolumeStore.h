#pragma once
// The volumes of every simulated server, the identities of the users who
// reach them and the directory and file handles of each link.
//
// Volumes live in <data folder>/volumes/<SERVER>/: the folder <VOL>, its
// metadata <VOL>.db and its deleted files <VOL>.salvage. A fresh start
// (SimState::freshStart) empties that folder and puts the scenario's seed
// on each volume: files, trustees, folder limits and user restrictions.
#include "nwsim/HeldFile.h"
#include "nwsim/LinkOpenFiles.h"
#include "nwsim/SimModule.h"
#include "nwsim/Volume.h"

#include <QMap>
#include <memory>
#include <vector>

namespace nwsim {

struct DirHandle {
    std::uint32_t ref = 0; // the connection it was made on
    QString server;
    QString volume;
    QString path; // real path below the volume's folder
    int nameSpace = 0;
};

// A file a link opened, with its descriptor held until the close.
struct OpenServerFile {
    QString server;
    QString volume;
    QString path;
    std::uint32_t user = 0; // who opened it
    QString absolutePath;
    bool canRead = false;
    bool canWrite = false;
    std::uint32_t ref = 0; // the workstation connection it was opened on
    // Lists it among the connection's open files; no longer live once the
    // connection was cleared.
    std::shared_ptr<OpenFileLease> lease;
    std::shared_ptr<HeldFile> file;
};

// What one link holds open.
struct VolumeSession {
    QMap<std::uint8_t, DirHandle> dirHandles;
    QMap<std::uint32_t, OpenServerFile> files;
    std::uint32_t nextFile = 1;
};

// A path of a request, looked up.
struct Location {
    Volume* volume = nullptr;
    Resolved entry;
};

class VolumeStore {
public:
    // Opens every server's volumes (seeding them on a fresh start); throws
    // ScenarioError for a seed with a mistake.
    explicit VolumeStore(SimState& state);

    // A volume the server gains while it runs (a storage module's),
    // numbered after its others; null when the state keeps no volumes on
    // disk, the name is taken or its folder cannot be made.
    Volume* addVolume(Server& server, const VolumeConfig& config);

    Volume* find(const QString& server, const QString& volume);
    Volume* findMounted(const QString& server, const QString& volume);
    Volume* findMounted(const QString& server, std::uint32_t number);
    QList<Volume*> volumesOf(const QString& server);

    Identity identity(const Server& server, const QString& user);
    Identity identity(const WorkstationConnection& conn);
    // True when the object id names a user, group or other object the
    // server knows.
    bool objectExists(const Server& server, std::uint32_t id);

    VolumeSession& session(Session& session);

    // Files open on any link: an open file is neither deleted nor renamed.
    bool isOpen(const Volume& volume, const QString& path);

    // Looks up a request's path: "VOL:DIR\NAME" (an optional "SERVER\" or
    // "SERVER/" before the volume must name the connection's server), or
    // names relative to a directory handle ("\NAME" from its volume's
    // root). 0 or a completion code (0x8998 no such volume, 0x899B bad
    // directory handle, 0x89BF name space not loaded, 0x899C invalid path).
    std::int32_t locate(Session& session, const WorkstationConnection& conn, std::uint8_t dirHandle,
                        const QString& path, int nameSpace, Location& out);

private:
    void seed(Volume& volume, const QJsonObject& seed);
    QString serverFolderOf(const Server& server) const;
    // The first manager the server knows owns what no one else does.
    std::uint32_t defaultOwnerOf(const Server& server);

    SimState& state_;
    std::vector<std::unique_ptr<Volume>> volumes_;
};

} // namespace nwsim
