/*
 * Converts the event file between bytes and event objects, keeping each event as its raw record so
 * that bytes without an accessor survive a load and save. The typed getters and setters all rest
 * on the byte accessors, which fix the little-endian order. Parse checks the header, caps the
 * record count and overlays each record on a new event's defaults; ToBytes builds a fresh header
 * and appends the raw records. Both borrow an event object for the header, just to use its integer
 * accessors. Stamp decoders do not throw: they return a null value and report into a StampProblem,
 * where the first text stays.
 */
#include "netware/schedformat/ZelmData.h"

#include "platform/CodePages.h"
#include "platform/nwwire/DosDateTime.h"

#include <algorithm>

namespace zelm {

namespace {

// Cuts at the first NUL, so leftover bytes behind it are not shown. A field without a NUL is taken
// at its full width.
QString FixedText(const QByteArray& record, int offset, int size)
{
    QByteArray bytes = record.mid(offset, size);
    const qsizetype nul = bytes.indexOf('\0');
    return platform::codepages::fromAnsi(nul < 0 ? bytes : bytes.left(nul));
}

void SetFixedText(QByteArray& record, int offset, int size, const QString& text)
{
    // One byte stays for the NUL.
    QByteArray bytes = platform::codepages::toAnsi(text).left(size - 1);
    // Padding to the full width wipes the rest of a longer earlier text and keeps the replacement
    // the same size, so the later fields do not move.
    bytes = bytes.leftJustified(size, '\0');
    record.replace(offset, size, bytes);
}

QString InvalidDate(int year, int month, int day)
{
    return QStringLiteral("Invalid date: %1-%2-%3").arg(year).arg(month).arg(day);
}

} // namespace

TSchEventObj::TSchEventObj(const QDateTime& now) : record(RecordSize, '\0')
{
    // A stamp has no room for seconds, so 09:05:42 is stored as 09:05. Fields not set here, the
    // state among them, keep the 0 of the blank record.
    SetStamp(at::Start, QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())));
    SetU32(at::Reserved, 0xFFFFFFFFu);
    SetU8(at::Kind, Daily);
    SetU32(at::Interval, 1);
    // Day and month choices are bit sets, so all ones picks everything; 127 is the seven weekday
    // bits.
    SetU32(at::MonthDays, 0xFFFFFFFFu);
    SetU8(at::WeekDays, 127);
    SetU16(at::Months, 0xFFFF);
}

// Starts from a complete new event and overwrites its front, so the result has 410 bytes whatever
// the input length. Longer input is cut off.
TSchEventObj TSchEventObj::FromBytes(const QByteArray& bytes, const QDateTime& now)
{
    TSchEventObj e(now);
    const int n = int(std::min<qsizetype>(bytes.size(), RecordSize));
    e.record.replace(0, n, bytes.left(n));
    return e;
}

QString TSchEventObj::Description() const
{
    // The width is the distance to the next field, 80 bytes here and 335 - 80 = 255 for the
    // command, matching the setters' maximum plus one for the NUL.
    return FixedText(record, at::Description, at::Command - at::Description);
}

QString TSchEventObj::Command() const
{
    return FixedText(record, at::Command, at::NextRun - at::Command);
}

void TSchEventObj::SetDescription(const QString& text)
{
    SetFixedText(record, at::Description, MaxDescription + 1, text);
}

void TSchEventObj::SetCommand(const QString& text)
{
    SetFixedText(record, at::Command, MaxCommand + 1, text);
}

std::uint8_t TSchEventObj::U8(int offset) const
{
    // The cast keeps a byte such as 0xFF at 255 where char is signed; otherwise it would spread
    // ones into the wider values built from it. Offsets are not checked, so they must lie inside
    // the record.
    return static_cast<std::uint8_t>(record[offset]);
}

std::uint16_t TSchEventObj::U16(int offset) const
{
    return std::uint16_t(U8(offset) | (U8(offset + 1) << 8));
}

std::uint32_t TSchEventObj::U32(int offset) const
{
    // The high half is widened before the shift, because a 16-bit value would be promoted to a
    // signed int and could run into its sign bit.
    return std::uint32_t(U16(offset)) | (std::uint32_t(U16(offset + 2)) << 16);
}

void TSchEventObj::SetU8(int offset, std::uint8_t v)
{
    record[offset] = static_cast<char>(v);
}

void TSchEventObj::SetU16(int offset, std::uint16_t v)
{
    SetU8(offset, std::uint8_t(v & 0xFF));
    SetU8(offset + 1, std::uint8_t(v >> 8));
}

void TSchEventObj::SetU32(int offset, std::uint32_t v)
{
    SetU16(offset, std::uint16_t(v & 0xFFFF));
    SetU16(offset + 2, std::uint16_t(v >> 16));
}

QDate TSchEventObj::Date(int offset, StampProblem* problem) const
{
    // Only the low 16 bits of the four-byte year are used.
    const int year = int(U32(offset) & 0xFFFF);
    const int month = U8(offset + 4);
    const int day = U8(offset + 5);
    // Year 0 means no date and is not a problem, so it leaves before the validity check that would
    // report it.
    if (year == 0)
        return {};
    QDate date(year, month, day);
    // A text already present is left alone, so one StampProblem can be passed through several
    // decoders and still name the first fault.
    if (!date.isValid() && problem && problem->text.isEmpty())
        problem->text = InvalidDate(year, month, day);
    return date.isValid() ? date : QDate();
}

