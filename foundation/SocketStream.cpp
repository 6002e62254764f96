/*
 * Moves bytes over a connected socket as whole buffers, single sends, or header and body pairs
 * that need few system calls. Reads and writes through QIODevice end in ReadFully and Send; the
 * other calls serve callers that know their frame layout. A call broken off by a signal is
 * repeated, and a failed one goes through ReportError to the optional handler before the caller
 * gets -1 or false. The socket number is borrowed: nothing here closes it, and no system call is
 * made while it is negative.
 */
#include "foundation/SocketStream.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>

TSocketStream::TSocketStream(int socket) : socket_(socket)
{
    // Opened at once, even without a socket, since QIODevice refuses reads and writes on a device
    // that is not open; SetSocket can supply the number later.
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

TSocketStream::~TSocketStream() = default;

qint64 TSocketStream::ReadFully(void* buffer, qint64 count, qint64* received)
{
    char* out = static_cast<char*>(buffer);
    qint64 got = 0;
    qint64 result = count;
    while (got < count) {
        if (socket_ < 0) {
            result = -1;
            break;
        }
        const ssize_t n = ::recv(socket_, out + got, size_t(count - got), 0);
        if (n > 0) {
            got += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A receive time-out also arrives here, as EAGAIN, and is reported like a failure. Bytes
        // received before it stay in buffer, but only received tells the caller about them.
        if (n < 0)
            ReportError(errno);
        result = n; // 0: the peer closed; -1: failure or time-out
        break;
    }
    if (received)
        *received = got;
    return got == count ? count : result;
}

qint64 TSocketStream::Send(const void* buffer, qint64 count)
{
    if (count <= 0)
        return 0;
    if (socket_ < 0)
        return -1;
    for (;;) {
        // Without MSG_NOSIGNAL a closed peer would raise a signal that ends the process by
        // default; with it the call fails with EPIPE. The result may be less than count.
        const ssize_t n = ::send(socket_, buffer, size_t(count), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ReportError(errno);
        return n;
    }
}

namespace {

// Frames up to this size are copied together and go out with a plain send
// (or come in with a plain receive): cheaper for the kernel than a gathered
// call, and the copy is small.
constexpr qint64 kSmallFrame = 4096;

} // namespace

bool TSocketStream::SendPair(const void* head, qint64 headCount, const void* body, qint64 bodyCount)
{
    if (socket_ < 0)
        return false;
    if (headCount + bodyCount <= kSmallFrame) {
        char frame[kSmallFrame];
        std::memcpy(frame, head, size_t(headCount));
        if (bodyCount > 0)
            std::memcpy(frame + headCount, body, size_t(bodyCount));
        qint64 sent = 0;
        while (sent < headCount + bodyCount) {
            const qint64 n = Send(frame + sent, headCount + bodyCount - sent);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    iovec parts[2] = {{const_cast<void*>(head), size_t(qMax<qint64>(headCount, 0))},
                      {const_cast<void*>(body), size_t(qMax<qint64>(bodyCount, 0))}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = bodyCount > 0 ? 2 : 1;
    // A blocking socket takes everything unless a signal or the send
    // time-out cuts it short: then the rest goes on.
    while (message.msg_iovlen > 0) {
        const ssize_t n = ::sendmsg(socket_, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                ReportError(errno);
            return false;
        }
        // Skips what went out. With a header of 8 and a body of 5000, a send of 3000 uses up the
        // header, leaving 2992; the body part then starts 2992 bytes further on, with 2008 to go.
        size_t sent = size_t(n);
        while (message.msg_iovlen > 0 && sent >= message.msg_iov->iov_len) {
            sent -= message.msg_iov->iov_len;
            ++message.msg_iov;
            --message.msg_iovlen;
        }
        if (message.msg_iovlen > 0) {
            message.msg_iov->iov_base = static_cast<char*>(message.msg_iov->iov_base) + sent;
            message.msg_iov->iov_len -= sent;
        }
    }
    return true;
}

qint64 TSocketStream::ReceiveSome(void* buffer, qint64 count)
{
    if (socket_ < 0)
        return -1;
    if (count <= 0)
        return 0;
    for (;;) {
        const ssize_t n = ::recv(socket_, buffer, size_t(count), 0);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        // Unlike in ReadFully, the time-out does not reach the error handler, so a caller can wait
        // in a loop without raising errors.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return NothingYet;
        ReportError(errno);
        return -1;
    }
}

qint64 TSocketStream::ReceivePair(void* head, qint64 headCount, void* body, qint64 bodyCount, qint64* bodyGot)
{
    *bodyGot = 0;
    char* const headBytes = static_cast<char*>(head);
    qint64 got = 0;
    if (socket_ >= 0 && headCount + bodyCount <= kSmallFrame) {
        char frame[kSmallFrame];
        ssize_t n;
        do
            n = ::recv(socket_, frame, size_t(headCount + qMax<qint64>(bodyCount, 0)), 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            if (n < 0)
                ReportError(errno);
            return n;
        }
        // The header is served first. With headCount 8, a receive of 20 bytes gives 8 to head and
        // 12 to body; one of 3 bytes gives 3 to head, and the loop below fetches the other 5.
        got = qMin<qint64>(n, headCount);
        std::memcpy(headBytes, frame, size_t(got));
        *bodyGot = n - got;
        if (*bodyGot > 0)
            std::memcpy(body, frame + got, size_t(*bodyGot));
    }
    while (got < headCount) {
        if (socket_ < 0)
            return -1;
        // The kernel fills the header part before the body part, so body bytes appear only once
        // the header is complete. That ends the loop, which is why bodyGot is set and not added
        // to.
        iovec parts[2] = {{headBytes + got, size_t(headCount - got)}, {body, size_t(qMax<qint64>(bodyCount, 0))}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = bodyCount > 0 ? 2 : 1;
        const ssize_t n = ::recvmsg(socket_, &message, 0);
        if (n > 0) {
            const qint64 intoHead = qMin<qint64>(n, headCount - got);
            got += intoHead;
            *bodyGot = n - intoHead;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ReportError(errno);
        return n; // 0: the peer closed; -1: failure or time-out
    }
    return headCount;
}

qint64 TSocketStream::readData(char* data, qint64 maxSize) { return ReadFully(data, maxSize); }

qint64 TSocketStream::writeData(const char* data, qint64 maxSize) { return Send(data, maxSize); }

void TSocketStream::ReportError(int error) const
{
    if (onError_)
        onError_(socket_, error);
}
