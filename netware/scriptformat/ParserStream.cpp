/*
 * Hands out a script's bytes one at a time, turning its line ends and end marks into the codes
 * Read returns.
 */
#include "netware/scriptformat/ParserStream.h"

#include <cassert>

int TParserStream::Read()
{
    if (pushedCount_ > 0)
        return pushed_[--pushedCount_];
    if (pos_ >= bytes_.size())
        return End;
    // The cast keeps ANSI bytes above 127 positive, apart from End and LineEnd.
    const auto c = static_cast<unsigned char>(bytes_[pos_++]);
    if (c == 26)
        return End;
    if (c == '\r') {
        if (pos_ >= bytes_.size())
            return End;
        ++pos_; // the LF (or whatever follows) goes with it
        return LineEnd;
    }
    return c;
}

void TParserStream::PushBack(int c)
{
    assert(pushedCount_ < 2);
    if (pushedCount_ < 2)
        pushed_[pushedCount_++] = c;
}
