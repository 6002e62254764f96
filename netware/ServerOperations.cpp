#include "netware/ServerOperations.h"

#include "netware/AgentTransport.h"
#include "netware/BusyBracket.h"
#include "netware/Connections.h"
#include "netware/NDSContext.h"
#include "netware/NWErrors.h"
#include "netware/client/DirectoryClient.h"
#include "netware/ServerFiles.h"
#include "platform/CodePages.h"
#include "netware/client/ServerInfoClient.h"
#include "netware/client/ServerMgmtClient.h"
#include "platform/nwwire/AgentOpcodes.h"

#include <QRandomGenerator>
#include <cmath>
#include <iterator>

using agent::Get32;
using agent::Put32;

namespace {

namespace std5 = nwwire::agent::std5;

constexpr int TextRequestLength = 258;
constexpr int TextRequestMax = 256;
// The agent's list on old servers has at most 201 NLMs.
constexpr std::uint32_t LastAgentNlmIndex = 200;
constexpr std::uint32_t ListBatch = 128;
// Enough rounds for 65536 modules: a server that always claims a full
// batch cannot keep the loop going.
constexpr int MaxListRounds = 512;
constexpr int MaxBinderyScan = 65536;
constexpr std::uint16_t FileServerType = 1024;
constexpr std::uint16_t TreeAdvertisementType = 30722;
constexpr int TreeNameField = 32;
constexpr int NcfNameAttempts = 8;

bool containsNoCase(const QStringList& list, const QString& text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

// Calls visit(number, fileName, description, info) for every module of
// the library's list, 128 numbers per call.
template <class Visit>
void forEachLoadedModule(ConnRef ref, Visit visit)
{
    agent::HandleScope h(ref);
    if (!h.isOpen())
        return;
    std::uint32_t start = 0;
    for (int round = 0; round < MaxListRounds; ++round) {
        std::uint8_t buffer[nwclient::NlmLoadedListSize] = {};
        if (nwclient::GetNLMLoadedList(h.handle(), start, buffer) != 0)
            return;
        QByteArray data(reinterpret_cast<const char*>(buffer), sizeof buffer);
        std::uint32_t count = Get32(data, 16);
        std::uint32_t take = std::min(count, ListBatch);
        for (std::uint32_t i = 0; i < take; ++i) {
            std::uint32_t number = Get32(data, 20 + 4 * qsizetype(i));
            QString fileName, name, copyright;
            nwclient::NlmInfoRecord info{};
            if (nwclient::GetNLMInfo(h.handle(), number, fileName, name, copyright, info) == 0)
                visit(number, fileName, name, info);
        }
        if (count < ListBatch)
            return;
        start += ListBatch;
    }
}

QString listLine(const QString& name, const QString& version, std::uint32_t month, std::uint32_t day,
                 std::uint32_t year, const QString& description)
{
    return name + u'=' +
           QStringLiteral("%1,%2/%3/%4,%5")
               .arg(version)
               .arg(month, 2, 10, QLatin1Char('0'))
               .arg(day, 2, 10, QLatin1Char('0'))
               .arg(year)
               .arg(description);
}

QString uniqueNcfName()
{
    return QStringLiteral("KL%1.NCF").arg(QRandomGenerator::global()->bounded(0x1000000), 6, 16, QLatin1Char('0')).toUpper();
}

template <class Call>
std::int32_t managed(ConnRef ref, Call call)
{
    agent::HandleScope h(ref);
    if (!h.isOpen())
        return -1;
    if (std::int32_t code = nwclient::CheckServerMgmtRights(h.handle()); code != 0)
        return code;
    return call(h.handle());
}

// Every name the bindery scan gives for the type, at most MaxBinderyScan.
QStringList scanBinderyNames(ConnRef ref, std::uint16_t type)
{
    QStringList names;
    agent::HandleScope h(ref, 2);
    if (!h.isOpen())
        return names;
    std::uint32_t id = 0xFFFFFFFFu;
    for (int i = 0; i < MaxBinderyScan; ++i) {
        std::uint32_t before = id;
        QString name;
        if (nwclient::ScanBinderyObject(h.handle(), QStringLiteral("*"), type, id, name) != 0 || id == before)
            break;
        names << name;
    }
    return names;
}

} // namespace

QString NlmTypeName(std::uint32_t type)
{
    return type < std::size(NlmTypeNames) ? QString::fromLatin1(NlmTypeNames[type]) : QString();
}

std::int32_t AgentTextRequest(ConnRef ref, std::uint8_t opcode, const QString& text)
{
    QByteArray request = agent::FixedRequest(opcode, agent::RequestText(text, TextRequestMax), TextRequestLength);
    agent::Reply reply = agent::Request(ref, request, 4);
    if (!reply.ok() || reply.data.size() < 4)
        return -1;
    return static_cast<std::int32_t>(Get32(reply.data, 0));
}

std::int32_t AgentLoadNLM(ConnRef ref, const QString& commandLine)
{
    return AgentTextRequest(ref, std5::LoadNlm, commandLine);
}

std::int32_t AgentExecuteNCF(ConnRef ref, const QString& fileName)
{
    return AgentTextRequest(ref, std5::ExecuteNcf, fileName);
}

std::int32_t AgentUnloadNLM(ConnRef ref, const QString& nlmName)
{
    return AgentTextRequest(ref, std5::UnloadNlm, nlmName);
}

std::int32_t AgentGetServerInfo(ConnRef ref, QByteArray& buffer)
{
    agent::Reply reply = agent::Request(ref, QByteArray(1, char(std5::ServerInfo)), 68);
    if (reply.ok())
        buffer = reply.data.leftJustified(68, '\0', true);
    return reply.code;
}

std::int32_t AgentGetConnStats(ConnRef ref, std::uint32_t connNumber, QByteArray& buffer)
{
    QByteArray request(1, char(std5::ConnStats));
    Put32(request, connNumber);
    agent::Reply reply = agent::Request(ref, request, 24);
    if (reply.ok())
        buffer = reply.data.leftJustified(24, '\0', true);
    return reply.code;
}

std::int32_t AgentGetNlmInfo(ConnRef ref, std::uint32_t index, NW_312_NLM_INFO& info)
{
    info = NW_312_NLM_INFO{};
    QByteArray request(1, char(std5::NlmInfo));
    Put32(request, index);
    agent::Reply reply = agent::Request(ref, request, 1062);
    if (!reply.ok())
        return reply.code;
    const QByteArray& d = reply.data;
    // Name (13 bytes), six numbers and the description's length at least.
    if (d.size() < 41)
        return -1;
    info.Name = agent::ZText(d.left(13), 0);
    std::uint32_t* numbers[] = {&info.Major, &info.Minor, &info.Revision, &info.Year, &info.Month, &info.Day};
    for (int i = 0; i < 6; ++i)
        *numbers[i] = Get32(d, 13 + 4 * i);
    qsizetype pos = 37;
    std::uint32_t length = Get32(d, pos);
    pos += 4;
    if (length > std::uint64_t(d.size() - pos))
        return -1;
    info.Description = platform::codepages::fromOem(QByteArrayView(d.constData() + pos, length));
    pos += length;
    if (d.size() - pos >= 4) {
        std::uint32_t extra = Get32(d, pos);
        pos += 4;
        if (extra > 0 && extra <= std::uint64_t(d.size() - pos))
            info.ExtraText = platform::codepages::fromOem(QByteArrayView(d.constData() + pos, extra));
    }
    return 0;
}

std::int32_t AgentGetSetCategories(ConnRef ref, QStringList& list)
{
    list.clear();
    agent::Reply reply = agent::Request(ref, QByteArray(1, char(std5::SetCategories)), 1025);
    if (!reply.ok())
        return reply.code;
    for (qsizetype pos = 0; pos < reply.data.size();) {
        qsizetype next = 0;
        QString name = agent::ZText(reply.data, pos, &next);
        if (!name.isEmpty())
            list << name;
        pos = next;
    }
    return 0;
}

std::int32_t AgentGetSetParamInfo(ConnRef ref, std::uint16_t category, NW_312_SET_INFO& info)
{
    QByteArray request(1, char(std5::SetParamInfo));
    auto sequence = static_cast<std::uint16_t>(info.Sequence & 0xFFFF);
    request.append(char(sequence & 0xFF)).append(char(sequence >> 8));
    request.append(char(category & 0xFF)).append(char(category >> 8));
    agent::Reply reply = agent::Request(ref, request, 1025);
    if (!reply.ok())
        return reply.code;
    const QByteArray& d = reply.data;
    info.Value = QByteArray(1, '\0');
    qsizetype pos = 0;
    std::uint32_t* numbers[] = {&info.Sequence, &info.Type, &info.Flags};
    for (std::uint32_t* n : numbers) {
        if (d.size() - pos < 4)
            return 0;
        *n = Get32(d, pos);
        pos += 4;
    }
    if (pos < d.size())
        info.Name = agent::ZText(d, pos, &pos);
    if (pos < d.size())
        info.Value = d.mid(pos);
    return 0;
}

void GetServerNLMNames(ConnRef ref, QList<TServerNlm>& list)
{
    list.clear();
    if (IsServerVersionAtLeast(ref, 4, 10)) {
        forEachLoadedModule(ref, [&](std::uint32_t number, const QString& fileName, const QString&,
                                     const nwclient::NlmInfoRecord&) {
            QString name = fileName.toUpper();
            if (std::none_of(list.begin(), list.end(), [&](const TServerNlm& n) { return n.Name == name; }))
                list << TServerNlm{name, number};
        });
        return;
    }
    for (std::uint32_t i = 0; i <= LastAgentNlmIndex; ++i) {
        NW_312_NLM_INFO info;
        if (AgentGetNlmInfo(ref, i, info) != 0)
            break;
        list << TServerNlm{info.Name.toUpper(), i};
    }
}

QString NlmVersionString(std::uint32_t major, std::uint32_t minor, std::uint32_t revision)
{
    // QString::number always writes a point.
    return QString::number(major + minor / 100.0 + revision / 10000.0, 'f', 4);
}

void GetServerNLMList(ConnRef ref, QStringList& list)
{
    list.clear();
    if (IsServerVersionAtLeast(ref, 4, 10)) {
        forEachLoadedModule(ref, [&](std::uint32_t, const QString& fileName, const QString& name,
                                     const nwclient::NlmInfoRecord& r) {
            list << listLine(fileName.toUpper(), NlmVersionString(r.majorVersion, r.minorVersion, r.revision),
                             r.month, r.day, r.year, name)
                        .trimmed();
        });
        return;
    }
    for (std::uint32_t i = 0; i <= LastAgentNlmIndex; ++i) {
        NW_312_NLM_INFO info;
        if (AgentGetNlmInfo(ref, i, info) != 0)
            break;
        list << listLine(info.Name.toUpper(), NlmVersionString(info.Major, info.Minor, info.Revision), info.Month,
                         info.Day, info.Year, info.Description);
    }
}

bool IsNLMLoaded(ConnRef ref, const QString& nlmName)
{
    QString name = QString(nlmName).replace(u'/', u'\\').trimmed();
    name = name.mid(std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u':')) + 1).toUpper();
    if (name.isEmpty())
        return false;
    if (!name.contains(u'.'))
        name += QStringLiteral(".NLM");
    QList<TServerNlm> loaded;
    GetServerNLMNames(ref, loaded);
    return std::any_of(loaded.begin(), loaded.end(), [&](const TServerNlm& n) { return n.Name == name; });
}

