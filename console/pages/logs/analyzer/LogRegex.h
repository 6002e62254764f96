#pragma once
// One compiled regular expression of a log analyser (PCRE2, 8-bit, on the
// log's own bytes). Compiled once when set and reused for every search.
//
// Dialect: Perl-style; case-sensitive and greedy; "." matches every byte,
// CR and LF included; "^" and "$" match only at the start and the end of
// the searched text. A search finds the leftmost match at or after its
// start (a match may be empty), trying only match starts before the first
// NUL byte at or after the start.
//
// A search with an empty expression, one that did not compile, or one that
// runs into the match limits (a runaway pattern) throws ELogAnalyzer with
// the library's text, so one bad record cannot hang an analysis.
//
// The plainest expressions (a literal, then at most one class run) are
// searched by TLogPlainPattern with the library's result; they cannot run
// away, so no limit applies to them.
#include "console/pages/logs/analyzer/LogPlainPattern.h"

#include <QString>

#include <cstddef>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

class TLogRegex {
public:
    TLogRegex();
    ~TLogRegex();
    TLogRegex(const TLogRegex&) = delete;
    TLogRegex& operator=(const TLogRegex&) = delete;

    // The text is converted to the server's code page, as the logs are.
    void SetExpression(const QString& text);
    const QString& Expression() const { return text_; }
    bool IsEmpty() const { return text_.isEmpty(); }
    // Empty when the expression compiled.
    const QString& CompileError() const { return error_; }

    // Searches subject[0, length) from start; on a match sets its byte
    // range [matchStart, matchEnd).
    bool Search(const char* subject, size_t length, size_t start, size_t& matchStart, size_t& matchEnd);
    // The same where the caller knows where the first NUL at or after the
    // start lies (length when there is none), as the record split does.
    bool SearchBefore(const char* subject, size_t length, size_t start, size_t nulAt, size_t& matchStart,
                      size_t& matchEnd)
    {
        // A plain expression goes straight to its scan (a column's usual
        // search, many times per record).
        if (isPlain_ && start <= length && !(nulAt < length && nulAt <= start))
            return plain_.Search(subject, length, start, nulAt < length ? nulAt - 1 : length, matchStart, matchEnd);
        return SearchLibrary(subject, length, start, nulAt, matchStart, matchEnd);
    }

    // True when a search of sub in any match of this expression is known
    // to find the match's text from byte skip on (one byte of it when
    // single is set), or nothing when that text is empty: both are plain
    // and TLogPlainPattern::SubMatchFollowsLiteral holds.
    bool SubMatchIsKnown(const TLogRegex& sub, size_t& skip, bool& single) const;

    // The limits a search runs under: backtracking steps, and the depth of
    // nested backtracking (the interpreter's, or the JIT's stack).
    static constexpr unsigned MatchLimit = 1000000;
    static constexpr unsigned DepthLimit = 10000;

private:
    void Free();
    bool SearchLibrary(const char* subject, size_t length, size_t start, size_t nulAt, size_t& matchStart,
                       size_t& matchEnd);

    QString text_;
    QString error_;
    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_match_data_8* match_ = nullptr;
    pcre2_real_match_context_8* context_ = nullptr;
    pcre2_real_jit_stack_8* jitStack_ = nullptr;
    const size_t* ovector_ = nullptr; // the match data's, fixed while it lives
    bool jit_ = false;
    TLogPlainPattern plain_;
    bool isPlain_ = false;
    size_t offsetLimit_ = size_t(-1); // as set in the context (none)
};
