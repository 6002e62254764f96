/*
 * Replaces marked names in text with values from registered callbacks. ProcessText scans once,
 * copying each name to the output as it collects it; EndName then asks GetValue and, given a
 * value, cuts the copied name off and puts the value in its place. Values are not scanned again.
 * Callbacks are kept under lower-case names, and a lock guards the table between SetVariable and
 * GetValue.
 */
#include "tasks/TextProcessor.h"

#include <mutex>

TTextProcessor::TTextProcessor(qint32 userValue) : UserValue(userValue)
{
    for (char c : QByteArrayView("._"))
        identifierChars_.set(uchar(c));
    for (int c = '0'; c <= '9'; ++c)
        identifierChars_.set(c);
    for (int c = 'A'; c <= 'Z'; ++c) {
        identifierChars_.set(c);
        identifierChars_.set(c + ('a' - 'A'));
    }
}

bool TTextProcessor::IsIdentifierChar(QChar c) const
{
    // The range test comes first because the set is indexed by character code; characters from 256
    // up never count.
    return c.unicode() < 256 && identifierChars_.test(c.unicode());
}

void TTextProcessor::SetIdentifierChar(QChar c, bool on)
{
    if (c.unicode() < 256)
        identifierChars_.set(c.unicode(), on);
}

void TTextProcessor::SetVariable(const QString& name, TTextVariable callback)
{
    std::unique_lock hold(lock_);
    variables_.insert(name.toLower(), std::move(callback));
}

void TTextProcessor::GetValue(const QString& name, QString& value)
{
    value.clear();
    TTextVariable callback;
    {
        std::shared_lock hold(lock_);
        auto it = variables_.constFind(name.toLower());
        if (it != variables_.constEnd())
            callback = it.value();
    }
    // Called outside the lock: a callback may register further names.
    if (callback)
        callback(*this, name, value);
    else if (Fallback)
        Fallback(*this, name, value);
}

void TTextProcessor::EndName(const QString& name, QString& output, const QChar* ending)
{
    QString value;
    GetValue(name, value);
    const bool hasTerminator = !Terminator.isNull();
    if (!value.isEmpty() || ReplaceWhenEmpty) {
        output.chop(name.size());
        output += value;
        // The terminator belongs to the name and is swallowed; any other ending is ordinary text
        // and is kept.
        if (ending && !(hasTerminator && *ending == Terminator))
            output += *ending;
    } else if (ending) {
        output += *ending;
    }
}

void TTextProcessor::ProcessText(const QString& text, QString& result)
{
    QString output;
    QString name;
    bool inName = false;
    const bool hasTerminator = !Terminator.isNull();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool last = i == text.size() - 1;
        if (!inName) {
            if (c == Marker && !last) {
                name.clear();
                inName = true;
            } else {
                output += c;
            }
        } else if (c == Marker && name.isEmpty()) {
            // A doubled marker stands for one literal marker.
            output += c;
            inName = false;
        } else if ((hasTerminator && c != Terminator) || IsIdentifierChar(c)) {
            // With a terminator set, blanks and punctuation are part of the name too; without one,
            // only identifier characters are.
            output += c;
            name += c;
            if (last) {
                // No further character will end this name, so it is resolved here.
                EndName(name, output, nullptr);
                inName = false;
            }
        } else {
            EndName(name, output, &c);
            inName = false;
        }
    }
    // Assigned last, so text and result may be the same string.
    result = output;
}

QString TTextProcessor::ProcessText(const QString& text)
{
    QString result;
    ProcessText(text, result);
    return result;
}

void TTextProcessor::ProcessLines(QStringList& lines)
{
    for (QString& line : lines)
        line = ProcessText(line);
}
