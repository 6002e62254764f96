/*
 * Serves numbered remote calls on the monitor's list of servers. Each Call picks its work by
 * method number, takes the arguments from the request packet in a fixed order and puts the results
 * into the reply packet; the return value says only whether the call was served, with 0 for yes.
 * AddMonitorObjectClasses registers the three classes over one weak reference, and a call that
 * needs the list locks it anew. A TSrvKlMonitor needs Init before Call, because Init turns the
 * server id into the monitor that later calls work on.
 */
#include "monitor/core/SrvKlClient.h"

#include "foundation/Exception.h"
#include "foundation/MessageLog.h"
#include "foundation/Packet.h"
#include "foundation/SmartArray.h"
#include "monitor/polling/KlMonitorList.h"

namespace {

// Results below zero mean the call was not served. A method that ran but found nothing still
// returns 0 and says so in the reply.
constexpr qint32 UnknownId = -1;
constexpr qint32 NoList = -2;
constexpr qint32 NoServer = -3;

// A one-way call has no reply room; what would be written goes nowhere.
TPacket& ReplyOf(TPacket* reply, TPacket& scratch) { return reply ? *reply : scratch; }

} // namespace

// Only the weak reference is stored, so a remote object never keeps the list alive.
TSrvMonitorListObject::TSrvMonitorListObject(const std::shared_ptr<TSrvObjectRegister>& objectRegister,
                                             qint32 handle, KlMonitorListRef list)
    : TCustomSrvObject(objectRegister, handle), list_(std::move(list))
{
}

void TSrvKlMonitor::Init(TPacket& creation)
{
    const qint32 id = creation.ReadInteger();
    // Without a list monitor_ stays null and nothing is thrown here; the later calls report it.
    if (const KlMonitorListPtr list = List())
        monitor_ = list->GetServerById(id);
}

qint32 TSrvKlMonitor::Call(qint32 method, TPacket& request, TPacket* replyPacket)
{
    if (!monitor_)
        return NoServer;
    // Must live as long as the call below, since ReplyOf may hand out a reference to it.
    TPacket scratch;
    return CallAttached(*monitor_, method, request, ReplyOf(replyPacket, scratch));
}

