/*
 * Runs one client's request and reply exchange over a TCP channel: a request passes from body
 * preparation to framing, sending, header reading and body restoring. Requests too big for one
 * frame are sliced on the way out, and replies announced in parts are collected into the caller's
 * packet. The channel, cipher, key and probe flag belong together and are reset together when the
 * connection drops. The private frame methods expect the re-entrant session lock to be held by the
 * public method that began the request. Errors travel as result codes inside, and become
 * exceptions at the end of a request according to the two raise switches.
 */
#include "foundation/CustomClient.h"

#include "foundation/Packet.h"
#include "foundation/SessionCiphers.h"
#include "foundation/SessionKeyAgreement.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A reply body up to this size comes in the same receive as its header.
constexpr qint64 kInlineReplyBody = 2048;
// Fetching a reply in parts reserves its announced total once, up to this.
constexpr qint64 kMaxPartsReserve = 64 * 1024 * 1024;

// A request body is what has been written so far, from the start to the position, not the packet's
// whole size. A null packet or one at position 0 gives an empty view. The view points into the
// packet, which must stay unchanged while it is in use.
QByteArrayView writtenBytes(const TPacket* packet)
{
    if (!packet || packet->GetPosition() <= 0)
        return {};
    return QByteArrayView(packet->Memory(), qsizetype(qMin<qint64>(packet->GetPosition(), packet->GetSize())));
}

// 4098 becomes "1002".
QString upperHex(quint32 value) { return QString::number(value, 16).toUpper(); }

} // namespace

// The request text ends with a blank and the outer format adds another, so code 4098 with result
// -2 gives "Request 1002 error.  (FFFFFFFE)" with two blanks before the bracket.
QString ClientErrorMessage(quint16 code, qint32 result)
{
    const QString request = QStringLiteral("Request %1 error. ").arg(upperHex(code));
    return QStringLiteral("%1 (%2)").arg(request, upperHex(quint32(result)));
}

// A body as it goes on the wire: the caller's bytes untouched, or a
// compressed and/or enciphered copy.
struct TCustomClient::Prepared {
    // Empty when the body goes out untouched; bytes then refers to the caller's memory, which has
    // to outlive this struct.
    QByteArray storage;
    QByteArrayView bytes;
    quint16 flags = 0;
};

TCustomClient::TCustomClient() : lock_(QStringLiteral("CustomClient.Lock"))
{
    channel_.SetTimeout(TTIpTransportChannel::DefaultTimeout);
}

TCustomClient::~TCustomClient()
{
    try {
        // Disconnect takes the session lock, so destruction waits for a request still running in
        // another thread.
        Disconnect();
    } catch (...) {
        // a destructor must not fail; the channel closes its socket anyway
    }
}

void TCustomClient::SetHost(const QString& host)
{
    host_ = host;
    UpdateAddress();
}

void TCustomClient::SetPort(const QString& port)
{
    port_ = port;
    UpdateAddress();
}

// Rebuilt from both parts at each change, so between SetHost and SetPort the address holds the new
// host with the old port.
void TCustomClient::UpdateAddress() { channel_.SetAddress(host_ + QLatin1Char(':') + port_); }

// A plain text comparison: "localhost" does not match and is treated as a remote peer, with key
// agreement and compression.
bool TCustomClient::IsLocalHost() const { return host_ == QLatin1String(LocalHostText); }

