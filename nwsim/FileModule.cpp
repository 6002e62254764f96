/*
 * Answers file requests against volumes whose files lie on the local disk. handle() passes a role
 * to fileRole(), which serves the write fault and the roles that carry a file handle and leaves
 * the rest to pathRole(), where connection and path are resolved first. Opening a file stores an
 * OpenServerFile in the link's VolumeSession; reads, writes, size changes and copies find it again
 * through openFile() and get a descriptor for one request from descriptorOf(). Rights and growth
 * are checked before data is written, and a metadata exception becomes an error code in handle().
 */
#include "nwsim/FileModule.h"

#include "nwsim/DosNames.h"
#include "nwsim/LinkOpenFiles.h"
#include "nwsim/VolumeModule.h"
#include "platform/nwwire/DosDateTime.h"
#include "platform/nwwire/Records.h"
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/CompletionCodes.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace nwsim {

namespace codes = nwwire::codes;

using nwwire::Role;
namespace wire = nwwire;
namespace rights = nwwire::rights;
namespace attr = nwwire::attr;
namespace openflags = nwwire::openflags;

namespace {

// One request's use of an open file's descriptor, released at its end.
struct FileUse {
    // Borrowed: the owner of the held file has to outlive this object.
    HeldFile* file;
    int fd;
    ~FileUse()
    {
        if (fd >= 0)
            file->release();
    }
};

bool writeAll(int fd, const QByteArray& data, std::uint32_t position)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // pwrite may take fewer bytes than offered, so the loop goes on from done; the file's own
        // position plays no part.
        const ssize_t n = ::pwrite(fd, data.constData() + done, std::size_t(data.size() - done), off_t(position) + done);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero is a failure too, since repeating it could loop for ever.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

int FileModule::descriptorOf(OpenServerFile& file, Volume& volume)
{
    // A path that no longer names the held file is opened again only
    // while every step of it stays inside the volume.
    const int fd = file.file->current();
    // When the path has left the volume the negative value from current() is passed on, so callers
    // test for a descriptor below 0.
    return fd >= 0 || !volume.contains(file.absolutePath) ? fd : file.file->reopen();
}

FileModule::FileModule(SimState& state, std::shared_ptr<VolumeStore> volumes)
    : SimModule(state), volumes_(std::move(volumes))
{
}

QList<RoleRange> FileModule::roles() const
{
    return {{0x0581, 0x05FF}, {0x07B0, 0x07B0}, {0x0B98, 0x0B98, true}};
}

std::uint64_t FileModule::writableBytes(const QString& server, std::uint64_t wanted)
{
    // Keys are upper case here and in SimWriteFault. With a budget of 9, a request for 6 gets 6
    // and leaves 3; the next one for 6 gets 3 and leaves 0, and after that nothing is granted
    // until the fault is set anew or lifted.
    auto it = writeBudget_.find(server.toUpper());
    if (it == writeBudget_.end())
        return wanted;
    std::uint64_t allowed = std::min(wanted, *it);
    *it -= allowed;
    return allowed;
}

std::int32_t FileModule::serverCopy(wire::Reader& args, wire::Writer& out, Session& session)
{
    // Declarators are evaluated from left to right, so the fields are read in wire order; as
    // arguments of one call their order would not be fixed.
    std::uint32_t fromHandle = args.u32(), fromOffset = args.u32();
    std::uint32_t toHandle = args.u32(), toOffset = args.u32(), count = args.u32();
    // Tested before the buffer is made, since count alone decides its size.
    if (count > nwwire::MaxServerCopy)
        return codes::INVALID_PARAMETER;
    Volume* fromVolume = nullptr;
    Volume* toVolume = nullptr;
    OpenServerFile* from = openFile(session, fromHandle, &fromVolume);
    if (!from)
        return codes::INVALID_FILE_HANDLE;
    OpenServerFile source = *from; // the next lookup may drop entries
    OpenServerFile* to = openFile(session, toHandle, &toVolume);
    if (!to)
        return codes::INVALID_FILE_HANDLE;
    // The data never leaves the server: both files must live on it.
    if (source.server.compare(to->server, Qt::CaseInsensitive) != 0)
        return codes::GENERAL_FAILURE;
    if (!source.canRead)
        return codes::NO_READ_PRIVILEGES;
    if (!to->canWrite)
        return codes::NO_WRITE_PRIVILEGES_OR_READONLY;
    const int in = descriptorOf(source, *fromVolume);
    const int target = in < 0 ? -1 : descriptorOf(*to, *toVolume);
    // Set up before the test below, so that a source descriptor is released even when the target
    // could not be opened.
    const FileUse uses[] = {{source.file.get(), in}, {to->file.get(), target}};
    struct stat st;
    if (in < 0 || target < 0 || ::fstat(target, &st) != 0)
        return codes::DIRECTORY_IO_ERROR;
    QByteArray data(qsizetype(count), Qt::Uninitialized);
    // Near the end of the file fewer bytes come back, and past it none; the copy then shrinks to
    // what was read.
    const ssize_t got = ::pread(in, data.data(), count, off_t(fromOffset));
    if (got < 0)
        return codes::DIRECTORY_IO_ERROR;
    data.truncate(got);
    std::uint64_t oldSize = std::uint64_t(st.st_size);
    // A copy never shrinks the target: with 1000 bytes there, 300 bytes at offset 900 make 1200,
    // while 300 at offset 0 leave 1000.
    std::uint64_t newSize = std::max<std::uint64_t>(oldSize, std::uint64_t(toOffset) + data.size());
    // The growth is checked for the file's creator, not for the user who copies.
    std::int32_t code = toVolume->checkGrowth(to->path, oldSize, newSize, toVolume->meta(to->path).creator);
    if (code != 0)
        return code;
    // A failing disk ends the copy short without an error, as the server's
    // own copy does.
    data.truncate(qsizetype(writableBytes(to->server, std::uint64_t(data.size()))));
    if (!writeAll(target, data, toOffset))
        return codes::DIRECTORY_IO_ERROR;
    toVolume->touchModified(to->path, to->user);
    out.u32(std::uint32_t(data.size()));
    return 0;
}

OpenServerFile* FileModule::openFile(Session& session, std::uint32_t fileHandle, Volume** volume)
{
    VolumeSession& vs = volumes_->session(session);
    auto it = vs.files.find(fileHandle);
    if (it == vs.files.end())
        return nullptr;
    *volume = volumes_->findMounted(it->server, it->volume);
    // The lease is tested at each use because its connection can end while the entry stays in the
    // map. A dropped entry makes the handle unknown from then on, even if the volume is mounted
    // again.
    if (!*volume || !it->lease->live()) {
        vs.files.erase(it); // its volume went away, or its connection was cleared
        return nullptr;
    }
    session.traffic.ref = it->ref;
    session.requestServer = it->server;
    // Points into the map and is valid only until the entry is removed.
    return &*it;
}

void FileModule::dropClosedFiles(VolumeSession& vs)
{
    vs.files.removeIf([](QMap<std::uint32_t, OpenServerFile>::iterator it) { return !it->lease->live(); });
}

std::int32_t FileModule::handle(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    try {
        return fileRole(role, args, out, session);
    } catch (const MetadataError&) {
        // Results written before the exception are discarded, so the error goes out with an empty
        // reply.
        out = wire::Writer();
        return codes::DIRECTORY_IO_ERROR; // the volume's metadata cannot be read or written
    }
}

std::int32_t FileModule::fileRole(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    switch (static_cast<Role>(role)) {
    case Role::ServerFileCopy:
        return serverCopy(args, out, session);
    case Role::SimWriteFault: {
        QString server = args.name().toUpper();
        std::uint32_t bytes = args.u32();
        // Zero lifts the fault. With 100 the budget is 99: writes of 99 bytes in all still
        // succeed, and the next byte fails.
        if (bytes == 0)
            writeBudget_.remove(server);
        else
            writeBudget_[server] = bytes - 1; // writes fail once N bytes are reached
        return 0;
    }
    case Role::ReadFile: {
        std::uint32_t fh = args.u32(), offset = args.u32(), count = args.u32();
        Volume* volume = nullptr;
        OpenServerFile* f = openFile(session, fh, &volume);
        if (!f)
            return codes::INVALID_FILE_HANDLE;
        if (!f->canRead)
            return codes::NO_READ_PRIVILEGES;
        const FileUse use{f->file.get(), descriptorOf(*f, *volume)};
        if (use.fd < 0)
            return codes::DIRECTORY_IO_ERROR;
        // A larger count is cut to the transfer limit, not refused, so the reply can be shorter
        // than asked even inside the file.
        QByteArray data(qsizetype(std::min(count, nwwire::MaxFileTransfer)), Qt::Uninitialized);
        const ssize_t got = ::pread(use.fd, data.data(), std::size_t(data.size()), off_t(offset));
        if (got < 0)
            return codes::DIRECTORY_IO_ERROR;
        data.truncate(got);
        session.traffic.bytesRead += std::uint64_t(data.size());
        if (volume)
            volume->touchAccessed(f->path);
        out.bytes(data);
        return 0;
    }
    case Role::WriteFile:
    case Role::SetFileSize: {
        std::uint32_t fh = args.u32();
        std::uint32_t position = args.u32();
        // For SetFileSize the position is the new size, and the empty data keeps the byte count
        // and the write budget untouched.
        QByteArray data = static_cast<Role>(role) == Role::WriteFile ? args.bytes() : QByteArray();
        Volume* volume = nullptr;
        OpenServerFile* f = openFile(session, fh, &volume);
        if (!f)
            return codes::INVALID_FILE_HANDLE;
        if (!f->canWrite)
            return codes::NO_WRITE_PRIVILEGES_OR_READONLY;
        if (data.size() > qsizetype(nwwire::MaxFileTransfer))
            return codes::INVALID_PARAMETER;
        const FileUse use{f->file.get(), descriptorOf(*f, *volume)};
        struct stat st;
        if (use.fd < 0 || ::fstat(use.fd, &st) != 0)
            return codes::DIRECTORY_IO_ERROR;
        std::uint64_t oldSize = std::uint64_t(st.st_size);
        // A write only extends the file: 200 bytes at 4000 in a file of 4100 give 4200.
        // SetFileSize takes the position as it is, so it can also shrink the file.
        std::uint64_t newSize = static_cast<Role>(role) == Role::WriteFile
                                    ? std::max<std::uint64_t>(oldSize, std::uint64_t(position) + data.size())
                                    : position;
        std::int32_t code = volume->checkGrowth(f->path, oldSize, newSize, volume->meta(f->path).creator);
        if (code != 0)
            return code;
        // A write that does not fit is refused whole, yet uses up the rest of the budget: with 3
        // bytes left, a write of 6 stores nothing and leaves 0.
        if (writableBytes(f->server, std::uint64_t(data.size())) < std::uint64_t(data.size()))
            return codes::IO_ERROR_NETWORK_DISK;
        bool ok = static_cast<Role>(role) == Role::WriteFile
                      ? writeAll(use.fd, data, position)
                      : ::ftruncate(use.fd, off_t(position)) == 0;
        if (!ok)
            return codes::DIRECTORY_IO_ERROR;
        session.traffic.bytesWritten += std::uint64_t(data.size());
        volume->touchModified(f->path, f->user);
        return 0;
    }
    case Role::CloseFile: {
        VolumeSession& vs = volumes_->session(session);
        // Looked up directly and not through openFile(), so a handle can be closed after its
        // volume was dismounted or its connection cleared.
        auto it = vs.files.find(args.u32());
        if (it == vs.files.end())
            return codes::INVALID_FILE_HANDLE;
        session.traffic.ref = it->ref;
        vs.files.erase(it); // the lease goes with it: no longer listed as open
        return 0;
    }
    default:
        return pathRole(role, args, out, session);
    }
}

std::int32_t FileModule::pathRole(std::uint16_t role, wire::Reader& args, wire::Writer& out, Session& session)
{
    // These fields lead every request with a path, and the role's own fields follow them, so they
    // have to be read first and in this order.
    WorkstationConnection* conn = connectionOf(session, args.u32());
    Server* srv = conn ? state_.findServer(conn->server) : nullptr;
    if (!srv)
        return codes::INVALID_CONNECTION;
    std::uint8_t dh = args.u8();
    QString path = args.name();
    int ns = args.u8();
    Identity who = volumes_->identity(*conn);
    Location loc;
    std::int32_t code = volumes_->locate(session, *conn, dh, path, ns, loc);
    if (code != 0)
        return code;
    Volume* v = loc.volume;
    const Resolved& e = loc.entry;
    bool validName = ns == nwwire::ns::Dos ? isValidDosName(e.name) : isValidLongName(e.name);

    switch (static_cast<Role>(role)) {
    case Role::OpenFile: {
        std::uint8_t flags = args.u8();
        QString filePath = e.path;
        bool writing = flags & (openflags::Write | openflags::Truncate);
        if (e.exists && e.isDir)
            return codes::GENERAL_FAILURE;
        // Each link and each connection holds a bounded number of files.
        VolumeSession& vs = volumes_->session(session);
        if (vs.files.size() >= MaxOpenFilesPerLink)
            dropClosedFiles(vs); // handles of cleared connections hold no place
        if (vs.files.size() >= MaxOpenFilesPerLink ||
            linkOpenFileCount(*srv, conn->connNumber) >= maxOpenFilesPerConnection(*srv))
            return codes::NO_MORE_FILE_HANDLES;
        if (!e.exists) {
            if (!(flags & (openflags::Create | openflags::CreateNew)))
                return codes::GENERAL_FAILURE;
            if (!validName)
                return codes::INVALID_FILENAME;
            if (!(v->effectiveRights(e.parent, who) & rights::Create))
                return codes::NO_CREATE_PRIVILEGES;
            code = v->createFile(e.parent, e.name, who.userId, filePath);
            if (code != 0)
                return code;
            // A new file is open for writing whatever the flags ask; the checks of the Read and
            // Write rights below apply to existing files only.
            writing = true;
        } else {
            if (flags & openflags::CreateNew)
                return codes::NO_FILES_RENAMED_NAME_EXISTS;
            std::uint16_t r = v->effectiveRights(filePath, who);
            std::uint32_t attributes = v->meta(filePath).attributes;
            if ((flags & openflags::Read) && !(r & rights::Read))
                return codes::NO_OPEN_PRIVILEGES;
            if (flags & (openflags::Write | openflags::Truncate)) {
                // Tested before the right, so a read-only file gives this code even to a user who
                // lacks Write.
                if (attributes & attr::ReadOnly)
                    return codes::NO_WRITE_PRIVILEGES_OR_READONLY;
                if (!(r & rights::Write))
                    return codes::NO_OPEN_PRIVILEGES;
            }
        }
        // The descriptor is obtained before the lease and the handle, so a failed open leaves
        // neither behind.
        auto held = std::make_shared<HeldFile>(v->absolute(filePath), writing);
        const FileUse use{held.get(), held->reopen()};
        struct stat st;
        if (use.fd < 0 || ::fstat(use.fd, &st) != 0)
            return codes::DIRECTORY_IO_ERROR;
        qint64 size = st.st_size;
        if (e.exists && (flags & openflags::Truncate) && size > 0) {
            if (::ftruncate(use.fd, 0) == 0)
                size = 0;
            v->touchModified(filePath, who.userId);
        }
        if (flags & openflags::Read)
            v->touchAccessed(filePath);
        // Listed among the connection's open files as the server lists a
        // file opened by a workstation: its access bits, no lock, open normal.
        OpenFileEntry listed;
        listed.path = v->displayPath(filePath, nwwire::ns::Long);
        QString dos = v->displayPath(filePath, nwwire::ns::Dos);
        if (dos != listed.path)
            listed.dosPath = dos;
        listed.access = std::uint8_t(((flags & openflags::Read) ? 0x01 : 0) | (writing ? 0x02 : 0));
        listed.lockType = 0;
        listed.lockFlag = 5;
        listed.realPath = filePath;
        auto lease = leaseOpenFile(state_, *srv, conn->connNumber, listed);
        if (!lease)
            return codes::INVALID_CONNECTION; // the connection went away
        std::uint32_t fh = vs.nextFile++;
        // The map entry owns the lease and the held file from here on. The pointer in use stays
        // valid, as moving the shared pointer does not relocate the held file.
        vs.files.insert(fh, OpenServerFile{srv->name, v->name(), filePath, who.userId, v->absolute(filePath),
                                           bool(flags & openflags::Read), writing, conn->ref, std::move(lease),
                                           std::move(held)});
        // The reply has 32 bits for the size, so larger files report 0xFFFFFFFF.
        out.u32(fh).u32(std::uint32_t(std::min<qint64>(size, 0xFFFFFFFF)));
        return 0;
    }
    case Role::DeleteFile: {
        std::uint16_t sa = args.u16();
        if (!e.exists || e.isDir)
            return codes::GENERAL_FAILURE;
        EntryMeta m = v->meta(e.path);
        // A file outside the search attributes gets the same code as one that does not exist.
        if (!searchFinds(false, m.attributes, sa))
            return codes::GENERAL_FAILURE;
        if (!(v->effectiveRights(e.path, who) & rights::Erase))
            return codes::NO_DELETE_PRIVILEGES;
        if (m.attributes & (attr::ReadOnly | attr::DeleteInhibit))
            return codes::NO_FILES_AFFECTED_READ_ONLY;
        if (volumes_->isOpen(*v, e.path))
            return codes::NO_FILES_AFFECTED_IN_USE; // in use
        return v->deleteFile(e.path, who.userId);
    }
    case Role::CreateDirectory:
        if (e.exists)
            return codes::GENERAL_FAILURE;
        if (!validName)
            return codes::INVALID_FILENAME;
        if (!(v->effectiveRights(e.parent, who) & rights::Create))
            return codes::NO_CREATE_PRIVILEGES;
        return v->createDirectory(e.parent, e.name, who.userId);
    case Role::RemoveDirectory:
        // An empty path is the volume's root, which cannot be removed.
        if (!e.exists || !e.isDir || e.path.isEmpty())
            return codes::INVALID_PATH;
        if (!(v->effectiveRights(e.path, who) & rights::Erase))
            return codes::NO_DELETE_PRIVILEGES;
        if (v->meta(e.path).attributes & (attr::ReadOnly | attr::DeleteInhibit))
            return codes::NO_FILES_AFFECTED_READ_ONLY;
        return v->removeDirectory(e.path);
    default:
        // Roles inside the registered ranges without a case end here, after their connection and
        // path were checked.
        return nwwire::codes::ERR_NCP_NOT_SUPPORTED;
    }
}

} // namespace nwsim
