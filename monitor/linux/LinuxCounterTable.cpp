/*
 * Turns the collection script's tagged output into counter lists and answers value, rate and
 * instance queries from them. Parse finds the stats element, takes the table lock and lets a Pass
 * walk the groups; the group methods compute derived figures and file them through Report, which
 * creates or reuses the list for an object and instance. The sys group goes first because it sets
 * the sample time that Report stamps on the lists. Queries split a path and read the matching list
 * under the same lock. Lists survive from pass to pass, which gives Rate a previous value to
 * compare with.
 */
#include "monitor/linux/LinuxCounterTable.h"

#include "foundation/HTMLParser.h"

#include <utility>
#include <vector>

namespace {

using Counters = std::vector<std::pair<QString, qint64>>;

// Filing and lookup must both build their map keys here, otherwise a list filed as "Memory" would
// not be found as "memory".
QString folded(const QString& name) { return name.toCaseFolded(); }

// Every number of the output is a decimal integer; anything else is 0.
qint64 number(const TTagNode& node, const char* attribute)
{
    bool ok = false;
    const qint64 value = node.Attributes().GetValue(QLatin1String(attribute)).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QString text(const TTagNode& node, const char* attribute)
{
    return node.Attributes().GetValue(QLatin1String(attribute));
}

// Division truncates toward zero, so the remainder decides whether to step one further away from
// zero; a tie steps only when q is odd. 25/10 stays 2, 35/10 becomes 4. The direction comes from
// num, since q may be 0: -3/4 has q = 0 and gives -1. den must be positive.
__int128 roundDiv(__int128 num, __int128 den)
{
    __int128 q = num / den;
    const __int128 r = num % den;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > den || (twice == den && (q & 1) != 0))
        q += num < 0 ? -1 : 1;
    return q;
}

// round(part x 100 / total), the product taken wider than 64 bits.
qint64 percent(qint64 part, qint64 total) { return qint64(roundDiv(__int128(part) * 100, total)); }

bool isElement(const THierarchyNode* node) { return node && node->Kind() == TagKind::Element; }

// Searches by name through FindNodes and keeps the element nodes only. The pointers belong to the
// parsed tree, so they must not outlive the parser in Parse.
std::vector<const TTagNode*> descendants(TTagNode& node, const QString& name)
{
    TTagNodeList list;
    node.FindNodes(name, list);
    std::vector<const TTagNode*> result;
    for (int i = 0; i < list.Count(); ++i)
        if (TTagNode* tag = list.GetTag(i); tag && tag->Kind() == TagKind::Element)
            result.push_back(tag);
    return result;
}

} // namespace

TLinuxCountersList::TLinuxCountersList(const QString& object, const QString& instance)
{
    SetName(object);
    SetParameterText(instance);
}

bool TLinuxCountersList::Value(const QString& counter, qint64& value) const
{
    const int i = IndexOf(counter);
    if (i < 0 || !Data(i).hasValue)
        return false;
    value = Data(i).value;
    return true;
}

// False means the counter is unknown or was never set; a known counter without a usable time span
// answers true with rate 0. For example, a change of 1200 over 60400 ms is divided by 60 rounded
// seconds and gives 20.
bool TLinuxCountersList::Rate(const QString& counter, qint64& rate) const
{
    const int i = IndexOf(counter);
    if (i < 0 || !Data(i).hasValue)
        return false;
    rate = 0;
    // After the first sample there is nothing to compare with, so the rate stays 0.
    if (PreviousSampleTick() == 0)
        return true;
    const quint32 current = SampleTick(), previous = PreviousSampleTick();
    // The ticks are unsigned, so the smaller is taken from the larger; a plain current - previous
    // would become a huge span when the clock reads lower than before.
    const qint64 span = current > previous ? qint64(current - previous) : qint64(previous - current);
    const qint64 seconds = TLinuxCounterTable::RoundDiv(span, 1000);
    const TStatData& data = Data(i);
    // A counter whose updated flag is not set counts as unchanged, so an old difference is not
    // reported again.
    const qint64 change = data.updated ? data.value - data.previousValue : 0;
    // A span of 500 ms or less rounds to 0 seconds; the test avoids the division and leaves the
    // rate at 0.
    if (seconds != 0)
        rate = TLinuxCounterTable::RoundDiv(change, seconds);
    return true;
}

