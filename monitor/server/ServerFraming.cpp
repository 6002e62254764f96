/*
 * Turns the bytes of one connection into decoded requests and results into reply frames. For each
 * request the caller runs ReadRequest, then ResolveParts, then UploadPart or NextPart if the code
 * asks for it, and finally SendReply. Between requests the object keeps unread input, a
 * half-assembled upload and a reply waiting to be fetched; the cipher and key serve both
 * directions. Nothing here locks, so only one thread at a time may use an object.
 */
#include "monitor/server/ServerFraming.h"

#include "foundation/SessionCiphers.h"
#include "foundation/SocketStream.h"

#include <QIODevice>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// The input buffer: a part frame (header and 16384 bytes) and the next
// frame's header fit, so that uploads in parts come in few reads.
constexpr qint64 kInputSize = 2 * (RequestHeaderSize + FramePartSize);
// A body beyond what the input buffer held takes at most this much memory
// ahead of the bytes that came; after that it grows with them.
constexpr qint64 kFirstBodyStep = 64 * 1024;

// A steady clock is used so that setting the system time can neither cut nor stretch a frame's
// time-out.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TServerFraming::TServerFraming(QIODevice& stream, const TServerLimits& limits)
    : stream_(stream), socket_(dynamic_cast<TSocketStream*>(&stream)), limits_(limits)
{
}

// Defined here because the header only declares TSessionCipher, and destroying the unique_ptr
// needs the complete type.
TServerFraming::~TServerFraming() = default;

void TServerFraming::SetCipher(std::unique_ptr<TSessionCipher> cipher, QByteArray key)
{
    cipher_ = std::move(cipher);
    // Without a cipher the key is dropped too, so SessionKey is empty at level 0.
    key_ = cipher_ ? std::move(key) : QByteArray();
}

int TServerFraming::CipherLevel() const { return cipher_ ? cipher_->Level() : 0; }

TFrameRead TServerFraming::Fail(QString error)
{
    error_ = std::move(error);
    return TFrameRead::Failed;
}

qint64 TServerFraming::ReadSome(char* buffer, qint64 count)
{
    if (socket_)
        return socket_->ReceiveSome(buffer, count);
    // A plain device has no "nothing yet" answer: 0 bytes from it count as the end of the stream.
    const qint64 n = stream_.read(buffer, count);
    return n < 0 ? -1 : n;
}

qint64 TServerFraming::ReceiveInput()
{
    if (!input_)
        input_ = std::make_unique<char[]>(size_t(kInputSize));
    // Callers come here only with less than a header unread. An empty buffer starts over without
    // copying; otherwise the few bytes move to the front only when the space behind them is short.
    // Either way the read below has space, which matters because a count of 0 could be taken for a
    // closed stream.
    if (inputStart_ == inputEnd_) {
        inputStart_ = inputEnd_ = 0;
    } else if (inputStart_ > 0 && kInputSize - inputEnd_ < RequestHeaderSize) {
        std::memmove(input_.get(), input_.get() + inputStart_, size_t(inputEnd_ - inputStart_));
        inputEnd_ -= inputStart_;
        inputStart_ = 0;
    }
    const qint64 n = ReadSome(input_.get() + inputEnd_, kInputSize - inputEnd_);
    if (n > 0)
        inputEnd_ += n;
    return n;
}

bool TServerFraming::FrameTimedOut(qint64& stalledSince) const
{
    // The clock starts at the first wait without a byte: a frame that comes
    // whole never looks at it.
    const qint64 now = nowMs();
    // The start is set once per frame and shared by header and body, so bytes that arrive in
    // between do not restart the clock. With a limit of 60000 and a first wait at 1000, a wait
    // that ends without a byte at 61000 or later ends the frame. A limit of 0 turns the check off.
    if (stalledSince == 0)
        stalledSince = now;
    return limits_.FrameTimeoutMs > 0 && now - stalledSince >= limits_.FrameTimeoutMs;
}

bool TServerFraming::BufferAtLeast(qint64 count, qint64& stalledSince)
{
    while (inputEnd_ - inputStart_ < count) {
        const qint64 n = ReceiveInput();
        // Once the time has run out, the wait falls through and ends the read just as a closed or
        // failed stream does.
        if (n == TSocketStream::NothingYet && !FrameTimedOut(stalledSince))
            continue;
        if (n <= 0)
            return false;
    }
    return true;
}

bool TServerFraming::ReadExactly(char* buffer, qint64 count, qint64& stalledSince, qint64* received)
{
    *received = 0;
    // The count in received is kept up to date on failure as well, because ReadRequest cuts the
    // body to it.
    while (*received < count) {
        const qint64 n = ReadSome(buffer + *received, count - *received);
        if (n == TSocketStream::NothingYet && !FrameTimedOut(stalledSince))
            continue;
        if (n <= 0)
            return false;
        *received += n;
    }
    return true;
}

