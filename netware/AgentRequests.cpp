/*
 * Builds the byte requests for the agent on a server, sends them and turns the replies into
 * numbers, texts and lists. A request is an opcode byte followed by 32-bit numbers, single bytes
 * or zero-ended texts, and replies are checked for length before fields at fixed places are read.
 * Most failures come back as -1, false, an empty text or no value, while AgentSaveFile and
 * CopyNlmToServer throw. Calls that need several steps on one connection open a handle scope and
 * keep to its handle. The module list is the longest path: AgentGetNlmList asks page by page, and
 * DecodeNlmListReply checks and decodes the records.
 */
#include "netware/AgentRequests.h"

#include "foundation/Exception.h"
#include "netware/AgentTransport.h"
#include "netware/BusyBracket.h"
#include "netware/ServerFiles.h"
#include "platform/CodePages.h"
#include "netware/client/ServerMgmtClient.h"
#include "platform/nwwire/AgentOpcodes.h"

#include <QFile>
#include <cstring>

using agent::Get32;
using agent::Put32;

namespace {

namespace std5 = nwwire::agent::std5;

// Request limits: opcodes 2 and 3 are built in a 202-byte buffer, 105 in
// one of 518 bytes.
constexpr int DosNameMax = 200;
// Shared by both paths: the opcode, 199 bytes of text and two ending zeros make 202.
constexpr int SaveFilePathsMax = 199;
// Two less than the 82 that AgentAddSearchPath passes to FixedRequest; change them together.
// NcfNameMax stands in the same relation to the 130 in ExecuteNcfFile.
constexpr int SearchPathMax = 80;
// Leaves room for the opcode and two ending zeros; file name and search list share the remaining
// 515 bytes.
constexpr int QueryValueMax = 518 - 3;
constexpr int NcfNameMax = 128;
// The fixed part of an opcode-249 record: size, 13-byte name, seventeen
// values and the two text lengths.
constexpr qsizetype NlmRecordFixed = 4 + 13 + 68 + 4 + 4;
// A hostile or broken agent cannot make the list run on for ever.
constexpr std::uint32_t MaxListedNlms = 65536;

QByteArray opcodeOnly(std::uint8_t op)
{
    return QByteArray(1, static_cast<char>(op));
}

QByteArray withU32(std::uint8_t op, std::uint32_t value)
{
    QByteArray r = opcodeOnly(op);
    Put32(r, value);
    return r;
}

// Accepts both slashes and the volume colon: "SYS:SYSTEM/A.NLM" and "SYS:A.NLM" both give "A.NLM".
// Without a separator cut is -1 and the whole text is returned.
QString fileNamePart(const QString& path)
{
    QString t = QString(path).replace(u'/', u'\\');
    qsizetype cut = std::max(t.lastIndexOf(u'\\'), t.lastIndexOf(u':'));
    return t.mid(cut + 1);
}

// The 32-bit result of a reply, -1 when the request failed or the reply
// is short.
std::int32_t resultOf(const agent::Reply& reply)
{
    // A reply that itself holds -1 cannot be told from a failed request.
    if (!reply.ok() || reply.data.size() < 4)
        return -1;
    return static_cast<std::int32_t>(Get32(reply.data, 0));
}

// Relies on the caller having checked that size is at least NlmRecordFixed, 93 bytes, and that the
// record lies wholly within data. The text lengths come from the agent and are checked here
// against the record's end.
std::optional<TNlmInfo> decodeNlmRecord(const QByteArray& data, qsizetype offset, std::uint32_t size)
{
    TNlmInfo info;
    // Cut to the 13 bytes of the field first, so a name without an ending zero cannot run on into
    // the values.
    info.Name = agent::ZText(data.mid(offset + 4, 13), 0);
    // Copied as raw bytes, so the layout of Values must match the record. The texts are looked for
    // at 4 + 13 + 68 = 85, which counts on 68 bytes here.
    std::memcpy(&info.Values, data.constData() + offset + 17, sizeof info.Values);
    qsizetype end = offset + size;
    qsizetype pos = offset + 85;
    std::uint32_t descLength = Get32(data, pos);
    pos += 4;
    if (descLength > std::uint64_t(end - pos - 4))
        return std::nullopt;
    info.Description = platform::codepages::fromOem(QByteArrayView(data.constData() + pos, descLength));
    pos += descLength;
    std::uint32_t copyrightLength = Get32(data, pos);
    pos += 4;
    if (copyrightLength > std::uint64_t(end - pos))
        return std::nullopt;
    info.Copyright = platform::codepages::fromOem(QByteArrayView(data.constData() + pos, copyrightLength));
    pos += copyrightLength;
    // Newer agents add the heap figures; the record's size tells.
    if (end - pos >= 12) {
        // Bytes beyond these three figures are ignored, as the caller moves on by the record's
        // size.
        info.HasHeapFigures = true;
        info.MemoryUsed = Get32(data, pos);
        info.MemoryFree = Get32(data, pos + 4);
        info.CorruptedNodes = Get32(data, pos + 8);
    }
    return info;
}

} // namespace

