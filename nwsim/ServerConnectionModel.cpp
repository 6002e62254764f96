/*
 * Turns the connection part of a scenario into the tables a server works with and back, and
 * answers who is on a connection number, how idle it is and which files it holds. The small
 * readers at the top check type and range and throw a ScenarioError naming the place, so the
 * fromJson functions can cast down without checks of their own. Connection 0 is no entry of the
 * table and is treated apart. The counts in system.activity add to what the connections list
 * themselves.
 */
#include "nwsim/ServerConnectionModel.h"

#include "nwsim/ScenarioNumbers.h"

#include "nwsim/SimState.h"
#include "platform/nwwire/CompletionCodes.h"

#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace nwsim {

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw ScenarioError(text.toStdString());
}

// A number given as a JSON number or as a text ("0x41").
std::int64_t number(const QJsonObject& o, const char* key, const QString& where, std::int64_t fallback,
                    std::int64_t low, std::int64_t high)
{
    QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    std::int64_t n = 0;
    bool ok = false;
    if (v.isDouble()) {
        // Checked before the cast: a double outside the range has no value.
        const double d = v.toDouble();
        if (!(d >= double(low) && d <= double(high)))
            fail(QStringLiteral("%1: \"%2\" must be from %3 to %4").arg(where, QLatin1String(key)).arg(low).arg(high));
        // The range is already settled here, so this refuses fractions: 7.5 within 0 to 255 gets
        // past the test above and throws here.
        n = scenarioNumber(v, QStringLiteral("%1: %2").arg(where, QLatin1String(key)), low, high);
        ok = true;
    } else if (v.isString()) {
        // Base 0 follows the C prefixes: "0x41" and "65" both give 65, and "010" gives 8.
        n = v.toString().toLongLong(&ok, 0);
    }
    if (!ok)
        fail(QStringLiteral("%1: \"%2\" is not a number").arg(where, QLatin1String(key)));
    // Needed for numbers given as text, which have met no range check yet. The fallback returned
    // earlier without one, so a caller's default must itself fit the field.
    if (n < low || n > high)
        fail(QStringLiteral("%1: \"%2\" must be from %3 to %4").arg(where, QLatin1String(key)).arg(low).arg(high));
    return n;
}

// A missing key gives an empty string unless required; a key set to null is refused as no text,
// whereas number() takes null as missing.
QString text(const QJsonObject& o, const char* key, const QString& where, bool required = false)
{
    QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        if (required)
            fail(QStringLiteral("%1: \"%2\" is missing").arg(where, QLatin1String(key)));
        return {};
    }
    if (!v.isString())
        fail(QStringLiteral("%1: \"%2\" must be a text").arg(where, QLatin1String(key)));
    return v.toString();
}

bool flag(const QJsonObject& o, const char* key, const QString& where, bool fallback)
{
    QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isBool())
        fail(QStringLiteral("%1: \"%2\" must be true or false").arg(where, QLatin1String(key)));
    return v.toBool();
}

// The objects of a list; a ScenarioError for anything else.
QList<QJsonObject> objects(const QJsonObject& o, const char* key, const QString& where)
{
    QJsonValue v = o.value(QLatin1String(key));
    QList<QJsonObject> out;
    if (v.isUndefined())
        return out;
    if (!v.isArray())
        fail(QStringLiteral("%1: \"%2\" must be a list").arg(where, QLatin1String(key)));
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isObject())
            fail(QStringLiteral("%1: every entry of \"%2\" must be an object").arg(where, QLatin1String(key)));
        out << e.toObject();
    }
    return out;
}

// A server path: a volume, ':', then names.
QString serverPath(const QJsonObject& o, const char* key, const QString& where)
{
    QString p = text(o, key, where, true);
    int colon = p.indexOf(u':');
    // colon is -1 without a colon and 0 with an empty volume; the second test refuses a bare
    // volume: "SYS:" has its colon at 3 and a size of 4.
    if (colon <= 0 || p.size() == colon + 1)
        fail(QStringLiteral("%1: \"%2\" must read like SYS:SYSTEM\\AUTOEXEC.NCF").arg(where, QLatin1String(key)));
    return p;
}

