/*
 * Converts the value of a server's SET parameter between its raw bytes and the text shown for it,
 * and picks limits and choices out of the parameter's help lines. The TSetCmd constructor decodes
 * by type and SetValueText goes the other way, the two keeping RawValue beside ValueText. The help
 * is looked up only when Desc is first called. Text that cannot be converted to a number or a time
 * is refused with an Exception.
 */
#include "netware/setparams/SetCmd.h"

#include "foundation/Exception.h"
#include "netware/setparams/SetHelp.h"
#include "netware/TickUtils.h"

#include <QRegularExpression>

namespace {

constexpr int MaxValueBytes = 500;
constexpr std::int64_t BlockSize = 512;

// The lowest byte comes first and missing bytes count as 0: the bytes 2C 01 give 300.
std::uint32_t first32(const QByteArray& bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && i < bytes.size(); ++i)
        v |= std::uint32_t(std::uint8_t(bytes[i])) << (8 * i);
    return v;
}

std::int64_t integerOf(const QString& text)
{
    bool ok = false;
    std::int64_t v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text.trimmed()));
    return v;
}

// Numbers travel as 32 bits; a signed or an unsigned reading of them.
std::uint32_t to32(std::int64_t v, const QString& text)
{
    // Both -1 and 4294967295 pass, and they give the same 32 bits.
    if (v < INT32_MIN || v > std::int64_t(UINT32_MAX))
        throw Exception(QStringLiteral("'%1' is out of range").arg(text.trimmed()));
    return std::uint32_t(v);
}

// "1 = delete the log file;" -> "1 = delete the log file"
QString allowedValue(QString line)
{
    line = line.trimmed();
    if (line.startsWith(u'('))
        line = line.mid(1);
    if (!line.isEmpty() && QStringLiteral("),.;").contains(line.back()))
        line.chop(1);
    return line;
}

bool readLimit(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

} // namespace

TSetDesc TSetDesc::ForName(const QString& name)
{
    return FromLines(GetSetDescription(name));
}

TSetDesc TSetDesc::FromLines(const QStringList& lines)
{
    TSetDesc d;
    d.Lines = lines;
    for (const QString& line : lines) {
        if (qsizetype at = line.indexOf(QLatin1String("Limits:")); at >= 0) {
            d.HasLimits = true;
            // Skips the seven characters of "Limits:" and the blank after them: "Limits: 0 to 300"
            // leaves "0 to 300", split into "0" and "300".
            QString rest = line.mid(at + 8);
            qsizetype to = rest.indexOf(QLatin1String("to"));
            QString low = (to < 0 ? rest : rest.left(to)).trimmed();
            QString high = to < 0 ? QString() : rest.mid(to + 2).trimmed();
            // Unless both ends are plain numbers, both are read again as tick times. If that
            // throws too, HasLimits goes back to false and MinValue and MaxValue must not be used.
            if (!readLimit(low, d.MinValue) || !readLimit(high, d.MaxValue)) {
                try {
                    d.MinValue = TextToTicks(low);
                    d.MaxValue = TextToTicks(high);
                } catch (const Exception&) {
                    d.HasLimits = false;
                }
            }
        }
        if (line.contains(QLatin1String("STARTUP.NCF")))
            d.StartupNcf = true;
        if (line.contains(u'='))
            d.Values << allowedValue(line);
    }
    if (d.Values.size() == 1)
        d.Values.clear(); // one value is no choice
    return d;
}

// The first value in help order wins. The prefix "1" also fits "10 = ...", so it must be long
// enough to tell the values apart.
QString TSetDesc::FindValue(const QString& prefix) const
{
    for (const QString& v : Values)
        if (v.startsWith(prefix))
            return v;
    return {};
}

TSetCmd::TSetCmd(const QString& name, std::uint8_t type, std::uint8_t flags, const QByteArray& valueBytes)
    : Name(name), Type(type), Flags(flags)
{
    const QByteArray bytes = valueBytes.left(MaxValueBytes);
    RawValue = first32(bytes);
    switch (type) {
    case settype::Number: ValueText = QString::number(RawValue); break;
    case settype::OnOff:
    case settype::Trigger:
        // Replaces the number made from four bytes: only the first byte decides, and any value but
        // 0 is ON.
        RawValue = bytes.isEmpty() ? 0 : std::uint8_t(bytes[0]);
        ValueText = RawValue ? QStringLiteral("ON") : QStringLiteral("OFF");
        break;
    case settype::Ticks: ValueText = TicksToText(std::int32_t(RawValue)); break;
    // Multiplied in 64 bits, since 8388608 blocks already make 4294967296 bytes.
    case settype::Blocks: ValueText = QString::number(std::uint64_t(RawValue) * BlockSize); break;
    case settype::Time: ValueText = SecondsToText(std::int32_t(RawValue)); break;
    case settype::Text: {
        qsizetype end = bytes.indexOf('\0');
        ValueText = QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
        break;
    }
    default: break; // not handled: no text
    }
}

