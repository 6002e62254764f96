#include "console/pages/logs/analyzer/LogPlainPattern.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KAL_LOG_SCAN_AVX2 1
#endif

namespace {

bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters with a meaning of their own outside a class. "]" and "}" are
// literal there, but refused all the same: nothing is gained by telling.
bool IsMeta(unsigned char c)
{
    return std::strchr("\\^$.[]|()?*+{}", c) != nullptr && c != 0;
}

// The byte an escape stands for: \r, \n, \t, or quoted ASCII punctuation.
// False for every other escape (classes, anchors, references, codes...).
bool Escaped(std::string_view pattern, size_t& at, unsigned char& byte)
{
    if (at + 1 >= pattern.size())
        return false;
    const auto c = static_cast<unsigned char>(pattern[at + 1]);
    if (c == 'r')
        byte = '\r';
    else if (c == 'n')
        byte = '\n';
    else if (c == 't')
        byte = '\t';
    else if (c < 0x80 && c > ' ' && !IsAsciiAlnum(c))
        byte = c;
    else
        return false;
    at += 2;
    return true;
}

// The literals are a few bytes long: compared here, without a library call.
bool SameBytes(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

#if defined(KAL_LOG_SCAN_AVX2)
// Processors with AVX2 (most today) test thirty-two bytes at once; the
// scans below go on from where these stop, sixteen or one at a time.
bool DetectAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
const bool hasAvx2 = DetectAvx2();

// The first start in [from, last - 31] where first and final stand
// lastByte apart; -1 when there is none, from then where the scan stopped.
[[gnu::target("avx2")]] size_t PairCandidate32(const char* text, size_t& from, size_t last, char first, char final,
                                                size_t lastByte)
{
    const __m256i heads = _mm256_set1_epi8(first);
    const __m256i tails = _mm256_set1_epi8(final);
    for (; from + 31 <= last; from += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from + lastByte));
        const unsigned mask =
            unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, heads), _mm256_cmpeq_epi8(b, tails))));
        if (mask)
            return from + size_t(__builtin_ctz(mask));
    }
    return size_t(-1);
}

// The first of the (up to three) stop bytes in [at, length - 31]; -1 when
// there is none, at then where the scan stopped.
[[gnu::target("avx2")]] size_t StopByte32(const unsigned char* subject, size_t& at, size_t length,
                                           const unsigned char* stops, int stopCount)
{
    const __m256i a = _mm256_set1_epi8(char(stops[0]));
    const __m256i b = _mm256_set1_epi8(char(stops[stopCount > 1 ? 1 : 0]));
    const __m256i c = _mm256_set1_epi8(char(stops[stopCount > 2 ? 2 : 0]));
    for (; at + 32 <= length; at += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(subject + at));
        const __m256i hits = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, a), _mm256_cmpeq_epi8(bytes, b)),
                                             _mm256_cmpeq_epi8(bytes, c));
        if (const unsigned mask = unsigned(_mm256_movemask_epi8(hits)))
            return at + size_t(__builtin_ctz(mask));
    }
    return size_t(-1);
}
#endif

} // namespace

bool TLogPlainPattern::Parse(std::string_view pattern)
{
    literal_.clear();
    run_ = Run::None;
    inClass_.fill(false);
    size_t at = 0;
    while (at < pattern.size()) {
        const auto c = static_cast<unsigned char>(pattern[at]);
        unsigned char byte = c;
        if (c == '\\') {
            if (!Escaped(pattern, at, byte))
                return false;
        } else if (IsMeta(c)) {
            break;
        } else {
            ++at;
        }
        // A quantifier binds to the last literal byte alone: not plain.
        if (at < pattern.size() && std::strchr("?*+{", pattern[at]) && pattern[at] != 0)
            return false;
        literal_.push_back(char(byte));
    }
    if (at < pattern.size()) {
        if (pattern[at] != '[' || !ParseClass(pattern, at))
            return false;
        if (at < pattern.size() && pattern[at] == '+') {
            run_ = Run::OneOrMore;
            ++at;
        } else if (at < pattern.size() && pattern[at] == '*') {
            run_ = Run::ZeroOrMore;
            ++at;
        } else {
            run_ = Run::One;
        }
        // Lazy or possessive runs, or anything after the run.
        if (at != pattern.size())
            return false;
    }
    return !literal_.empty() || run_ != Run::None;
}

bool TLogPlainPattern::ParseClass(std::string_view pattern, size_t& at)
{
    ++at; // "["
    bool negated = false;
    if (at < pattern.size() && pattern[at] == '^') {
        negated = true;
        ++at;
    }
    std::array<bool, 256> listed{};
    bool first = true;
    // One end of a range or a single byte: "[" (POSIX classes) and escapes
    // other than the plain ones are refused; "-" stands for itself only
    // first or last (so "[a-b-c]" is refused).
    auto endpoint = [&](unsigned char& byte) {
        if (at >= pattern.size())
            return false;
        const auto c = static_cast<unsigned char>(pattern[at]);
        if (c == '\\')
            return Escaped(pattern, at, byte);
        if (c == '[' || c == ']')
            return false;
        if (c == '-' && !first && !(at + 1 < pattern.size() && pattern[at + 1] == ']'))
            return false;
        byte = c;
        ++at;
        return true;
    };
    for (;;) {
        if (at >= pattern.size())
            return false;
        if (pattern[at] == ']') {
            // "[]...]" holds a "]" in the library's reading: refused.
            if (first)
                return false;
            ++at;
            break;
        }
        unsigned char low = 0;
        if (!endpoint(low))
            return false;
        first = false;
        unsigned char high = low;
        if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
            ++at;
            if (!endpoint(high) || high < low)
                return false;
        }
        for (unsigned b = low; b <= high; ++b)
            listed[b] = true;
    }
    stopCount_ = 0;
    for (size_t b = 0; b < listed.size(); ++b) {
        inClass_[b] = listed[b] != negated;
        if (!inClass_[b] && stopCount_ >= 0)
            stopCount_ < 3 ? void(stops_[stopCount_++] = static_cast<unsigned char>(b)) : void(stopCount_ = -1);
    }
    return true;
}