// One parse: reads the tree and files each group under the table's lock.
class TLinuxCounterTable::Pass {
public:
    explicit Pass(TLinuxCounterTable& table) : table_(table) {}

    // Callers hold the table's lock through Parse. Nothing is removed here: an instance absent
    // from a later output keeps its list until Reset.
    void Report(const QString& object, const QString& instance, const Counters& counters)
    {
        const QString key = folded(object);
        auto found = table_.objects_.find(key);
        if (found == table_.objects_.end()) {
            found = table_.objects_.insert(key, Object{object, {}});
        }
        // The map's operator[] inserts an empty pointer for a new key, which the next test fills.
        // The list keeps the spelling of its first report, while the key is case-folded.
        auto& list = found->instances[folded(instance)];
        if (!list)
            list = std::make_shared<TLinuxCountersList>(object, instance);
        list->BeginSample();
        list->Lock();
        // This is the server's uptime clock, not the local time, so delays in fetching the output
        // do not distort the rates.
        list->SetSampleTick(table_.sampleTime_);
        for (const auto& [name, value] : counters)
            list->SetValue(name, value);
        list->Unlock();
    }

    void System(const TTagNode& sys)
    {
        const qint64 uptime = number(sys, "ut");
        // Without a positive uptime the previous sample time stays in force. The remainder always
        // fits 32 bits: 4294967296 ms becomes 1. The Uptime counter below keeps the full value.
        if (uptime > 0)
            table_.sampleTime_ = quint32(quint64(uptime) % 4294967295ULL);
        table_.distribution_ = text(sys, "di");
        table_.kernel_ = text(sys, "kv");
        table_.hostName_ = text(sys, "nm");
        Report(QStringLiteral("System"), QStringLiteral("-"),
               {{QStringLiteral("Uptime"), uptime}, {QStringLiteral("Users"), number(sys, "us")}});
    }

    void Tasks(const TTagNode& node)
    {
        const qint64 ru = number(node, "ru"), sl = number(node, "sl"), st = number(node, "st"),
                     un = number(node, "un");
        Report(QStringLiteral("Processes"), QStringLiteral("-"),
               {{QStringLiteral("Running"), ru},
                {QStringLiteral("Sleeping"), sl},
                {QStringLiteral("Stopped"), st},
                {QStringLiteral("Undead"), un},
                {QStringLiteral("Total"), ru + sl + st + un}});
    }

    void Memory(const TTagNode& node)
    {
        const qint64 fr = number(node, "fr"), us = number(node, "us"), bu = number(node, "bu"),
                     ca = number(node, "ca");
        // The used figure includes buffers and cache, which are moved to the available side for
        // the process view. With fr 200, us 800, bu 100 and ca 300, the total is 1000, processes
        // use 400 and 600 is available to them.
        const qint64 total = fr + us, byProcesses = us - bu - ca, forProcesses = fr + bu + ca;
        Counters counters{{QStringLiteral("Available Bytes"), fr},
                          {QStringLiteral("Used Bytes"), us},
                          {QStringLiteral("Buffers Bytes"), bu},
                          {QStringLiteral("Cache Bytes"), ca},
                          {QStringLiteral("Total Bytes"), total},
                          {QStringLiteral("Used Bytes by Processes"), byProcesses},
                          {QStringLiteral("Available Bytes for Processes"), forProcesses}};
        // With a zero total, as when the attributes are missing, the percentages are left out
        // rather than divided by zero.
        if (total > 0) {
            counters.insert(counters.end(), {{QStringLiteral("% Used"), percent(us, total)},
                                             {QStringLiteral("% Available"), percent(fr, total)},
                                             {QStringLiteral("% Used by Processes"), percent(byProcesses, total)},
                                             {QStringLiteral("% Available for Processes"), percent(forProcesses, total)}});
        }
        Report(QStringLiteral("Memory"), QStringLiteral("-"), counters);
    }

    void Swap(const TTagNode& node)
    {
        const qint64 fr = number(node, "fr"), us = number(node, "us"), total = fr + us;
        Counters counters{{QStringLiteral("Available Bytes"), fr},
                          {QStringLiteral("Used Bytes"), us},
                          {QStringLiteral("Total Bytes"), total}};
        if (total > 0) {
            counters.insert(counters.end(), {{QStringLiteral("% Available"), percent(fr, total)},
                                             {QStringLiteral("% Used"), percent(us, total)}});
        }
        Report(QStringLiteral("Swap"), QStringLiteral("-"), counters);
    }

