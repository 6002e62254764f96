#include "console/pages/logs/analyzer/LogReadAhead.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

TLogReadAhead::TLogReadAhead(QIODevice& stream, qint64 limit) : stream_(stream), unread_(std::max<qint64>(limit, 0)) {}

size_t TLogReadAhead::Stage(size_t wanted)
{
    while (end_ - start_ < wanted && unread_ > 0) {
        // What is left of the text moves to the front (less than a pass),
        // and the rest of the buffer is read in one call.
        if (start_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        // Room for the text a pass wants and a block after it.
        const size_t size = wanted + BlockBytes;
        if (buffer_.size() < size)
            buffer_.resize(size);
        const qint64 room = std::min<qint64>(qint64(buffer_.size() - end_), unread_);
        const qint64 got = stream_.read(buffer_.data() + end_, room);
        if (got <= 0)
            break;
        end_ += size_t(got);
        unread_ -= got;
    }
    return end_ - start_;
}