bool TLogPlainPattern::SubMatchFollowsLiteral(const TLogPlainPattern& sub) const
{
    if (run_ == Run::None || !sub.literal_.empty() || (sub.run_ != Run::One && sub.run_ != Run::OneOrMore))
        return false;
    if (inClass_[0] || literal_.find('\0') != std::string::npos)
        return false;
    for (const char byte : literal_)
        if (sub.inClass_[static_cast<unsigned char>(byte)])
            return false;
    for (size_t b = 0; b < inClass_.size(); ++b)
        if (inClass_[b] && !sub.inClass_[b])
            return false;
    return true;
}

size_t TLogPlainPattern::RunEnd(const unsigned char* subject, size_t length, size_t at) const
{
#if defined(KAL_LOG_SCAN_AVX2)
    if (stopCount_ > 0 && hasAvx2) {
        const size_t stop = StopByte32(subject, at, length, stops_, stopCount_);
        if (stop != size_t(-1))
            return stop;
    }
#endif
#if defined(__SSE2__)
    if (stopCount_ > 0) {
        // Each stop byte compared with sixteen subject bytes at once; a
        // class of fewer than three stops repeats its first.
        const __m128i a = _mm_set1_epi8(char(stops_[0]));
        const __m128i b = _mm_set1_epi8(char(stops_[stopCount_ > 1 ? 1 : 0]));
        const __m128i c = _mm_set1_epi8(char(stops_[stopCount_ > 2 ? 2 : 0]));
        for (; at + 16 <= length; at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(subject + at));
            const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, a), _mm_cmpeq_epi8(bytes, b)),
                                              _mm_cmpeq_epi8(bytes, c));
            if (const int mask = _mm_movemask_epi8(hits))
                return at + size_t(__builtin_ctz(unsigned(mask)));
        }
    }
#endif
    while (at < length && inClass_[subject[at]])
        ++at;
    return at;
}

size_t TLogPlainPattern::NextCandidate(const char* text, size_t from, size_t last) const
{
    // A column's literal often stands right where its search begins, as
    // the colon after a log's time does.
    if (from <= last && text[from] == literal_[0])
        return from;
    const size_t lastByte = literal_.size() - 1;
#if defined(KAL_LOG_SCAN_AVX2)
    if (lastByte > 0 && hasAvx2) {
        const size_t found = PairCandidate32(text, from, last, literal_[0], literal_[lastByte], lastByte);
        if (found != size_t(-1))
            return found;
    }
#endif
#if defined(__SSE2__)
    if (lastByte > 0) {
        // The literal's first and last bytes tested at sixteen starts at
        // once: a log's line breaks and blanks rarely stand at both ends.
        const __m128i first = _mm_set1_epi8(literal_[0]);
        const __m128i final = _mm_set1_epi8(literal_[lastByte]);
        for (; from + 15 <= last; from += 16) {
            const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
            const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from + lastByte));
            const int mask =
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, final)));
            if (mask)
                return from + size_t(__builtin_ctz(unsigned(mask)));
        }
    }
#endif
    const void* found = std::memchr(text + from, literal_[0], last - from + 1);
    return found ? size_t(static_cast<const char*>(found) - text) : last + 1;
}

bool TLogPlainPattern::Search(const char* text, size_t length, size_t start, size_t lastStart, size_t& matchStart,
                              size_t& matchEnd) const
{
    const auto* subject = reinterpret_cast<const unsigned char*>(text);
    if (start > lastStart || lastStart > length)
        return false;
    const size_t literalLength = literal_.size();
    if (literalLength == 0) {
        if (run_ == Run::ZeroOrMore) {
            matchStart = start;
            matchEnd = RunEnd(subject, length, start);
            return true;
        }
        if (length == 0)
            return false;
        // The first class byte that may start a match.
        const size_t last = lastStart < length ? lastStart : length - 1;
        for (size_t p = start; p <= last; ++p) {
            if (inClass_[subject[p]]) {
                matchStart = p;
                matchEnd = run_ == Run::One ? p + 1 : RunEnd(subject, length, p + 1);
                return true;
            }
        }
        return false;
    }
    if (length < literalLength)
        return false;
    const size_t last = lastStart < length - literalLength ? lastStart : length - literalLength;
    for (size_t p = start; p <= last;) {
        p = NextCandidate(text, p, last);
        if (p > last)
            return false;
        if (SameBytes(text + p + 1, literal_.data() + 1, literalLength - 1)) {
            const size_t after = p + literalLength;
            switch (run_) {
            case Run::None:
                matchStart = p;
                matchEnd = after;
                return true;
            case Run::ZeroOrMore:
                matchStart = p;
                matchEnd = RunEnd(subject, length, after);
                return true;
            case Run::One:
            case Run::OneOrMore:
                if (after < length && inClass_[subject[after]]) {
                    matchStart = p;
                    matchEnd = run_ == Run::One ? after + 1 : RunEnd(subject, length, after + 1);
                    return true;
                }
                break;
            }
        }
        ++p;
    }
    return false;
}
