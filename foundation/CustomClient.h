#pragma once
// One client session of the suite's TCP protocol (frames: ProtocolFrames.h).
//
// After connecting, the session writes its hello text as it stands and, for
// every host text other than "127.0.0.1", agrees a session key with the
// server (request 4102, SessionKeyAgreement.h); the server's answer picks the
// cipher level. Bodies from 512 bytes on are compressed for such peers, and
// with a cipher level every body is enciphered (each on its own, keyed
// afresh). Bodies above 16384 bytes are uploaded in parts (frames 4112),
// replies that the server announces in parts (-4) are fetched with 4104.
//
// Any thread may use a session. The lock "CustomClient.Lock" (re-entrant)
// serialises whole requests, parts included; BeforeRequest runs before it
// is taken. Failures of the exchange are the result -1; with
// RaiseServerExceptions (on by default) a result of -32768 raises
// EServerException with the server's text, with RaiseErrors (off by default)
// -1 raises ECommunicationError and any other failure EClientError.
// The caller's body packets are never changed: compression and encipherment
// work on copies.
#include "foundation/Exception.h"
#include "foundation/ProtocolFrames.h"
#include "foundation/TransportChannel.h"
#include "foundation/XCriticalSection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

class TPacket;
class TSessionCipher;

// The server raised an exception; the message is the server's text.
class EServerException : public Exception {
public:
    using Exception::Exception;
};

// A request failed with a result the caller did not expect; Code() is that
// result.
class EClientError : public Exception {
public:
    EClientError(QString message, qint32 code) : Exception(std::move(message)), code_(code) {}
    qint32 Code() const { return code_; }

private:
    qint32 code_;
};

// "Communication error": the exchange itself failed (result -1).
class ECommunicationError : public EClientError {
public:
    ECommunicationError() : EClientError(QStringLiteral("Communication error"), ResultCodes::Failed) {}
};

// "Request %x error.  (%X)" as EClientError shows it: the request code and
// the result in upper-case hexadecimal, a negative result as its 32-bit
// two's complement.
QString ClientErrorMessage(quint16 code, qint32 result);

class TCustomClient {
public:
    TCustomClient();
    TCustomClient(const TCustomClient&) = delete;
    TCustomClient& operator=(const TCustomClient&) = delete;
    virtual ~TCustomClient();

    QString Host() const { return host_; }
    QString Port() const { return port_; }
    // Each sets the channel's address to host, ":" and port (an open
    // connection closes when it changes).
    void SetHost(const QString& host);
    void SetPort(const QString& port);
    // The channel's send and receive time-out.
    void SetTimeout(int ms) { channel_.SetTimeout(ms); }
    int Timeout() const { return channel_.GetTimeout(); }
    QByteArray Hello() const { return hello_; }
    void SetHello(const QByteArray& hello) { hello_ = hello; }

    bool RaiseServerExceptions() const { return raiseServerExceptions_; }
    void SetRaiseServerExceptions(bool on) { raiseServerExceptions_ = on; }
    bool RaiseErrors() const { return raiseErrors_; }
    void SetRaiseErrors(bool on) { raiseErrors_ = on; }

    // Called at the start of every request (before the lock is taken); the
    // remote client reconnects there.
    void SetBeforeRequest(std::function<void()> handler) { beforeRequest_ = std::move(handler); }
    // Asked after the hello; false disconnects.
    void SetConnectionCheck(std::function<bool()> check) { connectionCheck_ = std::move(check); }

    // Connects (a connected session starts afresh), sends the hello, runs
    // the connection check and the key agreement. True when connected. A
    // malformed answer to the key agreement disconnects and raises.
    bool Connect();
    // The channel disconnects; cipher level 0.
    void Disconnect();
    // Ends a request that another thread is waiting in (its read fails and
    // it drops the connection) without waiting for the session lock.
    void Interrupt() { channel_.Interrupt(); }
    // The channel's connected flag (no probe).
    bool Connected() const { return channel_.Connected(); }

    // The whole exchange of one request, parts included; the result code.
    qint32 SendRequest(quint16 code, const TPacket* body, TPacket* reply);
    // One frame and its reply.
    qint32 SendFrame(quint16 code, const TPacket* body, TPacket* reply);

    // Built-in requests; a failed exchange gives the documented default.
    // 4098: the handle is set (read) only when the result is 0.
    qint32 CreateObject(qint32 classId, const TPacket* args, qint32& handle);
    // 4099.
    qint32 CallObject(qint32 handle, qint32 method, TPacket* reply, const TPacket* args);
    // 4100, one-way.
    qint32 ReleaseObject(qint32 handle);
    // 4101: the server's integer, -1 when the exchange fails; text is the
    // server's text.
    qint32 Login(const QString& user, const QString& password, QString& text);
    // 4103: the server's integer, -1 when the exchange fails.
    qint32 LoginToken(const QString& token);
    // 4128: false when the exchange fails.
    bool TakeLock(const QString& name);
    // 4129, one-way.
    void ReleaseLock(const QString& name);
    // 4130: empty when the exchange fails.
    QString GetLockOwner(const QString& name);

    // The key agreement (nothing for the host text "127.0.0.1").
    void NegotiateSessionKey();
    // 0 to 3; anything else means 0.
    void SelectSessionCipher(int level);
    int CipherLevel() const { return cipherLevel_; }
    QByteArray SessionKey() const { return sessionKey_; }

    TTIpTransportChannel& Channel() { return channel_; }
    TXCriticalSection& ClientLock() { return lock_; }
    // Whether the peer is still there (the caller holds the client lock).
    // A connection found with nothing pending serves the next request's
    // own check, when no frame went out in between.
    bool ProbeAlive();

private:
    struct Prepared;

    bool IsLocalHost() const;
    void UpdateAddress();
    Prepared PrepareBody(QByteArrayView bytes) const;
    // The reply's body deciphered and inflated by its flags; false when it
    // cannot be restored.
    bool RestoreBody(TPacket& reply, quint16 flags) const;
    // Nothing pending on a live connection before a request; otherwise the
    // connection is dropped.
    bool InStep();
    // One frame out; false when it failed and the connection was dropped.
    bool WriteFrame(quint16 code, const Prepared& body, qint32 replyRoom);
    // A reply header with a plausible length, and into body (at most
    // bodyRoom) the first body bytes that came with it; false when the
    // connection was dropped.
    bool ReadReplyHeader(TReplyHeader& header, char* body, qint64 bodyRoom, qint64* bodyGot);
    qint32 SendPrepared(quint16 code, const Prepared& body, TPacket* reply);
    qint32 SendBytes(quint16 code, QByteArrayView body, TPacket* reply);
    qint32 UploadInParts(quint16 code, QByteArrayView body, TPacket* reply);
    qint32 FetchParts(TPacket& reply);
    void RaiseFor(quint16 code, qint32 result, TPacket* reply) const;
    void DropConnection();

    TTIpTransportChannel channel_;
    QString host_;
    QString port_;
    QByteArray hello_;
    std::unique_ptr<TSessionCipher> cipher_;
    QByteArray sessionKey_;
    int cipherLevel_ = 0;
    bool raiseServerExceptions_ = true;
    bool raiseErrors_ = false;
    std::function<void()> beforeRequest_;
    std::function<bool()> connectionCheck_;
    TXCriticalSection lock_;
    // Set by a probe that found nothing pending, cleared by the next frame.
    bool probedInStep_ = false;
};
