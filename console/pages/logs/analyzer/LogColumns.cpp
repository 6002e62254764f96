/*
 * Turns the bytes matched in a record into column values. TakeMatch stores a match and calls the
 * virtual ParseMatch, whose overrides here run their base first, so the text narrows from the
 * match to the sub-value and then to a number or date. The column counts as matched only once
 * parsing has succeeded. Texts stay undecoded bytes of the analyser's record copy until GetValue
 * is called, so read them before the next record replaces it.
 */
#include "console/pages/logs/analyzer/LogColumns.h"

#include "console/pages/logs/analyzer/LogAnalyzerError.h"
#include "platform/CodePages.h"

#include <cstdint>
#include <cstring>

namespace {

QString Decode(std::string_view bytes)
{
    return platform::codepages::fromOem(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// Whether every byte is below 0x80; eight at a time.
bool IsAscii(std::string_view bytes)
{
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        // Copying the bytes avoids an unaligned read through a cast pointer. The mask below tests
        // the top bit of all eight at once; 20 bytes take two such rounds and four single tests.
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080u)
            return false;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

QString InvalidRecordText(const QString& column, std::string_view record)
{
    // The two-argument arg fills both places in one pass, so a "%2" inside a column name stays as
    // it is.
    return QStringLiteral("Invalid record format for column %1. Record %2").arg(column, Decode(record));
}

TCustomLogColumn::TCustomLogColumn(QString name) : Name(std::move(name)) {}

TCustomLogColumn::~TCustomLogColumn() = default;

QString TExprLogColumn::GetValue() const
{
    return matched_ ? Decode(match_) : QString();
}

bool TExprLogColumn::TakeMatch(std::string_view text, std::string_view record, bool recordHasNul)
{
    // Both fields are set before parsing because the overrides read them. The flag is cleared
    // first, so an exception leaves the column without a value rather than with a stale one.
    match_ = text;
    matchHasNul_ = recordHasNul;
    matched_ = false;
    if (!ParseMatch(match_, record))
        return false;
    matched_ = true;
    return true;
}

bool TExprLogColumn::ParseMatch(std::string_view, std::string_view)
{
    return true;
}

QString TSubValueColumn::GetValue() const
{
    if (subExpression_.IsEmpty())
        return TExprLogColumn::GetValue();
    return Matched() ? Decode(subValue_) : QString();
}

std::string_view TSubValueColumn::ValueBytes() const
{
    return subExpression_.IsEmpty() ? std::string_view(match_) : std::string_view(subValue_);
}

// Must run after either expression changes, or ParseMatch would cut with an outdated skip.
void TSubValueColumn::ExpressionsChanged()
{
    subKnown_ = Expression().SubMatchIsKnown(subExpression_, subSkip_, subSingle_);
}

bool TSubValueColumn::ParseMatch(std::string_view text, std::string_view record)
{
    if (!TExprLogColumn::ParseMatch(text, record))
        return false;
    if (subExpression_.IsEmpty())
        return true;
    // With a skip of 11, "Severity = 42" gives "42", or "4" when subSingle_ is set. A text no
    // longer than the skip has no value to give.
    if (subKnown_) {
        // The text is a match of the expression: what the search would find.
        if (text.size() <= subSkip_)
            throw ELogAnalyzer(InvalidRecordText(Name, text));
        subValue_ = text.substr(subSkip_, subSingle_ ? 1 : std::string_view::npos);
        return true;
    }
    size_t start = 0, end = 0;
    // Passing the text's size as the NUL position tells the search that there is none.
    const bool found = matchHasNul_ ? subExpression_.Search(text.data(), text.size(), 0, start, end)
                                    : subExpression_.SearchBefore(text.data(), text.size(), 0, text.size(), start, end);
    // Throwing, unlike returning false, bypasses the Mandatory test in ProcessRecord, so even an
    // optional column gives up the record here.
    if (!found)
        throw ELogAnalyzer(InvalidRecordText(Name, text));
    subValue_ = text.substr(start, end - start);
    return true;
}

QString TStringLogColumn::GetValue() const
{
    if (!TrimValue)
        return TSubValueColumn::GetValue();
    std::string_view bytes = Matched() ? ValueBytes() : std::string_view();
    // The unsigned cast keeps bytes from 0x80 up from comparing as negative and being trimmed.
    while (!bytes.empty() && static_cast<unsigned char>(bytes.front()) <= ' ')
        bytes.remove_prefix(1);
    while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) <= ' ')
        bytes.remove_suffix(1);
    return Decode(bytes);
}

bool TIntegerLogColumn::ParseMatch(std::string_view text, std::string_view record)
{
    if (!TSubValueColumn::ParseMatch(text, record))
        return false;
    const std::string_view value = ValueBytes();
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    std::int64_t number = 0;
    const size_t digitsAt = i;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + (value[i] - '0');
        // Stopping here keeps a long run of digits from overflowing 64 bits. The limit is one
        // above INT32_MAX so that "-2147483648" gets through; the same digits without the minus
        // are refused below.
        if (number > std::int64_t(INT32_MAX) + 1)
            break;
    }
    // Also refuses an empty value, a lone sign and trailing text such as "12a".
    if (i == digitsAt || i != value.size() || (!negative && number > INT32_MAX) || number > std::int64_t(INT32_MAX) + 1)
        throw ELogAnalyzer(QStringLiteral("'%1' is not a valid integer value").arg(Decode(value)));
    IntValue = static_cast<std::int32_t>(negative ? -number : number);
    return true;
}

// The English settings are only a start; an analyser may overwrite single fields, as
// TSysErrorLogAnalyzer does.
TDateTimeLogColumn::TDateTimeLogColumn(QString name)
    : TSubValueColumn(std::move(name)), FormatSettings(TLogFormatSettings::English())
{
}

bool TDateTimeLogColumn::ParseMatch(std::string_view text, std::string_view record)
{
    if (!TSubValueColumn::ParseMatch(text, record))
        return false;
    const std::string_view bytes = ValueBytes();
    // An ASCII value (every log's dates) is read as it stands: the code
    // pages leave ASCII as it is, and a record then costs no string.
    const bool parsed = IsAscii(bytes) ? ParseAsciiLogDateTime(bytes, FormatSettings, DateTimeValue, 0, &dateMemo_)
                                       : ParseLogDateTime(Decode(bytes), FormatSettings, DateTimeValue);
    if (!parsed)
        throw ELogAnalyzer(QStringLiteral("'%1' is not a valid date and time").arg(Decode(bytes)));
    return true;
}
