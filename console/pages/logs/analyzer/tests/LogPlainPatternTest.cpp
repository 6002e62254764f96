// The scan that stands in for the library on plain expressions: which
// expressions it takes, and that it finds what the library finds (the
// library's interpreter, with the analysers' options and NUL rule, is the
// reference) over many subjects built from the expression's own bytes.
#include "console/pages/logs/analyzer/LogPlainPattern.h"
#include "console/pages/logs/analyzer/LogRegex.h"

// Has to stand before the include: pcre2.h uses it to map generic names such as pcre2_compile and
// PCRE2_SPTR to the 8-bit library, which works on single bytes as the subjects here do.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Owns three library objects and frees them in its destructor, so it is built in place and must
// not be copied: two copies would free the same pointers.
struct Reference {
    explicit Reference(const std::string& pattern)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // The offset limit option must be set at compile time, or pcre2_match refuses a context
        // that carries a limit. The pattern goes in with its length, not as a terminated string. A
        // pattern that does not compile leaves code null, which the caller checks before
        // searching.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                             PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY | PCRE2_USE_OFFSET_LIMIT, &error, &offset, nullptr);
        // Room for four pairs of offsets. Only the first pair, the whole match, is read, as the
        // patterns tested here have no groups.
        match = pcre2_match_data_create(4, nullptr);
        context = pcre2_match_context_create(nullptr);
    }
    ~Reference()
    {
        pcre2_match_data_free(match);
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
    // Match starts lie before the first NUL at or after the start.
    bool Search(const std::string& subject, size_t start, size_t& matchStart, size_t& matchEnd)
    {
        // Looks from start on, so a NUL before the start has no effect.
        const size_t nul = subject.find('\0', start);
        // No start is allowed when the NUL stands at the start itself. This also keeps nul - 1
        // below from wrapping round when the NUL is the first byte.
        if (nul == start)
            return false;
        // The limit is the last offset at which a match may begin, and it is inclusive. In "ab\0c"
        // from 0 the NUL is at 2 and the limit is 1. It does not bound the end: "a[^a]*" still
        // matches all four bytes, because the subject is passed with its full length.
        pcre2_set_offset_limit(context, nul == std::string::npos ? PCRE2_UNSET : nul - 1);
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0, match,
                                   context);
        // Negative results are "no match" and errors alike; both count as not found here.
        if (rc < 0)
            return false;
        matchStart = pcre2_get_ovector_pointer(match)[0];
        matchEnd = pcre2_get_ovector_pointer(match)[1];
        return true;
    }
    pcre2_code* code = nullptr;
    pcre2_match_data* match = nullptr;
    pcre2_match_context* context = nullptr;
};

} // namespace