bool TCustomClient::Connect()
{
    // Held through the hello, the check and the key agreement, so that no other thread's request
    // slips in between; the nested lock in NegotiateSessionKey works because the lock is
    // re-entrant.
    TXLocker lock(lock_);
    if (channel_.Socket() >= 0)
        DropConnection();
    // A new connection begins without cipher or key; values left from the previous one would
    // encipher bodies with a key the new connection has not agreed.
    SelectSessionCipher(0);
    sessionKey_.clear();
    if (!channel_.Connect())
        return false;
    // The hello goes out raw, without a frame header. A partial send counts as failure, because
    // the peer would read the following frame as the rest of the hello.
    if (!hello_.isEmpty() && channel_.SocketStream().Send(hello_.constData(), hello_.size()) != hello_.size()) {
        DropConnection();
        return false;
    }
    // Runs with the session lock held and before any cipher is chosen.
    if (connectionCheck_ && !connectionCheck_()) {
        DropConnection();
        return false;
    }
    NegotiateSessionKey();
    // Asked again because a failed key exchange may have dropped the connection without raising.
    return channel_.Connected();
}

void TCustomClient::Disconnect()
{
    TXLocker lock(lock_);
    DropConnection();
}

// Resets everything tied to the connection in one place, so that no cipher, key or probe result
// survives into the next one. Callers hold the session lock.
void TCustomClient::DropConnection()
{
    probedInStep_ = false;
    channel_.Disconnect();
    SelectSessionCipher(0);
    sessionKey_.clear();
}

void TCustomClient::SelectSessionCipher(int level)
{
    // Normalised first, so the comparison and the stored level both use the value the cipher is
    // created for.
    level = SessionCipherLevel(level);
    if (level == cipherLevel_)
        return;
    cipher_ = CreateSessionCipher(level);
    cipherLevel_ = level;
}

void TCustomClient::NegotiateSessionKey()
{
    if (IsLocalHost())
        return;
    TXLocker lock(lock_);
    // The agreement request itself must travel plain, also when this is called again on a session
    // that already had a cipher.
    SelectSessionCipher(0);
    sessionKey_.clear();
    const TClientKeyAgreement agreement;
    TPacket body;
    agreement.WriteRequest(body);
    // The packet's size is announced to the server as the room for the reply, so it is created at
    // the full size of the answer.
    TPacket reply(KeyAgreementReplySize);
    // SendBytes is used rather than SendFrame, which would call the before-request handler, where
    // a client may reconnect and so come back here, and would turn results into exceptions.
    if (!Connected() || SendBytes(RequestCodes::KeyAgreement, writtenBytes(&body), &reply) != ResultCodes::Ok)
        return; // no agreement: bodies travel plain
    TSessionAgreement agreed;
    try {
        agreed = agreement.ReadReply(reply);
    } catch (const Exception&) {
        // The stream may be out of step with a server that answers 4102
        // otherwise; nothing sent after this could be trusted.
        DropConnection();
        throw;
    }
    // Cipher and key change only after the reply has been read completely, so the next body is the
    // first to use them.
    SelectSessionCipher(agreed.Level);
    sessionKey_ = agreed.Key;
}

// Decides a body's wire form. To a remote host, 511 bytes go uncompressed and 512 compressed; a
// cipher, if present, is then applied to either. The flags record what was done, and RestoreBody
// undoes the same steps in reverse order on replies.
TCustomClient::Prepared TCustomClient::PrepareBody(QByteArrayView bytes) const
{
    Prepared prepared;
    prepared.bytes = bytes;
    // An empty body carries no flags, even with a cipher selected.
    if (bytes.isEmpty())
        return prepared;
    const bool compress = bytes.size() >= CompressionThreshold && !IsLocalHost();
    if (!compress && !cipher_)
        return prepared;
    if (compress) {
        TPacket packed;
        packed.WriteCompressed(bytes.data(), qint32(bytes.size()));
        // The packed block starts with the uncompressed length as an int32. Cutting at the
        // position keeps just what was written.
        prepared.storage = packed.ToByteArray().left(qsizetype(packed.GetPosition()));
        prepared.flags |= FrameCompressed;
    } else {
        // The cipher works in place, so it needs a copy to leave the caller's packet unchanged.
        prepared.storage = bytes.toByteArray();
    }
    if (cipher_) {
        // Enciphering comes after compression, because enciphered bytes hardly shrink.
        cipher_->EncodeBody(sessionKey_, prepared.storage.data(), prepared.storage.size());
        prepared.flags |= FrameEnciphered;
    }
    // The view is taken last, once storage has its final buffer. Returning the struct moves the
    // byte array without moving its heap data, so the view stays valid.
    prepared.bytes = prepared.storage;
    return prepared;
}

