/*
 * Asks the monitor about its servers and tree logins through numbered calls whose arguments and
 * replies go by position. Create has to open the proxy before it is used. A server found or added
 * comes back as an id, from which FindOrAddServer builds a TRemoteKlMonitor on the same client.
 * The helper class at the end fetches a plain listing with its own request and has no status
 * timer.
 */
#include "foundation/RemoteKlClient.h"

#include "foundation/MainThreadDispatcher.h"
#include "foundation/Packet.h"
#include "foundation/RemoteKlMonitor.h"
#include "foundation/RemoteRequest.h"

namespace {

constexpr qint32 ListReply = 256;
// Given as the reply size where no answer is read.
constexpr qint32 OneWay = -1;

} // namespace

std::shared_ptr<TRemoteKlClient> TRemoteKlClient::Create(std::shared_ptr<IRemoteClient> client, Handler onLost)
{
    auto proxy = std::make_shared<TRemoteKlClient>(std::move(client), std::move(onLost));
    proxy->Open();
    if (IsMainThread())
        proxy->StartStatusTimer(QStringLiteral("Client Status Timer"));
    return proxy;
}

// The handler is copied to the base, not moved, because FindOrAddServer hands this class's own
// copy to the monitors it builds.
TRemoteKlClient::TRemoteKlClient(std::shared_ptr<IRemoteClient> client, Handler onLost)
    : TMonitorProxy(std::move(client), RemoteClassId, onLost), onLost_(onLost)
{
}

bool TRemoteKlClient::StatusOk()
{
    // Starts at 0, so only a call that succeeds and brings a nonzero byte counts as good.
    quint8 holdsList = 0;
    return Call(5, 16, {}, [&](TPacket& reply) { holdsList = reply.ReadByte(); }) && holdsList != 0;
}

bool TRemoteKlClient::HasServer(const QString& name, qint32 flag)
{
    return CallBoolean(1, 1, false, [&](TPacket& args) {
        args.WriteString(name);
        args.WriteInteger(flag);
    });
}

bool TRemoteKlClient::FindOrAddServer(const QString& tree, const QString& name, IKlMonitorPtr& monitor, bool add)
{
    monitor.reset();
    bool found = false;
    // Read only after a true flag; a server not found is reported without an id being read.
    qint32 id = 0;
    const bool ok = Call(
        2, 16,
        [&](TPacket& args) {
            args.WriteString(tree);
            args.WriteString(name);
            // The monitor reads a find-only flag: adding is its zero.
            args.WriteWord(add ? 0 : 1);
        },
        [&](TPacket& reply) {
            found = reply.ReadBoolean();
            if (found)
                id = reply.ReadInteger();
        });
    if (!ok || !found)
        return false;
    // From here a false does not mean that the monitor's list is unchanged: with add set it may
    // already hold the server.
    const auto client = Client();
    if (!client)
        return false;
    try {
        monitor = TRemoteKlMonitor::Create(client, id, onLost_);
    } catch (const std::exception&) {
        return false; // the monitor would not make the server's object
    }
    return true;
}

IKlMonitorPtr TRemoteKlClient::GetServerById(qint32) { return nullptr; }

void TRemoteKlClient::ShowMonitorWindow() { Call(6, OneWay); }

void TRemoteKlClient::ReloadDefaults() { Call(52, OneWay); }

void TRemoteKlClient::ShowAddServer(qint32 x, qint32 y)
{
    Call(51, OneWay, [&](TPacket& args) { args.WriteArgs({int(x), int(y)}); });
}

void TRemoteKlClient::GetServerNames(QStringList& list) { CallStrings(7, ListReply, list); }

void TRemoteKlClient::GetServerList(QStringList& list) { CallStrings(50, ListReply, list); }

bool TRemoteKlClient::IsTreeLoggedIn(const QString& tree)
{
    // The empty first string holds its place so that the tree stays second.
    return CallBoolean(3, 1, false, [&](TPacket& args) {
        args.WriteString(QString()); // a server name the monitor does not read
        args.WriteString(tree);
    });
}

bool TRemoteKlClient::StoreTreeLogin(const QString& tree, const QString& user, const QString& context,
                                     const QString& password)
{
    // No reply is read, so true tells that the call went through, not that the login was accepted.
    // The password alone goes as a wide string.
    return Call(4, ListReply, [&](TPacket& args) {
        args.WriteString(tree);
        args.WriteString(user);
        args.WriteString(context);
        args.WriteWideString(password);
    });
}

std::shared_ptr<TRemoteKlMonHelper> TRemoteKlMonHelper::Create(std::shared_ptr<IRemoteClient> client)
{
    auto proxy = std::make_shared<TRemoteKlMonHelper>(std::move(client));
    proxy->Open();
    return proxy;
}

TRemoteKlMonHelper::TRemoteKlMonHelper(std::shared_ptr<IRemoteClient> client)
    : TCustomRemoteObj(std::move(client), RemoteClassId)
{
}

bool TRemoteKlMonHelper::GetServerNames(QStringList& list)
{
    list.clear();
    try {
        const IRemoteRequestPtr request = NewMethodCall(1, ListReply);
        if (!request->Execute() || !request->GetReply())
            return false;
        // Filled apart from the caller's list, so a reply that breaks off while being read leaves
        // that list empty.
        QStringList read;
        request->GetReply()->ReadStrings(&read);
        list = read;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
