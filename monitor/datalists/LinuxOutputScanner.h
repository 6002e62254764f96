#pragma once
// Reading the text that ps, top and lsof print: tokens are runs of
// characters other than blanks, tabs, CR and LF; numbers are read the same
// whatever the locale of the monitor or of the server (a decimal comma
// counts as a point), and text that is no number gives 0.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace linuxoutput {

// The lines of the text, without line ends; empty lines are dropped.
QStringList Lines(const QString& text);
// The tokens of a line and where each starts, so a caller can take the
// rest of the line after one.
struct Token {
    QStringView text;
    qsizetype start = 0;
};
QList<Token> Tokens(QStringView line);

// A whole integer that fits 32 bits, else 0.
qint32 Integer(QStringView text);
// A decimal number rounded to the nearest integer, halves to even; 0 for
// text that is no number or does not fit 32 bits.
qint32 RoundedNumber(QStringView text);
// ps prints its numbers with at least three characters of digits and a
// point ("0.0"), which tells them from words of a command name.
bool IsPsNumber(QStringView text);
// ps's cumulative time "[dd-]hh:mm:ss" as a fraction of a day; 0 for any
// other form.
double PsTime(QStringView text);

} // namespace linuxoutput
