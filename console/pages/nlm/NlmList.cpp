/*
 * Builds the list of a server's loaded modules and keeps its totals. Load picks one of two
 * sources, the agent or the client calls, and the client path hands servers below 4.10 to an older
 * agent request. The paths fill the same objects, found by name without regard to case, and totals
 * are summed afterwards. Utilization is a separate step: it needs a loaded list and the portal
 * login, and changes only that one value.
 */
#include "console/pages/nlm/NlmList.h"

#include "counters/NlmProfiler.h"
#include "netware/AgentRequests.h"
#include "netware/BusyBracket.h"
#include "netware/ServerOperations.h"
#include "netware/client/ServerMgmtClient.h"

#include <algorithm>
#include <cstring>

namespace {

QDate ModuleDate(std::uint32_t year, std::uint32_t month, std::uint32_t day)
{
    if (int(year) <= 0)
        return {};
    return QDate(int(year), int(month), int(day)); // invalid when the server's date is
}

// Copying the bytes lets offset be unaligned. The caller must keep offset + 4 inside the buffer.
std::uint32_t Get32(const std::uint8_t* b, int offset)
{
    std::uint32_t v;
    std::memcpy(&v, b + offset, 4);
    return v; // little-endian, as the machine
}

} // namespace

void TNlmList::SetPortalLogin(const QString& user, const QString& password)
{
    portalUser_ = user;
    portalPassword_ = password;
}