std::int32_t LoadNLM(ConnRef ref, const QString& commandLine)
{
    if (!IsServerVersionAtLeast(ref, 4, 10))
        return AgentLoadNLM(ref, commandLine);
    return managed(ref, [&](ConnHandle h) { return nwclient::SMLoadNLM(h, commandLine); });
}

std::int32_t UnloadNLM(ConnRef ref, const QString& nlmName)
{
    if (!IsServerVersionAtLeast(ref, 4, 10))
        return AgentUnloadNLM(ref, nlmName);
    return managed(ref, [&](ConnHandle h) { return nwclient::SMUnloadNLM(h, nlmName); });
}

std::int32_t ExecuteNCFFile(ConnRef ref, const QString& fileName)
{
    if (!IsServerVersionAtLeast(ref, 4, 10))
        return AgentExecuteNCF(ref, fileName);
    return managed(ref, [&](ConnHandle h) { return nwclient::SMExecuteNCFFile(h, fileName); });
}

std::int32_t ExecuteConsoleCommands(ConnRef ref, const QStringList& lines, QStringList* answers)
{
    agent::HandleScope h(ref);
    if (!h.isOpen())
        return h.code();
    TBusyBracket busy;
    std::shared_ptr<TServerFiles> files = ServerFiles();
    QString server = GetConnServerName(ref);
    if (!files || server.isEmpty())
        return -1;
    QByteArray text = platform::codepages::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // A name of this call alone, created only when it does not exist yet.
    QString name, unc;
    bool written = false;
    for (int attempt = 0; attempt < NcfNameAttempts && !written; ++attempt) {
        name = uniqueNcfName();
        unc = QStringLiteral("\\\\%1\\SYS\\SYSTEM\\%2").arg(server, name);
        if (!files->FileDate(unc).isValid())
            written = files->WriteFile(unc, text, true).isEmpty();
    }
    if (!written)
        return -1;
    QString path = QStringLiteral("SYS:SYSTEM\\") + name;
    std::int32_t result = 0;
    if (IsServerVersionAtLeast(ref, 4, 10)) {
        result = nwclient::CheckServerMgmtRights(h.handle());
        if (result == 0)
            result = answers ? nwclient::SMExecuteNCFFileAnswers(h.handle(), path, *answers)
                             : nwclient::SMExecuteNCFFile(h.handle(), path);
    } else {
        result = AgentExecuteNCF(ref, path);
    }
    try {
        files->SetPurgeAttribute(unc);
    } catch (const std::exception&) {
        // The file goes either way; only its salvageable copy stays.
    }
    files->DeleteFile(unc);
    return result;
}