// Parse answers whether the scan can take an expression, not whether the expression is valid: "a+"
// and "\\d+" are good expressions for the library and are still declined.
TEST(LogPlainPattern, TakesOnlyALiteralWithOneClassRun)
{
    struct Case {
        std::string pattern;
        bool plain;
    };
    // "\r\n" in a row puts the two line break bytes in the pattern, while "\\r\\n" gives the
    // backslash escapes, and both forms are taken. A "-" at either edge of a class is a plain
    // byte, "[!--]" is the range from "!" to "-", and "[a-b-c]" is declined. A class may repeat by
    // "+" or "*" only, and nothing may follow it.
    const std::vector<Case> cases = {
        {"\r\n\r\n", true},
        {"Severity = [0-9]+", true},
        {":[^\r\n]*", true},
        {"[^: ]+", true},
        {"[0-9]", true},
        {"a\\.b\\r\\n\\t", true},
        {"[\\]x]+", true},
        {"[-a]+", true},
        {"[a-]*", true},
        {"[!--]+", true},
        {"[\\t-\\r]+", true},
        {"[$.|(){}*?+^]", true},
        {"", false},
        {"a+", false},
        {"ab*", false},
        {"ab?", false},
        {"a{2}", false},
        {"x[a]+y", false},
        {"[a]+[b]", false},
        {"[]a]", false},
        {"[[:digit:]]+", false},
        {"[a-z]+?", false},
        {"[a-z]++", false},
        {"[a-z]{2}", false},
        {"[z-a]", false},
        {"[a-b-c]", false},
        {"[a", false},
        {"\\d+", false},
        {"[\\d]+", false},
        {"\\x41", false},
        {"\\Qa\\E", false},
        {"\\", false},
        {"(a)", false},
        {"(?i)a", false},
        {"a|b", false},
        {".", false},
        {"^a", false},
        {"a$", false},
        {"a]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        TLogPlainPattern pattern;
        EXPECT_EQ(pattern.Parse(c.pattern), c.plain);
    }
}

TEST(LogPlainPattern, FindsWhatTheLibraryFinds)
{
    const std::vector<std::string> patterns = {
        "\r\n\r\n", "Severity = [0-9]+", ":[^\r\n]*", "[^: ]+", "[0-9]+", "[^\r\n]+", "ab[0-9]", "a[^a]*", "aa",
        "[a-]*",    "[!--]+",            "x\\.[^x\\]]+", "[\\t-\\r]", "[^abc]+", "b[^abcd]*",
    };
    // A fixed seed, and the generator's values are used directly with "%", so a failing subject
    // comes up again on every run.
    std::mt19937 random(4711);
    for (const std::string& text : patterns) {
        SCOPED_TRACE(text);
        TLogPlainPattern plain;
        ASSERT_TRUE(plain.Parse(text));
        Reference reference(text);
        ASSERT_NE(reference.code, nullptr);
        // This object is told only where to start, not the last allowed start, so it has to apply
        // the NUL rule itself to agree with the reference.
        TLogRegex regex;
        regex.SetExpression(QString::fromLatin1(text.data(), qsizetype(text.size())));
        // The expression's own bytes, a NUL, line breaks and one more.
        std::string alphabet = text + std::string("\0\r\n9z", 5);
        for (int round = 0; round < 4000; ++round) {
            std::string subject;
            // Long enough for runs scanned sixteen and thirty-two bytes at a time.
            const size_t length = random() % 100;
            // Half the subjects are mostly one filler byte: long runs.
            const bool filled = round % 2 == 0;
            // In a filled subject about nine bytes in ten are "z", which classes such as "[^abc]+"
            // accept, so their runs grow long. The rest come from the alphabet and end the runs at
            // changing offsets.
            for (size_t i = 0; i < length; ++i)
                subject.push_back(filled && random() % 10 != 0 ? 'z' : alphabet[random() % alphabet.size()]);
            // The start may equal the length, so searches at the very end are covered; the added
            // one also avoids a remainder by zero for an empty subject.
            const size_t start = random() % (length + 1);
            const size_t nul = subject.find('\0', start);
            // Without a NUL the last start is the size itself, one past the last byte, because
            // "[a-]*" can match empty there. With the NUL at start the value is meaningless, and
            // the check of nul against start below keeps it from being used.
            const size_t lastStart = nul == std::string::npos ? subject.size() : nul - 1;
            size_t expectedStart = 0, expectedEnd = 0, start2 = 0, end2 = 0;
            const bool expected = reference.Search(subject, start, expectedStart, expectedEnd);
            const bool found = nul != start && plain.Search(subject.data(), subject.size(), start, lastStart, start2, end2);
            ASSERT_EQ(found, expected) << "subject \"" << subject << "\" from " << start;
            if (expected) {
                ASSERT_EQ(start2, expectedStart) << "subject \"" << subject << "\" from " << start;
                ASSERT_EQ(end2, expectedEnd) << "subject \"" << subject << "\" from " << start;
            }

            // The analysers' expression object takes the same road.
            ASSERT_EQ(regex.Search(subject.data(), subject.size(), start, start2, end2), expected);
            if (expected) {
                ASSERT_EQ(start2, expectedStart);
                ASSERT_EQ(end2, expectedEnd);
            }
        }
    }
}

// SubMatchIsKnown claims that the sub-expression's match can be told from the expression's match
// alone: it begins after skip bytes and runs to the end, or is one byte if single is set. The test
// makes matches at random and holds that claim against a real search.
TEST(LogPlainPattern, SubMatchesKnownWithoutASearchAreWhatTheSearchFinds)
{
    struct Case {
        std::string expression;
        std::string sub;
        bool known;
    };
    // In "Class = 17" the literal takes 8 bytes and the sub-match is "17". With "n=[0-9]+" and
    // "[0-9]", "n=42" gives only "4", the single case. "C[0-9]*" may match just "C", and then
    // nothing is left for the sub-expression.
    const std::vector<Case> cases = {
        {"Class = [0-9]+", "[0-9]+", true},
        {"n=[0-9]+", "[0-9]", true},
        {"C[0-9]*", "[0-9]+", true},
        {"=[a-c]+", "[a-z]+", true},
        {"[0-9]+", "[0-9]+", true},
        {":[^\r\n]*", "[^: ]+", false},   // a blank of the run is no sub byte
        {"a1=[0-9]+", "[0-9]+", false},   // the literal holds a sub byte
        {"x[^y]*", "[^y]+", false},       // the run may hold a NUL
        {"Class = [0-9]+", "[0-9]*", false},
        {"Class = [0-9]+", "=[0-9]+", false},
        {"Class = [0-9]+", "[0-9]+$", false},
        {"Class = [0-9]+?", "[0-9]+", false},
        {"Class = ", "[0-9]+", false},
    };
    std::mt19937 random(815);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression + " / " + c.sub);
        TLogRegex expression, sub;
        expression.SetExpression(QString::fromLatin1(c.expression.data(), qsizetype(c.expression.size())));
        sub.SetExpression(QString::fromLatin1(c.sub.data(), qsizetype(c.sub.size())));
        size_t skip = 0;
        bool single = false;
        ASSERT_EQ(expression.SubMatchIsKnown(sub, skip, single), c.known);
        // For a pair that is not known, skip and single carry no answer, so there is nothing to
        // compare.
        if (!c.known)
            continue;
        // Subjects of the expression's literal and single bytes.
        const std::string literal = c.expression.substr(0, c.expression.find('['));
        const std::string alphabet = c.expression + c.sub + "0123 z";
        int matches = 0;
        for (int round = 0; round < 2000; ++round) {
            std::string subject;
            for (size_t i = 0, pieces = random() % 12; i < pieces; ++i) {
                // A quarter of the pieces are the whole literal, since single random bytes would
                // hardly ever spell "Class = ". For "[0-9]+" the literal is empty and such a piece
                // adds nothing.
                if (random() % 4 == 0)
                    subject += literal;
                else
                    subject.push_back(alphabet[random() % alphabet.size()]);
            }
            size_t start = 0, end = 0;
            if (!expression.Search(subject.data(), subject.size(), 0, start, end))
                continue;
            ++matches;
            // The sub-expression searches the match alone, cut out of the subject, so bytes after
            // the match cannot lengthen what it finds.
            const std::string match = subject.substr(start, end - start);
            size_t subStart = 0, subEnd = 0;
            const bool found = sub.Search(match.data(), match.size(), 0, subStart, subEnd);
            // The sub-match exists exactly when the match is longer than skip. This also makes the
            // substr call below valid, as skip then lies inside the match.
            ASSERT_EQ(found, match.size() > skip) << match;
            if (found) {
                ASSERT_EQ(match.substr(subStart, subEnd - subStart), match.substr(skip, single ? 1 : std::string::npos))
                    << match;
            }
        }
        // Rounds without a match are passed over, so this makes sure that enough of the 2000 were
        // really compared.
        EXPECT_GT(matches, 200);
    }
}
