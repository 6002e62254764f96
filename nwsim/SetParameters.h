#pragma once
// The SET parameters of one simulated server: categories, and parameters
// with their type, range, flags and current value. The console's SET
// command changes them within their range; the agent lists them.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace nwsim {

// Value types as the server reports them.
namespace settype {
constexpr std::uint32_t Number = 0;
constexpr std::uint32_t Boolean = 1;
constexpr std::uint32_t Ticks = 2;
constexpr std::uint32_t BlockShift = 3;
constexpr std::uint32_t TimeOffset = 4; // seconds, signed
constexpr std::uint32_t String = 5;
constexpr std::uint32_t Trigger = 6;
} // namespace settype

namespace setflags {
constexpr std::uint32_t StartupOnly = 0x01; // only in STARTUP.NCF
constexpr std::uint32_t Hidden = 0x02;
constexpr std::uint32_t Advanced = 0x04;
} // namespace setflags

// What the library's SET calls answer besides 0.
namespace setcodes {
constexpr std::int32_t NoSuchParameter = 0x89FC;
constexpr std::int32_t OutOfRange = 0x89FB; // also a value of the wrong kind
constexpr std::int32_t StartupOnly = 0x89FE;
} // namespace setcodes

struct SetParameter {
    QString category;
    QString name;
    std::uint32_t type = settype::Number;
    std::uint32_t flags = 0;
    std::int64_t value = 0; // numbers, booleans (0/1), ticks, offsets
    QString text; // strings
    std::int64_t minimum = 0, maximum = 0; // numbers; the longest text for strings
    QString description;

    // The raw value as the agent sends it: u32 for the number kinds, the
    // NUL-terminated text for strings, nothing for triggers.
    QByteArray rawValue() const;
    // The value as the console shows it ("ON", "5000", "+1:00:00").
    QString displayValue() const;

    bool operator==(const SetParameter&) const = default;
};

class SetParameters {
public:
    // The categories and parameters a server of this version has.
    static SetParameters standard(int major, int minor);

    const QStringList& categories() const { return categories_; }
    const QList<SetParameter>& parameters() const { return parameters_; }
    // The parameters of category index (0-based) in order.
    QList<const SetParameter*> inCategory(int index) const;
    SetParameter* find(const QString& name);

    // "SET <name> = <value>": the console's answer; ok tells whether the
    // value was taken. Without "= value" the answer shows the value.
    QString apply(const QString& arguments, bool startup, bool& ok);

    // The library's numeric and text SET calls: raw is the value in the
    // parameter's own unit (ticks, 512-byte blocks, signed seconds); a
    // text sets strings, and ON/OFF by its first byte (none: OFF). 0 or a
    // setcodes value.
    std::int32_t setNumeric(const QString& name, std::uint32_t raw);
    std::int32_t setText(const QString& name, const QByteArray& value);

    QJsonArray toJson() const;
    static QJsonObject toJson(const SetParameter& parameter);
    // Throws ScenarioError naming where.
    static SetParameters fromJson(const QJsonArray& categories, const QJsonArray& parameters, const QString& where);
    QJsonArray categoriesJson() const;

private:
    qsizetype indexOf(const QString& name) const;
    // Checks and stores a new value of parameter index: 0 or a setcodes value.
    std::int32_t store(qsizetype index, std::int64_t value, const QString* text);

    QStringList categories_;
    QList<SetParameter> parameters_;
};

} // namespace nwsim
