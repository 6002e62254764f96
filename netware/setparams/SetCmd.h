#pragma once
// One SET parameter of a server as the console shows and edits it
// (TSetCmd), the help of a parameter with the allowed values and limits
// read from it (TSetDesc), and a list of parameter lines (TCmdList).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace settype {
constexpr std::uint8_t Number = 0;
constexpr std::uint8_t OnOff = 1;
constexpr std::uint8_t Ticks = 2;
constexpr std::uint8_t Blocks = 3; // 512-byte units, shown in bytes
constexpr std::uint8_t Time = 4; // signed seconds
constexpr std::uint8_t Text = 5;
constexpr std::uint8_t Trigger = 6;
} // namespace settype

namespace setflag {
constexpr std::uint8_t StartupOnly = 0x01;
constexpr std::uint8_t Hidden = 0x02;
} // namespace setflag

// The help of one parameter and what its lines say.
class TSetDesc {
public:
    TSetDesc() = default;
    // The built-in help of the parameter name.
    static TSetDesc ForName(const QString& name);
    // Reads the lines: "Limits: a to b", "STARTUP.NCF", "n = meaning".
    static TSetDesc FromLines(const QStringList& lines);

    // The first allowed value beginning with prefix, else "".
    QString FindValue(const QString& prefix) const;

    QStringList Lines;
    QStringList Values; // never exactly one
    bool HasLimits = false;
    bool StartupNcf = false;
    qint64 MinValue = 0;
    qint64 MaxValue = 0;
};

class TSetCmd {
public:
    TSetCmd() = default;
    // valueBytes: the server's value bytes (at most 500 are read).
    TSetCmd(const QString& name, std::uint8_t type, std::uint8_t flags, const QByteArray& valueBytes);

    // Takes a typed value: numbers and 512-byte units (a multiple of 512)
    // and times are checked and turned into RawValue; ON/OFF upper-cased;
    // ticks checked. Throws Exception (foundation/Exception.h) for a text
    // the type cannot take; then nothing changes.
    void SetValueText(const QString& text);

    // The parameter's help, read on first use and shared by copies.
    const TSetDesc& Desc() const;

    bool IsStartupOnly() const { return Flags & setflag::StartupOnly; }
    bool IsHidden() const { return Flags & setflag::Hidden; }

    QString ValueText;
    std::uint32_t RawValue = 0;
    QString Name;
    std::uint8_t Type = 0;
    std::uint8_t Flags = 0;

private:
    mutable std::shared_ptr<const TSetDesc> desc_;
};

// A type 4 value as text: "d Days h Hours m Min s Sec ", every part
// written, "-" first for a negative count.
QString SecondsToText(std::int32_t seconds);
// Reads such a text back, also with parts left out ("1 Hours 30 Sec", as
// the edit dialog writes it) or a plain count of seconds. Throws Exception
// for anything else or a count beyond 32 bits.
std::int32_t TextToSeconds(const QString& text);

// Lines "name=value" with their parameters, in the order added.
class TCmdList {
public:
    struct Line {
        QString Text;
        // Empty for a line without a parameter (a heading).
        std::shared_ptr<TSetCmd> Cmd;
    };

    void Add(const QString& text, std::shared_ptr<TSetCmd> cmd = {}) { lines_.append({text, std::move(cmd)}); }
    void Insert(int index, const QString& text) { lines_.insert(index, {text, {}}); }
    void Clear() { lines_.clear(); }
    int Count() const { return int(lines_.size()); }
    bool IsEmpty() const { return lines_.isEmpty(); }
    const Line& operator[](int i) const { return lines_[i]; }
    QStringList Texts() const;
    const QList<Line>& Lines() const { return lines_; }

private:
    QList<Line> lines_;
};