TFrameRead TServerFraming::ReadRequest(TServerRequest& request)
{
    // Bytes left from the last read are served first; waiting on the stream here could answer Idle
    // although a whole frame is already buffered.
    if (!InputPending()) {
        // The wait for a frame's first byte: the stream's receive time-out.
        const qint64 n = ReceiveInput();
        if (n == TSocketStream::NothingYet)
            return TFrameRead::Idle;
        if (n == 0)
            return TFrameRead::Closed;
        if (n < 0)
            return Fail(QStringLiteral("Can't get Len %1").arg(errno));
    }
    qint64 stalledSince = 0;
    if (!BufferAtLeast(RequestHeaderSize, stalledSince)) {
        // errno is saved before any other call can change it. The message names the first field
        // that is not complete: with 5 bytes received the length is there but the code is not, so
        // it says RequestCode.
        const int error = errno;
        const qint64 received = inputEnd_ - inputStart_;
        const char* field = received < 4   ? "Can't get Len %1"
                            : received < 6 ? "Can't get RequestCode %1"
                            : received < 8 ? "Can't get Flags %1"
                                           : "Can't get ReplyLen %1";
        return Fail(QString::fromLatin1(field).arg(error));
    }
    request.Header = TRequestHeader::Decode(input_.get() + inputStart_);
    inputStart_ += RequestHeaderSize;
    const qint64 length = request.Header.BodyLength();
    if (length < 0)
        return Fail(QStringLiteral("Invalid packet lenght (%1)").arg(length));
    if (length > limits_.MaxFrameBody)
        return Fail(QStringLiteral("Request body too large (%1)").arg(length));
    if (request.Header.ReplySize > limits_.MaxReplyRoom)
        return Fail(QStringLiteral("Reply room too large (%1)").arg(request.Header.ReplySize));

    request.Body = NewPacket(0);
    if (length > 0) {
        TPacket& body = *request.Body;
        // What came with the header, then the rest straight into the body,
        // which grows as its bytes arrive: a claimed length costs nothing
        // the client does not send.
        const qint64 buffered = qMin(length, inputEnd_ - inputStart_);
        std::memcpy(body.Grow(qint32(buffered)), input_.get() + inputStart_, size_t(buffered));
        inputStart_ += buffered;
        while (body.GetSize() < length) {
            const qint64 at = body.GetSize();
            // Each step at most doubles what has arrived, but may be 65536 at least. For a body of
            // 200000 with 10000 buffered, the steps are 65536 (to 75536), 75536 (to 151072) and
            // the remaining 48928.
            const qint64 step = qMin<qint64>(length - at, qMax<qint64>(kFirstBodyStep, at));
            qint64 received = 0;
            const bool complete = ReadExactly(body.Grow(qint32(step)), step, stalledSince, &received);
            // Cuts off the space that was grown but not filled, so that the size again counts
            // received bytes only; the loop and the error text rely on it.
            body.GetStream().SetSize(at + received);
            if (!complete)
                return Fail(QStringLiteral("Can't read data Len=%1").arg(length - body.GetSize()));
        }
        try {
            DecodeBody(body, request.Header.Flags);
        } catch (const Exception& e) {
            // EFrameRejected from DecodeBody is an Exception too, so a limit broken here becomes a
            // Failed result instead of leaving the function.
            return Fail(QStringLiteral("Connection exception: %1").arg(e.message()));
        }
    }
    request.Body->Rewind();
    return TFrameRead::Request;
}

IPacket TServerFraming::NewReply(const TRequestHeader& header)
{
    if (header.ReplySize <= 0)
        return nullptr;
    IPacket reply = NewPacket(0);
    if (header.Code != RequestCodes::NextPart)
        reply->SetRoom(header.ReplySize);
    return reply;
}

void TServerFraming::DecodeBody(TPacket& body, quint16 flags) const
{
    // A body marked enciphered while no key was agreed is taken as it is.
    if ((flags & FrameEnciphered) && cipher_)
        cipher_->DecodeBody(key_, body.WritableMemory(), body.GetSize());
    body.Rewind();
    if (flags & FrameCompressed) {
        // The compressed block starts with its inflated size. It is only peeked at, so Decompress
        // still finds the block from its start, and it is checked before any inflating is done.
        const qint32 inflated = body.PeekInteger();
        if (inflated < 0 || inflated > limits_.MaxInflated)
            throw EFrameRejected(QStringLiteral("Inflated body too large (%1)").arg(inflated));
        body.Decompress();
    }
    body.Rewind();
}

