/*
 * Copies a text character by character and swaps marked names for their values. ProcessText writes
 * a name to the output while it collects it; EndName then either chops it off again in favour of
 * the value or leaves it standing. GetValue takes the value from the name's callback or fixed
 * text, and asks the fallback only for an unregistered name. Inserted values are not scanned for
 * further names.
 */
#include "foundation/TextProcessor.h"

TTextProcessor::TTextProcessor(qint32 userValue)
    : UserValue(userValue), variables_([](const TPreProcValue& v) { return v.Name; }, true)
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
    // The range check comes first because bitset::test throws for a position outside the set;
    // characters from 256 up never count.
    return c.unicode() < 256 && identifierChars_.test(c.unicode());
}

void TTextProcessor::SetIdentifierChar(QChar c, bool on)
{
    if (c.unicode() < 256)
        identifierChars_.set(c.unicode(), on);
}

TPreProcValue* TTextProcessor::FindOrAdd(const QString& name)
{
    // Callers hold the write lock, so no other writer can add the same name between the search and
    // Add.
    int position = 0;
    if (variables_.Find(name, position))
        return variables_.Items(position);
    auto* entry = new TPreProcValue{name, {}, {}};
    variables_.Add(entry);
    return entry;
}

void TTextProcessor::SetVariable(const QString& name, TTextVariable callback)
{
    variables_.BeginWrite();
    FindOrAdd(name)->Callback = std::move(callback);
    variables_.EndWrite();
}

void TTextProcessor::SetVariableText(const QString& name, const QString& text)
{
    variables_.BeginWrite();
    TPreProcValue* entry = FindOrAdd(name);
    entry->Text = text;
    // GetValue prefers a callback to the text, so an old one has to go.
    entry->Callback = {};
    variables_.EndWrite();
}

void TTextProcessor::GetValue(const QString& name, QString& value)
{
    value.clear();
    TTextVariable callback;
    bool found = false;
    variables_.BeginRead();
    int position = 0;
    if (variables_.Find(name, position)) {
        found = true;
        // Copied, because the call happens after EndRead, when another thread may already have
        // replaced the entry's callback.
        callback = variables_.Items(position)->Callback;
        if (!callback)
            value = variables_.Items(position)->Text;
    }
    variables_.EndRead();
    // Called outside the lock: a callback may register further names.
    if (callback)
        callback(*this, name, value);
    else if (!found && Fallback)
        Fallback(*this, name, value);
}

void TTextProcessor::EndName(const QString& name, QString& output, const QChar* ending)
{
    QString value;
    GetValue(name, value);
    const bool hasTerminator = !Terminator.isNull();
    if (!value.isEmpty() || ReplaceWhenEmpty) {
        // The name is the last thing written and the marker never was, so chopping the name's
        // length removes exactly the variable.
        output.chop(name.size());
        output += value;
        // With A = "x", "$A;b" gives "xb" when ';' is the terminator and "x;b" when there is none.
        if (ending && !(hasTerminator && *ending == Terminator))
            output += *ending;
    } else if (ending) {
        // A name left standing keeps its terminator too: "$A;b" gives "A;b".
        output += *ending;
    }
}

void TTextProcessor::ProcessText(const QString& text, QString& result)
{
    // Built aside, so text and result may be the same string.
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
            output += c;
            inName = false;
        } else if ((hasTerminator && c != Terminator) || IsIdentifierChar(c)) {
            output += c;
            name += c;
            // No character follows to end the name, so it is closed here without one.
            if (last) {
                EndName(name, output, nullptr);
                inName = false;
            }
        } else {
            EndName(name, output, &c);
            inName = false;
        }
    }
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
