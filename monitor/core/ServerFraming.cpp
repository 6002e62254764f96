/*
 * Turns a byte stream into requests and replies, undoing and applying encryption and compression
 * on the way. ReadRequest reads one frame within the limits, and ResolveParts then swaps in a body
 * that came in parts before. UploadPart gathers such a body, while SendReply holds back a reply
 * too large for one frame and NextPart hands it out. The upload and the download in progress are
 * kept between requests, so the order of calls matters. ReadRequest reports failure by its result
 * and error_; ResolveParts and UploadPart throw EFrameRejected.
 */
#include "monitor/core/ServerFraming.h"

#include "foundation/SessionCiphers.h"
#include "foundation/SocketStream.h"

#include <QIODevice>

#include <cerrno>
#include <cstring>

namespace {

// Header and body go out in one write up to this size.
constexpr qint64 kCombinedWriteLimit = 64 * 1024;

} // namespace

TServerFraming::TServerFraming(QIODevice& stream, const TServerLimits& limits) : stream_(stream), limits_(limits) {}

TServerFraming::~TServerFraming() = default;

void TServerFraming::SetCipher(std::unique_ptr<TSessionCipher> cipher, QByteArray key)
{
    cipher_ = std::move(cipher);
    // A key is kept only along with a cipher; passing a null cipher turns encryption off and drops
    // the old key.
    key_ = cipher_ ? std::move(key) : QByteArray();
}

int TServerFraming::CipherLevel() const { return cipher_ ? cipher_->Level() : 0; }

bool TServerFraming::Fail(QString error)
{
    error_ = std::move(error);
    return false;
}

// received is kept up to date on failure too, as ReadRequest derives its message from it. The loop
// is needed because a read may return fewer bytes than asked; an end of the stream or an error
// ends it.
bool TServerFraming::ReadExact(char* buffer, qint64 count, qint64* received)
{
    *received = 0;
    if (auto* socket = dynamic_cast<TSocketStream*>(&stream_))
        return socket->ReadFully(buffer, count, received) == count;
    while (*received < count) {
        const qint64 n = stream_.read(buffer + *received, count - *received);
        if (n <= 0)
            return false;
        *received += n;
    }
    return true;
}

bool TServerFraming::ReadRequest(TServerRequest& request)
{
    char head[RequestHeaderSize];
    qint64 received = 0;
    if (!ReadExact(head, RequestHeaderSize, &received)) {
        // Saved at once, before another call can change errno.
        const int error = errno;
        // The message names the first field that is incomplete: with 5 bytes received the length
        // is there but the code, bytes 4 and 5, is not.
        const char* field = received < 4   ? "Can't get Len %1"
                            : received < 6 ? "Can't get RequestCode %1"
                            : received < 8 ? "Can't get Flags %1"
                                           : "Can't get ReplyLen %1";
        return Fail(QString::fromLatin1(field).arg(error));
    }
    request.Header = TRequestHeader::Decode(head);
    const qint64 length = request.Header.BodyLength();
    if (length < 0)
        return Fail(QStringLiteral("Invalid packet lenght (%1)").arg(length));
    if (length > limits_.MaxFrameBody)
        return Fail(QStringLiteral("Request body too large (%1)").arg(length));
    if (request.Header.ReplySize > limits_.MaxReplyRoom)
        return Fail(QStringLiteral("Reply room too large (%1)").arg(request.Header.ReplySize));

    // A request without a body still gets an empty packet, and its flags are then not looked at.
    request.Body = NewPacket(0);
    if (length > 0) {
        // The packet grows as the bytes arrive.
        if (request.Body->LoadFromStream(stream_, qint32(length)) != length)
            return Fail(QStringLiteral("Can't read data Len=%1").arg(length - request.Body->GetSize()));
        try {
            DecodeBody(*request.Body, request.Header.Flags);
        } catch (const Exception& e) {
            return Fail(QStringLiteral("Connection exception: %1").arg(e.message()));
        }
    }
    request.Body->Rewind();
    return true;
}

// Deciphers first and inflates second, the reverse of PrepareReply; the compressed size field is
// readable only after deciphering. Serves single bodies and whole uploads alike.
void TServerFraming::DecodeBody(TPacket& body, quint16 flags) const
{
    // A body marked enciphered while no key was agreed is taken as it is.
    if ((flags & FrameEnciphered) && cipher_)
        cipher_->DecodeBody(key_, body.WritableMemory(), body.GetSize());
    body.Rewind();
    if (flags & FrameCompressed) {
        // A compressed body starts with its inflated size, which is tested before Decompress runs.
        const qint32 inflated = body.PeekInteger();
        if (inflated < 0 || inflated > limits_.MaxInflated)
            throw EFrameRejected(QStringLiteral("Inflated body too large (%1)").arg(inflated));
        body.Decompress();
    }
    body.Rewind();
}

