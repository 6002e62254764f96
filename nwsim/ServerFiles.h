#pragma once
// How the server facilities (console, module loader, agent) reach the
// files of a simulated server by server path ("SYS:SYSTEM\AUTOEXEC.NCF").
//
// ServerFiles is the seam: VolumeServerFiles serves the mounted volumes,
// MemoryServerFiles keeps files in memory (servers without volumes). The
// paths of
// the DOS partition ("C:\NWSERVER\STARTUP.NCF", and on servers from 6.0
// the same files as "DOSFAT_C:\NWSERVER\STARTUP.NCF") go to the server's
// DOS partition (ServerSystem::dosFiles), not to a volume.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

namespace nwsim {

struct Server;

// Upper case, "\" separators, no doubled or trailing separators, no "\"
// after the colon: "sys:/system//x.ncf" gives "SYS:SYSTEM\X.NCF". Empty
// for a path without a volume, with "." or ".." parts, or with control
// characters.
QString normalizeServerPath(const QString& path);

// For a DOS-partition path (a one-letter volume, or "DOSFAT_<letter>" on
// servers from 6.0) the DOS path "C:\NWSERVER\X"; empty otherwise.
QString dosPartitionPath(const Server& server, const QString& normalizedPath);

struct ServerFile {
    QByteArray data;
    QDateTime modified;

    bool operator==(const ServerFile&) const = default;
};

class ServerFiles {
public:
    virtual ~ServerFiles() = default;
    virtual std::optional<ServerFile> read(Server& server, const QString& path) = 0;
    // False when the path is not valid or, with failIfExists, the file
    // exists.
    virtual bool write(Server& server, const QString& path, const QByteArray& data, bool failIfExists = false) = 0;
    virtual bool remove(Server& server, const QString& path) = 0;
    // A module ("DOSFAT.NSS") was loaded or unloaded: a storage module's
    // volume comes or goes with it.
    virtual void moduleChanged(Server& /*server*/, const QString& /*fileName*/, bool /*loaded*/) {}
};

// Files in memory, the DOS partition in the server's state. A
// write that would hold more than MaxFiles files or MaxBytes bytes in all
// is refused.
class MemoryServerFiles : public ServerFiles {
public:
    static constexpr qsizetype MaxFiles = 10000;
    static constexpr qsizetype MaxBytes = 64 * 1024 * 1024;

    std::optional<ServerFile> read(Server& server, const QString& path) override;
    bool write(Server& server, const QString& path, const QByteArray& data, bool failIfExists = false) override;
    bool remove(Server& server, const QString& path) override;

private:
    // Server name + "|" + normalized path.
    QMap<QString, ServerFile> files_;
    qsizetype bytes_ = 0;
};

} // namespace nwsim
