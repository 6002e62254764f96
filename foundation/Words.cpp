/*
 * Splits a text at single characters taken from a delimiter set, either by runs (words) or at
 * every delimiter (fields). The word extractors share one path: WordPosition finds the start and
 * wordAt copies from there up to a length cap. Nothing is kept between calls, so each one scans
 * from the beginning.
 */
#include "foundation/Words.h"

namespace {

bool isDelimiter(QChar c, QStringView delimiters) { return delimiters.contains(c); }

QString wordAt(int n, QStringView text, QStringView delimiters, int maxLength)
{
    const int start = WordPosition(n, text, delimiters);
    if (start == 0)
        return {};
    int end = start - 1;
    while (end < text.size() && !isDelimiter(text[end], delimiters) && end - (start - 1) < maxLength)
        ++end;
    return text.mid(start - 1, end - (start - 1)).toString();
}

} // namespace

int CountWords(QStringView text, QStringView delimiters)
{
    int count = 0;
    bool inWord = false;
    for (QChar c : text) {
        const bool delimiter = isDelimiter(c, delimiters);
        if (!delimiter && !inWord)
            ++count;
        inWord = !delimiter;
    }
    return count;
}

int WordPosition(int n, QStringView text, QStringView delimiters)
{
    if (n < 1)
        return 0;
    int count = 0;
    bool inWord = false;
    for (int i = 0; i < text.size(); ++i) {
        const bool delimiter = isDelimiter(text[i], delimiters);
        // The count goes up only on a word's first character, so the test order matters.
        if (!delimiter && !inWord && ++count == n)
            return i + 1;
        inWord = !delimiter;
    }
    return 0;
}

QString ExtractWord(int n, QStringView text, QStringView delimiters)
{
    return wordAt(n, text, delimiters, 256);
}

QString ExtractWordAt(int n, QStringView text, QStringView delimiters)
{
    return wordAt(n, text, delimiters, 255);
}

QString ExtractDelimitedField(int n, QStringView text, QStringView delimiters)
{
    if (n < 1)
        return {};
    int field = 1;
    int start = 0;
    // Runs one step past the end so that the last field is closed too: "a,,b" split at commas
    // gives "a", an empty field 2 and "b".
    for (int i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isDelimiter(text[i], delimiters)) {
            if (field == n)
                return text.mid(start, i - start).toString();
            ++field;
            start = i + 1;
        }
    }
    return {};
}
