#pragma once
// The stream of an analysis, read in large blocks: a read call costs far
// more than the bytes it copies, and a log's split takes its passes of a
// few kilobytes out of the block where they lie, without a copy.
#include <QtGlobal>

#include <cstddef>
#include <vector>

class QIODevice;

class TLogReadAhead {
public:
    static constexpr size_t BlockBytes = 256 * 1024;

    // Reads at most limit bytes of the stream, from where it stands.
    TLogReadAhead(QIODevice& stream, qint64 limit);

    // The text not yet taken: at least wanted bytes where the stream still
    // has them (fewer only at its end or on a failed read).
    size_t Stage(size_t wanted);
    char* Text() { return buffer_.data() + start_; }
    // The first bytes of the text are taken.
    void Take(size_t bytes) { start_ += bytes; }

private:
    QIODevice& stream_;
    qint64 unread_;
    std::vector<char> buffer_;
    size_t start_ = 0; // of the text not yet taken
    size_t end_ = 0;   // of the bytes read
};