std::uint64_t NlmTotalMemory(const TNlmInfo& info)
{
    // Widening the first term makes the whole sum 64-bit, so large 32-bit sizes do not wrap.
    return std::uint64_t(info.Values.AllocatedMemory) + info.Values.CodeSize + info.Values.DataSize;
}

QString NlmVersionText(const TNlmInfo& info)
{
    // Revisions 1 to 26 become the letters A to Z: version 5, minor 7, revision 3 reads "5.07 C".
    // Other revisions show a blank.
    std::uint32_t r = info.Values.Revision;
    QString letter = r >= 1 && r <= 26 ? QString(QChar(u'A' + char16_t(r - 1))) : QStringLiteral(" ");
    return QStringLiteral("%1.%2 %3").arg(info.Values.MajorVersion).arg(info.Values.MinorVersion, 2, 10, QLatin1Char('0')).arg(letter);
}

bool IsModuleLoaded(ConnRef ref, const QString& nlmName)
{
    return NlmMgr().IsNlmLoaded(ref, nlmName, false);
}

bool NCPExtensionExists(ConnRef ref, const QString& extensionName)
{
    agent::HandleScope h(ref);
    return h.isOpen() && agent::FindExtension(h.handle(), extensionName) != -1;
}

bool IsAgentAvailable(ConnRef ref)
{
    // The module check spares a request to an agent that is not there. Being loaded is not enough,
    // though: it must also answer with a byte other than zero.
    if (!IsModuleLoaded(ref, QStringLiteral("KLAGENT")))
        return false;
    agent::Reply reply = agent::Request(ref, opcodeOnly(std5::Alive), 1);
    return reply.ok() && !reply.data.isEmpty() && reply.data[0] != 0;
}

QString AgentGetDosName(ConnRef ref, const QString& dosPath)
{
    // Tries the path through file access first: for "C:\X" it looks for "DOSFAT_C:\X", and a valid
    // file date proves that it exists. The agent is asked just when that fails, and an empty
    // result means that it gave no name either.
    QString mounted = QStringLiteral("DOSFAT_") + dosPath;
    if (auto files = ServerFiles()) {
        QString unc = ServerPathToUnc(GetConnServerName(ref), mounted);
        if (!unc.isEmpty() && files->FileDate(unc).isValid())
            return mounted;
    }
    QByteArray request = opcodeOnly(std5::DosName) + agent::RequestText(dosPath, DosNameMax) + '\0';
    TBusyBracket busy;
    agent::Reply reply = agent::Request(ref, request, 201);
    return reply.ok() ? agent::ZText(reply.data, 0) : QString();
}

void AgentSaveFile(ConnRef ref, const QString& sourcePath, const QString& destPath)
{
    // A destination in the form AgentGetDosName gives for a mounted path ends the call with
    // neither a request nor an error.
    if (destPath.startsWith(QLatin1String("DOSFAT_"), Qt::CaseInsensitive))
        return;
    const QString failure = QStringLiteral("Can not save file: %1").arg(fileNamePart(sourcePath));
    if (!IsModuleLoaded(ref, QStringLiteral("KLAGENT")))
        throw Exception(failure);
    QByteArray source = agent::RequestText(sourcePath, SaveFilePathsMax);
    // The source is served first: if it takes 150 bytes, 49 remain for the destination.
    QByteArray dest = agent::RequestText(destPath, SaveFilePathsMax - int(source.size()));
    TBusyBracket busy;
    agent::Reply reply = agent::Request(ref, opcodeOnly(std5::SaveFile) + source + '\0' + dest + '\0', 1);
    // A failed request, an empty reply and a refusal by the agent all raise the same message.
    if (!reply.ok() || reply.data.isEmpty() || reply.data[0] == 0)
        throw Exception(failure);
}

