/*
 * Turns the abend log's records into parsed reports and keeps them in a list that two threads
 * share. Each record is decoded to text and read front to back by a forward-moving reader, which
 * looks for one label after another, so fields must be sought in the order the report prints them.
 * Missing labels leave their fields empty, while a missing server name, a bad processor number or
 * an impossible date throws and the report does not enter the list.
 */
#include "console/pages/logs/analyzer/AbendLog.h"

#include "console/pages/logs/analyzer/LogAnalyzerError.h"
#include "foundation/Exception.h"
#include "foundation/Words.h"
#include "platform/CodePages.h"

#include <QDate>
#include <QTime>

// Written as a pattern: 57 escaped asterisks, then the escapes for CR and LF as backslash
// sequences, not as the control characters themselves. It is built during static initialisation,
// so no analyser may be constructed before that has run.
const QString TAbendLogAnalyzer::Separator = QString(57, QLatin1Char('*')).replace(QLatin1String("*"), QLatin1String("\\*")) + QStringLiteral("\\r\\n");

namespace {

const QString kSpace = QStringLiteral(" ");

// Gives 1 to 12 for a full English month name in any case, and 0 for any other word, which
// ParseAbendDate uses to tell the two date orders apart.
int MonthNumber(const QString& word)
{
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    for (int i = 0; i < 12; ++i)
        if (word.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// A position moving forward over the report's text.
class TReader {
public:
    // Keeps a reference, not a copy: the text must outlive the reader and stay unchanged while it
    // is in use.
    explicit TReader(const QString& text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    qsizetype Pos() const { return pos_; }

    // Up to the next line break; then at most one CR and one LF.
    QString ReadLine()
    {
        const QString line = LineFromHere();
        if (pos_ < text_.size() && text_[pos_] == QLatin1Char('\r'))
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == QLatin1Char('\n'))
            ++pos_;
        return line;
    }
    // Up to the next line break; then every CR and LF after it.
    QString ReadLineSkipBlanks()
    {
        const QString line = LineFromHere();
        SkipBreaks();
        return line;
    }
    void SkipBreaks()
    {
        while (pos_ < text_.size() && (text_[pos_] == QLatin1Char('\r') || text_[pos_] == QLatin1Char('\n')))
            ++pos_;
    }
    // Finds label from here; on a find the position is right after it.
    bool Find(const QString& label)
    {
        // Searches the whole remaining text, not just the current line. A label that turns up far
        // ahead moves the position past everything between, and a label behind the position is not
        // found.
        const qsizetype at = text_.indexOf(label, pos_);
        if (at < 0)
            return false;
        pos_ = at + label.size();
        return true;
    }
    // The text between label and the next empty line (or the end); the
    // position stays where it was when label is not there.
    bool Between(const QString& label, QString& out)
    {
        if (!Find(label))
            return false;
        // The section ends at two CR LF pairs in a row; text with bare LF breaks has no such mark
        // and runs to the end. The position stops before the break, ready for the next label.
        qsizetype end = text_.indexOf(QLatin1String("\r\n\r\n"), pos_);
        if (end < 0)
            end = text_.size();
        out = text_.mid(pos_, end - pos_);
        pos_ = end;
        return true;
    }
    // The rest of the line after label, trimmed.
    bool LineValue(const QString& label, QString& out)
    {
        if (!Find(label))
            return false;
        out = LineFromHere().trimmed();
        return true;
    }
    void SkipLine() { LineFromHere(); SkipBreaks(); }

private:
    QString LineFromHere()
    {
        qsizetype end = pos_;
        while (end < text_.size() && text_[end] != QLatin1Char('\r') && text_[end] != QLatin1Char('\n'))
            ++end;
        QString line = text_.mid(pos_, end - pos_);
        pos_ = end;
        return line;
    }

    const QString& text_;
    qsizetype pos_ = 0;
};

// Blanks, then eight hex digits and 'h'; false otherwise.
bool ReadHex(QStringView& text, std::uint32_t& value)
{
    text = text.trimmed();
    // Nine characters are the least that fit: in "00401000h" the digits take indexes 0 to 7 and
    // the 'h' index 8.
    if (text.size() < 9 || (text[8] != QLatin1Char('h') && text[8] != QLatin1Char('H')))
        return false;
    bool ok = false;
    value = text.left(8).toUInt(&ok, 16);
    if (!ok)
        return false;
    // The view moves past the number on success, so the caller goes on with what follows it.
    text = text.mid(9);
    return true;
}

// "<label> hex Length: hex".
bool ReadAddressLine(const QString& line, const QString& label, std::uint32_t& address, std::uint32_t& length)
{
    QStringView rest = QStringView(line).trimmed();
    if (!rest.startsWith(label))
        return false;
    rest = rest.mid(label.size());
    // The address is stored before the length is checked, so a false result can still leave the
    // address changed.
    if (!ReadHex(rest, address))
        return false;
    rest = rest.trimmed();
    if (!rest.startsWith(QLatin1String("Length:")))
        return false;
    rest = rest.mid(7);
    return ReadHex(rest, length);
}

// Each pass reads one module: a name line, a version line, code and data addresses, then optional
// global addresses. Anything that does not fit ends the list and drops the module in progress,
// keeping those already added.
void ReadModules(TReader& reader, std::vector<TNlmAbendData>& modules)
{
    QString line = reader.ReadLineSkipBlanks();
    for (;;) {
        const QString name = line.trimmed();
        // The first space parts the name from the description. A line without one, the empty line
        // at the end of the text included, ends the list.
        const qsizetype space = name.indexOf(QLatin1Char(' '));
        if (space < 0)
            return;
        TNlmAbendData module;
        module.Name = name.left(space).trimmed();
        module.Description = name.mid(space + 1).trimmed();
        const QString version = reader.ReadLineSkipBlanks().trimmed();
        if (!version.startsWith(QLatin1String("Version")))
            return;
        const QString rest = version.mid(7).trimmed();
        const qsizetype gap = rest.indexOf(QLatin1Char(' '));
        module.Version = gap < 0 ? rest : rest.left(gap);
        // An impossible date throws from here and fails the whole report, not just this module.
        if (gap >= 0)
            module.Date = ParseAbendDate(rest.mid(gap + 1));
        if (!ReadAddressLine(reader.ReadLineSkipBlanks(), QStringLiteral("Code Address:"), module.CodeAddress,
                             module.CodeLength))
            return;
        if (!ReadAddressLine(reader.ReadLineSkipBlanks(), QStringLiteral("Data Address:"), module.DataAddress,
                             module.DataLength))
            return;
        // This line is either the global code address or already the next module's name, so it is
        // kept in line for the next pass when it is not an address. The global data line is looked
        // for only after a global code line.
        line = reader.ReadLineSkipBlanks();
        if (ReadAddressLine(line, QStringLiteral("Global Code Address:"), module.GlobalCodeAddress,
                            module.GlobalCodeLength)) {
            line = reader.ReadLineSkipBlanks();
            if (ReadAddressLine(line, QStringLiteral("Global Data Address:"), module.GlobalDataAddress,
                                module.GlobalDataLength))
                line = reader.ReadLineSkipBlanks();
        }
        modules.push_back(module);
        if (line.isEmpty() && reader.AtEnd())
            return;
    }
}

} // namespace

// Tries the month as the first word, then as the second. "March 2, 2004 1:50:23.656 pm" gives
// month 3, day 2, year 2004 and the time 13:50:23.656.
QDateTime ParseAbendDate(const QString& source)
{
    const QString text = source.trimmed();
    const QString separators = QStringLiteral(" ,");
    // Split at spaces alone, while day and year also split at commas, so that "2," reads as 2.
    int month = MonthNumber(ExtractWord(1, text, kSpace));
    QString dayWord;
    if (month != 0) {
        dayWord = ExtractWord(2, text, separators);
    } else {
        month = MonthNumber(ExtractWord(2, text, kSpace));
        if (month == 0)
            return {};
        dayWord = ExtractWord(1, text, separators);
    }
    // A word that is not a number becomes 0, which makes the date invalid and so throws below.
    const int day = dayWord.toInt();
    const int year = ExtractWord(3, text, separators).toInt();
    const QDate date(year, month, day);
    if (!date.isValid())
        throw Exception(QStringLiteral("'%1' is not a valid date").arg(text));
    QTime time(0, 0);
    const QString timeWord = ExtractWord(4, text, kSpace);
    if (!timeWord.isEmpty()) {
        const QStringList parts = timeWord.split(QLatin1Char(':'));
        // Seconds may be left out, but hours and minutes must both be there.
        bool ok = parts.size() >= 2 && parts.size() <= 3;
        int hour = 0, minute = 0, second = 0, ms = 0;
        if (ok) {
            hour = parts[0].toInt(&ok);
            if (ok)
                minute = parts[1].toInt(&ok);
            if (ok && parts.size() == 3) {
                const QStringList secs = parts[2].split(QLatin1Char('.'));
                second = secs[0].toInt(&ok);
                // The fraction is brought to exactly three digits: "5" becomes 500 ms, and "6567"
                // is cut to 656.
                if (ok && secs.size() > 1)
                    ms = secs[1].left(3).leftJustified(3, QLatin1Char('0')).toInt(&ok);
            }
        }
        const QString half = ExtractWord(5, text, kSpace).toLower();
        // Twelve is the exception on both sides: 12 pm stays 12 and 12 am becomes 0.
        if (half == QLatin1String("pm") && hour != 12)
            hour += 12;
        else if (half == QLatin1String("am") && hour == 12)
            hour = 0;
        // A time that cannot be read does not fail the date; it stays at midnight.
        if (ok && QTime::isValid(hour, minute, second, ms))
            time = QTime(hour, minute, second, ms);
    }
    return QDateTime(date, time);
}

TAbendData::TAbendData(const QString& source) : Text(source.trimmed())
{
    TReader reader(Text);
    QString header = reader.ReadLine();
    if (!header.toUpper().startsWith(QLatin1String("SERVER "))) {
        // A banner first: the header follows its empty line.
        while (!reader.AtEnd() && !reader.ReadLine().isEmpty()) {
        }
        header = reader.ReadLine();
    }
    ServerName = ExtractWord(2, header, kSpace);
    if (ServerName.isEmpty())
        throw ELogAnalyzer(QStringLiteral("Unknown server name for abend"));
    const qsizetype comma = header.indexOf(QLatin1Char(','));
    // The date starts after the first comma, which drops the weekday: "Server FS1 halted Tuesday,
    // March 2, 2004" leaves "March 2, 2004".
    DateTime = ParseAbendDate(comma < 0 ? header : header.mid(comma + 1));

    const QString abend = reader.ReadLineSkipBlanks();
    AbendNumber = ExtractWord(2, abend, kSpace).toInt();
    // In "Abend 1 on P00: ..." the second word is the number 1 and the fourth is "P00", which
    // becomes processor 0 once its 'P' is gone. An absent word leaves the processor at 0; one that
    // is not a number throws.
    QString cpu = ExtractWord(4, abend, QStringLiteral(" :"));
    if (!cpu.isEmpty()) {
        if (cpu.startsWith(QLatin1Char('P')))
            cpu.remove(0, 1);
        bool ok = false;
        Cpu = cpu.toInt(&ok);
        if (!ok)
            throw ELogAnalyzer(QStringLiteral("Invalid CPU number for abend"));
    }
    Description = ExtractWord(3, abend, QStringLiteral(":")).trimmed();

    if (reader.Between(QStringLiteral("Registers:"), Registers)) {
        // Splitting at CR leaves an LF at the front of the pieces, which the trim below removes. A
        // sixth line starting "EIP in SERVER.NLM" gives SERVER.NLM as the running module.
        const QStringList parts = Registers.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
        if (parts.size() >= 6) {
            const QString sixth = parts[5].trimmed();
            if (!sixth.isEmpty())
                RunningNlm = ExtractWord(3, sixth, kSpace);
        }
    }
    if (reader.Between(QStringLiteral("the following instruction:"), Instruction))
        Instruction = Instruction.trimmed();
    // Drops a closing "Process" when it is a word of its own: "Server 05 Process" becomes "Server
    // 05", while "MyProcess" stays. The size test comes first because a name of just seven
    // characters has no character before the word.
    if (reader.LineValue(QStringLiteral("Running process:"), ThreadName) &&
        ThreadName.endsWith(QLatin1String("Process")) &&
        (ThreadName.size() == 7 || ThreadName[ThreadName.size() - 8] == QLatin1Char(' ')))
        ThreadName = ThreadName.chopped(7).trimmed();
    reader.LineValue(QStringLiteral("Thread Owned by NLM:"), ThreadOwner);
    reader.LineValue(QStringLiteral("Stack pointer:"), StackPointer);
    reader.LineValue(QStringLiteral("OS Stack limit:"), StackLimit);
    reader.LineValue(QStringLiteral("Wait state:"), WaitState);

    // Counted from 1, and taken before the search, so it marks where the reader stood and not the
    // label itself. ModulesStart below is set the same way.
    StackStart = int(reader.Pos()) + 1;
    if (reader.Find(QStringLiteral("Stack:"))) {
        // Also skips blank lines after the label; otherwise the loop would take one for the end of
        // the stack.
        reader.SkipLine();
        for (;;) {
            // At the end of the text ReadLine returns an empty string, so the loop ends there too.
            const QString line = reader.ReadLine().trimmed();
            if (line.isEmpty())
                break;
            Stack.append({ExtractWord(1, line, kSpace), ExtractWord(2, line, kSpace)});
        }
    }
    if (reader.Between(QStringLiteral("Additional Information:"), AdditionalInfo))
        AdditionalInfo = AdditionalInfo.trimmed();
    ModulesStart = int(reader.Pos()) + 1;
    if (reader.Find(QStringLiteral("Loaded Modules:"))) {
        reader.SkipLine();
        ReadModules(reader, Modules);
    }
}

TAbendLogAnalyzer::TAbendLogAnalyzer()
{
    SetSeparator(Separator);
    SetBufferLength(BufferBytes);
}

void TAbendLogAnalyzer::Clear()
{
    std::lock_guard guard(lock_);
    abends_.clear();
}

int TAbendLogAnalyzer::AbendCount() const
{
    std::lock_guard guard(lock_);
    return int(abends_.size());
}

std::shared_ptr<const TAbendData> TAbendLogAnalyzer::Abend(int index) const
{
    std::lock_guard guard(lock_);
    // The list may be cleared between a caller's AbendCount and this call, so the index is checked
    // again under the lock. The shared pointer keeps a report alive after Clear.
    if (index < 0 || size_t(index) >= abends_.size())
        return nullptr;
    return abends_[size_t(index)];
}

void TAbendLogAnalyzer::ProcessRecord(std::string_view record)
{
    // Parsed before the lock is taken, so readers do not wait for it, and a report that throws
    // leaves the list as it was.
    auto abend = std::make_shared<const TAbendData>(
        platform::codepages::fromOem(QByteArrayView(record.data(), qsizetype(record.size()))));
    {
        std::lock_guard guard(lock_);
        abends_.push_back(abend);
    }
    // Called with the lock released: the mutex is not recursive, so a handler that asked for the
    // abend count on this thread would otherwise block.
    TRecordLogAnalyzer::ProcessRecord(record);
    DoError(QStringLiteral("Abend: %1").arg(abend->Description));
}
