#pragma once
// The framing of one server connection (frames: foundation/ProtocolFrames.h):
// reading a request from the connection's stream, undoing its compression
// and encipherment, assembling bodies uploaded in parts (4112), handing out
// replies in parts (-4, then 4104), and writing replies.
//
// Nothing a client sends is trusted: every length is checked against the
// limits before anything is allocated, and a request that breaks them ends
// the connection (ReadRequest answers false, the part operations raise
// EFrameRejected) instead of being served. The class knows no sockets or
// threads, so the fuzz target drives it over a memory stream.
#include "foundation/Exception.h"
#include "foundation/Packet.h"
#include "foundation/ProtocolFrames.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
class TSessionCipher;
class TSocketStream;

// The most a client may make a connection hold.
struct TServerLimits {
    // One frame's body (the suite's clients send at most 16384 bytes plus
    // a compressed block's few bytes of overhead).
    qint32 MaxFrameBody = 1024 * 1024;
    // The reply room a client asks the server to prepare.
    qint32 MaxReplyRoom = 1024 * 1024;
    // A body uploaded in parts, as announced.
    qint32 MaxUpload = 64 * 1024 * 1024;
    // A compressed body once inflated.
    qint32 MaxInflated = 64 * 1024 * 1024;
    // How long the rest of a frame may take once its first byte came.
    int FrameTimeoutMs = 60000;
};

// A client broke the framing or a limit: the connection ends, unanswered.
class EFrameRejected : public Exception {
public:
    using Exception::Exception;
};

// What reading the next frame came to.
enum class TFrameRead {
    Request, // a request is there
    Idle,    // no byte of a frame within the stream's receive time-out
    Closed,  // the peer closed between frames
    Failed,  // the connection must end; Error() tells why
};

struct TServerRequest {
    TRequestHeader Header;
    // Always a packet (empty when the frame had no body), decoded, position 0.
    IPacket Body;
};

class TServerFraming {
public:
    TServerFraming(QIODevice& stream, const TServerLimits& limits);
    ~TServerFraming();
    TServerFraming(const TServerFraming&) = delete;
    TServerFraming& operator=(const TServerFraming&) = delete;

    const TServerLimits& Limits() const { return limits_; }
    // Replies from 512 bytes on are compressed (peers other than the local
    // host).
    void SetCompressReplies(bool on) { compressReplies_ = on; }
    // The session cipher agreed with the client (null: level 0).
    void SetCipher(std::unique_ptr<TSessionCipher> cipher, QByteArray key);
    int CipherLevel() const;
    QByteArray SessionKey() const { return key_; }
    // The next reply goes out plain: the answer to the key agreement, which
    // the client reads before it has the key.
    void SkipNextEncipher() { skipEncipher_ = true; }

    // Reads the next frame: header, body, decoded by its flags. The frame's
    // bytes come in as few reads as the stream allows (header and body of a
    // small frame in one, and what follows is kept for the next frame).
    // On a socket stream whose receive time-out is a short step, a wait
    // without a byte answers Idle; once a frame has begun, its rest may take
    // the frame time-out.
    TFrameRead ReadRequest(TServerRequest& request);
    QString Error() const { return error_; }
    // Bytes received beyond the frames read so far.
    bool InputPending() const { return inputEnd_ > inputStart_; }

    // The reply packet of a request: none for a client that reads no reply
    // or offers no room; otherwise an empty packet whose room is the one
    // offered (a limit, nothing is allocated for it). A part (4104) brings
    // its own packet.
    static IPacket NewReply(const TRequestHeader& header);

    // Before dispatch: 4112 stays as it came; another code while an upload
    // is pending gets the uploaded body (decoded with the flags announced
    // for it) and ends the upload, keeping a waiting reply; otherwise every
    // code but 4104 drops a waiting reply. Raises EFrameRejected for an
    // incomplete upload.
    void ResolveParts(TServerRequest& request);
    // 4112. The first part announces int32 total and uint16 flags, later
    // parts are appended. Result 0; EFrameRejected beyond the limit or the
    // announced total.
    qint32 UploadPart(TPacket& body);
    // 4104: reply becomes the next part of the waiting reply (a view of it:
    // the body is exactly the part, nothing is copied); -5, or -1 without a
    // waiting reply or a reply packet.
    qint32 NextPart(IPacket& reply);

    // The reply of a request whose client expects one. A body travels only
    // for results 0, -5 and -32768; a body above 16384 bytes waits for 4104
    // and the client gets -4 with its total and flags instead. False when
    // the stream did not take the bytes.
    bool SendReply(qint32 result, IPacket reply);

    bool UploadPending() const { return bool(upload_); }
    bool DownloadPending() const { return bool(download_); }

private:
    void DecodeBody(TPacket& body, quint16 flags) const;
    quint16 PrepareReply(TPacket& reply);
    // One read from the stream: > 0 bytes, 0 at its end, -1 on a failure,
    // TSocketStream::NothingYet after the receive time-out.
    qint64 ReadSome(char* buffer, qint64 count);
    // Into the input buffer, as much as it takes.
    qint64 ReceiveInput();
    // Until the buffer holds count bytes of the frame being read.
    // stalledSince: when the frame's bytes first kept it waiting (0: not
    // yet), for the frame time-out.
    bool BufferAtLeast(qint64 count, qint64& stalledSince);
    // count bytes straight into buffer (after the buffered ones ran out).
    bool ReadExactly(char* buffer, qint64 count, qint64& stalledSince, qint64* received);
    bool FrameTimedOut(qint64& stalledSince) const;
    TFrameRead Fail(QString error);

    QIODevice& stream_;
    // The stream as a socket, when it is one.
    TSocketStream* socket_ = nullptr;
    std::unique_ptr<char[]> input_;
    qint64 inputStart_ = 0;
    qint64 inputEnd_ = 0;
    TServerLimits limits_;
    bool compressReplies_ = false;
    std::unique_ptr<TSessionCipher> cipher_;
    QByteArray key_;
    bool skipEncipher_ = false;
    QString error_;
    IPacket upload_;
    qint32 uploadTotal_ = 0;
    quint16 uploadFlags_ = 0;
    IPacket download_;
};
