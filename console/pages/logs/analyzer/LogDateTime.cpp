#include "console/pages/logs/analyzer/LogDateTime.h"

#include <QLocale>

#include <cstring>

namespace {

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Reads the text a unit at a time: UTF-16 units, or bytes below 0x80
// (ASCII, which every code page leaves as it is).
template <typename Unit>
class Scanner {
public:
    Scanner(const Unit* text, qsizetype size) : begin_(text), at_(text), end_(text + size) {}

    bool AtEnd() const { return at_ >= end_; }
    // The unit at the position; only when not at the end.
    char16_t Here() const { return char16_t(*at_); }
    void SkipBlanks()
    {
        while (at_ < end_ && IsBlank(char16_t(*at_)))
            ++at_;
    }
    bool Take(char16_t c)
    {
        if (at_ < end_ && char16_t(*at_) == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool Peek(char16_t c) const { return at_ < end_ && char16_t(*at_) == c; }
    // Digits; digits counts them (0: no number here).
    bool Number(int& value, int& digits)
    {
        const Unit* from = at_;
        // The first nine digits make the value; later ones are only passed.
        const Unit* valueEnd = end_ - at_ > 9 ? at_ + 9 : end_;
        int number = 0;
        while (at_ < valueEnd && unsigned(char16_t(*at_) - u'0') <= 9u) {
            number = number * 10 + (char16_t(*at_) - u'0');
            ++at_;
        }
        if (at_ == valueEnd)
            while (at_ < end_ && unsigned(char16_t(*at_) - u'0') <= 9u)
                ++at_;
        value = number;
        digits = int(at_ - from);
        return digits > 0;
    }
    // A text of the settings, in any case.
    bool TakeText(const QString& word)
    {
        const qsizetype size = word.size();
        if (size == 0 || end_ - at_ < size)
            return false;
        // Texts of ASCII letters (the usual AM and PM) compare without the
        // case folding tables, which cost more than the rest of the parse.
        bool ascii = true;
        for (qsizetype i = 0; ascii && i < size; ++i) {
            const char16_t a = char16_t(at_[i]), b = word[i].unicode();
            if (a >= 0x80 || b >= 0x80)
                ascii = false;
            else if (AsciiLower(a) != AsciiLower(b))
                return false;
        }
        if (!ascii) {
            if constexpr (sizeof(Unit) == 1) {
                if (QString::fromLatin1(reinterpret_cast<const char*>(at_), size).compare(word, Qt::CaseInsensitive) != 0)
                    return false;
            } else if (QStringView(at_, size).compare(word, Qt::CaseInsensitive) != 0) {
                return false;
            }
        }
        at_ += size;
        return true;
    }
    // One of the built-in texts ("AM", "P"...: upper-case ASCII), in any case.
    bool TakeAscii(const char* word)
    {
        const Unit* p = at_;
        for (; *word; ++word, ++p)
            if (p >= end_ || AsciiLower(char16_t(*p)) != AsciiLower(char16_t(*word)))
                return false;
        at_ = p;
        return true;
    }
    qsizetype Pos() const { return at_ - begin_; }
    const Unit* At() const { return at_; }
    const Unit* End() const { return end_; }
    void SetPos(qsizetype pos) { at_ = begin_ + pos; }

private:
    static bool IsBlank(char16_t c)
    {
        if (sizeof(Unit) == 1 || c < 0x80)
            return c == u' ' || unsigned(c - u'\t') <= 4u;
        return QChar(c).isSpace();
    }

    const Unit* begin_;
    const Unit* at_;
    const Unit* end_;
};

// Whether a text of the settings may begin with the ASCII unit lower
// (already lowered): a text that begins outside ASCII may fold to it.
bool MayBegin(const QString& text, char16_t lower)
{
    return !text.isEmpty() && (text[0].unicode() >= 0x80 || AsciiLower(text[0].unicode()) == lower);
}

// 0 none, 1 AM, 2 PM. Longer texts are tried first, so "PM" is not taken
// for "P" followed by "M".
template <typename Unit>
int TakeAmPm(Scanner<Unit>& s, const TLogFormatSettings& settings)
{
    if (s.AtEnd())
        return 0;
    // Most tries meet a digit or a blank where a text could stand: settled
    // by the first unit, before any text is compared.
    const char16_t first = s.Here();
    if (first < 0x80) {
        const char16_t lower = AsciiLower(first);
        if (lower != u'a' && lower != u'p' && !MayBegin(settings.TimeAMString, lower)
            && !MayBegin(settings.TimePMString, lower))
            return 0;
    }
    if (s.TakeText(settings.TimeAMString))
        return 1;
    if (s.TakeText(settings.TimePMString))
        return 2;
    if (s.TakeAscii("AM"))
        return 1;
    if (s.TakeAscii("PM"))
        return 2;
    if (s.TakeAscii("A"))
        return 1;
    if (s.TakeAscii("P"))
        return 2;
    return 0;
}

// A 12-hour clock's hour (1 to 12) with its AM (1) or PM (2) as the
// hour of the day; false for an hour the 12-hour clock does not have.
bool ToDayHour(int& hour, int ampm)
{
    if (hour < 1 || hour > 12)
        return false;
    if (hour == 12)
        hour = 0;
    if (ampm == 2)
        hour += 12;
    return true;
}

template <typename Unit>
bool ParseTime(Scanner<Unit>& s, const TLogFormatSettings& settings, QTime& time)
{
    const char16_t timeSeparator = settings.TimeSeparator.unicode();
    s.SkipBlanks();
    int ampm = TakeAmPm(s, settings);
    s.SkipBlanks();
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!s.Number(hour, digits) || !s.Take(timeSeparator) || !s.Number(minute, digits))
        return false;
    if (s.Take(timeSeparator)) {
        if (!s.Number(second, digits))
            return false;
        if (s.Take(settings.DecimalSeparator.unicode())) {
            if (!s.Number(msec, digits))
                return false;
            while (digits > 3) {
                msec /= 10;
                --digits;
            }
            while (digits < 3) {
                msec *= 10;
                ++digits;
            }
        }
    }
    s.SkipBlanks();
    if (ampm == 0)
        ampm = TakeAmPm(s, settings);
    s.SkipBlanks();
    if (ampm != 0 && !ToDayHour(hour, ampm))
        return false;
    // Checked here and built from its milliseconds: the checked setter
    // costs more than the rest of the time's parse.
    if (hour > 23 || minute > 59 || second > 59 || msec > 999)
        return false;
    time = QTime::fromMSecsSinceStartOfDay(((hour * 60 + minute) * 60 + second) * 1000 + msec);
    return true;
}

// The Gregorian date, invalid where QDate(year, month, day) is (no year
// 0), counted here: the calendar's checked constructor costs more than
// the rest of the date's parse.
QDate GregorianDate(int year, int month, int day)
{
    static constexpr int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return QDate();
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > monthDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return QDate();
    // The Julian day number of the proleptic Gregorian date.
    const qint64 a = (14 - month) / 12;
    const qint64 y = qint64(year) + 4800 - a;
    const qint64 m = month + 12 * a - 3;
    return QDate::fromJulianDay(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

bool IsAsciiBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsAsciiLetters(const QString& text)
{
    for (const QChar c : text)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return !text.isEmpty();
}

// Whether text begins with word, ASCII letters compared in any case.
bool BeginsWithWord(const unsigned char* text, size_t length, const QString& word)
{
    if (size_t(word.size()) > length)
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (AsciiLower(text[i]) != AsciiLower(word[i].unicode()))
            return false;
    return true;
}

// The time of most log records, "h:mm:ss" with the settings' AM or PM
// text or none after it, read in one go. Where it is of another shape, or
// a text could be read otherwise, false leaves it to ParseTime; where it
// reads a time, ParseTime reads the same.
bool ReadPlainTime(const unsigned char* at, const unsigned char* end, const TLogFormatSettings& settings, QTime& time)
{
    const char16_t separator = settings.TimeSeparator.unicode();
    const char16_t decimal = settings.DecimalSeparator.unicode();
    // Texts and separators that a digit, a blank or a letter could be
    // taken for are read by the full parser.
    const bool punctuation = separator < 0x80 && separator > u' ' && !QChar(separator).isLetterOrNumber();
    if (!punctuation || !IsAsciiLetters(settings.TimeAMString) || !IsAsciiLetters(settings.TimePMString))
        return false;
    auto digit = [&](const unsigned char* p) { return p < end && unsigned(*p - '0') <= 9u; };
    if (!digit(at))
        return false;
    int hour = *at++ - '0';
    if (digit(at))
        hour = hour * 10 + (*at++ - '0');
    if (end - at < 6 || at[0] != separator || !digit(at + 1) || !digit(at + 2) || at[3] != separator
        || !digit(at + 4) || !digit(at + 5))
        return false;
    const int minute = (at[1] - '0') * 10 + (at[2] - '0');
    const int second = (at[4] - '0') * 10 + (at[5] - '0');
    at += 6;
    if (digit(at) || (at < end && *at == decimal))
        return false;
    while (at < end && IsAsciiBlank(*at))
        ++at;
    const unsigned char* word = at;
    while (at < end && !IsAsciiBlank(*at))
        ++at;
    const size_t wordLength = size_t(at - word);
    while (at < end && IsAsciiBlank(*at))
        ++at;
    if (at != end)
        return false;
    int ampm = 0;
    if (wordLength > 0) {
        // The AM text is tried first: one that begins the word takes it.
        if (BeginsWithWord(word, wordLength, settings.TimeAMString))
            ampm = size_t(settings.TimeAMString.size()) == wordLength ? 1 : -1;
        else if (BeginsWithWord(word, wordLength, settings.TimePMString))
            ampm = size_t(settings.TimePMString.size()) == wordLength ? 2 : -1;
        else
            ampm = -1;
        if (ampm < 0 || !ToDayHour(hour, ampm))
            return false;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    time = QTime::fromMSecsSinceStartOfDay(((hour * 60 + minute) * 60 + second) * 1000);
    return true;
}

// The optional time after a date, to the end of the text.
template <typename Unit>
bool ParseTimeAfterDate(Scanner<Unit>& s, const TLogFormatSettings& settings, const QDate& date, TLogDateTime& result)
{
    QTime time = QTime::fromMSecsSinceStartOfDay(0);
    s.SkipBlanks();
    bool plain = false;
    if constexpr (sizeof(Unit) == 1)
        plain = !s.AtEnd() && ReadPlainTime(s.At(), s.End(), settings, time);
    if (!plain && !s.AtEnd() && (!ParseTime(s, settings, time) || !s.AtEnd()))
        return false;
    result.Date = date;
    result.Time = time;
    return true;
}

// Whether the memo's date is the date at the start of text: the text
// begins with the memo's bytes, a blank or the end follows them (where the
// date's last number ended when the memo was made), and the settings that
// decide how the numbers are read are the same.
bool MemoHolds(const TLogDateMemo& memo, const unsigned char* text, qsizetype size, char16_t dateSeparator,
               char16_t timeSeparator, char16_t order)
{
    const size_t length = memo.Text.size();
    return length > 0 && size_t(size) >= length && memo.DateSeparator == dateSeparator
        && memo.TimeSeparator == timeSeparator && memo.Order == order
        && (size_t(size) == length || IsAsciiBlank(text[length]))
        && std::memcmp(text, memo.Text.data(), length) == 0;
}

template <typename Unit>
bool ParseUnits(const Unit* text, qsizetype size, const TLogFormatSettings& settings, TLogDateTime& result,
                int currentYear, TLogDateMemo* memo)
{
    Scanner<Unit> s(text, size);
    const char16_t dateSeparator = settings.DateSeparator.unicode();
    const char16_t timeSeparator = settings.TimeSeparator.unicode();
    const char16_t first = settings.ShortDateFormat.isEmpty() ? u'm' : settings.ShortDateFormat[0].unicode();
    const QChar order = first < 0x80 ? QChar(AsciiLower(first)) : QChar(first).toLower();
    if constexpr (sizeof(Unit) == 1) {
        if (memo && MemoHolds(*memo, text, size, dateSeparator, timeSeparator, order.unicode())) {
            s.SetPos(qsizetype(memo->Text.size()));
            return ParseTimeAfterDate(s, settings, memo->Date, result);
        }
    }
    s.SkipBlanks();
    const qsizetype begin = s.Pos();
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    if (s.Number(numbers[0], digits[0])) {
        count = 1;
        // A number followed by the time separator begins a time alone.
        if (!(s.Peek(timeSeparator) && timeSeparator != dateSeparator)) {
            while (count < 3 && s.Take(dateSeparator)) {
                if (!s.Number(numbers[count], digits[count]))
                    return false;
                ++count;
            }
        }
    }
    if (count < 2) {
        // A time alone: on the day the date-time type counts from.
        s.SetPos(begin);
        QTime time;
        if (!ParseTime(s, settings, time) || !s.AtEnd())
            return false;
        result.Date = QDate(1899, 12, 30);
        result.Time = time;
        return true;
    }
    // The current year only where the text leaves it out or shortens it:
    // asking the clock costs a look at the time zone.
    const bool needsYear = count == 2 || (count == 3 && digits[order == QLatin1Char('y') ? 0 : 2] <= 2);
    if (needsYear && currentYear <= 0)
        currentYear = QDate::currentDate().year();
    int year = currentYear, month = 0, day = 0, yearDigits = 4;
    if (count == 2) {
        if (order == QLatin1Char('d')) {
            day = numbers[0];
            month = numbers[1];
        } else {
            month = numbers[0];
            day = numbers[1];
        }
    } else if (order == QLatin1Char('d')) {
        day = numbers[0];
        month = numbers[1];
        year = numbers[2];
        yearDigits = digits[2];
    } else if (order == QLatin1Char('y')) {
        year = numbers[0];
        yearDigits = digits[0];
        month = numbers[1];
        day = numbers[2];
    } else {
        month = numbers[0];
        day = numbers[1];
        year = numbers[2];
        yearDigits = digits[2];
    }
    if (yearDigits <= 2)
        year += currentYear / 100 * 100;
    const QDate date = GregorianDate(year, month, day);
    if (!date.isValid())
        return false;
    if constexpr (sizeof(Unit) == 1) {
        if (memo && count == 3 && yearDigits > 2 && (s.AtEnd() || IsAsciiBlank(s.Here()))) {
            memo->Text.assign(reinterpret_cast<const char*>(text), size_t(s.Pos()));
            memo->Date = date;
            memo->DateSeparator = dateSeparator;
            memo->TimeSeparator = timeSeparator;
            memo->Order = order.unicode();
        }
    }
    return ParseTimeAfterDate(s, settings, date, result);
}

} // namespace

TLogFormatSettings TLogFormatSettings::English()
{
    return TLogFormatSettings();
}

QChar TLogFormatSettings::WorkstationDateSeparator()
{
    for (QChar c : QLocale::system().dateFormat(QLocale::ShortFormat))
        if (!c.isLetter())
            return c;
    return QLatin1Char('/');
}

QChar TLogFormatSettings::WorkstationTimeSeparator()
{
    for (QChar c : QLocale::system().timeFormat(QLocale::ShortFormat))
        if (!c.isLetter() && !c.isSpace())
            return c;
    return QLatin1Char(':');
}

QChar TLogFormatSettings::WorkstationDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point[0];
}

bool ParseLogDateTime(QStringView text, const TLogFormatSettings& settings, TLogDateTime& result, int currentYear)
{
    return ParseUnits(text.utf16(), text.size(), settings, result, currentYear, nullptr);
}

bool ParseAsciiLogDateTime(std::string_view text, const TLogFormatSettings& settings, TLogDateTime& result,
                           int currentYear, TLogDateMemo* memo)
{
    return ParseUnits(reinterpret_cast<const unsigned char*>(text.data()), qsizetype(text.size()), settings, result,
                      currentYear, memo);
}
