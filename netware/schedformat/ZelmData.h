#pragma once
// The scheduler module's event file SYS:SYSTEM\ZELM.DAT, byte for byte: a
// 66-byte header followed by 410-byte event records, little-endian, texts
// NUL-terminated ANSI. The console and the simulated module both read and
// write it through these types.
//
// Header: "TOVK" | saved at (packed file date and time) | 0 | record count
// | 50 reserved bytes kept as read.
// Record: description[80] @0, command[255] @80, next run @335, start @343,
// end date @351, last run @357, reserved -1 @365, state @369, kind @370,
// interval @371, month days @375, week days @379, months @380, reserved
// @382, repeat @402, repeat interval @403, repeat end @407, repeat flags
// @409. Stamps: date-time (year u32, month, day, hour, minute), date (year
// u32, month, day), time (hour, minute); year 0 means none.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

namespace zelm {

constexpr int HeaderSize = 66;
constexpr int RecordSize = 410;
constexpr int TailSize = 50;
constexpr int MaxDescription = 79;
constexpr int MaxCommand = 254;
constexpr std::uint32_t Signature = 0x4B564F54; // "TOVK" read as one 32-bit value

enum Kind : std::uint8_t { Daily = 0, Weekly = 1, Monthly = 2, OneTime = 3 };
constexpr std::uint8_t StateInvalid = 18;
constexpr std::uint8_t StateExpired = 0x02;
constexpr std::uint8_t RepeatInMinutes = 0x01;
constexpr std::uint8_t RepeatUntilTime = 0x02;

// Field offsets within a record.
namespace at {
constexpr int Description = 0, Command = 80, NextRun = 335, Start = 343, EndDate = 351, LastRun = 357,
              Reserved = 365, State = 369, Kind = 370, Interval = 371, MonthDays = 375, WeekDays = 379,
              Months = 380, Repeat = 402, RepeatInterval = 403, RepeatEnd = 407, RepeatFlags = 409;
} // namespace at

// Set by a decoder for a stamp that is not a date ("Invalid date: %d-%d-%d")
// or not a time; the caller shows it.
struct StampProblem {
    QString text;
};

// One event: its record and typed access to the fields.
class TSchEventObj {
public:
    // The defaults of a new event: start now (hour and minute), daily
    // every day, every day of the week and month.
    explicit TSchEventObj(const QDateTime& now = QDateTime::currentDateTime());
    // A record read from a file (shorter bytes keep the defaults after them).
    static TSchEventObj FromBytes(const QByteArray& bytes, const QDateTime& now = QDateTime::currentDateTime());

    QByteArray record;

    QString Description() const;
    QString Command() const;
    // Cut to 79 and 254 characters so that the NUL stays.
    void SetDescription(const QString& text);
    void SetCommand(const QString& text);

    std::uint8_t U8(int offset) const;
    std::uint16_t U16(int offset) const;
    std::uint32_t U32(int offset) const;
    void SetU8(int offset, std::uint8_t v);
    void SetU16(int offset, std::uint16_t v);
    void SetU32(int offset, std::uint32_t v);

    std::uint8_t State() const { return U8(at::State); }
    Kind EventKind() const { return static_cast<Kind>(U8(at::Kind)); }

    // Stamps; a null value for year 0, and for what is not a date (with
    // problem set when given).
    QDateTime Stamp(int offset, StampProblem* problem = nullptr) const;
    QDate Date(int offset, StampProblem* problem = nullptr) const;
    QTime RepeatEnd(StampProblem* problem = nullptr) const;
    void SetStamp(int offset, const QDateTime& value); // null: all 8 bytes 0
    void SetDate(int offset, const QDate& value); // null: the year 0
    void SetRepeatEnd(const QTime& value);
    bool HasEndDate() const { return U32(at::EndDate) != 0; }

    // Equal leaving out what the module writes: next run, last run, state.
    bool SameSchedule(const TSchEventObj& other) const;
};

// The whole file.
class TEventsData {
public:
    std::uint32_t signature = Signature;
    std::uint32_t savedAt = 0;
    std::uint32_t reserved = 0;
    std::uint32_t recordCount = 0;
    QByteArray tail = QByteArray(TailSize, '\0');
    QList<TSchEventObj> events;

    // Throws FormatError "Invalid data file format" for a file shorter
    // than the header or with another signature. The header's count is
    // capped by what the bytes hold; a last record cut short keeps the
    // defaults of a new event after its end.
    static TEventsData Parse(const QByteArray& bytes);
    // savedAt is written as given; the count is the number of events.
    QByteArray ToBytes(std::uint32_t stamp) const;

    // The first event with the same schedule as asLoaded; -1 when none.
    int IndexOfSchedule(const TSchEventObj& asLoaded) const;
};

struct FormatError {
    QString text;
};

// The packed file-date form of a local date-time (date high, time low).
std::uint32_t PackedStamp(const QDateTime& value);

// The 2-byte time stamp: hour in the low byte, minute in the high one.
std::uint16_t EncodeEventTime(const QTime& time);

} // namespace zelm
