/*
 * Gives access to a file's bytes by offset and finds line boundaries in them without loading the
 * whole file. OpenByteSource picks the source from the path: a memory mapping for workstation
 * files, cached pages for server files. The line functions of the base class work only through
 * Size() and Read(), so they serve both. Reading changes the page cache and the byte count, which
 * is why another thread needs its own Clone().
 */
#include "console/pages/files/ByteSource.h"

#include "netware/NWErrors.h"
#include "netware/client/ServerFiles.h"

#include <QFile>
#include <QHash>

#include <cstring>
#include <list>

namespace {

// Lines are found in small steps that grow: most lines are short, and
// the bytes asked for are the bytes touched.
constexpr qint64 kFirstScan = 256;
// Steps double from 256 bytes up to this size, so a long line takes few reads and a short one
// touches little.
constexpr qint64 kMaxScan = 65536;

class TMappedSource : public TByteSource {
public:
    explicit TMappedSource(const QString& path) : file_(path) {}
    bool Open(QString* error)
    {
        if (!file_.open(QIODevice::ReadOnly)) {
            *error = file_.errorString();
            return false;
        }
        size_ = file_.size();
        // An empty file cannot be mapped, so data_ stays null; Read() never uses it then, because
        // every offset is already at or past the size.
        if (size_ > 0) {
            data_ = reinterpret_cast<const char*>(file_.map(0, size_));
            if (!data_) {
                *error = file_.errorString();
                return false;
            }
        }
        return true;
    }
    qint64 Size() const override { return size_; }
    QByteArray Read(qint64 offset, qint64 length) override
    {
        if (offset < 0 || offset >= size_ || length <= 0)
            return {};
        length = std::min(length, size_ - offset);
        touched_ += length;
        // A deep copy, so the result stays valid after the mapping is gone.
        return QByteArray(data_ + offset, length);
    }
    std::unique_ptr<TByteSource> Clone() const override
    {
        auto clone = std::make_unique<TMappedSource>(file_.fileName());
        QString error;
        return clone->Open(&error) ? std::move(clone) : nullptr;
    }

private:
    QFile file_;
    qint64 size_ = 0;
    const char* data_ = nullptr;
};

// A server file read in 64 KiB pages; the last few pages stay cached.
class TServerSource : public TByteSource {
public:
    static constexpr qint64 PageSize = 65536;
    static constexpr int CachedPages = 32;

    explicit TServerSource(QString path) : path_(std::move(path)) {}
    bool Open(QString* error)
    {
        const nwclient::NWCCODE rc = file_.open(path_, nwclient::openflags::Read);
        if (rc != 0) {
            *error = NWErrorText(rc);
            return false;
        }
        return true;
    }
    qint64 Size() const override { return file_.size(); }
    QByteArray Read(qint64 offset, qint64 length) override
    {
        QByteArray out;
        const qint64 end = std::min(Size(), offset + std::max<qint64>(length, 0));
        // Walks page by page: 10 bytes from offset 65530 are 6 from the end of page 0 and 4 from
        // the start of page 1. A page shorter than expected ends the loop, and the caller gets
        // fewer bytes.
        while (offset < end) {
            const qint64 page = offset / PageSize;
            const QByteArray& bytes = Page(page);
            const qint64 at = offset - page * PageSize;
            if (at >= bytes.size())
                break;
            const qint64 n = std::min<qint64>(bytes.size() - at, end - offset);
            out.append(bytes.constData() + at, n);
            offset += n;
        }
        return out;
    }
    std::unique_ptr<TByteSource> Clone() const override
    {
        auto clone = std::make_unique<TServerSource>(path_);
        QString error;
        return clone->Open(&error) ? std::move(clone) : nullptr;
    }

private:
    // The reference points into the cache and is good only until the next call, which may drop
    // that page. The page loaded first goes first, however recently it was used; 32 pages hold at
    // most 2 MiB.
    const QByteArray& Page(qint64 page)
    {
        auto it = pages_.find(page);
        if (it != pages_.end())
            return *it;
        if (order_.size() >= CachedPages) {
            pages_.remove(order_.front());
            order_.pop_front();
        }
        QByteArray bytes;
        file_.seek(std::uint32_t(page * PageSize));
        file_.read(bytes, std::uint32_t(PageSize));
        // Counted only when a page is loaded, not when the cache answers.
        touched_ += bytes.size();
        order_.push_back(page);
        return *pages_.insert(page, bytes);
    }

    QString path_;
    nwclient::ServerFile file_;
    QHash<qint64, QByteArray> pages_;
    std::list<qint64> order_;
};

} // namespace

qint64 TByteSource::LineStart(qint64 offset)
{
    offset = std::clamp<qint64>(offset, 0, Size());
    // Searches backwards in adjoining blocks. In "ab\ncd", offset 4 looks at "ab\nc", finds the
    // '\n' at 2 and returns 3; offset 3 gives 3 as well.
    for (qint64 step = kFirstScan; offset > 0; step = std::min(step * 2, kMaxScan)) {
        const qint64 from = std::max<qint64>(0, offset - step);
        const QByteArray block = Read(from, offset - from);
        const qsizetype nl = block.lastIndexOf('\n');
        if (nl >= 0)
            return from + nl + 1;
        offset = from;
    }
    return 0;
}

qint64 TByteSource::NextLineStart(qint64 start)
{
    const qint64 size = Size();
    for (qint64 step = kFirstScan; start < size; step = std::min(step * 2, kMaxScan)) {
        const QByteArray block = Read(start, step);
        const void* nl = std::memchr(block.constData(), '\n', size_t(block.size()));
        if (nl)
            return start + (static_cast<const char*>(nl) - block.constData()) + 1;
        start += block.size();
        // Without this an empty read before the end would repeat forever.
        if (block.isEmpty())
            break;
    }
    return size;
}

QByteArray TByteSource::LineAt(qint64 start, int maxBytes)
{
    QByteArray line;
    qsizetype nl = -1;
    // Each pass reads again from start with a larger step, until it meets a '\n', the end of the
    // file or the limit. One byte beyond maxBytes is read so that a line end right after a line of
    // full length is still seen.
    for (qint64 step = kFirstScan;; step = std::min<qint64>(step * 2, maxBytes + 1)) {
        line = Read(start, std::min<qint64>(step, maxBytes + 1));
        nl = line.indexOf('\n');
        if (nl >= 0 || line.size() < std::min<qint64>(step, maxBytes + 1) || step >= maxBytes + 1)
            break;
    }
    if (nl >= 0)
        line.truncate(nl);
    else
        line.truncate(std::min<qsizetype>(line.size(), maxBytes));
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

std::unique_ptr<TByteSource> OpenByteSource(const QString& path, QString* error)
{
    // The sources always write their reason, so they get a local string; error itself may be null.
    QString reason;
    if (nwclient::IsServerPath(path)) {
        auto source = std::make_unique<TServerSource>(path);
        if (source->Open(&reason))
            return source;
    } else {
        auto source = std::make_unique<TMappedSource>(path);
        if (source->Open(&reason))
            return source;
    }
    if (error)
        *error = reason;
    return nullptr;
}
