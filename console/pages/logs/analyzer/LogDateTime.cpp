#include "console/pages/logs/analyzer/LogDateTime.h"

#include <QLocale>

namespace {

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

class Scanner {
public:
    explicit Scanner(QStringView text) : text_(text) {}

    void SkipBlanks()
    {
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
    }
    bool AtEnd() const { return pos_ >= text_.size(); }
    bool Take(QChar c)
    {
        if (!AtEnd() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Peek(QChar c) const { return !AtEnd() && text_[pos_] == c; }
    bool PeekDigit() const { return !AtEnd() && text_[pos_] >= QLatin1Char('0') && text_[pos_] <= QLatin1Char('9'); }
    // Digits; digits counts them (0: no number here).
    bool Number(int& value, int& digits)
    {
        value = 0;
        digits = 0;
        while (!AtEnd() && text_[pos_] >= QLatin1Char('0') && text_[pos_] <= QLatin1Char('9')) {
            if (digits < 9)
                value = value * 10 + (text_[pos_].unicode() - '0');
            ++digits;
            ++pos_;
        }
        return digits > 0;
    }
    bool TakeText(const QString& word)
    {
        if (word.isEmpty() || text_.size() - pos_ < word.size())
            return false;
        // Most tries fail at the first character (a digit where an AM or
        // PM text could stand): that one is settled before the loop.
        const char16_t first = text_[pos_].unicode(), wordFirst = word[0].unicode();
        if (first < 0x80 && wordFirst < 0x80 && AsciiLower(first) != AsciiLower(wordFirst))
            return false;
        const QStringView here = text_.mid(pos_, word.size());
        // Texts of ASCII letters (the usual AM and PM) compare without the
        // case folding tables, which cost more than the rest of the parse.
        bool ascii = true;
        for (qsizetype i = 0; ascii && i < word.size(); ++i) {
            const char16_t a = here[i].unicode(), b = word[i].unicode();
            if (a >= 0x80 || b >= 0x80)
                ascii = false;
            else if (AsciiLower(a) != AsciiLower(b))
                return false;
        }
        if (!ascii && here.compare(word, Qt::CaseInsensitive) != 0)
            return false;
        pos_ += word.size();
        return true;
    }
    qsizetype Pos() const { return pos_; }
    void SetPos(qsizetype pos) { pos_ = pos; }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

// 0 none, 1 AM, 2 PM. Longer texts are tried first, so "PM" is not taken
// for "P" followed by "M".
bool BeginsWithDigit(const QString& text)
{
    return !text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

int TakeAmPm(Scanner& s, const TLogFormatSettings& settings)
{
    static const QString am[] = {QStringLiteral("AM"), QStringLiteral("A")};
    static const QString pm[] = {QStringLiteral("PM"), QStringLiteral("P")};
    // Before the hours a digit stands where a text could: none of the six
    // tries below can match unless a setting's text begins with one.
    if (s.PeekDigit() && !BeginsWithDigit(settings.TimeAMString) && !BeginsWithDigit(settings.TimePMString))
        return 0;
    if (s.TakeText(settings.TimeAMString))
        return 1;
    if (s.TakeText(settings.TimePMString))
        return 2;
    for (int i = 0; i < 2; ++i) {
        if (s.TakeText(am[i]))
            return 1;
        if (s.TakeText(pm[i]))
            return 2;
    }
    return 0;
}

bool ParseTime(Scanner& s, const TLogFormatSettings& settings, QTime& time)
{
    s.SkipBlanks();
    int ampm = TakeAmPm(s, settings);
    s.SkipBlanks();
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!s.Number(hour, digits) || !s.Take(settings.TimeSeparator) || !s.Number(minute, digits))
        return false;
    if (s.Take(settings.TimeSeparator)) {
        if (!s.Number(second, digits))
            return false;
        if (s.Take(settings.DecimalSeparator)) {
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
    if (ampm != 0) {
        if (hour < 1 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        if (ampm == 2)
            hour += 12;
    }
    // Checked here and built from its milliseconds: the checked setter
    // costs more than the rest of the time's parse.
    if (hour > 23 || minute > 59 || second > 59 || msec > 999)
        return false;
    time = QTime::fromMSecsSinceStartOfDay(((hour * 60 + minute) * 60 + second) * 1000 + msec);
    return true;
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
    Scanner s(text);
    s.SkipBlanks();
    const qsizetype begin = s.Pos();
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    if (s.Number(numbers[0], digits[0])) {
        count = 1;
        // A number followed by the time separator begins a time alone.
        if (!(s.Peek(settings.TimeSeparator) && settings.TimeSeparator != settings.DateSeparator)) {
            while (count < 3 && s.Take(settings.DateSeparator)) {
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
    const char16_t first = settings.ShortDateFormat.isEmpty() ? u'm' : settings.ShortDateFormat[0].unicode();
    const QChar order = first < 0x80 ? QChar(AsciiLower(first)) : QChar(first).toLower();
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
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    QTime time = QTime::fromMSecsSinceStartOfDay(0);
    s.SkipBlanks();
    if (!s.AtEnd() && (!ParseTime(s, settings, time) || !s.AtEnd()))
        return false;
    result.Date = date;
    result.Time = time;
    return true;
}