// The reply is a usable packet even for a one-way call, so the cases write without a null test.
// Exceptions from the monitor leave through here to the caller.
qint32 TSrvKlMonitor::CallAttached(TKlMonitor& m, qint32 method, TPacket& request, TPacket& reply)
{
    switch (method) {
    case 1:
        reply.WriteString(m.GetName());
        return 0;
    case 2:
        reply.WriteString(m.GetNdsName());
        return 0;
    case 3:
        reply.WriteInteger(m.GetConnRef());
        return 0;
    case 4:
        reply.WriteString(m.GetNdsTree());
        return 0;
    case 5:
        reply.WriteString(m.GetIPAddress());
        return 0;
    case 6:
        reply.WriteString(m.GetLogonUserName());
        return 0;
    case 7:
        reply.WriteString(m.GetLogonPassword());
        return 0;
    case 8:
        reply.WriteString(m.GetPortalURL());
        return 0;
    case 9:
    case 14:
    // The three share one reply form, a list of strings; only 41 takes an argument from the
    // request.
    case 41: {
        QStringList list;
        if (method == 9)
            m.GetMonitoredCounters(list);
        else if (method == 14)
            m.GetCounterSummaries(list);
        else
            m.GetLinuxCounterInstances(request.ReadString(), list);
        reply.WriteStrings(list);
        return 0;
    }
    case 10:
        reply.WriteByte(m.AddMonitoredCounter(request.ReadString()) ? 1 : 0);
        return 0;
    case 11:
        m.RemoveMonitoredCounter(request.ReadString());
        return 0;
    case 12: {
        // Path and kind are read in statements of their own: C++ does not fix the order in which
        // arguments of one call are evaluated, so reads placed inside the call could swap.
        const QString path = request.ReadString();
        const quint8 kind = request.ReadByte();
        std::unique_ptr<TDynSmartArray> history;
        // The second test runs after the call has filled history, so a success without an object
        // is sent as 0 and WriteObject never gets null.
        const bool ok = m.GetCounterHistory(path, kind, history) && history;
        reply.WriteByte(ok ? 1 : 0);
        if (ok)
            reply.WriteObject(history.get());
        return 0;
    }
    case 13: {
        qint64 value = -1;
        const bool ok = m.GetCounterLastValue(request.ReadString(), value);
        // The flag goes first and the value follows only after a 1; a reader must stop after a 0.
        // Methods 12, 16 and 17 answer the same way.
        reply.WriteByte(ok ? 1 : 0);
        if (ok)
            reply.WriteInt64(value);
        return 0;
    }
    case 15:
        reply.WriteInt64(m.GetCounterValue(request.ReadString()));
        return 0;
    case 16: {
        QStringList list;
        const bool ok = m.GetHealthItems(list);
        reply.WriteByte(ok ? 1 : 0);
        if (ok)
            reply.WriteStrings(list);
        return 0;
    }
    case 17: {
        QString text;
        const bool ok = m.GetPortalPage(request.ReadString(), text);
        reply.WriteByte(ok ? 1 : 0);
        if (ok)
            reply.WriteString(text);
        return 0;
    }
    case 18: {
        // Asks the list again, because monitor_ is set once in Init and stays set even if the list
        // no longer has the server. A list that has gone also answers 0.
        const KlMonitorListPtr list = List();
        reply.WriteInteger(list && list->GetServerById(m.GetId()) ? 1 : 0);
        return 0;
    }
    case 19: {
        // Read before the integer in its own statement, to keep the order of the packet.
        const QString path = request.ReadString();
        m.MoveMonitoredCounter(path, request.ReadInteger());
        return 0;
    }
    case 20:
        reply.WriteInteger(m.GetState());
        return 0;
    case 21:
        m.AddDefaultCounters();
        return 0;
    case 22:
        reply.WriteString(m.GetInfo());
        return 0;
    case 23:
        reply.WriteBoolean(m.GetHealthMonitoring());
        return 0;
    case 24:
        reply.WriteBoolean(m.GetMonitoring());
        return 0;
    case 25:
        reply.WriteBoolean(m.GetXMLMonitoring());
        return 0;
    case 26:
        reply.WriteInteger(m.GetHealthMonitoringTime());
        return 0;
    case 27:
        reply.WriteInteger(m.GetStatusCheckTime());
        return 0;
    case 28:
        m.SetHealthMonitoring(request.ReadBoolean());
        return 0;
    case 29:
        m.SetMonitoring(request.ReadBoolean());
        return 0;
    case 30:
        m.SetXMLMonitoring(request.ReadBoolean());
        return 0;
    case 31:
        m.SetHealthMonitoringTime(request.ReadInteger());
        return 0;
    case 32:
        m.SetStatusCheckTime(request.ReadInteger());
        return 0;
    case 33:
        reply.WriteDateTime(m.GetConnectedTime());
        return 0;
    case 34:
        m.SetNoAgent(request.ReadByte() != 0);
        return 0;
    case 35:
        reply.WriteByte(m.GetNoAgent() ? 1 : 0);
        return 0;
    case 36: {
        QString user, password;
        // The port sent if GetSSHData leaves it unchanged; 22 is the standard SSH port.
        qint32 port = 22;
        m.GetSSHData(user, password, port);
        reply.WriteString(user);
        reply.WriteString(password);
        reply.WriteInteger(port);
        return 0;
    }
    case 37: {
        const QString user = request.ReadString();
        const QString password = request.ReadString();
        const qint32 port = request.ReadInteger();
        try {
            m.SetSSHData(user, password, port);
        } catch (const std::exception& e) {
            // A one-way call has nobody to answer: the log and the window
            // say it.
            LogMessage(tmsError, QStringLiteral("Kalmora Monitor"),
                       QStringLiteral("The SSH login of %1 was not stored: %2").arg(m.GetName(), ExceptionMessage(e)));
            // Passed on after logging, since returning 0 would report the login as stored.
            throw;
        }
        return 0;
    }
    case 38:
        reply.WriteBoolean(m.GetIsLinux());
        return 0;
    case 39:
        reply.WriteInteger(m.GetConnState());
        return 0;
    case 40:
        m.Touch();
        return 0;
    // Ids 42 to 52 are unknown to this class; 50 to 52 are methods of TSrvKlClient.
    case 53:
        reply.WriteBoolean(m.IsCollectorReady());
        return 0;
    case 54:
        reply.WriteString(m.GetCollectorStatusText());
        return 0;
    case 55:
        reply.WriteString(m.GetSSHAddress());
        return 0;
    case 56:
        m.SetSSHAddress(request.ReadString());
        return 0;
    default:
        return UnknownId;
    }
}

