/*
 * Keeps a server's SET parameters: the standard table for each major version, the console's SET
 * command, numeric and text setters that answer with codes, and the JSON form. Each path to a
 * parameter goes through indexOf, which ignores case and extra blanks. Changes are made on a copy
 * of the parameter and put into the table after the checks have passed, so a refused value leaves
 * the table as it was. Values are held in the parameter's own unit, and for texts the maximum is a
 * length. Tables are shared between servers, so code that writes to one must go through the list
 * and not around it.
 */
#include "nwsim/SetParameters.h"

#include "nwsim/ScenarioNumbers.h"

#include "nwsim/SimState.h"
#include "nwsim/TextPool.h"

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>

#include <utility>

namespace nwsim {

namespace {

// Tells parameter tables apart by their names and values.
std::size_t parameterListHash(const QList<SetParameter>& parameters)
{
    // Limits and descriptions are not hashed, so tables that differ just there hash alike and must
    // be told apart by comparing them. Equal tables give equal hashes, as pooling needs.
    std::size_t h = std::size_t(parameters.size());
    for (const SetParameter& p : parameters)
        h = h * 31 + qHash(p.name) + std::size_t(p.value) + qHash(p.text);
    return h;
}

// Plain constants from which standard() makes SetParameter objects. "value" and the limits are in
// the stored unit; "text" is the default of a String parameter, whose maximum is a length in
// characters. "fromMajor" is the first major version that has the parameter.
struct Row {
    const char* category;
    const char* name;
    std::uint32_t type;
    std::uint32_t flags;
    std::int64_t value;
    const char* text;
    std::int64_t minimum, maximum;
    int fromMajor;
    const char* description;
};

using namespace settype;
using namespace setflags;

// Category order as the server lists them; a category appears on a server
// when one of its parameters does.
const char* const categoryOrder[] = {
    "Communications", "Memory", "File Caching", "Directory Caching", "File System", "Locks",
    "Transaction Tracking", "Disk", "Time", "NCP", "Miscellaneous", "Error Handling", "Directory Services",
    "Multiprocessor", "Service Location Protocol",
};

// The category must be spelled exactly as in categoryOrder, or standard() passes the row over.
// Within a category the parameters keep the order of the rows. Defaults are in stored units: the 8
// of "Read Ahead Block Size" is 8 blocks of 512, or 4096 bytes, and the 3600 of the daylight
// saving offset is seconds.
const Row rows[] = {
    {"Communications", "Maximum Packet Receive Buffers", Number, 0, 5000, "", 50, 3000000, 3,
     "Maximum number of packet receive buffers the server can allocate"},
    {"Communications", "Minimum Packet Receive Buffers", Number, StartupOnly, 500, "", 10, 32767, 3,
     "Number of packet receive buffers allocated at start-up"},
    {"Communications", "Maximum Physical Receive Packet Size", Number, StartupOnly, 4224, "", 618, 24682, 3,
     "Largest packet that can be received by a LAN driver"},
    {"Communications", "New Packet Receive Buffer Wait Time", Ticks, Advanced, 1, "", 1, 20, 3,
     "Time to wait before allocating a new packet receive buffer"},
    {"Communications", "Enable IPX Checksums", Number, 0, 1, "", 0, 2, 3,
     "0 = no checksums, 1 = checksums when enabled at the client, 2 = require checksums"},
    {"Memory", "Garbage Collection Interval", Ticks, 0, 54600, "", 1092, 1092000, 4,
     "Maximum time between garbage collections"},
    {"Memory", "Reserved Buffers Below 16 Meg", Number, StartupOnly, 300, "", 8, 2000, 3,
     "Cache buffers reserved for devices that cannot address memory above 16 MB"},
    {"File Caching", "Maximum Concurrent Disk Cache Writes", Number, 0, 750, "", 10, 4000, 3,
     "Maximum number of write requests for changed file data put in the elevator"},
    {"File Caching", "Dirty Disk Cache Delay Time", Ticks, 0, 55, "", 1, 182, 3,
     "Minimum time to wait before writing a not-completely-dirty cache buffer"},
    {"File Caching", "Read Ahead Block Size", BlockShift, 0, 8, "", 1, 128, 3,
     "Size of one read-ahead request, in 512-byte blocks"},
    {"File Caching", "Minimum File Cache Buffers", Number, 0, 20, "", 20, 2000, 3,
     "Minimum number of cache buffers kept for file caching"},
    {"Directory Caching", "Maximum Directory Cache Buffers", Number, 0, 500, "", 20, 200000, 3,
     "Maximum number of cache buffers used for directory caching"},
    {"Directory Caching", "Directory Cache Allocation Wait Time", Ticks, 0, 40, "", 9, 2184, 3,
     "Minimum time to wait before allocating another directory cache buffer"},
    {"File System", "Immediate Purge Of Deleted Files", Boolean, 0, 0, "", 0, 1, 3,
     "Purge deleted files immediately instead of keeping them salvageable"},
    {"File System", "Allow Deletion Of Active Directories", Boolean, 0, 1, "", 0, 1, 3,
     "Allow a directory to be deleted while a connection uses it"},
    {"File System", "Volume Low Warning Threshold", Number, 0, 256, "", 0, 1000000, 3,
     "Free blocks below which users are warned that the volume is almost full"},
    {"File System", "Maximum Extended Attributes Per File Or Path", Number, Hidden, 16, "", 4, 512, 4,
     "Maximum number of extended attributes of one file or directory"},
    {"Locks", "Maximum Record Locks Per Connection", Number, 0, 500, "", 10, 100000, 3,
     "Maximum number of record locks one connection can hold"},
    {"Locks", "Maximum File Locks Per Connection", Number, 0, 250, "", 10, 1000, 3,
     "Maximum number of open files and file locks one connection can hold"},
    {"Locks", "Maximum File Locks", Number, 0, 10000, "", 100, 1000000, 3,
     "Maximum number of open files and file locks the server keeps"},
    {"Transaction Tracking", "Auto TTS Backout Flag", Boolean, StartupOnly, 1, "", 0, 1, 3,
     "Back out incomplete transactions at start-up without asking"},
    {"Transaction Tracking", "Maximum Transactions", Number, 0, 10000, "", 100, 10000, 3,
     "Maximum number of transactions the server tracks at one time"},
    {"Disk", "Enable Disk Read After Write Verify", Boolean, 0, 0, "", 0, 1, 3,
     "Read every block back after writing it"},
    {"Disk", "Concurrent Remirror Requests", Number, 0, 32, "", 2, 32, 4,
     "Number of remirror requests processed at one time"},
    {"Time", "Time Zone", String, 0, 0, "EST5EDT", 0, 80, 4, "The server's time zone string"},
    {"Time", "Default Time Server Type", String, 0, 0, "SINGLE", 0, 12, 4,
     "SINGLE, REFERENCE, PRIMARY or SECONDARY"},
    {"Time", "Daylight Savings Time Offset", TimeOffset, 0, 3600, "", -86400, 86400, 4,
     "Offset applied while daylight saving time is in effect"},
    {"NCP", "NCP Packet Signature Option", Number, StartupOnly, 1, "", 0, 3, 4,
     "0 = do not sign, 1 = sign when the client asks, 2 = sign when the client can, 3 = require signing"},
    {"NCP", "Allow Change To Client Rights", Boolean, 0, 1, "", 0, 1, 4,
     "Allow a job server to assume the rights of its client"},
    {"NCP", "Enable UDP Checksums On NCP Packets", Number, 0, 1, "", 0, 2, 5,
     "0 = no checksums, 1 = checksums when enabled at the client, 2 = require checksums"},
    {"Miscellaneous", "Maximum Service Processes", Number, 0, 750, "", 5, 1000, 3,
     "Maximum number of processes that serve requests"},
    {"Miscellaneous", "Console Display Watchdog Logouts", Boolean, 0, 0, "", 0, 1, 3,
     "Show a message when the watchdog clears a connection"},
    {"Miscellaneous", "Display Lost Interrupt Alerts", Boolean, 0, 1, "", 0, 1, 3,
     "Show an alert when a driver loses an interrupt"},
    {"Miscellaneous", "Sound Bell For Alerts", Boolean, 0, 1, "", 0, 1, 3, "Ring the bell with console alerts"},
    {"Miscellaneous", "Developer Option", Boolean, Hidden, 0, "", 0, 1, 3, "Options for module developers"},
    {"Miscellaneous", "Server Screen Saver", Trigger, Advanced, 0, "", 0, 0, 5, "Starts the screen saver"},
    {"Error Handling", "Server Log File State", Number, 0, 1, "", 0, 2, 4,
     "0 = no action, 1 = delete the log, 2 = rename the log when it is too large"},
    {"Error Handling", "Auto Restart After Abend", Number, 0, 2, "", 0, 3, 4,
     "What the server does after an abend"},
    {"Error Handling", "Auto Restart After Abend Delay Time", Number, 0, 2, "", 2, 60, 4,
     "Minutes to wait before restarting after an abend"},
    {"Directory Services", "NDS Trace To Screen", Boolean, 0, 0, "", 0, 1, 4,
     "Show directory events on the trace screen"},
    {"Directory Services", "NDS Inactivity Synchronization Interval", Number, 0, 60, "", 2, 1440, 4,
     "Minutes between full synchronizations when nothing changed"},
    {"Directory Services", "Bindery Context", String, 0, 0, "corp", 0, 255, 4,
     "Containers whose objects bindery clients see"},
    {"Directory Services", "NDS Trace Filename", String, 0, 0, "SYS:SYSTEM\\DSTRACE.DBG", 0, 254, 4,
     "File the directory trace is written to"},
    {"Multiprocessor", "Auto Start Processors", Boolean, 0, 1, "", 0, 1, 5,
     "Start the secondary processors at start-up"},
    {"Service Location Protocol", "SLP DA Discovery Options", Number, 0, 15, "", 0, 15, 5,
     "How directory agents are discovered"},
};

QString offsetText(std::int64_t seconds)
{
    QChar sign = seconds < 0 ? u'-' : u'+';
    // The sign is taken off first, since the remainders below would come out negative otherwise.
    // 3600 gives "+1:00:00" and -19800 gives "-5:30:00".
    seconds = std::llabs(seconds);
    return QStringLiteral("%1%2:%3:%4")
        .arg(sign)
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// "+1:00:00", "-5:30", "3600"
std::optional<std::int64_t> parseOffset(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d{1,2})(?::(\\d{2}))?(?::(\\d{2}))?$"));
    bool ok = false;
    // Tried before the pattern, so digits without a colon count as seconds: "3600" is one hour,
    // not 3600 hours.
    std::int64_t plain = text.toLongLong(&ok);
    if (ok)
        return plain;
    QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Groups that did not take part are empty and convert to 0, so the seconds may be left out.
    // "-5:30" gives 5 * 3600 + 30 * 60 = 19800, negated below to -19800.
    std::int64_t v = m.captured(2).toLongLong() * 3600 + m.captured(3).toLongLong() * 60 + m.captured(4).toLongLong();
    return m.captured(1) == QLatin1String("-") ? -v : v;
}

} // namespace

// The value in binary form: a String as Latin-1 with a closing zero byte, a Trigger as nothing,
// and the rest as four bytes with the low byte first.
QByteArray SetParameter::rawValue() const
{
    QByteArray out;
    if (type == String) {
        out = text.toLatin1();
        out.append('\0');
    } else if (type != Trigger) {
        // A negative offset becomes its two's complement: -3600 is 0xFFFFF1F0, sent as F0 F1 FF
        // FF. setNumeric turns it back.
        auto v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return out;
}

QString SetParameter::displayValue() const
{
    switch (type) {
    case Boolean: return value ? QStringLiteral("ON") : QStringLiteral("OFF");
    case String: return text;
    case TimeOffset: return offsetText(value);
    case Trigger: return {};
    default: return QString::number(value);
    }
}

// The minor version is accepted but does not matter; the tables differ by major version alone.
SetParameters SetParameters::standard(int major, int)
{
    // Made once per version: copies share their texts.
    static QHash<int, SetParameters> made;
    if (auto it = made.constFind(major); it != made.constEnd())
        return *it;
    SetParameters s;
    // Walking the categories outside and the rows inside groups the parameters in category order,
    // whatever the order of the rows.
    for (const char* category : categoryOrder) {
        bool any = false;
        for (const Row& r : rows) {
            if (qstrcmp(r.category, category) != 0 || r.fromMajor > major)
                continue;
            any = true;
            s.parameters_ << SetParameter{QString::fromLatin1(r.category), QString::fromLatin1(r.name), r.type,
                                          r.flags, r.value, QString::fromLatin1(r.text), r.minimum, r.maximum,
                                          QString::fromLatin1(r.description)};
        }
        // A category without a parameter for this version is not listed. On major version 3, for
        // instance, "Time" and "Multiprocessor" are missing because their rows start at 4 and 5.
        if (any)
            s.categories_ << QString::fromLatin1(category);
    }
    made.insert(major, s);
    return s;
}

// The pointers lead into this object's own table. They hold until the table is changed or goes
// away, so use them at once and do not keep them across a SET. An index out of range gives an
// empty list.
QList<const SetParameter*> SetParameters::inCategory(int index) const
{
    QList<const SetParameter*> out;
    if (index < 0 || index >= categories_.size())
        return out;
    for (const SetParameter& p : parameters_)
        if (p.category == categories_[index])
            out << &p;
    return out;
}

// Returns -1 for an unknown name. If a scenario lists a name twice, the first one is found and the
// second cannot be reached by name.
qsizetype SetParameters::indexOf(const QString& name) const
{
    QString wanted = name.simplified();
    for (qsizetype i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

SetParameter* SetParameters::find(const QString& name)
{
    qsizetype i = indexOf(name);
    // Taking an element for writing separates this table from others that share its data, so the
    // caller can change the parameter without touching other servers.
    return i < 0 ? nullptr : &parameters_[i];
}

// Runs one SET command: "Name = value" sets and "Name" alone asks for the current value. The
// result is the line to show, and ok tells whether it is an answer or a refusal. "startup" is true
// while start-up commands are taken and lets StartupOnly parameters change.
QString SetParameters::apply(const QString& arguments, bool startup, bool& ok)
{
    ok = false;
    // The first "=" separates name and value, so a value may contain further ones.
    qsizetype eq = arguments.indexOf(u'=');
    QString name = (eq < 0 ? arguments : arguments.left(eq)).simplified();
    qsizetype index = indexOf(name);
    if (index < 0)
        return QStringLiteral("Unknown set parameter: %1").arg(name);
    // Worked on a copy: the table may be shared with other servers, and
    // only a value that changes gives this server a table of its own.
    const SetParameter& current = std::as_const(parameters_)[index];
    // Comes before the StartupOnly check, so such a parameter can still be shown on a running
    // server.
    if (eq < 0) {
        ok = true;
        return QStringLiteral("%1: %2").arg(current.name, current.displayValue());
    }
    SetParameter changed = current;
    SetParameter* p = &changed;
    QString value = arguments.mid(eq + 1).trimmed();
    // "Minimum Packet Receive Buffers = 600" is refused here on a running server and accepted with
    // startup set.
    if ((p->flags & StartupOnly) && !startup)
        return QStringLiteral("%1 can only be set in the STARTUP.NCF file").arg(p->name);
    switch (p->type) {
    case Boolean:
        if (value.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1"))
            p->value = 1;
        else if (value.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0 || value == QLatin1String("0"))
            p->value = 0;
        else
            return QStringLiteral("Value for %1 must be ON or OFF").arg(p->name);
        break;
    case String: {
        // Quotes come off before the length is checked and so do not count towards it. The size
        // test keeps a single quote character from being taken as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        if (value.size() > p->maximum)
            return QStringLiteral("Value for %1 is longer than %2 characters").arg(p->name).arg(p->maximum);
        p->text = value;
        break;
    }
    // A trigger has no value to keep. Naming one with "=" succeeds and leaves the table unchanged.
    case Trigger:
        break;
    case BlockShift: {
        // Typed in bytes, kept in 512-byte blocks.
        bool isNumber = false;
        std::int64_t bytes = value.toLongLong(&isNumber);
        std::int64_t v = bytes / 512;
        // 4096 is stored as 8, while 4000 is refused because 416 bytes are left over. With the
        // limits 1 and 128 the accepted range is 512 to 65536 bytes, which is how the message
        // states it. Text that is not a number converts to 0, so the flag must be tested as well.
        if (!isNumber || bytes % 512 != 0 || v < p->minimum || v > p->maximum)
            return QStringLiteral("Value for %1 must be a multiple of 512 from %2 to %3")
                .arg(p->name)
                .arg(p->minimum * 512)
                .arg(p->maximum * 512);
        p->value = v;
        break;
    }
    case TimeOffset: {
        auto v = parseOffset(value);
        // The offset may be looked at only once it is known to exist, so the test for a failed
        // parse has to stay first.
        if (!v || *v < p->minimum || *v > p->maximum)
            return QStringLiteral("Value for %1 must be a time offset such as +1:00:00").arg(p->name);
        p->value = *v;
        break;
    }
    // The types without a case of their own take a whole number in the stored unit; a Ticks
    // parameter is therefore typed in ticks.
    default: {
        bool isNumber = false;
        std::int64_t v = value.toLongLong(&isNumber);
        if (!isNumber || v < p->minimum || v > p->maximum)
            return QStringLiteral("Value for %1 must be from %2 to %3").arg(p->name).arg(p->minimum).arg(p->maximum);
        p->value = v;
    }
    }
    ok = true;
    // Writing to the list separates it from the servers that share it, so setting a parameter to
    // the value it already has is not written.
    if (!(changed == current))
        parameters_[index] = changed;
    return QStringLiteral("%1 set to %2").arg(changed.name, changed.displayValue());
}

// The common end of setNumeric and setText. A text pointer means a String parameter, and "value"
// is then ignored; without one, "value" is in the stored unit. The index must come from a
// successful indexOf, as it is not checked here. Returns 0 or one of the setcodes.
std::int32_t SetParameters::store(qsizetype index, std::int64_t value, const QString* text)
{
    const SetParameter& current = std::as_const(parameters_)[index];
    // There is no start-up mode on this path, so such a parameter is refused whatever the value,
    // even one equal to the current.
    if (current.flags & StartupOnly)
        return setcodes::StartupOnly;
    SetParameter changed = current;
    if (text) {
        if (text->size() > current.maximum)
            return setcodes::OutOfRange;
        // No quotes are stripped here, unlike in apply: the text is stored as it comes.
        changed.text = *text;
    } else if (current.type != Trigger) {
        if (value < current.minimum || value > current.maximum)
            return setcodes::OutOfRange;
        changed.value = value;
    }
    if (!(changed == current))
        parameters_[index] = changed;
    return 0;
}

std::int32_t SetParameters::setNumeric(const QString& name, std::uint32_t raw)
{
    qsizetype index = indexOf(name);
    if (index < 0)
        return setcodes::NoSuchParameter;
    switch (parameters_[index].type) {
    case String: return setcodes::OutOfRange;
    // Read as signed first: 0xFFFFF1F0 is -3600 and lies within the limits. Widened as unsigned it
    // would be 4294963696 and out of range.
    case TimeOffset: return store(index, static_cast<std::int32_t>(raw), nullptr);
    default: return store(index, raw, nullptr);
    }
}

std::int32_t SetParameters::setText(const QString& name, const QByteArray& value)
{
    qsizetype index = indexOf(name);
    if (index < 0)
        return setcodes::NoSuchParameter;
    // The text ends at the first zero byte, and anything after it is ignored. Without a zero byte
    // the whole buffer counts.
    QByteArray text = value.left(value.indexOf('\0') < 0 ? value.size() : value.indexOf('\0'));
    switch (parameters_[index].type) {
    case String: {
        QString t = QString::fromLatin1(text);
        return store(index, 0, &t);
    }
    case Boolean:
    case Trigger: return store(index, !text.isEmpty() && text[0] != 0 ? 1 : 0, nullptr);
    default: {
        bool ok = false;
        // Expects decimal digits in the stored unit. A time offset is given here as "3600" and not
        // "+1:00:00", and a block size of 4096 bytes as "8". Text that is no number gets the same
        // code as a number outside the limits.
        std::int64_t v = QString::fromLatin1(text).trimmed().toLongLong(&ok);
        return ok ? store(index, v, nullptr) : setcodes::OutOfRange;
    }
    }
}

QJsonArray SetParameters::toJson() const
{
    QJsonArray out;
    for (const SetParameter& p : parameters_)
        out << toJson(p);
    return out;
}

// Writes the definition along with the value, so that fromJson can rebuild the parameter without
// the standard table.
QJsonObject SetParameters::toJson(const SetParameter& p)
{
    QJsonObject o{{"category", p.category}, {"name", p.name},         {"type", double(p.type)},
                  {"flags", double(p.flags)}, {"minimum", double(p.minimum)}, {"maximum", double(p.maximum)},
                  {"description", p.description}};
    // The type decides whether "value" is a string or a number, and fromJson reads it by the same
    // rule.
    if (p.type == String)
        o.insert("value", p.text);
    else
        o.insert("value", double(p.value));
    return o;
}

QJsonArray SetParameters::categoriesJson() const
{
    return QJsonArray::fromStringList(categories_);
}

// Builds a table from a scenario or a saved state. The fields are read in a fixed order: the
// categories before the parameters that refer to them, the name before the figures whose error
// messages quote it, and the type before the value it describes.
SetParameters SetParameters::fromJson(const QJsonArray& categories, const QJsonArray& parameters, const QString& where)
{
    SetParameters s;
    for (const QJsonValue& c : categories)
        s.categories_ << pooled(c.toString());
    for (const QJsonValue& v : parameters) {
        QJsonObject o = v.toObject();
        SetParameter p;
        p.category = pooled(o.value(QLatin1String("category")).toString());
        p.name = pooled(o.value(QLatin1String("name")).toString());
        // A parameter with an unlisted category would never be returned by inCategory, which goes
        // by the category list.
        if (p.name.isEmpty() || !s.categories_.contains(p.category))
            throw ScenarioError((where + QStringLiteral(": a SET parameter needs a name and a listed category"))
                                    .toStdString());
        // A missing figure is 0.
        const auto figure = [&](const char* key, std::int64_t low, std::int64_t high) -> std::int64_t {
            const QJsonValue value = o.value(QLatin1String(key));
            return value.isUndefined()
                       ? 0
                       : scenarioNumber(value, where + QStringLiteral(": SET parameter %1 %2").arg(p.name,
                                                                                                 QLatin1String(key)),
                                        low, high);
        };
        constexpr std::int64_t Whole = std::int64_t(1) << 53; // what a JSON number holds exactly
        p.type = std::uint32_t(figure("type", 0, 4294967295LL));
        // Relies on Trigger having the highest type number. A new type numbered above it would be
        // refused here until the check is changed.
        if (p.type > Trigger)
            throw ScenarioError((where + QStringLiteral(": SET parameter %1 has an unknown type").arg(p.name))
                                    .toStdString());
        p.flags = std::uint32_t(figure("flags", 0, 4294967295LL));
        p.minimum = figure("minimum", -Whole, Whole);
        p.maximum = figure("maximum", -Whole, Whole);
        p.description = pooled(o.value(QLatin1String("description")).toString());
        if (p.type == String)
            p.text = o.value(QLatin1String("value")).toString();
        else
            p.value = figure("value", -Whole, Whole);
        s.parameters_ << p;
    }
    // Servers whose parameters are alike share one table until one changes.
    s.categories_ = pooled(s.categories_);
    s.parameters_ = pooledValue(s.parameters_, parameterListHash);
    return s;
}

} // namespace nwsim
