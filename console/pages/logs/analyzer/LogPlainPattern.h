#pragma once
// The plainest expressions of the log analysers, searched without the
// regular expression library: a literal text, optionally followed by one
// character class taken once or repeated ("+", "*"), such as
// "Severity = [0-9]+", ":[^\r\n]*", "[0-9]+" or "\r\n\r\n". Such an
// expression can only vary the length of its one run, and a greedy run
// takes every class byte there is, so its leftmost match is found by a scan.
// The library's call costs more than that scan on a log's short records,
// and most columns are of this shape.
//
// Parse accepts a strict subset of the dialect (no other escapes than \r,
// \n, \t and quoted punctuation, no POSIX classes, no inline options) and
// refuses everything else; TLogRegex then leaves the search to the library.
// On what it accepts the result is the library's, match for match.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class TLogPlainPattern {
public:
    // True when the expression's bytes are of the plain shape; the pattern
    // then holds them.
    bool Parse(std::string_view pattern);

    // The leftmost match in subject[0, length) that starts in
    // [start, lastStart] (lastStart <= length), as the library finds it.
    bool Search(const char* subject, size_t length, size_t start, size_t lastStart, size_t& matchStart,
                size_t& matchEnd) const;

    // True when sub, searched in any match of this pattern, finds the text
    // after this pattern's literal: sub is a class run without a literal
    // that takes every byte of this pattern's run and no byte of its
    // literal (as "[0-9]+" in a match of "Class = [0-9]+"), and neither
    // holds a NUL. Sub's match is then that text (its first byte when sub
    // takes one), and there is none when the text is empty.
    bool SubMatchFollowsLiteral(const TLogPlainPattern& sub) const;
    size_t LiteralLength() const { return literal_.size(); }
    bool TakesOneByte() const { return run_ == Run::One; }

private:
    enum class Run { None, One, OneOrMore, ZeroOrMore };

    bool ParseClass(std::string_view pattern, size_t& at);
    // The first start in [from, last] where the literal may begin; past
    // last when there is none.
    size_t NextCandidate(const char* text, size_t from, size_t last) const;
    // The end of the run of class bytes from at.
    size_t RunEnd(const unsigned char* subject, size_t length, size_t at) const;

    std::string literal_;
    Run run_ = Run::None;
    std::array<bool, 256> inClass_{};
    // The bytes that end a run, when they are at most three (a negated
    // class such as "[^\r\n]", whose runs are long lines): scanned for
    // sixteen or thirty-two bytes at a time.
    unsigned char stops_[3] = {};
    int stopCount_ = -1; // -1: more than three
};