qint32 TSrvKlClient::Call(qint32 method, TPacket& request, TPacket* replyPacket)
{
    TPacket scratch;
    TPacket& reply = ReplyOf(replyPacket, scratch);
    // Locked once for the whole call, so the list cannot go away between the null test and its
    // use.
    const KlMonitorListPtr list = List();
    switch (method) {
    case 1: {
        if (!list)
            return NoList;
        const QString name = request.ReadString();
        const qint32 option = request.ReadInteger();
        reply.WriteByte(list->HasServer(name, quint32(option)) ? 1 : 0);
        return 0;
    }
    case 2: {
        if (!list)
            return NoList;
        const QString tree = request.ReadString();
        const QString name = request.ReadString();
        const bool findOnly = request.ReadWord() != 0;
        KlMonitorPtr monitor;
        QString whyNot;
        const bool found = list->FindOrAddServer(tree, name, findOnly, monitor, &whyNot);
        // A login that was cancelled or refused fails the call with its
        // reason, so the caller can tell it from a server not found.
        if (!found && !whyNot.isEmpty())
            throw Exception(whyNot);
        // Reached when the server was found, or was not found without a reason. For a server with
        // id 7 the reply is the byte 1 and the integer 7, the id that TSrvKlMonitor::Init takes.
        reply.WriteByte(found ? 1 : 0);
        if (found)
            reply.WriteInteger(monitor->GetId());
        return 0;
    }
    case 3: {
        if (!list)
            return NoList;
        // The read has to stay: it moves the packet on to the string that HasTreeCredentials
        // needs.
        request.ReadString(); // not used
        reply.WriteByte(list->HasTreeCredentials(request.ReadString()) ? 1 : 0);
        return 0;
    }
    case 4: {
        if (!list)
            return NoList;
        const QString tree = request.ReadString();
        const QString user = request.ReadString();
        const QString context = request.ReadString();
        // Read as a wide string, unlike the three before it; sender and reader must agree on this.
        const QString password = request.ReadWideString();
        try {
            list->StoreTreeCredentials(tree, user, context, password);
        } catch (const std::exception& e) {
            // The caller hears why (the call fails with the text); the
            // window shows it too.
            LogMessage(tmsError, QStringLiteral("Password Database"),
                       QStringLiteral("The login of tree %1 was not stored: %2").arg(tree, ExceptionMessage(e)));
            throw;
        }
        return 0;
    }
    case 5:
        // Lets a client ask whether there is a list, so a missing one is an answer here and not
        // NoList.
        reply.WriteInteger(list ? 1 : 0);
        return 0;
    case 6:
        // Without a list this does nothing and still returns 0, as do 51 and 52.
        if (list)
            list->ShowMonitorWindow();
        return 0;
    case 7:
    case 50: {
        if (!list)
            return NoList;
        QStringList lines;
        if (method == 7)
            list->GetServerNames(lines);
        else
            list->GetServerList(lines);
        reply.WriteStrings(lines);
        return 0;
    }
    case 51:
        if (list)
            list->ShowAddServer();
        return 0;
    case 52:
        if (list)
            list->LoadDefaultProperties();
        return 0;
    default:
        return UnknownId;
    }
}

qint32 TSrvKlMonHelper::Call(qint32 method, TPacket&, TPacket* replyPacket)
{
    // Tested before the list, so an unknown id gives -1 even when the list has gone.
    if (method != 1)
        return UnknownId;
    const KlMonitorListPtr list = List();
    if (!list)
        return NoList;
    TPacket scratch;
    QStringList lines;
    list->GetServerNames(lines);
    ReplyOf(replyPacket, scratch).WriteStrings(lines);
    return 0;
}

void AddMonitorObjectClasses(TSrvObjectRegister& objects, KlMonitorListRef list)
{
    // Holds a copy of the weak reference and returns a copy each time, so registering the classes
    // does not prolong the life of the list.
    const auto over = [list] { return list; };
    objects.AddClass(TSrvKlMonitor::Class, FactoryOf<TSrvKlMonitor>(over));
    objects.AddClass(TSrvKlClient::Class, FactoryOf<TSrvKlClient>(over));
    objects.AddClass(TSrvKlMonHelper::Class, FactoryOf<TSrvKlMonHelper>(over));
}
