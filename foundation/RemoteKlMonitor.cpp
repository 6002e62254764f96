/*
 * Carries out the operations on one monitored server as numbered calls, with small writer
 * functions for the common single arguments. Create passes the server id when it opens the remote
 * object, so later calls need not name the server, and then starts the timer that relies on
 * StatusOk. Getters that read several values collect them in locals first, so a failed call leaves
 * no half-read result with the caller. Setters go through Send and report nothing back.
 */
#include "foundation/RemoteKlMonitor.h"

#include "foundation/Packet.h"
#include "foundation/SmartArray.h"
#include "platform/DelphiDateTime.h"

namespace {

// Reply sizes the monitor is asked to prepare.
constexpr qint32 TextReply = 255;
constexpr qint32 WideReply = 256;
// Passed as the reply size by commands whose answer is not read.
constexpr qint32 OneWay = -1;

// Captured by value, since the writer runs after this function has returned and a captured
// reference could dangle.
TMonitorProxy::ArgWriter Text(const QString& text)
{
    return [text](TPacket& args) { args.WriteString(text); };
}

TMonitorProxy::ArgWriter Flag(bool value)
{
    return [value](TPacket& args) { args.WriteByte(value ? 1 : 0); };
}

TMonitorProxy::ArgWriter Number(qint32 value)
{
    return [value](TPacket& args) { args.WriteInteger(value); };
}

} // namespace

std::shared_ptr<TRemoteKlMonitor> TRemoteKlMonitor::Create(std::shared_ptr<IRemoteClient> client, qint32 serverId,
                                                           Handler onRemoved)
{
    auto proxy = std::make_shared<TRemoteKlMonitor>(std::move(client), serverId, std::move(onRemoved));
    TPacket args;
    args.WriteInteger(serverId);
    // The id goes with the opening call and ties the remote object to this server. Open comes
    // before the timer, so a refusal raises with no timer started.
    proxy->Open(&args);
    proxy->StartStatusTimer(QStringLiteral("Monitor Status Timer"));
    return proxy;
}

TRemoteKlMonitor::TRemoteKlMonitor(std::shared_ptr<IRemoteClient> client, qint32 serverId, Handler onRemoved)
    : TMonitorProxy(std::move(client), RemoteClassId, std::move(onRemoved)), serverId_(serverId)
{
}

bool TRemoteKlMonitor::StatusOk()
{
    // 0 stands for a server no longer listed, and it remains 0 when nothing is read.
    quint8 present = 0;
    return Call(18, 1, {}, [&](TPacket& reply) { present = reply.ReadByte(); }) && present != 0;
}

// Drops the result of Call, so a setter that fails looks the same as one that worked; a caller
// that must know has to read the value back.
void TRemoteKlMonitor::Send(qint32 method, qint32 replySize, const ArgWriter& write)
{
    Call(method, replySize, write);
}

QString TRemoteKlMonitor::GetName() { return CallString(1, TextReply); }
QString TRemoteKlMonitor::GetNdsName() { return CallString(2, TextReply); }
qint32 TRemoteKlMonitor::GetConnRef() { return CallInteger(3, 4, 0); }
QString TRemoteKlMonitor::GetNdsTree() { return CallString(4, TextReply); }
QString TRemoteKlMonitor::GetIPAddress() { return CallString(5, TextReply); }
QString TRemoteKlMonitor::GetLogonUserName() { return CallString(6, TextReply); }
QString TRemoteKlMonitor::GetLogonPassword() { return CallString(7, TextReply); }
QString TRemoteKlMonitor::GetPortalURL() { return CallString(8, WideReply); }
QString TRemoteKlMonitor::GetInfo() { return CallString(22, WideReply); }

void TRemoteKlMonitor::GetMonitoredCounters(QStringList& list) { CallStrings(9, WideReply, list); }

bool TRemoteKlMonitor::AddMonitoredCounter(const QString& path) { return CallBoolean(10, 1, false, Text(path)); }

void TRemoteKlMonitor::ResetDefaultCounters() { Send(21, OneWay, {}); }

void TRemoteKlMonitor::RemoveMonitoredCounter(const QString& path) { Send(11, WideReply, Text(path)); }

void TRemoteKlMonitor::MoveMonitoredCounter(const QString& path, qint32 index)
{
    Send(19, OneWay, [&](TPacket& args) { args.WriteArgs({path, int(index)}); });
}

// The result is true only if the call succeeds, the monitor's flag is true and the whole array was
// read. Otherwise history is left null, whatever it held before.
bool TRemoteKlMonitor::GetCounterHistory(const QString& path, quint8 kind, std::unique_ptr<TDynSmartArray>& history)
{
    history.reset();
    std::unique_ptr<TDynSmartArray> loaded;
    const bool ok = Call(
        12, WideReply,
        [&](TPacket& args) {
            args.WriteString(path);
            args.WriteByte(kind);
        },
        [&](TPacket& reply) {
            if (!reply.ReadBoolean())
                return;
            // Handed to loaded only after ReadObject returns, so an exception there discards the
            // partly read array.
            auto array = std::make_unique<TDynSmartArray>();
            reply.ReadObject(array.get());
            loaded = std::move(array);
        });
    if (!ok || !loaded)
        return false;
    history = std::move(loaded);
    return true;
}

