// libFuzzer target for the server's frame reader: the input is what a client
// sends after its hello -- request frames, uploads in parts, fetches of
// replies in parts, compressed and enciphered bodies -- and the server reads,
// decodes, serves and answers them as a connection does. Its first byte
// picks whether replies are compressed and the session cipher level. Every
// failure must end the connection or answer an error; a crash, a sanitizer
// report, a huge allocation or an exception that is not the suite's own is
// a bug.
//
// Built and run by bench/fuzz/run (CI runs it for a bounded time).
#include "foundation/Exception.h"
#include "foundation/Packet.h"
#include "foundation/SessionCiphers.h"
#include "foundation/SessionKeyAgreement.h"
#include "monitor/server/ServerFraming.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Reads come from the input, writes (the replies) are counted and dropped.
class ClientBytes : public QIODevice {
public:
    explicit ClientBytes(QByteArray input) : input_(std::move(input)) { open(ReadWrite | Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min<qint64>(maxSize, input_.size() - position_);
        if (count <= 0)
            return 0;
        std::memcpy(data, input_.constData() + position_, size_t(count));
        position_ += count;
        return count;
    }
    qint64 writeData(const char*, qint64 maxSize) override { return maxSize; }

private:
    QByteArray input_;
    qint64 position_ = 0;
};

constexpr int kMaxRequests = 64;

TServerLimits fuzzLimits()
{
    TServerLimits limits;
    limits.MaxFrameBody = 64 * 1024;
    limits.MaxReplyRoom = 64 * 1024;
    limits.MaxUpload = 256 * 1024;
    limits.MaxInflated = 256 * 1024;
    return limits;
}

// What the connection's built-in codes read from a body, and an echo.
qint32 serve(TServerFraming& framing, quint16 code, TPacket& body, TPacket* reply)
{
    TPacket scratch;
    TPacket& out = reply ? *reply : scratch;
    switch (code) {
    case RequestCodes::KeyAgreement: {
        const TServerKeyAgreement half(2, TGInt(0x1234567));
        const TSessionAgreement agreed = half.Answer(body, out);
        framing.SetCipher(CreateSessionCipher(agreed.Level), agreed.Key);
        framing.SkipNextEncipher();
        return 0;
    }
    case RequestCodes::TakeLock:
        body.ReadString();
        out.WriteBoolean(true);
        return 0;
    case RequestCodes::GetLockOwner:
        out.WriteString(body.ReadString());
        return 0;
    case RequestCodes::CreateObject:
    case RequestCodes::CallObject:
    case RequestCodes::WaitForEvents:
        body.ReadInteger();
        body.ReadInteger();
        return ResultCodes::NoObject;
    case RequestCodes::Login:
        body.ReadString();
        body.ReadString();
        return -1;
    default:
        out.WriteBuffer(body.ToByteArray());
        return code & 1 ? 0 : ResultCodes::ServerException;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    ClientBytes stream(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    TServerFraming framing(stream, fuzzLimits());
    framing.SetCompressReplies(mode & 1);
    if (const int level = (mode >> 1) & 3)
        framing.SetCipher(CreateSessionCipher(level), QByteArray("fuzzing session key", 19));

    for (int i = 0; i < kMaxRequests; ++i) {
        TServerRequest request;
        if (framing.ReadRequest(request) != TFrameRead::Request)
            break;
        IPacket reply = TServerFraming::NewReply(request.Header);
        qint32 result;
        try {
            framing.ResolveParts(request);
            const quint16 code = request.Header.Code;
            if (code == RequestCodes::UploadPart)
                result = framing.UploadPart(*request.Body);
            else if (code == RequestCodes::NextPart)
                result = framing.NextPart(reply);
            else
                result = serve(framing, code, *request.Body, reply.get());
        } catch (const EFrameRejected&) {
            break;
        } catch (const Exception& e) {
            if (reply) {
                reply->Clear();
                reply->WriteString(e.message());
            }
            result = ResultCodes::ServerException;
        }
        if (request.Header.ReplySize != NoReplyExpected)
            framing.SendReply(result, std::move(reply));
    }
    return 0;
}
