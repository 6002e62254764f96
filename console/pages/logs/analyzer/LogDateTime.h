#pragma once
// The date and time parser of the date-time log columns, with its own
// settings rather than the workstation's locale.
//
// The text is a date followed by an optional time, or a time alone, with
// blanks around the parts skipped. The date is two or three numbers
// between date separators, read month-day-year, day-month-year or
// year-month-day as the short date format begins with m, d or y
// (month-day-year otherwise); with two numbers the year is the current
// one. A year of one or two digits lies in the current century. The time is
// hours, minutes and optional seconds (and milliseconds after the decimal
// separator) between time separators, with an optional AM or PM text
// before or after it: the settings' texts, "AM"/"PM" or "A"/"P", in any
// case; with one the hours 1 to 12 are on the 12-hour clock.
#include <QChar>
#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <string>
#include <string_view>

struct TLogFormatSettings {
    QChar DateSeparator = QLatin1Char('/');
    QString ShortDateFormat = QStringLiteral("M/d/yyyy");
    QChar TimeSeparator = QLatin1Char(':');
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString ShortTimeFormat = QStringLiteral("h:mm AMPM");
    QChar DecimalSeparator = QLatin1Char('.');

    // The settings of English (United States), the columns' starting point.
    static TLogFormatSettings English();
    // The workstation's separators, for settings a definition leaves empty.
    static QChar WorkstationDateSeparator();
    static QChar WorkstationTimeSeparator();
    static QChar WorkstationDecimalSeparator();
};

struct TLogDateTime {
    QDate Date; // invalid for a time alone (day 0 of the date-time type)
    QTime Time; // midnight for a date alone
};

// False when the text is no date or time in the settings' form.
bool ParseLogDateTime(QStringView text, const TLogFormatSettings& settings, TLogDateTime& result,
                      int currentYear = 0);
// The date of the last text a column read, with the bytes it was read
// from: a log's records mostly share their date, and a text that begins
// with the same bytes followed by a blank (or nothing) has the same date.
// Only dates that name their year in full are kept, under the settings
// that read them.
struct TLogDateMemo {
    std::string Text;
    QDate Date;
    char16_t DateSeparator = 0;
    char16_t TimeSeparator = 0;
    char16_t Order = 0;
};

// The same for text of bytes below 0x80 (ASCII, as every code page reads
// it), without widening it first; with a memo, a date read before is not
// read again.
bool ParseAsciiLogDateTime(std::string_view text, const TLogFormatSettings& settings, TLogDateTime& result,
                           int currentYear = 0, TLogDateMemo* memo = nullptr);