QList<OpenFileEntry> readOpenFiles(const QJsonObject& o, const char* key, const QString& where)
{
    QList<OpenFileEntry> files;
    for (const QJsonObject& fo : objects(o, key, where)) {
        OpenFileEntry f;
        QString at = where + QStringLiteral(" open file");
        f.path = serverPath(fo, "path", at);
        if (fo.contains(QLatin1String("dosPath")))
            f.dosPath = serverPath(fo, "dosPath", at);
        f.access = static_cast<std::uint8_t>(number(fo, "access", at, 0x01, 0, 0xFF));
        f.lockType = static_cast<std::uint8_t>(number(fo, "lockType", at, 0, 0, 0xFF));
        f.lockFlag = static_cast<std::uint8_t>(number(fo, "lockFlag", at, 5, 0, 0xFF));
        files << f;
    }
    return files;
}

QJsonArray writeOpenFiles(const QList<OpenFileEntry>& files)
{
    QJsonArray out;
    for (const OpenFileEntry& f : files) {
        if (f.linkFileId != 0)
            continue; // held by a link, which ends with the simulator
        QJsonObject fo{{"path", f.path}, {"access", f.access}, {"lockType", f.lockType}, {"lockFlag", f.lockFlag}};
        // An empty dosPath must stay out: readOpenFiles would take the key as given, and
        // serverPath would throw on the empty text when the scenario is read again.
        if (!f.dosPath.isEmpty())
            fo.insert(QStringLiteral("dosPath"), f.dosPath);
        out << fo;
    }
    return out;
}

// Tells whether a name fits the 8.3 form. AUTOEXEC.NCF fits with 8 and 3 characters; "Quarterly
// Report.xlsx" fails on its base, its extension and its blank.
bool isShortName(const QString& name)
{
    int dot = name.indexOf(u'.');
    QString base = dot < 0 ? name : name.left(dot);
    QString ext = dot < 0 ? QString() : name.mid(dot + 1);
    return !base.isEmpty() && base.size() <= 8 && ext.size() <= 3 && !ext.contains(u'.') && !name.contains(u' ');
}

} // namespace

// Builds the details of one connection from its scenario entry. lastRequestMs is not read and
// stays -1, so idleSecondsOf starts from the scenario's connectionActivity.
ConnectionDetails ConnectionDetails::fromJson(const QJsonObject& o, const QString& where)
{
    ConnectionDetails d;
    d.loggedIn = flag(o, "loggedIn", where, true);
    QString login = text(o, "loginTime", where);
    if (!login.isEmpty()) {
        d.loginTime = QDateTime::fromString(login, Qt::ISODate);
        if (!d.loginTime.isValid())
            fail(where + QStringLiteral(": \"loginTime\" must read like 2024-05-06T07:45:00"));
    }
    // The byte totals may fill 48 bits, the width statisticsOf reports. A double holds whole
    // numbers up to 2^53 exactly, so none in this range is rounded.
    d.bytesRead = static_cast<quint64>(number(o, "bytesRead", where, 0, 0, 0xFFFFFFFFFFFFll));
    d.bytesWritten = static_cast<quint64>(number(o, "bytesWritten", where, 0, 0, 0xFFFFFFFFFFFFll));
    d.requests = static_cast<std::uint32_t>(number(o, "requests", where, 0, 0, 0xFFFFFFFFll));
    d.openFiles = readOpenFiles(o, "openFiles", where);
    for (const QJsonObject& lo : objects(o, "logicalLocks", where)) {
        QString at = where + QStringLiteral(" logical lock");
        LogicalLockEntry l;
        l.name = text(lo, "name", at, true);
        l.task = static_cast<std::uint16_t>(number(lo, "task", at, 1, 0, 0xFFFF));
        l.flags = static_cast<std::uint8_t>(number(lo, "flags", at, 0x01, 0, 0xFF));
        d.logicalLocks << l;
    }
    for (const QJsonObject& po : objects(o, "physicalLocks", where)) {
        QString at = where + QStringLiteral(" physical lock");
        PhysicalLockEntry p;
        p.path = serverPath(po, "path", at);
        p.task = static_cast<std::uint16_t>(number(po, "task", at, 1, 0, 0xFFFF));
        p.flags = static_cast<std::uint8_t>(number(po, "flags", at, 0x01, 0, 0xFF));
        p.lockType = static_cast<std::uint8_t>(number(po, "lockType", at, 0xFE, 0, 0xFF));
        p.start = static_cast<std::uint32_t>(number(po, "start", at, 0, 0, 0xFFFFFFFFll));
        p.length = static_cast<std::uint32_t>(number(po, "length", at, 0, 0, 0xFFFFFFFFll));
        d.physicalLocks << p;
    }
    for (const QJsonObject& so : objects(o, "semaphores", where)) {
        QString at = where + QStringLiteral(" semaphore");
        SemaphoreEntry s;
        s.name = text(so, "name", at, true);
        s.openCount = static_cast<std::uint16_t>(number(so, "openCount", at, 1, 0, 0xFFFF));
        s.value = static_cast<std::uint16_t>(number(so, "value", at, 0, 0, 0xFFFF));
        s.task = static_cast<std::uint16_t>(number(so, "task", at, 1, 0, 0xFFFF));
        d.semaphores << s;
    }
    QJsonValue inbox = o.value(QLatin1String("inbox"));
    for (const QJsonValue& m : inbox.toArray())
        d.inbox << m.toString();
    return d;
}