// Tell success by the return value, not by value: -1 is set on failure but could also be read from
// the reply.
bool TRemoteKlMonitor::GetCounterLastValue(const QString& path, qint64& value)
{
    bool found = false;
    qint64 read = -1;
    const bool ok = Call(13, WideReply, Text(path), [&](TPacket& reply) {
        found = reply.ReadBoolean();
        if (found)
            read = reply.ReadInt64();
    });
    if (!ok || !found) {
        value = -1;
        return false;
    }
    value = read;
    return true;
}

void TRemoteKlMonitor::GetCounterSummaries(QStringList& list) { CallStrings(14, WideReply, list); }

qint64 TRemoteKlMonitor::GetCounterValue(const QString& path)
{
    qint64 value = -1;
    // The reply has no found flag, unlike GetCounterLastValue's, so -1 is all that marks a failed
    // call.
    if (!Call(15, WideReply, Text(path), [&](TPacket& reply) { value = reply.ReadInt64(); }))
        return -1;
    return value;
}

// An answered call with a false flag gives the same as no answer: false and an empty list.
bool TRemoteKlMonitor::GetHealthItems(QStringList& list)
{
    list.clear();
    bool found = false;
    QStringList read;
    const bool ok = Call(16, WideReply, {}, [&](TPacket& reply) {
        found = reply.ReadBoolean();
        if (found)
            reply.ReadStrings(&read);
    });
    if (!ok || !found)
        return false;
    list = read;
    return true;
}

bool TRemoteKlMonitor::GetPortalPage(const QString& path, QString& text)
{
    text.clear();
    bool found = false;
    QString read;
    const bool ok = Call(17, WideReply, Text(path), [&](TPacket& reply) {
        found = reply.ReadBoolean();
        if (found)
            read = reply.ReadString();
    });
    if (!ok || !found)
        return false;
    text = read;
    return true;
}

qint32 TRemoteKlMonitor::GetState() { return CallInteger(20, 4, 0); }
bool TRemoteKlMonitor::GetHealthMonitoring() { return CallBoolean(23, 1, false); }
bool TRemoteKlMonitor::GetMonitoring() { return CallBoolean(24, 1, false); }
bool TRemoteKlMonitor::GetXMLMonitoring() { return CallBoolean(25, 1, false); }
// A failed call gives -1 for the two times, whereas the flags above read as false, the same as
// switched off.
qint32 TRemoteKlMonitor::GetHealthMonitoringTime() { return CallInteger(26, 4, -1); }
qint32 TRemoteKlMonitor::GetStatusCheckTime() { return CallInteger(27, 4, -1); }

QDateTime TRemoteKlMonitor::GetConnectedTime()
{
    double days = 0;
    // Both a failed call and 0 give a null QDateTime; 0 would otherwise turn into 30 December
    // 1899, the Delphi epoch. A count of 1.5 is noon on 31 December 1899.
    if (!Call(33, 8, {}, [&](TPacket& reply) { days = reply.ReadDouble(); }) || days == 0)
        return QDateTime();
    return platform::fromDelphiDateTime(days);
}

bool TRemoteKlMonitor::GetNoAgent() { return CallBoolean(35, 1, false); }
bool TRemoteKlMonitor::GetIsLinux() { return CallBoolean(38, 1, false); }

void TRemoteKlMonitor::GetSSHData(QString& user, QString& password, qint32& port)
{
    // All three values count or none: after a failed call the user and password are empty and the
    // port is 22, the SSH default, even if some were read.
    QString readUser, readPassword;
    qint32 readPort = 22;
    const bool ok = Call(36, WideReply, {}, [&](TPacket& reply) {
        readUser = reply.ReadString();
        readPassword = reply.ReadString();
        readPort = reply.ReadInteger();
    });
    user = ok ? readUser : QString();
    password = ok ? readPassword : QString();
    port = ok ? readPort : 22;
}

void TRemoteKlMonitor::SetHealthMonitoring(bool value) { Send(28, WideReply, Flag(value)); }
void TRemoteKlMonitor::SetMonitoring(bool value) { Send(29, WideReply, Flag(value)); }
void TRemoteKlMonitor::SetXMLMonitoring(bool value) { Send(30, WideReply, Flag(value)); }
void TRemoteKlMonitor::SetHealthMonitoringTime(qint32 seconds) { Send(31, WideReply, Number(seconds)); }
void TRemoteKlMonitor::SetStatusCheckTime(qint32 seconds) { Send(32, WideReply, Number(seconds)); }
void TRemoteKlMonitor::SetNoAgent(bool value) { Send(34, WideReply, Flag(value)); }

void TRemoteKlMonitor::SetSSHData(const QString& user, const QString& password, qint32 port)
{
    // The order user, password, port matches the one GetSSHData reads.
    Send(37, OneWay, [&](TPacket& args) {
        args.WriteString(user);
        args.WriteString(password);
        args.WriteInteger(port);
    });
}

QString TRemoteKlMonitor::GetSSHAddress() { return CallString(55, WideReply); }

void TRemoteKlMonitor::SetSSHAddress(const QString& address) { Send(56, WideReply, Text(address)); }

void TRemoteKlMonitor::GetLinuxCounterInstances(const QString& path, QStringList& list)
{
    CallStrings(41, WideReply, list, Text(path));
}

qint32 TRemoteKlMonitor::GetConnState() { return CallInteger(39, 1, 0); }
// Defaults to true, unlike the other flags: no answer is not taken for a collector that is not
// ready.
bool TRemoteKlMonitor::IsCollectorReady() { return CallBoolean(53, 1, true); }
QString TRemoteKlMonitor::GetCollectorStatusText() { return CallString(54, WideReply); }
void TRemoteKlMonitor::Touch() { Send(40, WideReply, {}); }
