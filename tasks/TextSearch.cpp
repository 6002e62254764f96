/*
 * Finds the next or previous occurrence of a text in a list of lines, testing one line at a time
 * without wrapping round at either end.
 */
#include "tasks/TextSearch.h"

#include <algorithm>

TTextHit FindInLines(const QStringList& lines, int caretLine, int caretColumn, const QString& text, bool wholeText,
                     bool caseSensitive, bool forward)
{
    const int count = int(lines.size());
    if (text.isEmpty() || count == 0)
        return {};
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    caretLine = std::clamp(caretLine, 0, count - 1);
    if (forward) {
        const int first = wholeText ? 0 : caretLine;
        for (int line = first; line < count; ++line) {
            const int from = (!wholeText && line == caretLine) ? std::max(0, caretColumn) : 0;
            const qsizetype at = lines[line].indexOf(text, from, cs);
            if (at >= 0)
                return {line, int(at)};
        }
        return {};
    }
    const int first = wholeText ? count - 1 : caretLine;
    for (int line = first; line >= 0; --line) {
        QString part = lines[line];
        if (!wholeText && line == caretLine)
            part.truncate(std::max(0, caretColumn));
        // A shorter line would give lastIndexOf a negative start, which counts from the end.
        if (part.size() < text.size())
            continue;
        // Starts at the last column where the text fits: in "abcabc" with the caret at 5, part is
        // "abcab", the start is 2 and "abc" is found at 0.
        const qsizetype at = part.lastIndexOf(text, part.size() - text.size(), cs);
        if (at >= 0)
            return {line, int(at)};
    }
    return {};
}
