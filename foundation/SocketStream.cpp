#include "foundation/SocketStream.h"

#include <sys/socket.h>

#include <cerrno>

TSocketStream::TSocketStream(int socket) : socket_(socket)
{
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
        const ssize_t n = ::send(socket_, buffer, size_t(count), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ReportError(errno);
        return n;
    }
}

qint64 TSocketStream::readData(char* data, qint64 maxSize) { return ReadFully(data, maxSize); }

qint64 TSocketStream::writeData(const char* data, qint64 maxSize) { return Send(data, maxSize); }

void TSocketStream::ReportError(int error) const
{
    if (onError_)
        onError_(socket_, error);
}
