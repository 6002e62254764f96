#pragma once
// Words and fields of a text. Positions and word numbers are 1-based, as
// the suite's callers count them.
#include <QString>
#include <QStringView>

// Number of words: runs of characters that are not delimiters.
int CountWords(QStringView text, QStringView delimiters);
// 1-based position of the n-th word, 0 when there is none.
int WordPosition(int n, QStringView text, QStringView delimiters);
// The n-th word, at most 256 characters; empty when there is none.
QString ExtractWord(int n, QStringView text, QStringView delimiters);
// The same, at most 255 characters (the bar merging's copy).
QString ExtractWordAt(int n, QStringView text, QStringView delimiters);
// The n-th field, where every single delimiter ends a field (empty fields
// count); empty when there is none.
QString ExtractDelimitedField(int n, QStringView text, QStringView delimiters);
