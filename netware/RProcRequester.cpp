/*
 * Talks to one process of a server agent by sending opcode-tagged byte requests over a connection
 * handle and unpacking the replies. The constructor opens the handle and looks up the extension
 * id, StartProcess uses that id to obtain a process handle, Call sends commands under it, and
 * Close gives up both handles. StartProcess, Call and Close all send through Request, which takes
 * connHandle_ as it stands and does not open it, so GetConnHandle must have succeeded before.
 */
#include "netware/RProcRequester.h"

#include "foundation/MainThreadDispatcher.h"
#include "netware/ConnLookups.h"
#include "platform/Ticks.h"
#include "netware/client/ConnectionServices.h"
#include "netware/client/ServerMgmtClient.h"
#include "platform/nwwire/AgentOpcodes.h"

#include <cstdlib>

namespace {

using namespace nwwire::agent::cse6;

// The code a requester reports when the client libraries are missing: it
// then has no transport, so no handle, no lookup and no process.
constexpr std::int32_t NoTransport = 0x89FF;

// Low byte first: 0x01020304 is stored as 04 03 02 01. The four bytes from at on must already
// exist in the buffer.
void putU32(QByteArray& buffer, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        buffer[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t getU32(const QByteArray& buffer, int at)
{
    std::uint32_t v = 0;
    // Runs from the high byte down. The cast keeps a byte such as 0xFF from being sign-extended
    // over the bytes gathered before it where char is signed.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(buffer[at + i]);
    return v;
}

} // namespace

NetworkActivity& NetworkActivity::instance()
{
    static NetworkActivity* activity = new NetworkActivity; // lives as long as the process
    return *activity;
}

void PostNetworkActivity(int value)
{
    Q_EMIT NetworkActivity::instance().activity(value);
}

// Begin and End must run in pairs on the same thread: off the main thread neither touches the
// cursor, so a pair split across threads would leave it unbalanced.
void BeginNetworkActivity()
{
    PostNetworkActivity(1);
    if (IsMainThread())
        Q_EMIT NetworkActivity::instance().busyCursor(true);
}

void EndNetworkActivity()
{
    PostNetworkActivity(0);
    if (IsMainThread())
        Q_EMIT NetworkActivity::instance().busyCursor(false);
}

TRProcRequester::TRProcRequester(ConnRef connRef, const QString& serviceName) : connRef_(connRef)
{
    if (connRef == 0) {
        lastError_ = 255;
    } else if (GetConnHandle() != 0) {
        extensionId_ =
            FindAgentProcessService(connHandle_, serviceName, &extMajor_, &extMinor_, &extRevision_, &lastError_);
    }
    // Posted even when the handle or the service is missing, because the destructor posts its 0
    // unconditionally and a counting window needs both.
    PostActivity(1);
}

TRProcRequester::~TRProcRequester()
{
    TRProcRequester::Close();
    ReleaseConnHandle();
    PostActivity(0);
}

std::int32_t TRProcRequester::Request(const QByteArray& request, std::uint16_t replyMax, QByteArray& reply)
{
    platform::ticks::Tick started = platform::ticks::now();
    QByteArray buffer(replyMax, '\0');
    // Goes in as the room in buffer and comes back as the number of bytes delivered, which is what
    // left() keeps; a failed request gives an empty reply.
    std::uint16_t length = replyMax;
    std::int32_t code =
        nwclient::NCPExtensionRequest(connHandle_, static_cast<std::uint32_t>(extensionId_), request.constData(),
                                      static_cast<std::uint16_t>(request.size()), buffer.data(), length);
    reply = code == 0 ? buffer.left(length) : QByteArray();
    platform::ticks::Tick ended = platform::ticks::now();
    elapsedMs_ = std::abs(static_cast<std::int32_t>(ended - started));
    return code;
}

bool TRProcRequester::StartProcess(std::uint32_t processKind, const QByteArray& params)
{
    if (!HasExtension() || !IsUsageEnabled() || params.size() > MaxParamLength)
        return false;
    QByteArray request(5 + MaxParamLength, '\0');
    request[0] = static_cast<char>(OpenProcess);
    putU32(request, 1, processKind);
    request.replace(5, params.size(), params);
    request.truncate(5 + params.size());
    QByteArray reply;
    lastError_ = Request(request, 4, reply);
    // A reply of any other length also yields -1, the value IsStarted tests for; LastError is then
    // still 0.
    processHandle_ = lastError_ == 0 && reply.size() == 4 ? static_cast<std::int32_t>(getU32(reply, 0)) : -1;
    return IsStarted();
}

bool TRProcRequester::Call(std::uint32_t command, const QByteArray& params, QByteArray* reply, int replyLen)
{
    std::lock_guard lock(section_);
    elapsedMs_ = 0;
    if (!HasExtension())
        return false;
    replyLen = std::clamp(replyLen, 0, 0xFFFF);
    if (reply)
        *reply = QByteArray(replyLen, '\0');
    replyLength_ = reply ? static_cast<std::uint16_t>(replyLen) : 0;
    QByteArray request(9, '\0');
    request[0] = static_cast<char>(CallProcess);
    putU32(request, 1, static_cast<std::uint32_t>(processHandle_));
    putU32(request, 5, command);
    request += params;
    QByteArray answer;
    lastError_ = Request(request, replyLength_, answer);
    if (lastError_ != 0)
        return false;
    // With replyLen 100 and 40 bytes answered, replyLength_ becomes 40 and reply stays 100 bytes
    // long, the last 60 of them zero.
    replyLength_ = static_cast<std::uint16_t>(std::min<qsizetype>(answer.size(), replyLength_));
    if (reply)
        reply->replace(0, replyLength_, answer.left(replyLength_));
    return true;
}

void TRProcRequester::Close()
{
    if (HasExtension() && IsStarted()) {
        QByteArray request(8, '\0');
        request[0] = static_cast<char>(CloseProcess);
        putU32(request, 1, static_cast<std::uint32_t>(processHandle_));
        QByteArray ignored;
        Request(request, 0, ignored);
    }
    // Marks the process as closed, so that the further Close made by the destructor sends nothing.
    processHandle_ = -1;
    ReleaseConnHandle();
}

ConnHandle TRProcRequester::GetConnHandle()
{
    if (connHandle_ != 0)
        return connHandle_;
    if (!CalWin32Loaded()) {
        lastError_ = NoTransport;
        return 0;
    }
    ConnHandle handle = 0;
    lastError_ = nwclient::OpenConnByReference(connRef_, 2, 0, handle);
    if (lastError_ == 0)
        connHandle_ = handle;
    return connHandle_;
}

void TRProcRequester::ReleaseConnHandle()
{
    if (connHandle_ == 0)
        return;
    nwclient::CloseConn(connHandle_);
    connHandle_ = 0;
}
