#pragma once
// One echo request to a dotted IPv4 address, as the connection code uses
// it before it connects to a server: an ICMP echo over an unprivileged
// ICMP datagram socket carrying 57 bytes of 0xAA, or, where the system
// does not allow that socket, a TCP connect probe (a host that accepts or
// refuses the connection has answered).
#include <QString>

#include <cstdint>

struct TPingReply {
    std::uint32_t Address = 0;       // the replying address, host order
    std::uint32_t Status = 0;        // 0 success
    std::uint32_t RoundTripTime = 0; // milliseconds
    std::uint16_t DataSize = 0;      // bytes of echoed data
    std::uint16_t ReplyCount = 0;    // 0 when nothing came in time
    bool ViaIcmp = false;            // false: the TCP probe answered
};

// The echo payload: 57 bytes, each 0xAA.
constexpr int PingPayloadSize = 57;
constexpr std::uint8_t PingPayloadByte = 0xAA;

// Zero-fills reply first; a text that is no dotted address leaves it so.
// Never raises; waits at most timeoutMs.
void Ping(const QString& address, int timeoutMs, TPingReply& reply);
