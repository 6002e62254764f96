#pragma once
// The frames of the suite's local protocol, shared by the client sessions and
// the servers so that both ends agree on every byte. Little-endian, unaligned.
//
//   request (client to server), 12-byte header and body:
//     int32 total length (12 + body), uint16 code, uint16 flags,
//     int32 expected reply size (the room the client offers; -1: no reply)
//   reply (server to client), 8-byte header and body:
//     int32 total length (8 + body), int16 result, uint16 flags
//
// Flags: 0x8000 the body is a compressed block, 0x4000 the body is
// enciphered with the session cipher. Bodies above 16384 bytes travel in
// parts: uploads as frames 4112, replies fetched with 4104.
#include <QtEndian>
#include <QtGlobal>

inline constexpr qint32 RequestHeaderSize = 12;
inline constexpr qint32 ReplyHeaderSize = 8;

inline constexpr quint16 FrameCompressed = 0x8000;
inline constexpr quint16 FrameEnciphered = 0x4000;

// The largest body that travels in one frame; larger ones go in parts.
inline constexpr qint32 FramePartSize = 16384;
// Bodies from this size on are compressed for peers other than the local
// host text.
inline constexpr qint32 CompressionThreshold = 512;
// The reply room callers offer when they expect a small answer.
inline constexpr qint32 DefaultReplySize = 256;
// Expected reply size of a one-way request.
inline constexpr qint32 NoReplyExpected = -1;

// The host text for which sessions neither compress, encipher nor agree a
// key; servers test the peer address's beginning against it.
inline constexpr char LocalHostText[] = "127.0.0.1";
// The hello the suite's programs send to the monitor (19 bytes, CR LF
// included) and the monitor expects.
inline constexpr char KlShellHello[] = "TOVIK KLSHELL 7.x\r\n";

namespace RequestCodes {
inline constexpr quint16 CreateSharedObject = 4097; // 0x1001
inline constexpr quint16 CreateObject = 4098;       // 0x1002
inline constexpr quint16 CallObject = 4099;         // 0x1003
inline constexpr quint16 ReleaseObject = 4100;      // 0x1004
inline constexpr quint16 Login = 4101;              // 0x1005
inline constexpr quint16 KeyAgreement = 4102;       // 0x1006
inline constexpr quint16 LoginToken = 4103;         // 0x1007
inline constexpr quint16 NextPart = 4104;           // 0x1008
inline constexpr quint16 UploadPart = 4112;         // 0x1010
inline constexpr quint16 TakeLock = 4128;           // 0x1020
inline constexpr quint16 ReleaseLock = 4129;        // 0x1021
inline constexpr quint16 GetLockOwner = 4130;       // 0x1022
inline constexpr quint16 WaitForEvents = 8197;      // 0x2005
} // namespace RequestCodes

namespace ResultCodes {
inline constexpr qint32 Ok = 0;
inline constexpr qint32 Failed = -1;          // also a failed exchange
inline constexpr qint32 NotLoggedIn = -2;
inline constexpr qint32 ReplyInParts = -4;    // body: int32 total, uint16 flags
inline constexpr qint32 ReplyPart = -5;       // body: one part
inline constexpr qint32 NoEvent = -6;         // never an error
inline constexpr qint32 NoObject = -1001;
inline constexpr qint32 ServerException = -32768; // body: the message string
} // namespace ResultCodes

// Classes every server of the protocol knows, and their method numbers.
// An asynchronous request object runs one call of another object on a
// thread of its own while the client polls it.
inline constexpr qint32 AsyncRequestClassId = 0x20000000;
namespace AsyncRequestMethods {
inline constexpr qint32 Start = 1; // int32 handle, int32 method, int32 reply size, the arguments
inline constexpr qint32 Poll = 2;  // byte done, int32 progress, string status[, int32 result, reply]
} // namespace AsyncRequestMethods

// A client's event object: the event ids it subscribed and what was queued
// for them.
inline constexpr qint32 EventObjectClassId = 0x40000000;
namespace EventMethods {
inline constexpr qint32 Publish = 8193;
inline constexpr qint32 Subscribe = 8194;
inline constexpr qint32 Unsubscribe = 8195;
inline constexpr qint32 ReadOne = 8196;
inline constexpr qint32 ReadAll = 8197;
inline constexpr qint32 Count = 8198;
inline constexpr qint32 RelayedPublish = 8199;
inline constexpr qint32 SetRelay = 8200;
inline constexpr qint32 BecomeRelayReceiver = 8201;
} // namespace EventMethods

// Published to all clients when the monitor closes; data int32 0.
inline constexpr qint32 MonitorClosingEventId = 74565; // 0x12345
// Published to the connection that opened a remote data list that changed;
// data the list's name as a string.
inline constexpr qint32 DataListChangedEventId = 0x20001001;

struct TRequestHeader {
    qint32 Length = RequestHeaderSize;
    quint16 Code = 0;
    quint16 Flags = 0;
    qint32 ReplySize = NoReplyExpected;

    qint64 BodyLength() const { return qint64(Length) - RequestHeaderSize; }

    void Encode(char* out) const
    {
        qToLittleEndian<qint32>(Length, out);
        qToLittleEndian<quint16>(Code, out + 4);
        qToLittleEndian<quint16>(Flags, out + 6);
        qToLittleEndian<qint32>(ReplySize, out + 8);
    }
    static TRequestHeader Decode(const char* in)
    {
        return {qFromLittleEndian<qint32>(in), qFromLittleEndian<quint16>(in + 4), qFromLittleEndian<quint16>(in + 6),
                qFromLittleEndian<qint32>(in + 8)};
    }
};

struct TReplyHeader {
    qint32 Length = ReplyHeaderSize;
    qint16 Result = 0;
    quint16 Flags = 0;

    qint64 BodyLength() const { return qint64(Length) - ReplyHeaderSize; }

    void Encode(char* out) const
    {
        qToLittleEndian<qint32>(Length, out);
        qToLittleEndian<qint16>(Result, out + 4);
        qToLittleEndian<quint16>(Flags, out + 6);
    }
    static TReplyHeader Decode(const char* in)
    {
        return {qFromLittleEndian<qint32>(in), qFromLittleEndian<qint16>(in + 4), qFromLittleEndian<quint16>(in + 6)};
    }
};