// Deciphers before inflating, since the sender compressed first. An exception from either step
// becomes false, which the callers report as a failed result.
bool TCustomClient::RestoreBody(TPacket& reply, quint16 flags) const
{
    try {
        if (cipher_ && (flags & FrameEnciphered))
            cipher_->DecodeBody(sessionKey_, reply.WritableMemory(), reply.GetSize());
        reply.Rewind();
        if (flags & FrameCompressed)
            reply.Decompress();
        reply.Rewind();
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// A single exchange without part handling: a reply announced in parts comes back as that result
// code, and RaiseFor lets it through. The handler runs before SendBytes takes the lock, and
// raising happens after it is released.
qint32 TCustomClient::SendFrame(quint16 code, const TPacket* body, TPacket* reply)
{
    if (beforeRequest_)
        beforeRequest_();
    const qint32 result = SendBytes(code, writtenBytes(body), reply);
    RaiseFor(code, result, reply);
    return result;
}

qint32 TCustomClient::SendBytes(quint16 code, QByteArrayView body, TPacket* reply)
{
    // Answers without waiting for the lock when there is no connection; InStep looks again once
    // the lock is held.
    if (!Connected())
        return ResultCodes::Failed;
    TXLocker lock(lock_);
    if (!InStep())
        return ResultCodes::Failed;
    return SendPrepared(code, PrepareBody(body), reply);
}

// Unexpected pending bytes still count as alive here, but they leave the flag unset, so the next
// request polls again and drops the connection if they are still there.
bool TCustomClient::ProbeAlive()
{
    const TPollResult poll = channel_.Poll();
    probedInStep_ = poll == PollNothing;
    return poll != PollLost;
}

bool TCustomClient::InStep()
{
    // Bytes that nobody asked for, or a peer that is gone: the stream can
    // no longer be trusted. Once per request: within one, every reply has
    // been read to its last byte. A probe just before, with no frame since,
    // has already looked.
    const bool probed = std::exchange(probedInStep_, false);
    if (Connected() && (probed || channel_.Poll() == PollNothing))
        return true;
    DropConnection();
    return false;
}

bool TCustomClient::WriteFrame(quint16 code, const Prepared& body, qint32 replyRoom)
{
    // Cleared before anything is sent: once a frame is out, the earlier probe says nothing about
    // pending bytes.
    probedInStep_ = false;
    if (!Connected())
        return false;
    TRequestHeader header;
    // The length field counts the header too, so a 100-byte body gives RequestHeaderSize + 100.
    header.Length = RequestHeaderSize + qint32(body.bytes.size());
    header.Code = code;
    header.Flags = body.flags;
    header.ReplySize = replyRoom;
    char head[RequestHeaderSize];
    header.Encode(head);
    const bool written = channel_.SocketStream().SendPair(head, RequestHeaderSize, body.bytes.data(), body.bytes.size());
    if (!written)
        DropConnection();
    return written;
}

bool TCustomClient::ReadReplyHeader(TReplyHeader& header, char* body, qint64 bodyRoom, qint64* bodyGot)
{
    char head[ReplyHeaderSize];
    // Header and first body bytes come in one receive; bodyGot tells how many body bytes arrived,
    // and the caller fetches the rest.
    if (channel_.SocketStream().ReceivePair(head, ReplyHeaderSize, body, bodyRoom, bodyGot) != ReplyHeaderSize) {
        DropConnection();
        return false;
    }
    header = TReplyHeader::Decode(head);
    // More than the frame holds: the server sent what nobody asked for.
    if (header.BodyLength() < 0 || header.BodyLength() > MaxPacketDataSize || *bodyGot > header.BodyLength()) {
        DropConnection();
        return false;
    }
    return true;
}

qint32 TCustomClient::SendPrepared(quint16 code, const Prepared& body, TPacket* reply)
{
    // The caller's packet size becomes the announced reply room, which is why callers create
    // replies with a size such as 4. A null packet marks the request as one-way.
    if (!WriteFrame(code, body, reply ? reply->GetSize() : NoReplyExpected))
        return ResultCodes::Failed;
    // For a one-way request Ok means that the frame was sent, not that the server carried it out.
    if (!reply)
        return ResultCodes::Ok;
    // A small body comes with the header; a reply without one leaves the
    // caller's packet as it was, so it is not received into the packet.
    char first[kInlineReplyBody];
    qint64 got = 0;
    TReplyHeader answer;
    if (!ReadReplyHeader(answer, first, kInlineReplyBody, &got))
        return ResultCodes::Failed;
    const qint64 length = answer.BodyLength();
    if (length > 0) {
        reply->Clear();
        std::memcpy(reply->Grow(qint32(got)), first, size_t(got));
        // With a 5000-byte body of which 2048 came with the header, this reads the remaining 2952.
        // A short read leaves the stream in mid-frame, so the connection is dropped.
        if (got < length && reply->AppendFromStream(channel_.SocketStream(), qint32(length - got)) != length - got) {
            DropConnection();
            return ResultCodes::Failed;
        }
        reply->Rewind();
        // The frame has been read to its end by now, so a body that cannot be restored fails the
        // request without leaving bytes behind in the stream.
        if (!RestoreBody(*reply, answer.Flags))
            return ResultCodes::Failed;
    }
    return answer.Result;
}

qint32 TCustomClient::SendRequest(quint16 code, const TPacket* body, TPacket* reply)
{
    if (beforeRequest_)
        beforeRequest_();
    qint32 result = ResultCodes::Failed;
    if (Connected()) {
        // One lock spans upload, reply and part fetching, as the part frames of two requests must
        // not mix. It is released before RaiseFor at the end.
        TXLocker lock(lock_);
        if (!InStep()) {
            RaiseFor(code, ResultCodes::Failed, reply);
            return ResultCodes::Failed;
        }
        const QByteArrayView bytes = writtenBytes(body);
        // Measured on the caller's bytes, before compression: 16384 bytes still go as one frame,
        // 16385 go in parts even if they would compress below the limit.
        if (bytes.size() > FramePartSize)
            result = UploadInParts(code, bytes, reply);
        else
            result = SendPrepared(code, PrepareBody(bytes), reply);
        if (result == ResultCodes::ReplyInParts)
            result = reply ? FetchParts(*reply) : ResultCodes::Failed;
    }
    RaiseFor(code, result, reply);
    return result;
}

// The body is prepared as a whole and then sliced. A first frame announces the prepared size and
// flags, the slices follow, and the request's own code comes last with an empty body; its reply is
// the result.
qint32 TCustomClient::UploadInParts(quint16 code, QByteArrayView body, TPacket* reply)
{
    const Prepared whole = PrepareBody(body);
    const qsizetype total = whole.bytes.size();
    TPacket head;
    head.WriteInteger(qint32(total));
    head.WriteWord(whole.flags);
    if (SendPrepared(RequestCodes::UploadPart, PrepareBody(writtenBytes(&head)), nullptr) != ResultCodes::Ok)
        return ResultCodes::Failed;
    for (qsizetype offset = 0; offset < total; offset += FramePartSize) {
        // A prepared size of 40000 gives slices of 16384, 16384 and 7232 bytes.
        const QByteArrayView slice = whole.bytes.sliced(offset, qMin<qsizetype>(FramePartSize, total - offset));
        // Each slice is prepared again as a body of its own, so it can carry its own compression
        // and cipher flags on top of those of the whole.
        if (SendPrepared(RequestCodes::UploadPart, PrepareBody(slice), nullptr) != ResultCodes::Ok)
            return ResultCodes::Failed;
    }
    return SendPrepared(code, Prepared{}, reply);
}

// On entry the packet holds the announcement: an int32 total and a word of flags for the whole.
// Both are read out before the packet is cleared to collect the parts.
qint32 TCustomClient::FetchParts(TPacket& reply)
{
    qint32 total = 0;
    quint16 flags = 0;
    try {
        reply.Rewind();
        total = reply.ReadInteger();
        flags = reply.ReadWord();
    } catch (const Exception&) {
        return ResultCodes::Failed;
    }
    if (total < 0 || total > MaxPacketDataSize)
        return ResultCodes::Failed;
    // The memory is reserved once; each part is received straight into
    // its place, nothing is zero-filled first.
    reply.Clear();
    // A total above 64 MiB is not reserved on the announcement alone; the packet grows further as
    // parts really arrive.
    reply.Reserve(qint32(qMin<qint64>(total, kMaxPartsReserve)));
    while (reply.GetSize() < total) {
        if (!WriteFrame(RequestCodes::NextPart, Prepared{}, FramePartSize))
            return ResultCodes::Failed;
        const qint64 at = reply.GetSize();
        const qint64 expected = qMin<qint64>(FramePartSize, total - at);
        char* place = reply.Grow(qint32(expected));
        qint64 got = 0;
        TReplyHeader answer;
        if (!ReadReplyHeader(answer, place, expected, &got)) {
            // Takes back the room grown for this part, so that its unfilled bytes do not count as
            // received.
            reply.SetSize(qint32(at));
            return ResultCodes::Failed;
        }
        // A part without bytes would never finish; one past the total is a
        // server that disagrees with its own announcement. Either way the
        // rest of the stream cannot be trusted.
        const qint64 received = answer.BodyLength();
        if (answer.Result != ResultCodes::ReplyPart || received <= 0 || at + received > total) {
            reply.SetSize(qint32(at));
            DropConnection();
            return ResultCodes::Failed;
        }
        // A part may be shorter than the room asked for; the loop goes on from the real size.
        reply.SetSize(qint32(at + received));
        // The address is fetched anew instead of using place, because SetSize may have moved the
        // buffer.
        if (got < received
            && channel_.SocketStream().ReadFully(reply.WritableMemory() + at + got, received - got) != received - got) {
            DropConnection();
            return ResultCodes::Failed;
        }
        if (answer.Flags != 0) {
            // A part with flags of its own: restored on its own.
            TPacket part;
            part.WriteBuffer(reply.Memory() + at, qint32(received));
            // The part's wire bytes are cut off and replaced by the restored ones, so the loop
            // counts restored bytes: 300 compressed bytes that inflate to 16384 advance it by
            // 16384.
            reply.SetSize(qint32(at));
            if (!RestoreBody(part, answer.Flags) || at + part.GetSize() > total)
                return ResultCodes::Failed;
            reply.SetPosition(at);
            reply.WriteBuffer(part.Memory(), part.GetSize());
        }
    }
    reply.Rewind();
    // Undoes the treatment of the whole body, after each part's own has been undone.
    if (!RestoreBody(reply, flags))
        return ResultCodes::Failed;
    reply.Rewind();
    return ResultCodes::Ok;
}

// Turns a result into an exception as the switches ask. With server exceptions switched off but
// errors on, a server exception is raised as EClientError instead.
void TCustomClient::RaiseFor(quint16 code, qint32 result, TPacket* reply) const
{
    if (raiseServerExceptions_ && result == ResultCodes::ServerException) {
        QString text;
        if (reply) {
            try {
                reply->Rewind();
                text = reply->ReadString();
                reply->Rewind();
            } catch (const Exception&) {
                // no text: the exception still says what happened
            }
        }
        throw EServerException(text);
    }
    if (!raiseErrors_)
        return;
    if (result == ResultCodes::Failed)
        throw ECommunicationError();
    // These codes are normal outcomes or steps of a transfer in parts, so they pass even with
    // errors raised.
    if (result != ResultCodes::Ok && result != ResultCodes::NoEvent && result != ResultCodes::ReplyInParts
        && result != ResultCodes::ReplyPart)
        throw EClientError(ClientErrorMessage(code, result), result);
}

// The body is the class id followed by the written part of args.
qint32 TCustomClient::CreateObject(qint32 classId, const TPacket* args, qint32& handle)
{
    TPacket body;
    body.WriteInteger(classId);
    const QByteArrayView bytes = writtenBytes(args);
    body.WriteBuffer(bytes.data(), qint32(bytes.size()));
    TPacket reply(4);
    qint32 result = SendRequest(RequestCodes::CreateObject, &body, &reply);
    if (result == ResultCodes::Ok) {
        try {
            // A reply too short for an integer leaves handle unchanged and changes the result to
            // Failed; no exception follows, since SendRequest has already done its raising.
            handle = reply.ReadInteger();
        } catch (const Exception&) {
            result = ResultCodes::Failed;
        }
    }
    return result;
}

// The body is handle, method, then the written part of args. A null reply makes the call one-way.
qint32 TCustomClient::CallObject(qint32 handle, qint32 method, TPacket* reply, const TPacket* args)
{
    TPacket body;
    body.WriteInteger(handle);
    body.WriteInteger(method);
    const QByteArrayView bytes = writtenBytes(args);
    body.WriteBuffer(bytes.data(), qint32(bytes.size()));
    return SendRequest(RequestCodes::CallObject, &body, reply);
}

qint32 TCustomClient::ReleaseObject(qint32 handle)
{
    TPacket body;
    body.WriteInteger(handle);
    return SendRequest(RequestCodes::ReleaseObject, &body, nullptr);
}

qint32 TCustomClient::Login(const QString& user, const QString& password, QString& text)
{
    TPacket body;
    body.WriteString(user);
    body.WriteString(password);
    TPacket reply(DefaultReplySize);
    if (SendRequest(RequestCodes::Login, &body, &reply) != ResultCodes::Ok)
        return ResultCodes::Failed;
    try {
        // The text is read first, so it may already be set when the integer is missing and -1 is
        // returned.
        text = reply.ReadString();
        return reply.ReadInteger();
    } catch (const Exception&) {
        return ResultCodes::Failed;
    }
}

qint32 TCustomClient::LoginToken(const QString& token)
{
    TPacket body;
    body.WriteString(token);
    TPacket reply(4);
    if (SendRequest(RequestCodes::LoginToken, &body, &reply) != ResultCodes::Ok)
        return ResultCodes::Failed;
    try {
        return reply.ReadInteger();
    } catch (const Exception&) {
        return ResultCodes::Failed;
    }
}

bool TCustomClient::TakeLock(const QString& name)
{
    TPacket body;
    body.WriteString(name);
    TPacket reply(1);
    // Any result but Ok means the lock was not obtained, as does a reply without its byte.
    if (SendRequest(RequestCodes::TakeLock, &body, &reply) != ResultCodes::Ok)
        return false;
    try {
        return reply.ReadBoolean();
    } catch (const Exception&) {
        return false;
    }
}

void TCustomClient::ReleaseLock(const QString& name)
{
    TPacket body;
    body.WriteString(name);
    SendRequest(RequestCodes::ReleaseLock, &body, nullptr);
}

QString TCustomClient::GetLockOwner(const QString& name)
{
    TPacket body;
    body.WriteString(name);
    TPacket reply(512);
    if (SendRequest(RequestCodes::GetLockOwner, &body, &reply) != ResultCodes::Ok)
        return {};
    try {
        return reply.ReadString();
    } catch (const Exception&) {
        return {};
    }
}
