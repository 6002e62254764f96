#pragma once
// Files links open through the volume roles, as the server lists them:
// each is an entry among its connection's open files while the link holds
// the handle, within the per-connection and per-link limits.
#include "nwsim/ServerConnectionModel.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace nwsim {

// Open files one link may hold through the volume roles, over all its
// connections; each connection is held to the server's "Maximum File Locks
// Per Connection" besides.
constexpr int MaxOpenFilesPerLink = 1000;

// The open files one connection may hold (the server's "Maximum File Locks
// Per Connection", 250 when it has no such parameter).
int maxOpenFilesPerConnection(const Server& server);

// A file a link opened through the volume roles, listed among its
// connection's open files (with its access and lock bytes) while the lease
// lives. Clearing the connection removes the entry; live() then turns
// false, and the link's handle is no longer usable.
class OpenFileLease {
public:
    OpenFileLease(SimState& state, const QString& server, std::uint32_t connection, std::uint64_t id);
    ~OpenFileLease();
    OpenFileLease(const OpenFileLease&) = delete;
    OpenFileLease& operator=(const OpenFileLease&) = delete;
    bool live() const;

private:
    SimState& state_;
    QString server_;
    std::uint32_t connection_;
    std::uint64_t id_;
};

// Lists entry (linkFileId is set here) among the connection's open files;
// null when the connection is not in use.
std::shared_ptr<OpenFileLease> leaseOpenFile(SimState& state, Server& server, std::uint32_t connection,
                                             OpenFileEntry entry);
// Files of the connection opened through the volume roles.
int linkOpenFileCount(const Server& server, std::uint32_t connection);
// True when a link holds the file (its path below the volume's folder) open.
bool openByLink(const Server& server, const QString& volume, const QString& realPath);

} // namespace nwsim