std::optional<QList<TSearchPath>> AgentGetSearchPaths(ConnRef ref)
{
    agent::HandleScope h(ref);
    // No value means that the service could not be reached; an empty list means that it was
    // reached but gave no path.
    if (!h.isOpen() || agent::FindExtension(h.handle(), QString::fromLatin1(agent::Std5Service)) == -1)
        return std::nullopt;
    TBusyBracket busy;
    QList<TSearchPath> paths;
    // Numbers start at 1. The first failed or short reply marks the end of the list, and
    // MaxSearchPaths bounds the loop should that reply not come.
    for (std::uint32_t index = 1; index <= MaxSearchPaths; ++index) {
        agent::Reply reply = agent::RequestOn(h.handle(), withU32(std5::SearchPath, index), 505);
        if (!reply.ok() || reply.data.size() < 4)
            break;
        paths << TSearchPath{agent::ZText(reply.data, 4), Get32(reply.data, 0)};
    }
    return paths;
}

bool AgentDeleteSearchPath(ConnRef ref, std::uint32_t number)
{
    // Zero is the agent's success code, so the -1 of a failed request counts as failure too.
    return resultOf(agent::Request(ref, withU32(std5::DeleteSearchPath, number), 4)) == 0;
}

bool AgentAddSearchPath(ConnRef ref, const QString& path)
{
    QByteArray text = agent::RequestText(path, SearchPathMax);
    return resultOf(agent::Request(ref, agent::FixedRequest(std5::AddSearchPath, text, 82), 4)) == 0;
}

int AgentGetStatus(ConnRef ref, TAgentConnCounts& counts)
{
    agent::Reply reply = agent::Request(ref, opcodeOnly(std5::Status), 16);
    // counts is left untouched on failure, so look at the result before using it.
    if (!reply.ok() || reply.data.size() < 16)
        return -1;
    counts = {Get32(reply.data, 0), Get32(reply.data, 4), Get32(reply.data, 8), Get32(reply.data, 12)};
    return 0;
}

std::int32_t AgentDropConnection(ConnRef ref, std::uint32_t connNumber)
{
    return resultOf(agent::Request(ref, withU32(std5::DropConnection, connNumber), 4));
}

std::int32_t AgentClearInactiveConnections(ConnRef ref, std::uint32_t minutes, bool includeWithOpenFiles)
{
    QByteArray request = withU32(std5::ClearInactive, minutes);
    // Appended as a single character, so the zero byte goes out as well; a C string would end
    // before it.
    request.append(includeWithOpenFiles ? '\x01' : '\x00');
    return resultOf(agent::Request(ref, request, 4));
}

QString ClearedConnectionsText(std::int32_t result)
{
    // Covers the -1 of a failed request as well as a count of zero.
    if (result < 1)
        return QStringLiteral("No connection to clear");
    return QStringLiteral("Server cleared %1 connections").arg(result);
}

bool AgentGetProcessorStats(ConnHandle handle, QByteArray& data)
{
    // The size of data on entry is the number of bytes asked for: empty asks for 32, and 300 is
    // cut to 255. On return data has the length of the reply, or is empty after a failure.
    if (data.isEmpty())
        data.resize(32);
    // The wanted size travels in one byte.
    auto size = static_cast<std::uint8_t>(std::min<qsizetype>(data.size(), 255));
    QByteArray request = opcodeOnly(std5::ProcessorStats);
    request.append(static_cast<char>(size));
    agent::Reply reply = agent::RequestOn(handle, request, size);
    if (!reply.ok()) {
        data.clear();
        return false;
    }
    data = reply.data;
    return true;
}

QString AgentQueryValue(ConnRef ref, const QString& fileName, const QString& dosSearchList)
{
    QByteArray file = agent::RequestText(fileName, QueryValueMax);
    // Gets what the file name leaves over: 15 bytes of name leave 500 for the list.
    QByteArray list = agent::RequestText(dosSearchList, QueryValueMax - int(file.size()));
    agent::Reply reply =
        agent::Request(ref, opcodeOnly(std5::QueryValue) + file + '\0' + list + '\0', 513, agent::Lookup::Fresh);
    return reply.ok() ? agent::ZText(reply.data, 0) : QString();
}

