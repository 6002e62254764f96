/*
 * Reads a server's SET categories and parameters and sets single values, over one of two routes
 * that useAgent picks by server version. Both routes deliver parameters as the same TSetRead list,
 * which the public reads then format or search. A parameter is tied to its category by position in
 * the server's list, so readCategory first turns a category name into a position. The enumerations
 * follow a sequence number and stop when it does not advance. No results are kept between calls;
 * the one state held here is the switch for hidden parameters.
 */
#include "netware/setparams/SetReads.h"

#include "foundation/Exception.h"
#include "netware/BusyBracket.h"
#include "netware/ServerOperations.h"
#include "netware/TickUtils.h"
#include "platform/CodePages.h"
#include "netware/client/ServerMgmtClient.h"

#include <QCollator>

#include <atomic>
#include <cstring>

namespace {

// Atomic because the default arguments of the reads load it anew at each call, on whatever thread
// makes the call.
std::atomic<bool> hiddenShown{false};

// No server has this many; a longer enumeration is a server that does
// not stop.
constexpr std::uint32_t MaxEntries = 4096;

bool useAgent(ConnRef ref)
{
    return GetServerVersion(ref) < 410;
}

bool keep(std::uint32_t flags, bool includeHidden)
{
    return includeHidden || !(flags & setflag::Hidden);
}

void libraryCategories(ConnRef ref, QStringList& list)
{
    ConnHandleScope h(ref);
    if (!h.isOpen())
        return;
    std::uint32_t sequence = 0;
    for (std::uint32_t n = 0; n < MaxEntries; ++n) {
        std::uint32_t count = 0, next = 0;
        QString name;
        if (nwclient::ScanSetCategory(h.handle(), sequence, count, next, name) != 0)
            break;
        list << name;
        // The name is stored before this test, so the last category is kept. With a count of 3 and
        // next values 1, 2, 3, the loop ends after the third name.
        if (next == 0 || next == count || next <= sequence)
            break;
        sequence = next;
    }
}

QList<TSetRead> libraryParameters(ConnRef ref, int wanted, bool includeHidden)
{
    QList<TSetRead> out;
    ConnHandleScope h(ref);
    if (!h.isOpen())
        return out;
    std::uint32_t sequence = 0;
    for (std::uint32_t n = 0; n < MaxEntries; ++n) {
        nwclient::SetParameterRecord r; // a cleared area each time
        if (nwclient::ScanSetParameter(h.handle(), sequence, r) != 0)
            break;
        const char* area = reinterpret_cast<const char*>(r.area);
        // The area holds the name, a zero byte and then the value: "Time Zone" has 9 characters,
        // so its value starts at offset 10. A name without a zero byte fills the area, and the
        // clamped offset then leaves the value empty.
        auto nameLength = qsizetype(strnlen(area, nwclient::SetNameValueSize));
        QByteArray value(area + std::min<qsizetype>(nameLength + 1, nwclient::SetNameValueSize),
                         nwclient::SetNameValueSize - std::min<qsizetype>(nameLength + 1, nwclient::SetNameValueSize));
        if (keep(r.flags, includeHidden) && (wanted < 0 || int(r.category) == wanted))
            out << TSetRead{TSetCmd(platform::codepages::fromAnsi(QByteArrayView(area, nameLength)),
                                    std::uint8_t(r.type), std::uint8_t(r.flags), value),
                            int(r.category)};
        // Unlike in the category scan, a next equal to count still leads to another call.
        if (r.next == 0 || r.next > r.count || r.next <= sequence)
            break;
        sequence = r.next;
    }
    return out;
}

QList<TSetRead> agentParameters(ConnRef ref, const QStringList& categories, int wanted, bool includeHidden)
{
    QList<TSetRead> out;
    for (int c = 0; c < categories.size(); ++c) {
        if (wanted >= 0 && c != wanted)
            continue;
        // Declared outside the inner loop because its Sequence carries the position from call to
        // call; each category begins with a new one.
        NW_312_SET_INFO info;
        for (std::uint32_t n = 0; n < MaxEntries; ++n) {
            std::uint32_t before = info.Sequence;
            // Cleared so that a call that leaves the name untouched reads as the end and does not
            // repeat the previous parameter.
            info.Name.clear();
            if (AgentGetSetParamInfo(ref, std::uint16_t(c), info) != 0 || info.Name.isEmpty())
                break;
            if (keep(info.Flags, includeHidden))
                out << TSetRead{TSetCmd(info.Name, std::uint8_t(info.Type), std::uint8_t(info.Flags), info.Value), c};
            if (info.Sequence <= before)
                break;
        }
    }
    return out;
}

// The position of the category, -1 when the server has none of that name;
// -2 for "" (all of them).
int positionOf(const QStringList& categories, const QString& category, Qt::CaseSensitivity cs)
{
    if (category.isEmpty())
        return -2;
    for (int i = 0; i < categories.size(); ++i)
        if (categories[i].compare(category, cs) == 0)
            return i;
    return -1;
}

// The agent is asked category by category and needs their list even for "", while the library
// enumerates everything in one run. When the categories cannot be read, a named category therefore
// gives nothing on either route, but "" can still give parameters through the library.
QList<TSetRead> readCategory(ConnRef ref, const QString& category, bool includeHidden)
{
    QStringList categories;
    bool agent = useAgent(ref);
    if (!category.isEmpty() || agent)
        ReadSetCategories(ref, categories);
    int wanted = positionOf(categories, category, agent ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (wanted == -1)
        return {};
    // Turns the -2 for all categories into the -1 the readers expect; the -1 for an unknown name
    // must have returned before this.
    wanted = std::max(wanted, -1);
    return agent ? agentParameters(ref, categories, wanted, includeHidden)
                 : libraryParameters(ref, wanted, includeHidden);
}

// Appends to list without clearing it. Each line owns a copy of its TSetCmd, so changing one
// leaves the reads alone.
void valueLines(const QList<TSetRead>& reads, TCmdList& list, bool trimmed)
{
    for (const TSetRead& r : reads)
        if (!r.Cmd.ValueText.isEmpty())
            list.Add(r.Cmd.Name + u'=' + (trimmed ? r.Cmd.ValueText.trimmed() : r.Cmd.ValueText),
                     std::make_shared<TSetCmd>(r.Cmd));
}

// Tests Unicode values, not code page bytes: U+0085 is caught, while the euro sign, U+20AC, passes
// although Windows-1252 stores it as 0x80.
bool hasControlCharacters(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return true;
    return false;
}

} // namespace

bool HiddenSetsShown()
{
    return hiddenShown;
}

void SetHiddenSetsShown(bool shown)
{
    hiddenShown = shown;
}

QList<TSetRead> ReadSetParameters(ConnRef ref, int wanted, bool includeHidden)
{
    if (!useAgent(ref))
        return libraryParameters(ref, wanted, includeHidden);
    QStringList categories;
    ReadSetCategories(ref, categories);
    return agentParameters(ref, categories, wanted, includeHidden);
}

QStringList GetSetCategories(ConnRef ref, bool sorted)
{
    QStringList read;
    ReadSetCategories(ref, read);
    QStringList out;
    // Compared exactly, so "Misc" and "MISC" both stay, although the sort ignores case.
    for (const QString& c : read)
        if (!out.contains(c))
            out << c;
    if (sorted) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(out.begin(), out.end(), collator);
    }
    return out;
}

