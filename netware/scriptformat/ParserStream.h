#pragma once
// A read-only byte stream of a keyboard script with room to put back up
// to two characters (the last put back is read first). Reading folds the
// script's line ends: CR and the byte after it are one line end; a CR as
// the last byte, a Ctrl-Z and the end of the bytes end the input. A lone
// LF is an ordinary character.
#include <QByteArray>

class TParserStream {
public:
    static constexpr int End = -1;
    static constexpr int LineEnd = -2;

    explicit TParserStream(QByteArray bytes) : bytes_(std::move(bytes)) {}

    // A byte (0..255), LineEnd or End.
    int Read();
    // At most two characters are held; a third is a programming error.
    void PushBack(int c);

private:
    QByteArray bytes_;
    qsizetype pos_ = 0;
    int pushed_[2] = {0, 0};
    int pushedCount_ = 0;
};
