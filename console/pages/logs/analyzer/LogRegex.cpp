/*
 * Compiles an expression with PCRE2 and finds its matches by the cheapest way it allows: the plain
 * scan, the JIT's code or the interpreter. A failed compile only leaves its text in error_; a
 * search then throws it. Searches share one match data block and one context, so an object can
 * serve only one search at a time.
 */
#include "console/pages/logs/analyzer/LogRegex.h"

#include "console/pages/logs/analyzer/LogAnalyzerError.h"
#include "platform/CodePages.h"

// Must stand before the include: it maps the generic names to the 8-bit library, whose structs the
// header declares by name.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>

namespace {

QString LibraryText(int code)
{
    PCRE2_UCHAR buffer[256];
    // Negative for a code the library doesn't know or a text that doesn't fit the buffer.
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0)
        return QStringLiteral("regular expression error %1").arg(code);
    return QString::fromLatin1(reinterpret_cast<const char*>(buffer));
}

} // namespace

TLogRegex::TLogRegex() = default;

TLogRegex::~TLogRegex()
{
    Free();
}

// The library's free functions take null, so this also serves an object that never compiled.
// Resetting matters because SetExpression can return early, and a stale isPlain_ would let
// SearchBefore scan for the previous expression.
void TLogRegex::Free()
{
    jit_ = false;
    isPlain_ = false;
    pcre2_match_data_free(match_);
    pcre2_code_free(code_);
    pcre2_match_context_free(context_);
    pcre2_jit_stack_free(jitStack_);
    match_ = nullptr;
    ovector_ = nullptr;
    code_ = nullptr;
    context_ = nullptr;
    jitStack_ = nullptr;
}

void TLogRegex::SetExpression(const QString& text)
{
    Free();
    text_ = text;
    error_.clear();
    if (text.isEmpty()) {
        error_ = QStringLiteral("No regular expression given");
        return;
    }
    const QByteArray pattern = platform::codepages::toOem(text);
    int code = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_USE_OFFSET_LIMIT must be given here, or a match under an offset limit ends in an
    // error.
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), pattern.size(),
                          PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY | PCRE2_USE_OFFSET_LIMIT, &code, &offset, nullptr);
    if (!code_) {
        error_ = QStringLiteral("%1 at offset %2 of the expression \"%3\"").arg(LibraryText(code)).arg(offset).arg(text);
        return;
    }
    // Parsed only after the library accepted the expression, so a refused one is never searched as
    // plain.
    isPlain_ = plain_.Parse(std::string_view(pattern.constData(), size_t(pattern.size())));
    match_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    ovector_ = pcre2_get_ovector_pointer(match_);
    context_ = pcre2_match_context_create(nullptr);
    // Mirrors the new context, which starts without a limit.
    offsetLimit_ = PCRE2_UNSET;
    pcre2_set_match_limit(context_, MatchLimit);
    pcre2_set_depth_limit(context_, DepthLimit);
    // Where the JIT is there, searches run compiled; its stack bounds the
    // depth as the depth limit does for the interpreter.
    if (pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) == 0) {
        jitStack_ = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
        if (jitStack_)
            pcre2_jit_stack_assign(context_, nullptr, jitStack_);
        jit_ = true;
    }
}

// For "Class = [0-9]+" and sub "[0-9]+", skip is 8 and single is false. On false both outputs stay
// untouched.
bool TLogRegex::SubMatchIsKnown(const TLogRegex& sub, size_t& skip, bool& single) const
{
    if (!code_ || !sub.code_ || !isPlain_ || !sub.isPlain_ || !plain_.SubMatchFollowsLiteral(sub.plain_))
        return false;
    skip = plain_.LiteralLength();
    single = sub.plain_.TakesOneByte();
    return true;
}

bool TLogRegex::Search(const char* subject, size_t length, size_t start, size_t& matchStart, size_t& matchEnd)
{
    if (start > length)
        return false;
    // The check above keeps length - start from wrapping.
    const void* nul = std::memchr(subject + start, 0, length - start);
    const size_t nulAt = nul ? size_t(static_cast<const char*>(nul) - subject) : length;
    return SearchBefore(subject, length, start, nulAt, matchStart, matchEnd);
}

bool TLogRegex::SearchLibrary(const char* subject, size_t length, size_t start, size_t nulAt, size_t& matchStart,
                              size_t& matchEnd)
{
    if (!code_)
        throw ELogAnalyzer(error_.isEmpty() ? QStringLiteral("No regular expression given") : error_);
    if (start > length)
        return false;
    // Match starts lie before the first NUL at or after the start.
    if (nulAt < length && nulAt <= start)
        return false;
    if (isPlain_)
        return plain_.Search(subject, length, start, nulAt < length ? nulAt - 1 : length, matchStart, matchEnd);
    // The limit is the last start allowed, itself included: a NUL at 10 gives 9. The match may
    // still run across the NUL, as the full length is passed.
    const size_t limit = nulAt < length ? nulAt - 1 : PCRE2_UNSET;
    if (limit != offsetLimit_) {
        pcre2_set_offset_limit(context_, limit);
        offsetLimit_ = limit;
    }
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject);
    const int rc = jit_ ? pcre2_jit_match(code_, bytes, length, start, 0, match_, context_)
                        : pcre2_match(code_, bytes, length, start, 0, match_, context_);
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    // Reaching the match limits also ends here.
    if (rc < 0)
        throw ELogAnalyzer(QStringLiteral("%1 (expression \"%2\")").arg(LibraryText(rc), text_));
    matchStart = ovector_[0];
    // \K can report an end before the start; the match is then empty.
    matchEnd = ovector_[1] < ovector_[0] ? ovector_[0] : ovector_[1];
    return true;
}