void ReadSetCategories(ConnRef ref, QStringList& list)
{
    if (!useAgent(ref)) {
        libraryCategories(ref, list);
        return;
    }
    QStringList agent;
    AgentGetSetCategories(ref, agent);
    list << agent;
}

void GetSetParameters(ConnRef ref, const QString& category, TCmdList& list, bool includeHidden)
{
    list.Clear();
    for (const TSetRead& r : readCategory(ref, category, includeHidden))
        list.Add(r.Cmd.Name, std::make_shared<TSetCmd>(r.Cmd));
}

void GetSetParamValues(ConnRef ref, const QString& category, TCmdList& list, bool includeHidden)
{
    valueLines(readCategory(ref, category, includeHidden), list, false);
}

void GetAllSetParamValues(ConnRef ref, TCmdList& list, bool includeHidden)
{
    TBusyBracket busy;
    valueLines(readCategory(ref, QString(), includeHidden), list, true);
}

// Enumerates the parameters on every call. Blanks in the name count here, unlike in the help
// look-up.
std::optional<TSetCmd> FindSetParameter(ConnRef ref, const QString& name, bool includeHidden)
{
    for (const TSetRead& r : readCategory(ref, QString(), includeHidden))
        if (r.Cmd.Name.compare(name, Qt::CaseInsensitive) == 0)
            return r.Cmd;
    return std::nullopt;
}

// Ticks go out as a count ("1 Min" as 1092) and times as signed seconds, so a RawValue of
// 0xFFFFEAE8 becomes -5400. Blocks keep their text in bytes, 4096, where the library route sends
// the 8 units of RawValue.
QString AgentSetValueText(const TSetCmd& cmd)
{
    switch (cmd.Type) {
    case settype::Ticks: return QString::number(TextToTicks(cmd.ValueText));
    case settype::Time: return QString::number(std::int32_t(cmd.RawValue));
    default: return cmd.ValueText;
    }
}

bool ApplySetParameter(TSetCmd& cmd, ConnRef ref)
{
    // A type past Trigger has no known form to send and is refused before the server is contacted.
    if (cmd.Type > settype::Trigger)
        return false;
    if (useAgent(ref)) {
        try {
            QString line = QStringLiteral("Set ") + cmd.Name + u'=' + AgentSetValueText(cmd);
            if (hasControlCharacters(line))
                return false;
            return AgentExecuteNCF(ref, line) == 0;
        } catch (const Exception&) {
            return false; // a text the request cannot hold, a time that does not read
        }
    }
    ConnHandleScope h(ref);
    if (!h.isOpen())
        return false;
    switch (cmd.Type) {
    case settype::Number:
    case settype::Blocks:
    case settype::Time: return nwclient::SetSetParameterNumber(h.handle(), cmd.Name, cmd.RawValue) == 0;
    case settype::OnOff:
    case settype::Trigger:
        // ON goes out as one byte of value 1, OFF as no bytes at all.
        return nwclient::SetSetParameterText(h.handle(), cmd.Name, cmd.RawValue ? QByteArray(1, '\x01') : QByteArray()) ==
               0;
    case settype::Ticks: {
        try {
            // RawValue takes the new ticks before the server answers; ValueText is rewritten only
            // once it has accepted them.
            cmd.RawValue = std::uint32_t(TextToTicks(cmd.ValueText));
        } catch (const Exception&) {
            return false;
        }
        if (nwclient::SetSetParameterNumber(h.handle(), cmd.Name, cmd.RawValue) != 0)
            return false;
        cmd.ValueText = TicksToText(std::int32_t(cmd.RawValue));
        return true;
    }
    case settype::Text:
        return nwclient::SetSetParameterText(h.handle(), cmd.Name, platform::codepages::toAnsi(cmd.ValueText)) == 0;
    default: return false;
    }
}