QDateTime TSchEventObj::Stamp(int offset, StampProblem* problem) const
{
    const QDate date = Date(offset, problem);
    // Covers both no date and a bad date; in the second case Date has already filled in the
    // problem.
    if (!date.isValid())
        return {};
    const int hour = U8(offset + 6);
    const int minute = U8(offset + 7);
    QTime time(hour, minute);
    if (!time.isValid()) {
        if (problem && problem->text.isEmpty())
            problem->text = QStringLiteral("Invalid time: %1:%2").arg(hour).arg(minute);
        return {};
    }
    return QDateTime(date, time);
}

// Unlike a stamp, this has no value for none: two zero bytes are a valid midnight.
QTime TSchEventObj::RepeatEnd(StampProblem* problem) const
{
    const int hour = U8(at::RepeatEnd);
    const int minute = U8(at::RepeatEnd + 1);
    QTime time(hour, minute);
    if (!time.isValid() && problem && problem->text.isEmpty())
        problem->text = QStringLiteral("Invalid time: %1:%2").arg(hour).arg(minute);
    return time;
}

void TSchEventObj::SetDate(int offset, const QDate& value)
{
    if (!value.isValid()) {
        // Only the year is cleared. The month and day bytes keep their old values, which Date
        // ignores once the year is 0.
        SetU32(offset, 0);
        return;
    }
    SetU32(offset, std::uint32_t(value.year()));
    SetU8(offset + 4, std::uint8_t(value.month()));
    SetU8(offset + 5, std::uint8_t(value.day()));
}

void TSchEventObj::SetStamp(int offset, const QDateTime& value)
{
    if (!value.isValid()) {
        record.replace(offset, 8, QByteArray(8, '\0'));
        return;
    }
    SetDate(offset, value.date());
    SetU8(offset + 6, std::uint8_t(value.time().hour()));
    SetU8(offset + 7, std::uint8_t(value.time().minute()));
}

void TSchEventObj::SetRepeatEnd(const QTime& value)
{
    // Wants a valid time, since QTime answers -1 for the hour and minute of an invalid one.
    SetU16(at::RepeatEnd, EncodeEventTime(value));
}

bool TSchEventObj::SameSchedule(const TSchEventObj& other) const
{
    // Works on copies with the three fields blanked, then compares raw bytes, so reserved bytes
    // and anything behind a text's NUL count too.
    auto schedule = [](const QByteArray& r) {
        QByteArray copy = r;
        copy.replace(at::NextRun, 8, QByteArray(8, '\0'));
        copy.replace(at::LastRun, 8, QByteArray(8, '\0'));
        copy[at::State] = '\0';
        return copy;
    };
    return schedule(record) == schedule(other.record);
}

TEventsData TEventsData::Parse(const QByteArray& bytes)
{
    const FormatError invalid{QStringLiteral("Invalid data file format")};
    if (bytes.size() < HeaderSize)
        throw invalid;
    // Only the first 66 bytes come from the file and the rest are event defaults, so header reads
    // must stay below HeaderSize.
    TSchEventObj header = TSchEventObj::FromBytes(bytes.left(HeaderSize));
    TEventsData data;
    data.signature = header.U32(0);
    if (data.signature != Signature)
        throw invalid;
    data.savedAt = header.U32(4);
    data.reserved = header.U32(8);
    data.recordCount = header.U32(12);
    data.tail = bytes.mid(16, TailSize);
    // No more records than the bytes hold, whatever the header says.
    const qsizetype held = (bytes.size() - HeaderSize + RecordSize - 1) / RecordSize;
    const qsizetype count = std::min<qsizetype>(data.recordCount, held);
    data.events.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        data.events << TSchEventObj::FromBytes(bytes.mid(HeaderSize + i * RecordSize, RecordSize));
    return data;
}

QByteArray TEventsData::ToBytes(std::uint32_t stamp) const
{
    TSchEventObj header;
    // Shrinks the borrowed record to header size, as the whole of it is written out below.
    header.record = QByteArray(HeaderSize, '\0');
    header.SetU32(0, Signature);
    header.SetU32(4, stamp);
    header.SetU32(8, 0);
    header.SetU32(12, std::uint32_t(events.size()));
    // Pads and then cuts the tail to exactly 50 bytes; any other length would shift every record
    // after it.
    header.record.replace(16, TailSize, tail.leftJustified(TailSize, '\0').left(TailSize));
    QByteArray out = header.record;
    out.reserve(HeaderSize + events.size() * RecordSize);
    for (const TSchEventObj& e : events)
        out += e.record;
    return out;
}

// Finds an event again in a newly read file even after its run times or state changed. Among
// identical schedules the first one wins.
int TEventsData::IndexOfSchedule(const TSchEventObj& asLoaded) const
{
    for (int i = 0; i < events.size(); ++i)
        if (events[i].SameSchedule(asLoaded))
            return i;
    return -1;
}

std::uint32_t PackedStamp(const QDateTime& value)
{
    const nwwire::dosdate::DosStamp s = nwwire::dosdate::fromDateTime(value);
    return (std::uint32_t(s.date) << 16) | s.time;
}

std::uint16_t EncodeEventTime(const QTime& time)
{
    // For 17:30 this gives 17 + 30 * 256 = 0x1E11, stored as the bytes 11 1E.
    return std::uint16_t(time.hour() | (time.minute() << 8));
}

} // namespace zelm
