/*
 * Moves exact byte counts through a QIODevice and turns a shortfall into EStreamError, so that
 * loaders and savers need no checks of their own.
 */
#include "foundation/StreamableObj.h"

#include <QIODevice>

TStreamableObj::~TStreamableObj() = default;

void ReadStreamExactly(QIODevice& stream, void* buffer, qint64 count)
{
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
        // A device may deliver fewer bytes than asked, so reads repeat; 0 (no more data) fails
        // just like -1.
        const qint64 got = stream.read(out, count);
        if (got <= 0)
            throw EStreamError(QStringLiteral("Stream read error"));
        out += got;
        count -= got;
    }
}

void WriteStreamExactly(QIODevice& stream, const void* buffer, qint64 count)
{
    if (count > 0 && stream.write(static_cast<const char*>(buffer), count) != count)
        throw EStreamError(QStringLiteral("Stream write error"));
}

qint64 StreamBytesLeft(const QIODevice& stream)
{
    if (stream.isSequential())
        return -1;
    return qMax<qint64>(0, stream.size() - stream.pos());
}
