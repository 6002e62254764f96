/*
 * Reads a script into a list of text, screen, delay and key steps, and writes such a list back.
 * RawStep cuts one piece off the stream, judging by its first characters, and NextItem joins
 * neighbouring text pieces and holds back the command that ended them. Parse collects items until
 * the reader reports the end, while ToBytes writes one step to a line with the escapes the reader
 * undoes. StepTextError checks a step's text against limits that follow largely from this syntax.
 */
#include "netware/scriptformat/AceScript.h"

#include "netware/scriptformat/ParserStream.h"
#include "platform/CodePages.h"

#include <optional>

namespace {

// Applied by StepTextError only; Parse accepts any run of digits as a delay.
constexpr int MaxDelaySeconds = 86400;

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Reads the steps of one script; "end of script" is an empty optional.
class TScriptReader {
public:
    explicit TScriptReader(const QByteArray& bytes) : in_(bytes) {}

    std::optional<TSCItem> NextItem()
    {
        if (aside_) {
            std::optional<TSCItem> item = std::move(aside_);
            // A moved-from optional still counts as holding a value, so without the reset the same
            // step would be returned again and again.
            aside_.reset();
            return item;
        }
        QString text;
        bool haveText = false;
        std::optional<TSCItem> raw;
        // A doubled backslash at the start of a step comes back as a piece of its own, so \\server
        // arrives as "\" and "server" and is joined here into one text.
        while ((raw = RawStep()) && raw->kind == TSCItem::Text) {
            text += raw->text;
            haveText = true;
        }
        if (!haveText)
            return raw;
        // When a line end stopped the text, that line end is now used up and nothing is held, so
        // the next call reads on from the following line.
        aside_ = std::move(raw); // a command after the text (never an end)
        return TSCItem{TSCItem::Text, text};
    }

private:
    std::optional<TSCItem> RawStep()
    {
        int c = in_.Read();
        // After a text, a line end here merely finishes that text. Met at the start of an item, as
        // with a blank line, it ends the script.
        if (c == TParserStream::LineEnd || c == TParserStream::End)
            return std::nullopt;
        if (c == '\\') {
            int next = in_.Read();
            if (next == '\\')
                return TSCItem{TSCItem::Text, QStringLiteral("\\")};
            if (next == '@')
                return TSCItem{TSCItem::Screen, CommandName()};
            // The character already belongs to the number or the key name, so it goes back before
            // either is read.
            in_.PushBack(next);
            if (IsDigit(next))
                return TSCItem{TSCItem::Delay, Digits()};
            return TSCItem{TSCItem::Key, CommandName()};
        }
        in_.PushBack(c);
        return TSCItem{TSCItem::Text, TextPiece()};
    }

    // Up to a line end, ";" or the end; the terminator is consumed.
    QString CommandName()
    {
        QByteArray name;
        for (int c = in_.Read(); c >= 0 && c != ';'; c = in_.Read())
            name += static_cast<char>(c);
        return platform::codepages::fromAnsi(name);
    }

    // The run of digits; the character after it is consumed.
    QString Digits()
    {
        QString digits;
        for (int c = in_.Read(); IsDigit(c); c = in_.Read())
            digits += QLatin1Char(static_cast<char>(c));
        return digits;
    }

    // Up to a line end or the end (left for the next step) or a "\" that
    // starts a command (left too); "\\" is one "\".
    QString TextPiece()
    {
        QByteArray text;
        for (;;) {
            int c = in_.Read();
            if (c < 0) {
                in_.PushBack(c);
                break;
            }
            if (c == '\\') {
                int next = in_.Read();
                if (next == '\\') {
                    text += '\\';
                    continue;
                }
                // Put back in reverse order, so that RawStep meets the backslash first and then
                // the character that tells which command it is.
                in_.PushBack(next);
                in_.PushBack(c);
                break;
            }
            text += static_cast<char>(c);
        }
        return platform::codepages::fromAnsi(text);
    }

    TParserStream in_;
    std::optional<TSCItem> aside_;
};

} // namespace

TSCList TSCList::Parse(const QByteArray& bytes)
{
    TSCList list;
    TScriptReader reader(bytes);
    // Stops at the first empty result, so what follows a blank line is not read.
    while (std::optional<TSCItem> item = reader.NextItem())
        list.items << *item;
    return list;
}

QByteArray TSCList::ToBytes() const
{
    QByteArray out;
    for (const TSCItem& item : items) {
        QByteArray text = platform::codepages::toAnsi(item.text);
        switch (item.kind) {
        case TSCItem::Text:
            // An empty text would leave a blank line, which the reader takes for the end of the
            // script, losing the steps after it.
            if (text.isEmpty())
                continue;
            // Only texts are doubled, because the reader takes a backslash inside a name
            // literally.
            text.replace("\\", "\\\\");
            out += text;
            break;
        case TSCItem::Screen: out += "\\@" + text; break;
        case TSCItem::Delay:
        case TSCItem::Key: out += '\\' + text; break;
        }
        out += "\r\n";
    }
    return out;
}

// Returns an empty string when the text is acceptable.
QString StepTextError(TSCItem::Kind kind, const QString& text)
{
    const bool lineEnd = text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    switch (kind) {
    case TSCItem::Text:
        return lineEnd ? QStringLiteral("A text cannot hold a line end") : QString();
    case TSCItem::Screen:
    case TSCItem::Key:
        if (text.isEmpty())
            return QStringLiteral("The name cannot be empty");
        // Either one would end the name early when the script is read back.
        if (lineEnd || text.contains(QLatin1Char(';')))
            return QStringLiteral("The name cannot hold \";\" or a line end");
        // A key named 5x would be written \5x and read back as a delay of 5. The index is valid
        // because an empty name has already returned.
        if (kind == TSCItem::Key && IsDigit(text[0].unicode()))
            return QStringLiteral("A key name cannot begin with a digit");
        return {};
    case TSCItem::Delay: {
        bool ok = false;
        const int seconds = text.toInt(&ok);
        // toInt alone would accept a sign or surrounding spaces, so each character is checked too,
        // while ok catches numbers too large for an int. Thus 1 and 86400 pass, and 0, 86401 and
        // +5 do not.
        bool digitsOnly = !text.isEmpty();
        for (QChar c : text)
            digitsOnly = digitsOnly && IsDigit(c.unicode());
        return ok && digitsOnly && seconds >= 1 && seconds <= MaxDelaySeconds
                   ? QString()
                   : QStringLiteral("A delay is 1 to %1 seconds").arg(MaxDelaySeconds);
    }
    }
    return {};
}
