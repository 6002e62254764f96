/*
 * Counts line ends on a worker thread and notes where every Step-th line starts; lookups then scan
 * on from the nearest earlier mark instead of from the top. The worker reads its own clone, while
 * lookups read the caller's source. Run stores its results under the lock and sets done_ last, so
 * a reader that sees done_ finds them complete.
 */
#include "console/pages/files/LineIndex.h"

#include "console/pages/files/ByteSource.h"

#include <cstring>

namespace {
constexpr qint64 kBlock = 1 << 20;
}

TLineIndex::TLineIndex(const TByteSource& source)
{
    std::unique_ptr<TByteSource> clone = source.Clone();
    if (!clone) {
        done_ = true;
        return;
    }
    worker_ = std::thread([this, s = std::move(clone)]() mutable { Run(std::move(s)); });
}

TLineIndex::~TLineIndex()
{
    // The thread uses this object's members, so it must be joined before they go. The flag is
    // tested once per block, which keeps the wait short.
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

void TLineIndex::Wait()
{
    if (worker_.joinable())
        worker_.join();
}

void TLineIndex::Run(std::unique_ptr<TByteSource> source)
{
    const qint64 size = source->Size();
    std::vector<qint64> marks{0};
    qint64 lines = 0;
    for (qint64 offset = 0; offset < size && !stop_; offset += kBlock) {
        const QByteArray block = source->Read(offset, kBlock);
        const char* p = block.constData();
        const char* end = p + block.size();
        while (p < end) {
            const void* nl = std::memchr(p, '\n', size_t(end - p));
            if (!nl)
                break;
            ++lines;
            p = static_cast<const char*>(nl) + 1;
            if (lines % Step == 0)
                marks.push_back(offset + (p - block.constData()));
        }
        if (block.isEmpty())
            break;
    }
    // A last line without a line end counts as well.
    if (size > 0) {
        const QByteArray last = source->Read(size - 1, 1);
        if (!last.isEmpty() && last[0] != '\n')
            ++lines;
    }
    {
        QMutexLocker guard(&lock_);
        marks_ = std::move(marks);
        lines_ = lines;
    }
    done_ = true;
}

qint64 TLineIndex::LineOf(TByteSource& source, qint64 offset) const
{
    if (!done_)
        return -1;
    QMutexLocker guard(&lock_);
    auto it = std::upper_bound(marks_.begin(), marks_.end(), offset);
    const qint64 mark = it == marks_.begin() ? 0 : qint64(it - marks_.begin()) - 1;
    qint64 line = mark * Step;
    qint64 at = marks_[size_t(mark)];
    while (at < offset) {
        const QByteArray block = source.Read(at, std::min<qint64>(kBlock, offset - at));
        if (block.isEmpty())
            break;
        line += block.count('\n');
        at += block.size();
    }
    return line;
}

qint64 TLineIndex::StartOfLine(TByteSource& source, qint64 line) const
{
    if (!done_)
        return -1;
    QMutexLocker guard(&lock_);
    // A line beyond the last mark starts from that mark, and the walk stops at the end of the
    // file.
    const qint64 mark = std::min<qint64>(line / Step, qint64(marks_.size()) - 1);
    qint64 at = marks_[size_t(mark)];
    for (qint64 n = mark * Step; n < line && at < source.Size(); ++n)
        at = source.NextLineStart(at);
    return at;
}