bool AgentGetModuleNames(ConnRef ref, QStringList& strings)
{
    strings.clear();
    agent::Reply reply = agent::Request(ref, opcodeOnly(std5::ModuleNames), 15360);
    if (!reply.ok())
        return false;
    // The reply is a row of zero-ended names. ZText reports where the next one starts, and empty
    // names are passed over.
    for (qsizetype pos = 0; pos < reply.data.size();) {
        qsizetype next = 0;
        QString name = agent::ZText(reply.data, pos, &next);
        if (!name.isEmpty())
            strings << name;
        pos = next;
    }
    return true;
}

// Returns the number of records decoded, or -1 for a malformed reply. Records before the bad one
// have already been handed to onNlm by then, so a caller cannot treat -1 as nothing delivered.
int DecodeNlmListReply(const QByteArray& data, std::uint32_t wanted, std::uint32_t& total,
                       const std::function<void(const TNlmInfo&)>& onNlm)
{
    total = 0;
    if (data.size() < 4)
        return -1;
    total = Get32(data, 0);
    int count = 0;
    for (qsizetype offset = 4; offset < data.size() && std::uint32_t(count) < wanted;) {
        // Checked before the size field is read, so that the field itself lies within the data.
        if (data.size() - offset < NlmRecordFixed)
            return -1;
        std::uint32_t size = Get32(data, offset);
        // The lower bound also makes the loop advance, since a size of 0 would keep offset in
        // place; the upper one keeps the record inside the reply.
        if (size < NlmRecordFixed || size > std::uint64_t(data.size() - offset))
            return -1;
        std::optional<TNlmInfo> info = decodeNlmRecord(data, offset, size);
        if (!info)
            return -1;
        if (onNlm)
            onNlm(*info);
        ++count;
        offset += size;
    }
    return count;
}

// Returns 0 on every path, also when the service is missing or the list breaks off. What was
// listed shows in the calls of onNlm alone.
int AgentGetNlmList(ConnHandle handle, const std::function<void(const TNlmInfo&)>& onNlm)
{
    if (agent::FindExtension(handle, QString::fromLatin1(agent::Std5Service)) == -1)
        return 0;
    std::uint32_t index = 0;
    std::uint32_t total = 0;
    do {
        agent::Reply reply = agent::RequestOn(handle, withU32(std5::NlmList, index), 32767);
        // Four bytes hold just the total and no record, so there is nothing more to read.
        if (!reply.ok() || reply.data.size() <= 4)
            break;
        std::uint32_t claimed = 0;
        // index counts the records read so far and tells the agent where to go on. With a total of
        // 70 and 40 records in the first reply, the second request starts at 40, and 30 more end
        // the loop. Passing the remainder of the limit keeps a single reply from exceeding it.
        int read = DecodeNlmListReply(reply.data, MaxListedNlms - index, claimed, onNlm);
        total = std::min(claimed, MaxListedNlms);
        // A malformed record or a reply without progress ends the list.
        if (read <= 0)
            break;
        index += std::uint32_t(read);
    } while (index < total);
    return 0;
}

std::int32_t ExecuteNcfFile(ConnRef ref, const QString& fileName)
{
    QByteArray name = agent::RequestText(fileName, NcfNameMax);
    int version = GetServerVersion(ref);
    agent::HandleScope h(ref);
    if (!h.isOpen())
        return -1;
    // Servers above 312 run the file through the management client; the others get the agent's own
    // request. Both use the handle opened above.
    if (version > 312)
        return nwclient::SMExecuteNCFFile(h.handle(), fileName);
    agent::Reply reply = agent::RequestOn(h.handle(), agent::FixedRequest(std5::ExecuteNcf, name, 130), 4);
    return resultOf(reply);
}

void CopyNlmToServer(const TNlmDesc& desc, const QString& systemPath)
{
    TBusyBracket busy;
    QString dest = systemPath + u'\\' + desc.FileName;
    QFile source(desc.LocalPath);
    // An empty local path is refused before the open, and the message then names the file instead
    // of the path.
    if (desc.LocalPath.isEmpty() || !source.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot copy %1 to %2: %3")
                            .arg(desc.LocalPath.isEmpty() ? desc.FileName : desc.LocalPath, dest,
                                 source.errorString()));
    QByteArray data = source.readAll();
    auto files = ServerFiles();
    // An empty text means success. Missing file access is turned into an error text too, so the
    // one check below covers both cases.
    QString error = files ? files->WriteFile(dest, data) : QStringLiteral("no access to server files");
    if (!error.isEmpty())
        throw Exception(QStringLiteral("Cannot copy %1 to %2: %3").arg(desc.LocalPath, dest, error));
}
