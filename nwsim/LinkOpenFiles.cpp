/*
 * Lists the files links have open among the open files of their server connection, and counts and
 * finds them there. leaseOpenFile adds an entry under a fresh id, and the lease it returns finds
 * that entry by id and removes it when destroyed. A linkFileId of 0 marks an entry that no link
 * made.
 */
#include "nwsim/LinkOpenFiles.h"

#include "nwsim/SimState.h"

#include <algorithm>
#include <atomic>

namespace nwsim {

int maxOpenFilesPerConnection(const Server& server)
{
    // The parameter's value is clamped: 0 gives 1, and 5000 gives 1000.
    for (const SetParameter& p : server.system.set.parameters())
        if (p.name.compare(QLatin1String("Maximum File Locks Per Connection"), Qt::CaseInsensitive) == 0)
            return static_cast<int>(std::clamp<std::int64_t>(p.value, 1, MaxOpenFilesPerLink));
    return 250;
}

OpenFileLease::OpenFileLease(SimState& state, const QString& server, std::uint32_t connection, std::uint64_t id)
    : state_(state), server_(server), connection_(connection), id_(id)
{
}

OpenFileLease::~OpenFileLease()
{
    // The server and connection are looked up anew, as either may be gone before the lease ends;
    // then there is nothing to remove.
    Server* srv = state_.findServer(server_);
    if (QList<OpenFileEntry>* files = srv ? mutableOpenFilesOf(*srv, connection_) : nullptr)
        files->removeIf([&](const OpenFileEntry& f) { return f.linkFileId == id_; });
}

bool OpenFileLease::live() const
{
    Server* srv = state_.findServer(server_);
    const QList<OpenFileEntry>* files = srv ? openFilesOf(*srv, connection_) : nullptr;
    return files && std::any_of(files->begin(), files->end(),
                                [&](const OpenFileEntry& f) { return f.linkFileId == id_; });
}

std::shared_ptr<OpenFileLease> leaseOpenFile(SimState& state, Server& server, std::uint32_t connection,
                                             OpenFileEntry entry)
{
    static std::atomic<std::uint64_t> lastId{0};
    ServerConnection* c = connection == 0 ? nullptr : findServerConnection(server, connection);
    if (!c)
        return nullptr;
    // The increment comes first, so ids start at 1 and never collide with the 0 of other entries.
    entry.linkFileId = ++lastId;
    c->details.openFiles << entry;
    return std::make_shared<OpenFileLease>(state, server.name, connection, entry.linkFileId);
}

int linkOpenFileCount(const Server& server, std::uint32_t connection)
{
    int n = 0;
    for (const ServerConnection& c : server.connections)
        if (c.number == connection)
            for (const OpenFileEntry& f : c.details.openFiles)
                n += f.linkFileId != 0 ? 1 : 0;
    return n;
}

bool openByLink(const Server& server, const QString& volume, const QString& realPath)
{
    // Looks through all connections, not just one. The path must match exactly in letter case,
    // while the volume argument may come in any case.
    for (const ServerConnection& c : server.connections)
        for (const OpenFileEntry& f : c.details.openFiles)
            if (f.linkFileId != 0 && f.realPath == realPath && volumeOf(f.path) == volume.toUpper())
                return true;
    return false;
}

} // namespace nwsim
