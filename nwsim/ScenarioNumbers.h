#pragma once
// Numbers read from a scenario file. A JSON number is a double, and casting
// a double outside the target's range is undefined: every number the
// scenario gives goes through here, and one that is not a whole number
// within the field's range is refused with the field's name and the range.
#include "nwsim/SimState.h"

#include <QJsonValue>
#include <QString>

#include <cmath>
#include <cstdint>

namespace nwsim {

// v as a whole number in low..high; a ScenarioError naming what otherwise.
inline std::int64_t scenarioNumber(const QJsonValue& v, const QString& what, std::int64_t low, std::int64_t high)
{
    const double d = v.toDouble();
    if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d) || d < double(low) || d > double(high))
        throw ScenarioError(QStringLiteral("%1: %2 is not a whole number from %3 to %4")
                                .arg(what, v.isDouble() ? QString::number(d, 'g', 17) : QStringLiteral("the value"))
                                .arg(low)
                                .arg(high)
                                .toStdString());
    return static_cast<std::int64_t>(d);
}

inline std::uint32_t scenarioUInt32(const QJsonValue& v, const QString& what)
{
    return static_cast<std::uint32_t>(scenarioNumber(v, what, 0, 4294967295LL));
}

} // namespace nwsim
