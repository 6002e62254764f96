#include "netware/IPAddress.h"

#include <optional>

namespace {

// The value of one part, trimmed; nothing when it is empty or outside
// 0..255.
std::optional<std::uint32_t> PartValue(const QString& part)
{
    const QString trimmed = part.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    // A blank between digits, as in "1 2", passes the character scan in Parse and is refused here.
    const int value = trimmed.toInt(&ok);
    if (!ok || value < 0 || value > 255)
        return std::nullopt;
    return std::uint32_t(value);
}

std::optional<std::uint32_t> Parse(const QString& text)
{
    std::uint32_t result = 0;
    int slot = 3;
    qsizetype partStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        // The end of the text counts as a closing point, so the last part takes the same path as
        // the others.
        const QChar c = atEnd ? QChar('.') : text.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            continue;
        if (c != QLatin1Char('.'))
            return std::nullopt;
        if (slot < 0)
            return std::nullopt; // a fifth part
        const auto value = PartValue(text.mid(partStart, i - partStart));
        if (!value)
            return std::nullopt;
        result |= *value << (8 * slot);
        --slot;
        partStart = i + 1;
        if (atEnd)
            break;
    }
    if (slot != -1)
        return std::nullopt; // fewer than four parts
    return result;
}

} // namespace

std::uint32_t StrToIPAddress(const QString& text, bool raiseOnError)
{
    if (text.isEmpty()) {
        if (raiseOnError)
            throw EInvalidIPAddress(QStringLiteral("IP address cannot be empty"));
        return 0;
    }
    const auto value = Parse(text);
    if (!value) {
        if (raiseOnError)
            throw EInvalidIPAddress(QStringLiteral("Invalid IP address format"));
        return 0;
    }
    return *value;
}

std::uint32_t TryStrToIPAddress(const QString& text) { return StrToIPAddress(text, false); }

bool IsIPAddressText(const QString& text) { return !text.isEmpty() && Parse(text).has_value(); }