// Writes under the keys fromJson reads, replacing them in o and leaving its other keys alone.
// lastRequestMs is left out, as it counts on the clock of the running simulator.
void ConnectionDetails::writeJson(QJsonObject& o) const
{
    o.insert(QStringLiteral("loggedIn"), loggedIn);
    o.insert(QStringLiteral("loginTime"), loginTime.toString(Qt::ISODate));
    o.insert(QStringLiteral("bytesRead"), double(bytesRead));
    o.insert(QStringLiteral("bytesWritten"), double(bytesWritten));
    o.insert(QStringLiteral("requests"), double(requests));
    o.insert(QStringLiteral("openFiles"), writeOpenFiles(openFiles));
    QJsonArray logical, physical, sems;
    for (const LogicalLockEntry& l : logicalLocks)
        logical << QJsonObject{{"name", l.name}, {"task", l.task}, {"flags", l.flags}};
    for (const PhysicalLockEntry& p : physicalLocks)
        physical << QJsonObject{{"path", p.path},         {"task", p.task},          {"flags", p.flags},
                                {"lockType", p.lockType}, {"start", double(p.start)}, {"length", double(p.length)}};
    for (const SemaphoreEntry& s : semaphores)
        sems << QJsonObject{{"name", s.name}, {"openCount", s.openCount}, {"value", s.value}, {"task", s.task}};
    o.insert(QStringLiteral("logicalLocks"), logical);
    o.insert(QStringLiteral("physicalLocks"), physical);
    o.insert(QStringLiteral("semaphores"), sems);
    o.insert(QStringLiteral("inbox"), QJsonArray::fromStringList(inbox));
}

ServerConnSettings ServerConnSettings::fromJson(const QJsonObject& so, const QString& where)
{
    ServerConnSettings s;
    // With 0xFFFE connections and the server's own, the count in use that ServerConnLimits reports
    // is 65535, the most its 16 bits hold.
    s.maxConnections = static_cast<std::uint16_t>(number(so, "maxConnections", where, 250, 1, 0xFFFE));
    s.busyOpens = static_cast<std::uint32_t>(number(so, "busyOpens", where, 0, 0, 1000));
    QJsonValue agent = so.value(QLatin1String("agentProcesses"));
    QString at = where + QStringLiteral(" agentProcesses");
    // true or false sets present alone and keeps the other defaults. An object means present
    // unless it says otherwise, while a missing key leaves the struct's default, false; null falls
    // to the error below.
    if (agent.isBool()) {
        s.agent.present = agent.toBool();
    } else if (agent.isObject()) {
        QJsonObject ao = agent.toObject();
        s.agent.present = flag(ao, "present", at, true);
        s.agent.commandSeven = flag(ao, "commandSeven", at, true);
        s.agent.batchesAdvance = flag(ao, "batchesAdvance", at, true);
        s.agent.slowMs = static_cast<std::uint32_t>(number(ao, "slowMs", at, 0, 0, 10000));
    } else if (!agent.isUndefined()) {
        fail(at + QStringLiteral(": must be true, false or an object"));
    }
    s.serverOpenFiles = readOpenFiles(so, "serverOpenFiles", where);
    return s;
}

void ServerConnSettings::writeJson(QJsonObject& so) const
{
    so.insert(QStringLiteral("maxConnections"), maxConnections);
    so.insert(QStringLiteral("busyOpens"), double(busyOpens));
    so.insert(QStringLiteral("agentProcesses"), QJsonObject{{"present", agent.present},
                                                            {"commandSeven", agent.commandSeven},
                                                            {"batchesAdvance", agent.batchesAdvance},
                                                            {"slowMs", double(agent.slowMs)}});
    so.insert(QStringLiteral("serverOpenFiles"), writeOpenFiles(serverOpenFiles));
}