std::int32_t GetServerLoadPercent(ConnRef ref, int& percent)
{
    percent = -1;
    agent::HandleScope h(ref);
    if (!h.isOpen())
        return h.code();
    std::uint8_t buffer[nwclient::ServerStatisticsSize] = {};
    std::int32_t code = nwclient::GetServerStatistics(h.handle(), buffer);
    if (code != 0)
        return code;
    QByteArray data(reinterpret_cast<const char*>(buffer), sizeof buffer);
    std::uint32_t interval = Get32(data, 116);
    std::uint32_t busy = Get32(data, 120);
    if (interval != 0)
        percent = static_cast<int>(std::lround(double(busy) / interval * 100.0));
    return code;
}

bool IsServerIdle(ConnRef ref)
{
    // An idle NetWare server also reports no load: only the server's own
    // description tells the system it runs on.
    agent::HandleScope h(ref);
    if (!h.isOpen())
        return false;
    nwclient::FileServerDescription description;
    if (nwclient::GetFileServerDescription(h.handle(), description) != 0)
        return false;
    return description.operatingSystem.contains(QLatin1String("Linux"), Qt::CaseInsensitive);
}

void ListKnownServers(ConnRef ref, QStringList& list)
{
    QList<TConnListObj> connections;
    GetConnectionList(connections, false);
    for (const TConnListObj& c : connections) {
        QString name = platform::codepages::fromOem(c.info.serverName);
        if (!name.isEmpty() && !list.contains(name))
            list << name;
        if (ref == 0)
            ref = c.info.connRef;
    }
    if (ref == 0)
        return;
    for (const QString& name : scanBinderyNames(ref, FileServerType))
        if (!containsNoCase(list, name))
            list << name;
}

