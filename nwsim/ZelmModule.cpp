/*
 * Runs commands on a simulated server at the times set in a data file kept on that server, judged
 * by the server's own clock. The helpers work out an event's days and times and from these its
 * next run. readFile fills in missing next runs, while runDue runs what has come due, logs it and
 * moves it on. Both save through writeBack, which keeps the last stamp per server in held_;
 * without an entry there, runDue calls readFile first. Service requests and clock changes both go
 * through runDue.
 */
#include "nwsim/ZelmModule.h"

#include "netware/schedformat/ZelmData.h"
#include "nwsim/ConsoleCommands.h"
#include "nwsim/SimState.h"
#include "platform/CodePages.h"
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/Roles.h"

namespace nwsim {

using namespace zelm;
namespace codes = nwwire::codes;

namespace {

const QString DataFile = QStringLiteral("SYS:SYSTEM\\ZELM.DAT");
const QString LogFile = QStringLiteral("SYS:ETC\\ZELM.LOG");
// Bounds the search for events that never match. It still spans a leap cycle: from 1 March 2024 to
// 29 February 2028 is 1460 days, within these 1464.
constexpr int SearchDays = 4 * 366;

// Expects d on or after start, which nextRun ensures by beginning no earlier than the start date.
bool dayMatches(const TSchEventObj& e, const QDate& start, const QDate& d)
{
    // At least 1, since a stored 0 would divide by zero below.
    const std::uint32_t interval = std::max<std::uint32_t>(1, e.U32(at::Interval));
    switch (e.EventKind()) {
    case Daily: return start.daysTo(d) % interval == 0;
    case Weekly: {
        if (!(e.U8(at::WeekDays) & (1u << (d.dayOfWeek() % 7))))
            return false;
        // Weeks count from the Sunday on or before the start, not from the start day. With a
        // Wednesday start and interval 2, the next Monday is 8 days from that Sunday, 8 / 7 = 1,
        // no match; the Monday after is 15 / 7 = 2, a match.
        const qint64 weeks = (start.addDays(-(start.dayOfWeek() % 7)).daysTo(d)) / 7;
        return weeks % interval == 0;
    }
    // The interval plays no part here. A month without the chosen day is passed over, not moved to
    // its last day.
    case Monthly:
        return (e.U32(at::MonthDays) & (1u << (d.day() - 1))) && (e.U16(at::Months) & (1u << (d.month() - 1)));
    case OneTime: return d == start;
    }
    return false;
}

// The times of the day the event runs, in order.
QList<QTime> timesOfDay(const TSchEventObj& e, const QTime& start)
{
    QList<QTime> times{start};
    if (e.U8(at::Repeat) == 0)
        return times;
    const int every = int(std::max<std::uint32_t>(1, e.U32(at::RepeatInterval)));
    const QTime end = e.RepeatEnd();
    const int startMin = start.hour() * 60 + start.minute();
    // Without a valid end the loop below adds nothing and only the start time remains.
    int endMin = end.isValid() ? end.hour() * 60 + end.minute() : startMin;
    if (endMin < startMin)
        endMin = 24 * 60 - 1; // a repetition past midnight ends with the day here
    // Start 08:10, every 20, end 09:00: minutes 510 and 530 are added, 550 is past 540, so the
    // runs are 08:10, 08:30 and 08:50.
    for (int m = startMin + every; m <= endMin; m += every)
        times << QTime(m / 60, m % 60);
    return times;
}

// The first run after `after` (strictly later); null when none.
QDateTime nextRun(const TSchEventObj& e, const QDateTime& after)
{
    const QDateTime start = e.Stamp(at::Start);
    if (!start.isValid())
        return {};
    const QDate endDate = e.HasEndDate() ? e.Date(at::EndDate) : QDate();
    const QList<QTime> times = timesOfDay(e, start.time());
    QDate d = std::max(start.date(), after.date());
    for (int i = 0; i < SearchDays; ++i, d = d.addDays(1)) {
        // The end date itself still counts as a day to run.
        if (endDate.isValid() && d > endDate)
            return {};
        if (!dayMatches(e, start.date(), d))
            continue;
        for (const QTime& t : times)
            if (QDateTime(d, t) > after)
                return QDateTime(d, t);
    }
    return {};
}

// The server clock's local time, seconds dropped.
QDateTime minuteOf(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}

} // namespace

ZelmModule::ZelmModule(SimState& state, std::unique_ptr<ServerFiles> files)
    : SimModule(state), files_(std::move(files))
{
}

QList<RoleRange> ZelmModule::roles() const
{
    // The flag marks the range as test control, so WireServer::route refuses it unless the server
    // was started with that option.
    return {{0x0B78, 0x0B7F, true}};
}

bool ZelmModule::loaded(const Server& server) const
{
    return server.system.nlms.findExtension(QLatin1String(ServiceName)) != nullptr;
}

// A missing file counts as an empty list and is created by the write below. One that cannot be
// parsed is left untouched, and the server's stamp is forgotten.
bool ZelmModule::readFile(Server& server)
{
    std::optional<ServerFile> file = files_->read(server, DataFile);
    TEventsData data;
    if (file) {
        try {
            data = TEventsData::Parse(file->data);
        } catch (const FormatError&) {
            held_.remove(server.name);
            return false;
        }
    }
    // nextRun looks strictly later, so a minute is taken off to keep the current one eligible: at
    // 10:05:30 the search starts from 10:04 and still finds 10:05.
    const QDateTime now = minuteOf(server.system.facts.now()).addSecs(-60);
    for (TSchEventObj& e : data.events) {
        if (e.State() == StateInvalid || (e.State() & StateExpired))
            continue;
        if (!e.Stamp(at::Start).isValid()) {
            e.SetU8(at::State, StateInvalid);
            continue;
        }
        // A next run already stored is kept even when it is past, so runDue can still catch up on
        // it.
        if (!e.Stamp(at::NextRun).isValid())
            e.SetStamp(at::NextRun, nextRun(e, now));
    }
    writeBack(server, data);
    return true;
}

void ZelmModule::writeBack(Server& server, TEventsData& data)
{
    std::uint32_t stamp = PackedStamp(server.system.facts.now());
    // Every write gets a stamp of its own, also within the same two seconds.
    if (held_.contains(server.name) && stamp <= held_[server.name].stamp)
        stamp = held_[server.name].stamp + 1;
    // The file may carry a stamp that held_ does not know, such as after the entry was removed;
    // the new one must differ from that too.
    if (data.savedAt == stamp)
        ++stamp;
    files_->write(server, DataFile, data.ToBytes(stamp));
    held_[server.name].stamp = stamp;
}

std::int32_t ZelmModule::serviceRequest(Server& server, const QByteArray& request, QByteArray& reply)
{
    if (request.size() != 1)
        return codes::INVALID_PARAMETER;
    // Comes first so that the stamp reported below already reflects any run that was due.
    runDue(server);
    switch (request[0]) {
    case 1:
        reply = QByteArray(4, '\0');
        return readFile(server) ? 0 : codes::GENERAL_FAILURE;
    case 2: {
        // -1, sent as four FF bytes, says that no file is held for this server. Otherwise the
        // stamp goes out low byte first.
        const std::int32_t stamp = held_.contains(server.name) ? std::int32_t(held_[server.name].stamp) : -1;
        reply = QByteArray(4, '\0');
        for (int i = 0; i < 4; ++i)
            reply[i] = char((std::uint32_t(stamp) >> (8 * i)) & 0xFF);
        return 0;
    }
    default: return codes::INVALID_PARAMETER;
    }
}

void ZelmModule::runDue(Server& server)
{
    if (!loaded(server)) {
        // Forgotten while the module is not loaded, so the next load reads the file afresh.
        held_.remove(server.name);
        return;
    }
    if (!held_.contains(server.name) && !readFile(server))
        return;
    // Read again on each call, so changes made to the file since the last one are taken in.
    std::optional<ServerFile> file = files_->read(server, DataFile);
    if (!file)
        return;
    TEventsData data;
    try {
        data = TEventsData::Parse(file->data);
    } catch (const FormatError&) {
        return;
    }
    const QDateTime now = server.system.facts.now();
    QByteArray log;
    bool ran = false;
    for (TSchEventObj& e : data.events) {
        const QDateTime next = e.Stamp(at::NextRun);
        if (!next.isValid() || next > now || e.State() == StateInvalid || (e.State() & StateExpired))
            continue;
        // Once, however many runs the clock skipped: the latest that was due.
        QDateTime due = next;
        // An hourly event due at 08:00 with the clock at 10:30 moves on to 10:00, runs once, and
        // is next due at 11:00.
        for (QDateTime later = nextRun(e, due); later.isValid() && later <= now; later = nextRun(e, later))
            due = later;
        console::runCommand(server, *files_, e.Command());
        log += platform::codepages::toAnsi(QStringLiteral("%1 %2: %3\r\n")
                                               .arg(due.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                                    e.Description(), e.Command()));
        e.SetStamp(at::LastRun, due);
        const QDateTime following = nextRun(e, due);
        e.SetStamp(at::NextRun, following);
        // Adds the flag to the state's other bits; from then on both readFile and this loop pass
        // the event over.
        if (!following.isValid())
            e.SetU8(at::State, e.State() | StateExpired);
        ran = true;
    }
    // With nothing run the file is not rewritten, so its stamp stays the same.
    if (!ran)
        return;
    writeBack(server, data);
    std::optional<ServerFile> old = files_->read(server, LogFile);
    files_->write(server, LogFile, (old ? old->data : QByteArray()) + log);
    state_.save(server);
}

std::int32_t ZelmModule::handle(std::uint16_t role, nwwire::Reader& args, nwwire::Writer&, Session&)
{
    if (static_cast<nwwire::Role>(role) != nwwire::Role::SimSchedulerClock)
        return codes::ERR_NCP_NOT_SUPPORTED;
    const QString name = args.name();
    const std::uint8_t mode = args.u8();
    // The low half comes first on the wire. The whole is signed, so mode 1 can also turn the clock
    // back.
    const std::uint64_t low = args.u32();
    const std::int64_t value = std::int64_t(low | (std::uint64_t(args.u32()) << 32));
    Server* server = state_.findServer(name);
    if (!server)
        return codes::NO_SERVER_ERROR;
    ServerFacts& facts = server->system.facts;
    if (mode == 0) {
        // value: the wanted local time as seconds of a UTC clock.
        const QDateTime wanted = QDateTime::fromSecsSinceEpoch(value, Qt::UTC);
        // Takes the date and time as they read and makes them local: 36000 becomes 10:00 on 1
        // January 1970 in whatever zone the host uses.
        const QDateTime local(wanted.date(), wanted.time());
        facts.clockOffsetSeconds = QDateTime::currentDateTime().secsTo(local);
    } else if (mode == 1) {
        facts.clockOffsetSeconds += value;
    } else {
        return codes::INVALID_PARAMETER;
    }
    // Events that the new time makes due run before the caller gets its answer.
    runDue(*server);
    // runDue saves only when something ran, but the changed offset must be kept either way.
    state_.save(*server);
    return 0;
}

} // namespace nwsim