// Refused text throws before either field is assigned, so the old value stays whole. For blocks,
// "4096" is stored as 8 and "4000" is refused. The text type changes ValueText only.
void TSetCmd::SetValueText(const QString& text)
{
    switch (Type) {
    case settype::Number:
        RawValue = to32(integerOf(text), text);
        ValueText = text.trimmed();
        break;
    case settype::Blocks: {
        // Shown in bytes, sent in 512-byte units.
        std::int64_t bytes = integerOf(text);
        if (bytes < 0 || bytes % BlockSize != 0)
            throw Exception(QStringLiteral("'%1' is not a multiple of 512").arg(text.trimmed()));
        RawValue = to32(bytes / BlockSize, text);
        ValueText = QString::number(bytes);
        break;
    }
    case settype::OnOff:
    case settype::Trigger:
        ValueText = text.toUpper();
        RawValue = ValueText == QLatin1String("ON") ? 1 : 0;
        break;
    case settype::Ticks:
        RawValue = std::uint32_t(TextToTicks(text));
        ValueText = text;
        break;
    case settype::Time: {
        std::int32_t seconds = TextToSeconds(text);
        RawValue = std::uint32_t(seconds);
        ValueText = SecondsToText(seconds);
        break;
    }
    case settype::Text: ValueText = text; break;
    default: break;
    }
}

const TSetDesc& TSetCmd::Desc() const
{
    // Looked up once and then kept, so a later change of Name does not fetch other help.
    if (!desc_)
        desc_ = std::make_shared<const TSetDesc>(TSetDesc::ForName(Name));
    return *desc_;
}

QString SecondsToText(std::int32_t seconds)
{
    // Widened first because the negative of INT32_MIN does not fit in 32 bits.
    std::int64_t s = seconds;
    QString sign;
    if (s < 0) {
        sign = QStringLiteral("-");
        s = -s;
    }
    // 93784 gives "1 Days 2 Hours 3 Min 4 Sec ". TextToSeconds trims the final blank and accepts
    // the leading "-", so the text can be read back.
    return sign + QStringLiteral("%1 Days %2 Hours %3 Min %4 Sec ")
                      .arg(s / 86400)
                      .arg(s % 86400 / 3600)
                      .arg(s % 3600 / 60)
                      .arg(s % 60);
}

std::int32_t TextToSeconds(const QString& text)
{
    const QString t = text.trimmed();
    bool plain = false;
    std::int64_t total = t.toLongLong(&plain);
    // A bare number is taken as seconds. Otherwise parts may be missing but must keep their order:
    // "2 Hours 30 Min" gives 9000.
    if (!plain) {
        static const QRegularExpression form(
            QStringLiteral("^(-)?\\s*(?:(\\d+)\\s*Days?\\s*)?(?:(\\d+)\\s*Hours?\\s*)?(?:(\\d+)\\s*Min\\s*)?"
                           "(?:(\\d+)\\s*Sec\\s*)?$"),
            QRegularExpression::CaseInsensitiveOption);
        QRegularExpressionMatch m = form.match(t);
        // Every part of the pattern is optional, so an empty text matches too; at least one number
        // is required.
        bool any = m.hasMatch() && (m.hasCaptured(2) || m.hasCaptured(3) || m.hasCaptured(4) || m.hasCaptured(5));
        if (!any || t == QLatin1String("-"))
            throw Exception(QStringLiteral("'%1' is not a valid time").arg(t));
        // A missing part counts as 0. At most twelve digits are used, which keeps the sum below
        // within 64 bits until the range check.
        auto part = [&](int i) { return m.captured(i).left(12).toLongLong(); };
        total = part(2) * 86400 + part(3) * 3600 + part(4) * 60 + part(5);
        if (m.hasCaptured(1))
            total = -total;
    }
    if (total < INT32_MIN || total > INT32_MAX)
        throw Exception(QStringLiteral("'%1' is out of range").arg(t));
    return std::int32_t(total);
}

// Empty texts are kept, so a position in the result is the position in lines_.
QStringList TCmdList::Texts() const
{
    QStringList out;
    for (const Line& l : lines_)
        out << l.Text;
    return out;
}