// The first request other than UploadPart ends an upload and gets the gathered bytes as its body,
// in place of the one it came with.
void TServerFraming::ResolveParts(TServerRequest& request)
{
    const quint16 code = request.Header.Code;
    if (code == RequestCodes::UploadPart)
        return;
    if (upload_) {
        // Taken out of the member first, so a rejection below also ends the upload and the next
        // request starts without it.
        IPacket upload = std::move(upload_);
        download_.reset();
        // With 100 bytes announced and 60 received, the request is rejected instead of running on
        // a cut body.
        if (upload->GetSize() != uploadTotal_)
            throw EFrameRejected(
                QStringLiteral("Incomplete upload (%1 of %2 bytes)").arg(upload->GetSize()).arg(uploadTotal_));
        try {
            // The flags announced at the start of the upload describe the joined body, so it can
            // be decoded only once it is complete.
            DecodeBody(*upload, uploadFlags_);
        } catch (const EFrameRejected&) {
            throw;
        } catch (const Exception& e) {
            throw EFrameRejected(QStringLiteral("Connection exception: %1").arg(e.message()));
        }
        request.Body = std::move(upload);
        return;
    }
    // Any other ordinary request means the client has given up the rest of a waiting reply.
    if (code != RequestCodes::NextPart)
        download_.reset();
}

// The first call carries only the announcement, an int32 total and a word of flags; each later one
// carries plain data. For a total of 100, parts of 60 and 40 are taken and one byte more is
// rejected.
qint32 TServerFraming::UploadPart(TPacket& body)
{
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
    // count is 64 bits wide, so the sum cannot overflow before the comparison.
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
    const qint64 count = qMin<qint64>(FramePartSize, download_->Remaining());
    // The view is made at the current position, so it must come before the position moves on. A
    // body of two and a half parts takes three calls, the last one short; a fourth returns Failed.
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
    // Compression comes before encryption, since enciphered bytes hardly shrink and DecodeBody
    // expects this order. The position is read again below because compressing changes the body's
    // length.
    if (compressReplies_ && reply.GetPosition() >= CompressionThreshold) {
        reply.Compress();
        flags |= FrameCompressed;
    }
    if (cipher_ && !skipEncipher_) {
        cipher_->EncodeBody(key_, reply.WritableMemory(), qsizetype(reply.GetPosition()));
        flags |= FrameEnciphered;
    }
    // The exemption from encryption lasts for one call only.
    skipEncipher_ = false;
    return flags;
}

bool TServerFraming::SendReply(qint32 result, IPacket reply)
{
    qint16 code = qint16(result);
    quint16 flags = 0;
    qint64 length = 0;
    // Only these three results carry a body; with any other the reply is dropped and the header
    // goes out alone.
    if (reply && (code == ResultCodes::Ok || code == ResultCodes::ServerException || code == ResultCodes::ReplyPart)) {
        // A part was compressed and enciphered with the whole body, so it must not be prepared
        // again and its frame has no flags.
        if (code != ResultCodes::ReplyPart) {
            flags = PrepareReply(*reply);
            // Measured after compression, so a large body that shrinks enough still goes out in
            // one frame.
            if (reply->GetPosition() > FramePartSize) {
                // The whole body waits; the client fetches it with 4104.
                reply->SetSize(qint32(reply->GetPosition()));
                // NextPart starts reading here, and the size just cut to the written bytes tells
                // it where to end.
                reply->Rewind();
                download_ = std::move(reply);
                reply = NewPacket(0);
                // The client gets the size and the flags of the whole body, to decode it once all
                // parts are joined. The frame's own flags are then those of this short
                // announcement.
                reply->WriteInteger(download_->GetSize());
                reply->WriteWord(flags);
                code = qint16(ResultCodes::ReplyInParts);
                flags = PrepareReply(*reply);
            }
        }
        length = reply->GetPosition();
    }

    TReplyHeader header;
    // The length on the wire includes the header itself.
    header.Length = qint32(ReplyHeaderSize + length);
    header.Result = code;
    header.Flags = flags;
    char head[ReplyHeaderSize];
    header.Encode(head);
    if (length <= kCombinedWriteLimit) {
        QByteArray frame(ReplyHeaderSize + length, Qt::Uninitialized);
        std::memcpy(frame.data(), head, ReplyHeaderSize);
        // reply may be null when there is no body.
        if (length > 0)
            std::memcpy(frame.data() + ReplyHeaderSize, reply->Memory(), size_t(length));
        return stream_.write(frame.constData(), frame.size()) == frame.size();
    }
    // The body is not written when the header did not go out completely.
    return stream_.write(head, ReplyHeaderSize) == ReplyHeaderSize
           && stream_.write(reply->Memory(), length) == length;
}
