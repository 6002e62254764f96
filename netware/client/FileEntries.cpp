/*
 * Turns file and directory operations into one request each. OpenFile takes a connection, a
 * directory handle and a path and yields a file handle; reading, writing, resizing, copying and
 * closing then need only file handles. Reads, writes and copies carry explicit offsets, so no file
 * position is kept here, and their size limits leave the loop over a large file to the caller.
 */
#include "netware/client/FileEntries.h"

#include "netware/client/Request.h"

namespace nwclient {

using detail::request;

namespace {
constexpr ClientLibrary lib = ClientLibrary::CalWin32;
} // namespace

NWCCODE OpenFile(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t nameSpace,
                 std::uint8_t flags, std::uint32_t& fileHandle, std::uint32_t& size)
{
    wire::Writer w;
    w.u32(handle).u8(dirHandle).name(path).u8(nameSpace).u8(flags);
    return detail::request(lib, Role::OpenFile, w, [&](wire::Reader& r) {
        // The handle is held back until the size has been read, so a reply cut after its first
        // field changes neither argument.
        std::uint32_t fh = r.u32();
        size = r.u32();
        fileHandle = fh;
    });
}

NWCCODE ReadFile(std::uint32_t fileHandle, std::uint32_t offset, std::uint32_t count, QByteArray& data)
{
    wire::Writer w;
    // A larger count is cut rather than refused, so the caller must advance by data.size() and not
    // by the count it asked for.
    w.u32(fileHandle).u32(offset).u32(std::min(count, MaxFileTransfer));
    return detail::request(lib, Role::ReadFile, w, [&](wire::Reader& r) {
        QByteArray got = r.bytes();
        // A caller may have sized its space from count; throwing makes request return
        // SERVER_CONNECTION_LOST and leaves data untouched.
        if (got.size() > qsizetype(count))
            throw wire::WireError("more bytes than asked for");
        data = got;
    });
}

NWCCODE WriteFile(std::uint32_t fileHandle, std::uint32_t offset, const QByteArray& data)
{
    // Refused before anything is sent, unlike the cut in ReadFile: there is no out argument here
    // that could tell the caller that only part was written.
    if (data.size() > qsizetype(MaxFileTransfer))
        return codes::INVALID_PARAMETER; // invalid parameter: callers write in pieces
    wire::Writer w;
    w.u32(fileHandle).u32(offset).bytes(data);
    return detail::request(lib, Role::WriteFile, w);
}

NWCCODE SetFileSize(std::uint32_t fileHandle, std::uint32_t size)
{
    wire::Writer w;
    w.u32(fileHandle).u32(size);
    return detail::request(lib, Role::SetFileSize, w);
}

NWCCODE CloseFile(std::uint32_t fileHandle)
{
    wire::Writer w;
    w.u32(fileHandle);
    return detail::request(lib, Role::CloseFile, w);
}

NWCCODE ServerFileCopy(std::uint32_t fromHandle, std::uint32_t fromOffset, std::uint32_t toHandle,
                       std::uint32_t toOffset, std::uint32_t count, std::uint32_t& copied)
{
    // Cleared before the first check, so copied reads 0 after a failure too and a running total
    // stays right.
    copied = 0;
    if (count > MaxServerCopy)
        return codes::INVALID_PARAMETER;
    wire::Writer w;
    w.u32(fromHandle).u32(fromOffset).u32(toHandle).u32(toOffset).u32(count);
    return detail::request(lib, Role::ServerFileCopy, w, [&](wire::Reader& r) {
        std::uint32_t n = r.u32();
        // Keeps copied within count, so it can be used to advance both offsets.
        if (n > count)
            throw wire::WireError("more bytes copied than asked for");
        copied = n;
    });
}

NWCCODE SimSetWriteFault(const QString& server, std::uint32_t bytes)
{
    wire::Writer w;
    w.name(server).u32(bytes);
    return detail::request(lib, Role::SimWriteFault, w);
}

NWCCODE DeleteFile(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t nameSpace,
                   std::uint16_t searchAttrs)
{
    wire::Writer w;
    w.u32(handle).u8(dirHandle).name(path).u8(nameSpace).u16(searchAttrs);
    return detail::request(lib, Role::DeleteFile, w);
}

NWCCODE CreateDirectory(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t nameSpace)
{
    wire::Writer w;
    w.u32(handle).u8(dirHandle).name(path).u8(nameSpace);
    return detail::request(lib, Role::CreateDirectory, w);
}

NWCCODE RemoveDirectory(ConnHandle handle, std::uint8_t dirHandle, const QString& path, std::uint8_t nameSpace)
{
    wire::Writer w;
    w.u32(handle).u8(dirHandle).name(path).u8(nameSpace);
    return detail::request(lib, Role::RemoveDirectory, w);
}

} // namespace nwclient