    void Processor(const TTagNode& node)
    {
        // An element without an id is filed as the sum over all processors; this is how the
        // enclosing cpus element gets its instance name.
        QString id = text(node, "id");
        if (id.isEmpty())
            id = QStringLiteral("_Total");
        const qint64 us = number(node, "us"), sy = number(node, "sy"), ni = number(node, "ni"),
                     il = number(node, "il"), hw = number(node, "hw"), sw = number(node, "sw"),
                     io = number(node, "io");
        // The figures are shares of their own sum, whatever their unit. With us 30, sy 10, il 160
        // and the rest 0, the total is 200: user 15, system 5, idle 80 and utilization 100 - 80 =
        // 20.
        const qint64 total = us + sy + ni + il + hw + sw + io;
        Counters counters;
        if (total > 0) {
            counters = {{QStringLiteral("% User Time"), percent(us, total)},
                        {QStringLiteral("% System Time"), percent(sy, total)},
                        {QStringLiteral("% Nice Time"), percent(ni, total)},
                        {QStringLiteral("% Idle Time"), percent(il, total)},
                        {QStringLiteral("% IO Wait Time"), percent(io, total)},
                        {QStringLiteral("% HW Interrupt Time"), percent(hw, total)},
                        {QStringLiteral("% SW Interrupt Time"), percent(sw, total)},
                        {QStringLiteral("% Utilization"), 100 - percent(il, total)}};
        }
        // This also runs with no counters when the total is 0, so the instance is still listed and
        // its sample time set.
        Report(QStringLiteral("Processor"), id, counters);
    }

    void Processors(TTagNode& cpus)
    {
        // The cpus element carries the summed figures in its own attributes; its direct cpu
        // children follow as single processors.
        Processor(cpus);
        for (int i = 0; i < cpus.ChildCount(); ++i) {
            const THierarchyNode* child = cpus.GetChild(i);
            if (isElement(child) && child->Name().compare(QLatin1String("cpu"), Qt::CaseInsensitive) == 0)
                Processor(static_cast<const TTagNode&>(*child));
        }
    }

    void Network(TTagNode& net)
    {
        // The two arrays run in parallel, and the totals below pick entries by position (1 and 7
        // for bytes, 2 and 8 for packets), so an entry added or moved must change in both arrays
        // and in those indexes.
        static const char* const attributes[] = {"tca", "rb", "rp", "rd", "re", "ro", "rf",
                                                 "tb",  "tp", "te", "td", "to", "tco"};
        static const char* const names[] = {"Carrier Losses",          "Bytes Received",
                                            "Packets Received",        "Packets Received Dropped",
                                            "Packets Received Errors", "Packets RX Buffer Errors",
                                            "Packets RX Framing Errors", "Bytes Sent",
                                            "Packets Sent",            "Packets Sent Errors",
                                            "Packets Sent Dropped",    "Packets TX Buffer Errors",
                                            "Packets TX Collisions"};
        constexpr int count = int(std::size(attributes));
        qint64 sums[count] = {};
        auto interfaceCounters = [&](const qint64* values) {
            Counters counters;
            for (int i = 0; i < count; ++i)
                counters.emplace_back(QLatin1String(names[i]), values[i]);
            // rp + tp and rb + tb
            counters.emplace_back(QStringLiteral("Packets Total"), values[2] + values[8]);
            counters.emplace_back(QStringLiteral("Bytes Total"), values[1] + values[7]);
            return counters;
        };
        // Interfaces are taken from what FindNodes returns for the whole group. One without a name
        // is skipped before the summing, so it does not count in _Total either.
        for (const TTagNode* item : descendants(net, QStringLiteral("int"))) {
            const QString name = text(*item, "nm");
            if (name.isEmpty())
                continue;
            qint64 values[count];
            for (int i = 0; i < count; ++i) {
                values[i] = number(*item, attributes[i]);
                sums[i] += values[i];
            }
            Report(QStringLiteral("Network Interface"), name, interfaceCounters(values));
        }
        // Filed even when no interface was found; all its counters are then 0.
        Report(QStringLiteral("Network Interface"), QStringLiteral("_Total"), interfaceCounters(sums));
        for (int i = 0; i < net.ChildCount(); ++i) {
            const THierarchyNode* child = net.GetChild(i);
            if (isElement(child) && child->Name().compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0) {
                const auto& tcp = static_cast<const TTagNode&>(*child);
                Report(QStringLiteral("TCP"), QStringLiteral("-"),
                       {{QStringLiteral("Sockets Listening"), number(tcp, "sl")},
                        {QStringLiteral("Sockets Connected"), number(tcp, "se")},
                        {QStringLiteral("Sockets Closing"), number(tcp, "sw")},
                        {QStringLiteral("Sockets Total"), number(tcp, "ts")}});
                // Only the first tcp child counts; a second one would overwrite the same single
                // instance.
                break;
            }
        }
    }