// The pointer leads into objects_, so it is good only until the list is changed or loaded again.
TNlmObject* TNlmList::Find(const QString& name)
{
    for (TNlmObject& o : objects_)
        if (o.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

const TNlmObject* TNlmList::Find(const QString& name) const
{
    return const_cast<TNlmList*>(this)->Find(name);
}

// A module reported twice updates its first entry instead of adding another. The reference is good
// until the next add.
TNlmObject& TNlmList::FindOrAdd(const QString& name)
{
    if (TNlmObject* o = Find(name))
        return *o;
    TNlmObject o;
    o.Name = name;
    objects_ << o;
    return objects_.back();
}

// The comparison is case-sensitive, so callers pass upper-case texts. The name parts may stand
// anywhere: ABCFX2.NLM matches by FX2.NLM.
bool TNlmList::IsPatch(const QString& name, const QString& description)
{
    return name.contains(QLatin1String("FX.NLM")) || name.contains(QLatin1String("FIX.NLM")) ||
           description.contains(QLatin1String("PATCH")) || name.contains(QLatin1String("FX2.NLM")) ||
           name.contains(QLatin1String("FIX2.NLM"));
}

bool TNlmList::IsNovellModule(const TNlmObject& m)
{
    return m.Copyright.contains(QLatin1String("Novell")) || m.Copyright.contains(QLatin1String("NetWare")) ||
           m.Description.contains(QLatin1String("NetWare")) ||
           m.Name.compare(QLatin1String("SERVER.NLM"), Qt::CaseInsensitive) == 0 ||
           m.Name.compare(QLatin1String("LOADER.EXE"), Qt::CaseInsensitive) == 0;
}

void TNlmList::Load()
{
    {
        TBusyBracket busy;
        // The agent is used only if its extension is there and the version is at least 500;
        // otherwise the client calls serve.
        if (NCPExtensionExists(server_, QStringLiteral("TOVIK:STD5")) && GetServerVersion(server_) >= 500) {
            source_ = FromAgent;
            LoadFromAgent();
        } else {
            source_ = FromClient;
            LoadFromClient();
        }
    }
    UpdateTotals();
}

void TNlmList::UpdateTotals()
{
    // Both start from 0, so an empty list leaves no totals from the one before.
    totalMemory_ = 0;
    largestMemory_ = 0;
    for (const TNlmObject& o : objects_) {
        totalMemory_ += o.TotalMem();
        largestMemory_ = std::max(largestMemory_, o.TotalMem());
    }
}

void TNlmList::LoadFromAgent()
{
    // Cleared before the connection is opened: if that fails the list is empty, not stale.
    objects_.clear();
    ConnHandleScope scope(server_);
    if (!scope.isOpen())
        return;
    AgentGetNlmList(scope.handle(), [this](const TNlmInfo& info) {
        TNlmObject& o = FindOrAdd(info.Name.toUpper());
        o.Description = info.Description;
        o.Copyright = info.Copyright;
        o.Major = info.Values.MajorVersion;
        o.Minor = info.Values.MinorVersion;
        o.Revision = info.Values.Revision;
        o.Date = ModuleDate(info.Values.Year, info.Values.Month, info.Values.Day);
        o.Code = info.Values.CodeSize;
        o.Data = info.Values.DataSize;
        o.AllocMem = info.Values.AllocatedMemory;
        // A provisional number; AssignModuleNumbers overwrites it.
        o.NlmNum = int(objects_.size()) - 1;
    });
    AssignModuleNumbers();
    ClassifyTypes();
    MarkNovell();
}

void TNlmList::AssignModuleNumbers()
{
    QList<TServerNlm> names;
    GetServerNLMNames(server_, names);
    for (TNlmObject& o : objects_) {
        // Modules the server's name list does not contain keep -1.
        o.NlmNum = -1;
        for (const TServerNlm& n : names)
            if (n.Name.compare(o.Name, Qt::CaseInsensitive) == 0) {
                o.NlmNum = int(n.Number);
                break;
            }
    }
}

void TNlmList::ClassifyTypes()
{
    for (TNlmObject& o : objects_) {
        QString ext = o.Extension().toUpper();
        // The patch test comes first, so a patch is not typed by its extension.
        if (IsPatch(o.Name.toUpper(), o.Description.toUpper()))
            o.NlmType = nkPatch;
        else if (ext == QLatin1String(".LAN"))
            o.NlmType = nkLanDriver;
        else if (ext == QLatin1String(".NSS") || ext == QLatin1String(".DSK") || ext == QLatin1String(".HAM") ||
                 ext == QLatin1String(".CDM"))
            o.NlmType = nkDiskDriver;
        else if (ext == QLatin1String(".NAM"))
            o.NlmType = nkNameSpace;
        else
            o.NlmType = nkNlm;
    }
}

void TNlmList::MarkNovell()
{
    for (TNlmObject& o : objects_)
        o.Novell = IsNovellModule(o);
}

void TNlmList::LoadFromClient()
{
    objects_.clear();
    if (!IsServerVersionAtLeast(server_, 4, 10)) {
        LoadFromOldAgent();
        return;
    }
    ConnHandleScope scope(server_);
    if (!scope.isOpen())
        return;
    QList<std::uint32_t> numbers;
    std::uint32_t start = 0;
    // Fetches the numbers in batches. A count of 128 leads to another request from start + 128,
    // 127 or fewer ends the loop. An error also ends it, keeping the numbers read so far.
    for (;;) {
        std::uint8_t buffer[nwclient::NlmLoadedListSize] = {};
        if (nwclient::GetNLMLoadedList(scope.handle(), start, buffer) != 0)
            break;
        std::uint32_t count = Get32(buffer, 16);
        // A full batch means more follow; the buffer holds 128 numbers.
        bool more = count > 127;
        // The cap keeps the reads inside the batch: the count lies at byte 16, the numbers follow
        // from byte 20, and the last one read starts at 20 + 4 * 127 = 528.
        count = std::min<std::uint32_t>(count, 128);
        for (std::uint32_t i = 0; i < count; ++i)
            numbers << Get32(buffer, 20 + 4 * int(i));
        if (!more)
            break;
        start += 128;
    }
    for (std::uint32_t number : numbers) {
        QString fileName, description, copyright;
        nwclient::NlmInfoRecord info{};
        // A module whose details cannot be read is left out; the others still load.
        if (nwclient::GetNLMInfo(scope.handle(), number, fileName, description, copyright, info) != 0)
            continue;
        QString name = fileName.toUpper();
        bool patch = IsPatch(name, description.toUpper());
        TNlmObject& o = FindOrAdd(name);
        o.Major = info.majorVersion;
        o.Minor = info.minorVersion;
        o.Revision = info.revision;
        o.Date = ModuleDate(info.year, info.month, info.day);
        o.Description = description;
        o.Copyright = copyright;
        o.NlmNum = int(number);
        // A patch by name or description outranks the type the server reports.
        if (patch)
            o.NlmType = nkPatch;
        else if (info.type == 1)
            o.NlmType = nkLanDriver;
        else if (info.type == 2 || info.type == 8 || info.type == 9)
            o.NlmType = nkDiskDriver;
        else if (info.type == 3)
            o.NlmType = nkNameSpace;
        else
            o.NlmType = nkNlm;
    }
    MarkNovell();
}

void TNlmList::LoadFromOldAgent()
{
    // Asks by index until the first failure, or up to the limit.
    for (std::uint32_t index = 0; index < MaxOldServerModules; ++index) {
        NW_312_NLM_INFO info;
        if (AgentGetNlmInfo(server_, index, info) != 0)
            break;
        QString name = info.Name.toUpper();
        bool patch = IsPatch(name, QString());
        TNlmObject& o = FindOrAdd(name);
        o.Major = info.Major;
        o.Minor = info.Minor;
        o.Revision = info.Revision;
        o.Date = ModuleDate(info.Year, info.Month, info.Day);
        o.Description = info.Description;
        o.Copyright = info.ExtraText;
        o.NlmNum = -1;
        o.NlmType = patch ? nkPatch : o.Extension() == QLatin1String(".LAN") ? nkLanDriver : nkNlm;
    }
}

bool TNlmList::UpdateUtilization()
{
    // Without a profiler, a user or a version of at least 500 the old values stay untouched.
    if (!profiler_ || portalUser_.isEmpty() || GetServerVersion(server_) < 500)
        return false;
    int largest = 0;
    bool ok = false;
    try {
        TBusyBracket busy;
        // Zeroed first, so modules the profiler does not name show 0 rather than their last value.
        for (TNlmObject& o : objects_)
            o.Utilization = 0;
        profiler_->SetServer(server_);
        profiler_->SetCredentials(portalUser_, portalPassword_);
        if (profiler_->Refresh()) {
            ok = true;
            for (int i = 0; i < profiler_->GetCount(); ++i)
                if (TNlmObject* o = Find(profiler_->GetName(i))) {
                    o->Utilization = profiler_->GetValue(i);
                    largest = std::max(largest, o->Utilization);
                }
        }
    } catch (...) {
        ok = false;
    }
    // Set on failure too, so the maximum matches the values stored before the refresh broke off.
    largestUtilization_ = largest;
    return ok;
}