void ListKnownTrees(ConnRef ref, QStringList& list)
{
    QList<TConnListObj> connections;
    GetConnectionList(connections, false);
    for (const TConnListObj& c : connections) {
        if (ref == 0)
            ref = c.info.connRef;
        if (c.info.ndsVersion == 0)
            continue;
        QString tree = platform::codepages::fromOem(c.info.treeName);
        while (tree.endsWith(u'_'))
            tree.chop(1);
        tree = tree.toUpper();
        if (!tree.isEmpty() && !containsNoCase(list, tree))
            list << tree;
    }
    if (ref == 0)
        return;
    // A tree advertises itself as its name padded with '_' to 32
    // characters, followed by a stamp.
    for (const QString& advertised : scanBinderyNames(ref, TreeAdvertisementType)) {
        QString tree = advertised.left(TreeNameField);
        while (tree.endsWith(u'_'))
            tree.chop(1);
        if (!tree.isEmpty() && !containsNoCase(list, tree))
            list << tree;
    }
}

void MergeStringsNoCase(QStringList& dest, const QStringList& source)
{
    for (const QString& s : source)
        if (!containsNoCase(dest, s))
            dest << s;
}

QString GetServerDN(ConnRef ref)
{
    const QString tree = ref == 0 ? QString() : GetConnTreeName(ref);
    if (tree.isEmpty())
        return {};
    try {
        NDSContextScope context(tree, QString());
        ConnHandleScope handle(ref);
        QString dn;
        if (!handle.isOpen() || nwclient::GetServerDN(context, handle.handle(), dn) != 0)
            return {};
        return dn;
    } catch (const TNDSException&) {
        return {};
    }
}
