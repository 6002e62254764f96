#pragma once
// Searching the lines of a text view from the caret, forward or backward.
#include <QStringList>

struct TTextHit {
    int line = -1;
    int column = -1; // where the occurrence starts
};

// Forward: from the caret (the caret line from the caret column on) to the
// end, or from the first line with wholeText. Backward: from the caret
// (the caret line before the caret column) to the start, or from the last
// line with wholeText, taking the last occurrence in a line. Without
// caseSensitive letters compare ignoring case. Empty text finds nothing.
TTextHit FindInLines(const QStringList& lines, int caretLine, int caretColumn, const QString& text, bool wholeText,
                     bool caseSensitive, bool forward);