void TServerFraming::ResolveParts(TServerRequest& request)
{
    const quint16 code = request.Header.Code;
    if (code == RequestCodes::UploadPart)
        return;
    if (upload_) {
        // A reply still being fetched stays: the request that takes the
        // upload as its body is not the end of that download.
        IPacket upload = std::move(upload_);
        if (upload->GetSize() != uploadTotal_)
            throw EFrameRejected(
                QStringLiteral("Incomplete upload (%1 of %2 bytes)").arg(upload->GetSize()).arg(uploadTotal_));
        try {
            // Each part was already decoded by ReadRequest with its own frame's flags; this undoes
            // what was done to the body as a whole.
            DecodeBody(*upload, uploadFlags_);
        } catch (const EFrameRejected&) {
            // Passed on unchanged, so that a limit error keeps its own text without the prefix
            // added below.
            throw;
        } catch (const Exception& e) {
            throw EFrameRejected(QStringLiteral("Connection exception: %1").arg(e.message()));
        }
        request.Body = std::move(upload);
        return;
    }
    if (code != RequestCodes::NextPart)
        download_.reset();
}

qint32 TServerFraming::UploadPart(TPacket& body)
{
    // A non-null upload_ is what marks an upload as begun: the first 4112 is the announcement,
    // later ones are pure data. An announced total of 0 therefore still leaves an upload pending.
    if (!upload_) {
        body.Rewind();
        const qint32 total = body.ReadInteger();
        const quint16 flags = body.ReadWord();
        if (total < 0 || total > limits_.MaxUpload)
            throw EFrameRejected(QStringLiteral("Upload too large (%1)").arg(total));
        // Nothing is reserved for the announced total: the packet grows
        // with the parts that really arrive.
        upload_ = NewPacket(0);
        uploadTotal_ = total;
        uploadFlags_ = flags;
        return ResultCodes::Ok;
    }
    const qint64 count = body.GetSize();
    // The sum is 64-bit and cannot overflow. With 40000 announced and 32768 held, a part of 7232
    // is taken and one of 7233 is refused.
    if (upload_->GetSize() + count > uploadTotal_)
        throw EFrameRejected(QStringLiteral("Upload longer than announced (%1)").arg(uploadTotal_));
    if (count > 0)
        upload_->WriteBuffer(body.Memory(), qint32(count));
    return ResultCodes::Ok;
}

qint32 TServerFraming::NextPart(IPacket& reply)
{
    if (!download_ || !reply)
        return ResultCodes::Failed;
    // The position of download_ is the fetch cursor. A waiting body of 40000 bytes goes out as
    // 16384, 16384 and 7232; the last part drops it, and a further 4104 gets -1.
    const qint64 count = qMin<qint64>(FramePartSize, download_->Remaining());
    IPacket part = TPacket::MakeView(*download_, qint32(count));
    part->SetPosition(count); // a body is the bytes before the position
    download_->SetPosition(download_->GetPosition() + count);
    if (download_->Eof())
        download_.reset();
    reply = std::move(part);
    return ResultCodes::ReplyPart;
}

quint16 TServerFraming::PrepareReply(TPacket& reply)
{
    quint16 flags = 0;
    if (compressReplies_ && reply.GetPosition() >= CompressionThreshold) {
        reply.Compress();
        flags |= FrameCompressed;
    }
    if (cipher_ && !skipEncipher_) {
        cipher_->EncodeBody(key_, reply.WritableMemory(), qsizetype(reply.GetPosition()));
        flags |= FrameEnciphered;
    }
    // The skip is spent by the first body prepared, enciphered or not. A reply without a body does
    // not come here and leaves it set.
    skipEncipher_ = false;
    return flags;
}

bool TServerFraming::SendReply(qint32 result, IPacket reply)
{
    qint16 code = qint16(result);
    quint16 flags = 0;
    qint64 length = 0;
    if (reply && (code == ResultCodes::Ok || code == ResultCodes::ServerException || code == ResultCodes::ReplyPart)) {
        // Parts are slices of a body that was already compressed and enciphered as a whole, so
        // they go out untouched and with flags 0.
        if (code != ResultCodes::ReplyPart) {
            flags = PrepareReply(*reply);
            // The size is tested after compression: 40000 bytes that shrink to 9000 still go in
            // one frame.
            if (reply->GetPosition() > FramePartSize) {
                // The whole body waits; the client fetches it with 4104.
                reply->SetSize(qint32(reply->GetPosition()));
                reply->Rewind();
                download_ = std::move(reply);
                reply = NewPacket(0);
                reply->WriteInteger(download_->GetSize());
                // These flags describe the waiting body, and the client needs them once it has all
                // parts. They must be written before flags is reused below for the announcement's
                // own frame.
                reply->WriteWord(flags);
                code = qint16(ResultCodes::ReplyInParts);
                flags = PrepareReply(*reply);
            }
        }
        length = reply->GetPosition();
    }

    TReplyHeader header;
    header.Length = qint32(ReplyHeaderSize + length);
    header.Result = code;
    header.Flags = flags;
    char head[ReplyHeaderSize];
    header.Encode(head);
    const char* body = length > 0 ? reply->Memory() : nullptr;
    if (socket_)
        return socket_->SendPair(head, ReplyHeaderSize, body, length);
    return stream_.write(head, ReplyHeaderSize) == ReplyHeaderSize && (length == 0 || stream_.write(body, length) == length);
}