std::uint32_t idleSecondsOf(const Server& server, const ServerConnection& c)
{
    std::int64_t now = serverstats::simulatorMs();
    if (c.details.lastRequestMs >= 0)
        return static_cast<std::uint32_t>((now - c.details.lastRequestMs) / 1000);
    // Without a request so far, the scenario's idle time grows with the simulator's clock: 5 idle
    // minutes and 90500 ms of running give 300 + 90 = 390 seconds. The 64-bit sum is capped at
    // what the result can hold.
    std::int64_t idleAtStart = std::int64_t(server.system.activity.value(c.number).idleMinutes) * 60;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(idleAtStart + now / 1000, 0xFFFFFFFFll));
}

// With 2 files listed and 3 counted the result is 5, so it can exceed the length of the list
// openFilesOf returns.
std::uint32_t openFileCount(const Server& server, const ServerConnection& c)
{
    return static_cast<std::uint32_t>(c.details.openFiles.size()) + server.system.activity.value(c.number).openFiles;
}

std::uint32_t serverOpenFileCount(const Server& server)
{
    auto n = static_cast<std::uint32_t>(server.connSettings.serverOpenFiles.size());
    for (const ServerConnection& c : server.connections)
        n += openFileCount(server, c);
    return n;
}

ConnStatistics statisticsOf(const Server& server, const ServerConnection& c)
{
    ConnStatistics s;
    // 18.2 ticks make a second, so 10000 ms give 182, rounded to the nearest.
    s.sampleTicks = static_cast<std::uint32_t>(std::llround(serverstats::simulatorMs() * 18.2 / 1000.0));
    s.bytesRead = c.details.bytesRead & 0xFFFFFFFFFFFFull;
    s.bytesWritten = c.details.bytesWritten & 0xFFFFFFFFFFFFull;
    s.requests = c.details.requests;
    s.inactivitySeconds = idleSecondsOf(server, c);
    return s;
}

std::int32_t addServerConnection(Server& server, const QString& user, const QString& address,
                                 std::uint32_t& number)
{
    QList<std::uint32_t> taken;
    taken.reserve(server.connections.size());
    for (const ServerConnection& c : server.connections)
        taken << c.number;
    // The walk below needs ascending order, which the table does not keep: a freed number is taken
    // again by an entry at its end.
    std::sort(taken.begin(), taken.end());
    std::uint32_t lowest = 1; // the lowest number not taken
    for (std::uint32_t n : taken) {
        // With 1, 2 and 4 taken, lowest goes 1, 2, 3; then 4 is beyond it and 3 is free. Without a
        // gap the walk ends one past the highest number, which the limit below may refuse.
        if (n > lowest)
            break;
        if (n == lowest)
            ++lowest;
    }
    if (lowest > server.connSettings.maxConnections)
        return nwwire::codes::NO_FREE_CONNECTION_SLOTS;
    ServerConnection c{lowest, user, address, {}};
    c.details.lastRequestMs = serverstats::simulatorMs(); // idle from now on
    server.connections << c;
    number = lowest;
    return 0;
}

// The pointer leads into the connections list: adding or clearing a connection can move the
// entries, so look it up again afterwards.
ServerConnection* findServerConnection(Server& server, std::uint32_t number)
{
    for (ServerConnection& c : server.connections)
        if (c.number == number)
            return &c;
    return nullptr;
}

QList<std::uint32_t> connectionNumbers(const Server& server)
{
    QList<std::uint32_t> numbers{0};
    for (const ServerConnection& c : server.connections)
        numbers << c.number;
    std::sort(numbers.begin() + 1, numbers.end());
    return numbers;
}

// Connection 0 counts as in use though findServerConnection gives null for it, so a true here does
// not promise an entry.
bool connectionInUse(const Server& server, std::uint32_t number)
{
    if (number == 0)
        return true;
    for (const ServerConnection& c : server.connections)
        if (c.number == number)
            return true;
    return false;
}

QString leafName(const QString& name)
{
    int dot = name.indexOf(u'.');
    return (dot < 0 ? name : name.left(dot)).toUpper();
}

// Callers must tell three outcomes apart: nullopt for a free number, an empty object for a
// connection with nobody logged in, and a filled one otherwise. Connection 0 answers with the
// server's own name.
std::optional<ConnObject> connObject(SimState& state, Server& server, std::uint32_t number)
{
    if (number == 0)
        return ConnObject{server.name, 0x0400, 0};
    ServerConnection* c = findServerConnection(server, number);
    if (!c)
        return std::nullopt;
    if (c->user.isEmpty())
        return ConnObject{};
    ConnObject o;
    o.id = state.userId(server, c->user);
    o.name = leafName(c->user);
    o.type = 0x0100;
    // On a server without a tree the bindery tells the object's type, found by its id; 0x0100
    // stands when no entry matches.
    if (server.tree.isEmpty())
        for (const BinderyObject& b : server.bindery)
            if (b.id == o.id)
                o.type = b.type;
    return o;
}

