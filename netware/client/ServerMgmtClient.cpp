/*
 * Turns server-management calls into requests to the client library and unpacks their replies. A
 * function writes its arguments into a wire::Writer, names a Role and hands both to request(),
 * whose completion code it returns. Where a reply carries data, a callback reads it field by
 * field. The order of the writes and reads is the wire format, so neither may be rearranged on its
 * own. Calls to a server begin with the connection handle, while the simulator calls begin with
 * the server's name and need no connection.
 */
#include "netware/client/ServerMgmtClient.h"

#include "netware/client/Request.h"
#include "platform/nwwire/RecordIO.h"
#include "netware/client/SimLink.h"

#include <cstring>

namespace nwclient {

namespace {

using detail::request;

// Shared by the calls that return a raw record. N is deduced from the caller's array, so the size
// cannot disagree with the buffer passed in.
template <std::size_t N>
NWCCODE fillBuffer(Role role, const wire::Writer& args, std::uint8_t (&buffer)[N])
{
    return request(ClientLibrary::CalWin32, role, args, [&](wire::Reader& r) {
        QByteArray data = r.bytes();
        // Clearing first gives a short reply a defined tail: 20 bytes received into a 1556-byte
        // buffer leave bytes 20 to 1555 zero. A longer reply is cut at N.
        std::memset(buffer, 0, N);
        std::memcpy(buffer, data.constData(), std::min<std::size_t>(std::size_t(data.size()), N));
    });
}

} // namespace

NWCCODE NCPExtensionRequest(ConnHandle handle, std::uint32_t extensionId, const void* requestData,
                            std::uint16_t requestLength, void* reply, std::uint16_t& replyLength)
{
    // A null pointer is accepted only with length 0, so a request without data or a caller wanting
    // no reply may pass null.
    if ((requestLength && !requestData) || (replyLength && !reply))
        return codes::INVALID_PARAMETER; // invalid parameter
    wire::Writer w;
    w.u32(handle).u32(extensionId).bytes(QByteArray(static_cast<const char*>(requestData), requestLength));
    // The buffer's capacity travels with the request, after the data.
    w.u16(replyLength);
    return request(ClientLibrary::CalWin32, Role::NcpExtensionRequest, w, [&](wire::Reader& r) {
        QByteArray data = r.bytes();
        // replyLength still holds the capacity here. With a capacity of 100, a reply of 150 bytes
        // gives n = 100 and one of 40 gives n = 40.
        auto n = static_cast<std::uint16_t>(std::min<qsizetype>(data.size(), replyLength));
        // With capacity 0 the reply pointer may be null, and memcpy must not be given a null
        // pointer even for zero bytes.
        if (n)
            std::memcpy(reply, data.constData(), n);
        replyLength = n;
    });
}

NWCCODE SMExecuteNCFFile(ConnHandle handle, const QString& path)
{
    wire::Writer w;
    w.u32(handle).name(path);
    // With no reply callback, the completion code is all the caller learns;
    // SMExecuteNCFFileAnswers also brings back the console's lines.
    return request(ClientLibrary::CalWin32, Role::ExecuteNcfFile, w);
}

NWCCODE SMExecuteNCFFileAnswers(ConnHandle handle, const QString& path, QStringList& answers)
{
    wire::Writer w;
    w.u32(handle).name(path);
    return request(ClientLibrary::CalWin32, Role::ExecuteNcfFileAnswers, w, [&](wire::Reader& r) {
        // The lines gather in a local list, which replaces the caller's list only once the last
        // one is read. Earlier contents of answers are dropped, not appended to.
        QStringList lines;
        for (std::uint32_t n = r.u32(); n > 0; --n)
            lines << r.name();
        answers = lines;
    });
}

NWCCODE SMLoadNLM(ConnHandle handle, const QString& commandLine)
{
    wire::Writer w;
    w.u32(handle).name(commandLine);
    return request(ClientLibrary::CalWin32, Role::LoadNlm, w);
}

NWCCODE SMUnloadNLM(ConnHandle handle, const QString& moduleName)
{
    wire::Writer w;
    w.u32(handle).name(moduleName);
    return request(ClientLibrary::CalWin32, Role::UnloadNlm, w);
}

// Lists longer than one reply are read in steps by raising start by the count received: 300
// modules at 128 a call need starts 0, 128 and 256.
NWCCODE GetNLMLoadedList(ConnHandle handle, std::uint32_t start, std::uint8_t (&buffer)[NlmLoadedListSize])
{
    wire::Writer w;
    w.u32(handle).u32(start);
    return fillBuffer(Role::LoadedNlmList, w, buffer);
}

NWCCODE GetNLMInfo(ConnHandle handle, std::uint32_t moduleNumber, QString& fileName, QString& name,
                   QString& copyright, NlmInfoRecord& info)
{
    wire::Writer w;
    w.u32(handle).u32(moduleNumber);
    return request(ClientLibrary::CalWin32, Role::NlmInfo, w, [&](wire::Reader& r) {
        // Separate declarators are evaluated left to right, which keeps the three reads in wire
        // order. Passing the reads as arguments of one function call would not guarantee that.
        QString f = r.name(), n = r.name(), c = r.name();
        auto rec = wire::readRecord<NlmInfoRecord>(r);
        fileName = f;
        name = n;
        copyright = c;
        info = rec;
    });
}

NWCCODE GetServerStatistics(ConnHandle handle, std::uint8_t (&buffer)[ServerStatisticsSize])
{
    wire::Writer w;
    w.u32(handle);
    return fillBuffer(Role::ServerStatistics, w, buffer);
}

NWCCODE ScanBinderyObject(ConnHandle handle, const QString& pattern, std::uint16_t type, std::uint32_t& objectId,
                          QString& name)
{
    wire::Writer w;
    // objectId goes out as the position to continue from, and the callback below overwrites it
    // with the object found. Passing the same variable back therefore advances the scan.
    w.u32(handle).u32(objectId).u16(type).name(pattern);
    return request(ClientLibrary::CalWin32, Role::ScanBinderyObject, w, [&](wire::Reader& r) {
        std::uint32_t id = r.u32();
        QString n = r.name();
        objectId = id;
        name = n;
    });
}

NWCCODE ScanSetCategory(ConnHandle handle, std::uint32_t sequence, std::uint32_t& count, std::uint32_t& next,
                        QString& name)
{
    wire::Writer w;
    w.u32(handle).u32(sequence);
    return request(ClientLibrary::CalWin32, Role::SetCategoryScan, w, [&](wire::Reader& r) {
        // The count comes before the next sequence number on the wire. A caller continues with
        // next rather than sequence + 1.
        std::uint32_t c = r.u32(), n = r.u32();
        QString text = r.name();
        count = c;
        next = n;
        name = text;
    });
}

NWCCODE ScanSetParameter(ConnHandle handle, std::uint32_t sequence, SetParameterRecord& record)
{
    wire::Writer w;
    w.u32(handle).u32(sequence);
    return request(ClientLibrary::CalWin32, Role::SetParameterScan, w, [&](wire::Reader& r) {
        // A fresh record starts with a zeroed area, so a reply shorter than 500 bytes is followed
        // by zeros and nothing from the caller's previous record survives.
        SetParameterRecord rec;
        rec.count = r.u32();
        rec.next = r.u32();
        rec.type = r.u32();
        rec.category = r.u32();
        rec.flags = r.u32();
        QByteArray area = r.bytes();
        std::memcpy(rec.area, area.constData(), std::min<std::size_t>(std::size_t(area.size()), SetNameValueSize));
        record = rec;
    });
}

NWCCODE SetSetParameterNumber(ConnHandle handle, const QString& name, std::uint32_t value)
{
    wire::Writer w;
    w.u32(handle).name(name).u32(value);
    return request(ClientLibrary::CalWin32, Role::SetNumericValue, w);
}

NWCCODE SetSetParameterText(ConnHandle handle, const QString& name, const QByteArray& value)
{
    wire::Writer w;
    // The value is sent as the bytes given, without conversion here, so the caller decides the
    // encoding.
    w.u32(handle).name(name).bytes(value);
    return request(ClientLibrary::CalWin32, Role::SetTextValue, w);
}

NWCCODE SimReadConsole(const QString& server, std::uint32_t from, QList<SimConsoleEntry>& entries,
                       std::uint32_t& total)
{
    wire::Writer w;
    w.name(server).u32(from);
    return request(ClientLibrary::CalWin32, Role::SimConsoleLog, w, [&](wire::Reader& r) {
        // The first number is the size of the whole log and the second the number of entries in
        // this reply. With 12 commands run and 3 returned, total becomes 12 and the loop reads 3
        // pairs.
        std::uint32_t all = r.u32();
        std::uint32_t count = r.u32();
        QList<SimConsoleEntry> list;
        for (std::uint32_t i = 0; i < count; ++i) {
            QString command = r.name();
            list << SimConsoleEntry{command, r.name()};
        }
        entries = list;
        total = all;
    });
}

NWCCODE SimRunConsoleCommand(const QString& server, const QString& line, QString& answer)
{
    wire::Writer w;
    w.name(server).name(line);
    return request(ClientLibrary::CalWin32, Role::SimConsoleCommand, w, [&](wire::Reader& r) { answer = r.name(); });
}

NWCCODE SimReadLastAgentRequest(const QString& server, QByteArray& requestData, std::uint16_t& replyCapacity)
{
    wire::Writer w;
    w.name(server);
    return request(ClientLibrary::CalWin32, Role::SimLastAgentRequest, w, [&](wire::Reader& r) {
        QByteArray data = r.bytes();
        replyCapacity = r.u16();
        requestData = data;
    });
}

NWCCODE SimWriteServerFile(const QString& server, const QString& path, const QByteArray& data, bool failIfExists)
{
    wire::Writer w;
    // The flag is sent as one byte, 1 or 0, leaving the test for an existing file to the receiving
    // side; testing here first would leave a gap between test and write.
    w.name(server).name(path).bytes(data).u8(failIfExists ? 1 : 0);
    return request(ClientLibrary::CalWin32, Role::SimWriteServerFile, w);
}

NWCCODE SimReadServerFile(const QString& server, const QString& path, QByteArray& data, QDateTime& modified)
{
    wire::Writer w;
    w.name(server).name(path);
    return request(ClientLibrary::CalWin32, Role::SimReadServerFile, w, [&](wire::Reader& r) {
        QByteArray d = r.bytes();
        // The time arrives as unsigned whole seconds since 1970 UTC, so fractions of a second are
        // lost; the resulting QDateTime is expressed in local time.
        modified = QDateTime::fromSecsSinceEpoch(r.u32());
        data = d;
    });
}

NWCCODE SimDeleteServerFile(const QString& server, const QString& path)
{
    wire::Writer w;
    w.name(server).name(path);
    return request(ClientLibrary::CalWin32, Role::SimDeleteServerFile, w);
}

} // namespace nwclient