    void Volumes(TTagNode& vols)
    {
        auto volume = [&](const QString& instance, qint64 free, qint64 used) {
            Counters counters{{QStringLiteral("Free Bytes"), free},
                              {QStringLiteral("Used Bytes"), used},
                              {QStringLiteral("Total Bytes"), free + used}};
            // Rounding is half to even: 1 free and 7 used are 12.5 and 87.5 percent, filed as 12
            // and 88.
            if (free + used > 0) {
                counters.insert(counters.end(), {{QStringLiteral("% Used Space"), percent(used, free + used)},
                                                 {QStringLiteral("% Free Space"), percent(free, free + used)}});
            }
            Report(QStringLiteral("Volume"), instance, counters);
        };
        qint64 freeSum = 0, usedSum = 0;
        for (const TTagNode* item : descendants(vols, QStringLiteral("vol"))) {
            const QString mount = text(*item, "mn");
            if (mount.isEmpty())
                continue;
            // Both figures are scaled by 1024 before summing, so each volume and _Total are in
            // bytes.
            const qint64 free = number(*item, "fr") * 1024, used = number(*item, "us") * 1024;
            freeSum += free;
            usedSum += used;
            volume(mount, free, used);
        }
        volume(QStringLiteral("_Total"), freeSum, usedSum);
    }

    void Users(TTagNode& users)
    {
        qint64 processes = 0, cpu = 0;
        for (const TTagNode* item : descendants(users, QStringLiteral("usr"))) {
            const QString name = text(*item, "nm");
            if (name.isEmpty())
                continue;
            const qint64 pc = number(*item, "pc"), cu = number(*item, "cu");
            processes += pc;
            // The raw figures are summed and rounded once at the end, so _Total can differ from
            // the sum of the users' values: three users with cu 4 each show 0, but their sum of 12
            // shows 1.
            cpu += cu;
            Report(QStringLiteral("User"), name,
                   {{QStringLiteral("Process Count"), pc}, {QStringLiteral("% CPU Utilization"), RoundDiv(cu, 10)}});
        }
        Report(QStringLiteral("User"), QStringLiteral("_Total"),
               {{QStringLiteral("Process Count"), processes},
                {QStringLiteral("% CPU Utilization"), RoundDiv(cpu, 10)}});
    }

private:
    TLinuxCounterTable& table_;
};

TLinuxCounterTable::TLinuxCounterTable() = default;

TLinuxCounterTable::~TLinuxCounterTable() = default;

qint64 TLinuxCounterTable::RoundDiv(qint64 num, qint64 den) { return qint64(roundDiv(num, den)); }

bool TLinuxCounterTable::Parse(const QString& output)
{
    THTMLParser parser;
    parser.Parse(output);
    TTagNodeList found;
    parser.Root().FindNodes(QStringLiteral("stats"), found);
    TTagNode* stats = nullptr;
    for (int i = 0; i < found.Count() && !stats; ++i)
        if (TTagNode* tag = found.GetTag(i); tag && tag->Kind() == TagKind::Element)
            stats = tag;
    // Returning before the lock is taken leaves the earlier pass's data untouched.
    if (!stats)
        return false;

    // Held to the end of the pass, so readers see either the old figures or the complete new ones,
    // never a mixture of groups.
    TXLocker hold(lock_);
    Pass pass(*this);
    // Handled ahead of the loop wherever it stands in the output, since the other groups are
    // stamped with the sample time it sets. The loop has no branch for sys, so it is not filed
    // twice.
    const int sys = stats->IndexOfChild(QStringLiteral("sys"));
    if (sys >= 0 && isElement(stats->GetChild(sys)))
        pass.System(static_cast<TTagNode&>(*stats->GetChild(sys)));
    for (int i = 0; i < stats->ChildCount(); ++i) {
        THierarchyNode* child = stats->GetChild(i);
        if (!isElement(child))
            continue;
        auto& node = static_cast<TTagNode&>(*child);
        const QString name = node.Name().toLower();
        if (name == QLatin1String("tasks"))
            pass.Tasks(node);
        else if (name == QLatin1String("mem"))
            pass.Memory(node);
        else if (name == QLatin1String("swap"))
            pass.Swap(node);
        else if (name == QLatin1String("cpus"))
            pass.Processors(node);
        else if (name == QLatin1String("net"))
            pass.Network(node);
        else if (name == QLatin1String("vols"))
            pass.Volumes(node);
        else if (name == QLatin1String("users"))
            pass.Users(node);
    }
    return true;
}

