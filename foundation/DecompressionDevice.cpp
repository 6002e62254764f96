/*
 * Inflates a zlib stream pulled from another device, so that callers read plain bytes through the
 * usual QIODevice calls. readData passes each request to Read, which refills the input buffer from
 * the source and runs inflate until the request is met, the stream ends or the source gives
 * nothing more. The zlib state and unused input carry over between calls, so output continues
 * where the last call stopped.
 */
#include "foundation/DecompressionDevice.h"

#include <limits>

TDecompressionDevice::TDecompressionDevice(QIODevice* source, QObject* parent)
    : QIODevice(parent), source_(source), input_(RefillSize, Qt::Uninitialized)
{
    sourcePosition_ = source_->pos();
    Check(inflateInit(&zs_));
    // Unbuffered, so that a read takes from the source no more than it needs.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TDecompressionDevice::~TDecompressionDevice() { inflateEnd(&zs_); }

int TDecompressionDevice::Check(int code)
{
    if (code < 0)
        throw EDecompressionError(QStringLiteral("Error"));
    return code;
}

qint64 TDecompressionDevice::Read(char* buffer, qint64 count)
{
    zs_.next_out = reinterpret_cast<Bytef*>(buffer);
    // zlib counts in uInt: a negative count becomes 0 and skips the loop, a larger one is served
    // only in part.
    zs_.avail_out = uInt(qBound<qint64>(0, count, std::numeric_limits<uInt>::max()));
    const uInt asked = zs_.avail_out;
    // Someone else may have moved the source since the last refill.
    if (!source_->isSequential() && source_->pos() != sourcePosition_)
        source_->seek(sourcePosition_);
    while (zs_.avail_out > 0 && !finished_) {
        // Refilling only once all input is consumed keeps leftover compressed bytes from being
        // overwritten.
        if (zs_.avail_in == 0) {
            const qint64 got = source_->read(input_.data(), RefillSize);
            if (got <= 0)
                break;
            zs_.next_in = reinterpret_cast<Bytef*>(input_.data());
            zs_.avail_in = uInt(got);
            sourcePosition_ = source_->pos();
            Q_EMIT progress();
        }
        const int result = Check(inflate(&zs_, Z_NO_FLUSH));
        // A preset dictionary is nothing this data may ask for.
        if (result == Z_NEED_DICT)
            throw EDecompressionError(QStringLiteral("Error"));
        finished_ = result == Z_STREAM_END;
    }
    // With 100 bytes asked and 30 still unfilled, this returns 70.
    return qint64(asked - zs_.avail_out);
}

qint64 TDecompressionDevice::readData(char* data, qint64 maxSize)
{
    // Turns the exception into QIODevice's error result; direct callers of Read get the exception
    // itself.
    try {
        return Read(data, maxSize);
    } catch (const EDecompressionError& e) {
        setErrorString(e.message());
        return -1;
    }
}