const QList<OpenFileEntry>* openFilesOf(Server& server, std::uint32_t number)
{
    return mutableOpenFilesOf(server, number);
}

// Null means the number is not in use; a connection without open files gives an empty list. Like
// the entries themselves, the list must be fetched again after the table changes.
QList<OpenFileEntry>* mutableOpenFilesOf(Server& server, std::uint32_t number)
{
    if (number == 0)
        return &server.connSettings.serverOpenFiles;
    ServerConnection* c = findServerConnection(server, number);
    return c ? &c->details.openFiles : nullptr;
}

std::optional<QString> dosFormOf(const OpenFileEntry& f)
{
    if (!f.dosPath.isEmpty())
        return f.dosPath;
    // Each part after the volume must be an 8.3 name: Sys:System\autoexec.ncf gives
    // SYS:SYSTEM\AUTOEXEC.NCF. Empty parts are skipped, since isShortName would refuse them and a
    // doubled backslash would cost the path its DOS form.
    QString rest = f.path.mid(f.path.indexOf(u':') + 1);
    for (const QString& part : rest.split(u'\\', Qt::SkipEmptyParts))
        if (!isShortName(part))
            return std::nullopt;
    return f.path.toUpper();
}

bool namesFile(const OpenFileEntry& f, const QString& path)
{
    auto same = [&](const QString& p) { return p.compare(path, Qt::CaseInsensitive) == 0; };
    auto dos = dosFormOf(f);
    return same(f.path) || (dos && same(*dos));
}

QString pathForm(const OpenFileEntry& f, bool longNames)
{
    if (longNames)
        return f.path;
    return dosFormOf(f).value_or(f.path);
}

// Upper case lets paths that differ only in case count as one volume. Without a colon the whole
// path comes back, since left(-1) returns everything.
QString volumeOf(const QString& path)
{
    return path.left(path.indexOf(u':')).toUpper();
}

// The place in the list is the volume number: open files on DATA and APPS give SYS, APPS, DATA, so
// DATA is 2. Closing the last file on APPS makes it 1.
QStringList volumeNames(Server& server)
{
    QStringList names;
    auto add = [&](const QList<OpenFileEntry>& files) {
        for (const OpenFileEntry& f : files) {
            QString v = volumeOf(f.path);
            if (v != QLatin1String("SYS") && !names.contains(v))
                names << v;
        }
    };
    add(server.connSettings.serverOpenFiles);
    for (const ServerConnection& c : server.connections)
        add(c.details.openFiles);
    names.sort();
    names.prepend(QStringLiteral("SYS"));
    return names;
}

// Hashes the long path in upper case, so the DOS form plays no part. Clearing the top bit and
// setting the last keeps the number between 1 and 0x7FFFFFFF: a hash of 0x80000010 gives 0x11.
std::uint32_t entryNumberOf(const OpenFileEntry& f)
{
    // A fixed seed: the number must not change between two requests.
    return static_cast<std::uint32_t>(qHash(f.path.toUpper(), 0) & 0x7FFFFFFF) | 1;
}

// The number cannot be turned back into a path, so the open files are hashed until one matches. A
// file held several times is found at its first holder, the server's own list before the
// connections.
const OpenFileEntry* fileOfEntry(Server& server, std::uint32_t entry)
{
    auto find = [&](const QList<OpenFileEntry>& files) -> const OpenFileEntry* {
        for (const OpenFileEntry& f : files)
            if (entryNumberOf(f) == entry)
                return &f;
        return nullptr;
    };
    if (const OpenFileEntry* f = find(server.connSettings.serverOpenFiles))
        return f;
    for (const ServerConnection& c : server.connections)
        if (const OpenFileEntry* f = find(c.details.openFiles))
            return f;
    return nullptr;
}

bool clearServerConnection(SimState& state, Server& server, std::uint32_t number)
{
    if (number == 0)
        return false;
    qsizetype removed = server.connections.removeIf([&](const ServerConnection& c) { return c.number == number; });
    if (removed == 0)
        return false;
    // openFileCount and idleSecondsOf look the activity up by number, so an entry left behind
    // would pass its counts to the next connection given this number.
    if (server.system.activity.remove(number) > 0)
        state.save(server); // a new connection under the number starts afresh
    // The workstations keep tables of their own. They are told last, after the early returns, so
    // an unused number leaves them untouched.
    state.dropWorkstationConnection(server.name, number);
    return true;
}

} // namespace nwsim