// The sample time is not cleared: SampleTime goes on answering the last one until a pass brings a
// positive uptime.
void TLinuxCounterTable::Reset()
{
    TXLocker hold(lock_);
    objects_.clear();
    distribution_.clear();
    kernel_.clear();
    hostName_.clear();
}

// "Memory|% Used" and "Memory|% Used|" both give the instance "-"; one part or more than three is
// refused. The outputs may already be written when the answer is false, so callers must not use
// them then.
bool TLinuxCounterTable::SplitPath(const QString& path, QString& object, QString& counter, QString& instance)
{
    const QStringList parts = path.split(QLatin1Char('|'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    object = parts[0];
    counter = parts[1];
    instance = parts.size() == 3 && !parts[2].isEmpty() ? parts[2] : QStringLiteral("-");
    return !object.isEmpty() && !counter.isEmpty();
}

// The caller must hold lock_ and use the pointer only while holding it, because the table owns the
// list and Reset may free it.
TLinuxCountersList* TLinuxCounterTable::Find(const QString& object, const QString& instance) const
{
    const auto found = objects_.constFind(folded(object));
    if (found == objects_.constEnd())
        return nullptr;
    const auto list = found->instances.constFind(folded(instance));
    return list == found->instances.constEnd() ? nullptr : list->get();
}

// The answer -1 also stands for a malformed path, and cannot be told from a counter whose value
// really is -1.
qint64 TLinuxCounterTable::GetValue(const QString& path) const
{
    QString object, counter, instance;
    if (!SplitPath(path, object, counter, instance))
        return -1;
    TXLocker hold(lock_);
    qint64 value = -1;
    const TLinuxCountersList* list = Find(object, instance);
    return list && list->Value(counter, value) ? value : -1;
}

qint64 TLinuxCounterTable::GetRate(const QString& path) const
{
    QString plain = path;
    // "Network Interface|Bytes Sent/sec|eth0" becomes "Network Interface|Bytes Sent|eth0", the
    // name under which the counter is filed. The match is case-sensitive, and a path without the
    // suffix gives the rate too.
    const int suffix = plain.indexOf(QLatin1String("/sec"));
    if (suffix >= 0)
        plain.remove(suffix, 4);
    QString object, counter, instance;
    if (!SplitPath(plain, object, counter, instance))
        return -1;
    TXLocker hold(lock_);
    qint64 rate = -1;
    const TLinuxCountersList* list = Find(object, instance);
    return list && list->Rate(counter, rate) ? rate : -1;
}

void TLinuxCounterTable::GetInstances(const QString& object, QStringList& list) const
{
    list.clear();
    TXLocker hold(lock_);
    const auto found = objects_.constFind(folded(object));
    if (found == objects_.constEnd())
        return;
    // The map iterates in the order of its case-folded keys, which gives the sorting; the names
    // returned keep the spelling from the output.
    for (const auto& instance : found->instances)
        list.append(instance->Parameter());
}

quint32 TLinuxCounterTable::SampleTime() const
{
    TXLocker hold(lock_);
    return sampleTime_;
}

// Like the two getters after it, this returns its own QString made under the lock, so a later pass
// can replace the member without affecting the caller.
QString TLinuxCounterTable::Distribution() const
{
    TXLocker hold(lock_);
    return distribution_;
}

QString TLinuxCounterTable::Kernel() const
{
    TXLocker hold(lock_);
    return kernel_;
}

QString TLinuxCounterTable::HostName() const
{
    TXLocker hold(lock_);
    return hostName_;
}
