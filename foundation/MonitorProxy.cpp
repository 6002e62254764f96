/*
 * Turns remote calls into plain return values and watches, through a repeating timer, whether the
 * remote side still answers. The typed helpers go through Call, which builds, fills and executes
 * the request and hands the reply to a reader, so a failure becomes a false result or a default.
 * The timer runs CheckStatus, which latches a loss in an atomic flag, so the handler is told once.
 * The last error text has a mutex of its own.
 */
#include "foundation/MonitorProxy.h"

#include "foundation/CustomClient.h"
#include "foundation/Packet.h"
#include "foundation/RemoteRequest.h"
#include "foundation/TimerEvents.h"

TMonitorProxy::TMonitorProxy(std::shared_ptr<IRemoteClient> client, qint32 classId, Handler onLost)
    : TCustomRemoteObj(std::move(client), classId), onLost_(std::move(onLost))
{
}

TMonitorProxy::~TMonitorProxy()
{
    if (statusTimer_)
        statusTimer_->Remove();
}

void TMonitorProxy::StartStatusTimer(const QString& name)
{
    const auto timer = GlobalTimer();
    if (!timer)
        return; // the process is ending
    // shared_from_this needs an owning shared_ptr, so this cannot run from the constructor. The
    // timer entry keeps a weak pointer and thus does not prolong the proxy's life.
    std::weak_ptr<TMonitorProxy> weak = std::static_pointer_cast<TMonitorProxy>(shared_from_this());
    statusTimer_ = timer->AddEvent(StatusIntervalMs, name, true, [weak](TxTimer&) {
        // Held for the check: a handler that lets the proxy go does not
        // pull it away under the check.
        if (const auto proxy = weak.lock())
            proxy->CheckStatus();
    });
    statusTimer_->Start();
}

bool TMonitorProxy::CheckStatus()
{
    if (lost_)
        return false;
    if (StatusOk())
        return true;
    // exchange returns the old value: of two checks that fail at the same time, one sees false and
    // goes on to the handler, the other leaves here.
    if (lost_.exchange(true))
        return false;
    if (statusTimer_)
        statusTimer_->SetEnabled(false);
    if (onLost_)
        onLost_(*this);
    return false;
}

bool TMonitorProxy::Call(qint32 method, qint32 replySize, const ArgWriter& write, const ReplyReader& read)
{
    // Cleared before the request, so a refusal of an earlier call is not taken for one of this
    // call.
    SetLastError(QString());
    try {
        const IRemoteRequestPtr request = NewMethodCall(method, replySize);
        if (write)
            write(request->GetArgs());
        if (!request->Execute())
            return false;
        if (read) {
            TPacket* reply = request->GetReply();
            if (!reply)
                return false;
            read(*reply);
        }
        return true;
    } catch (const EServerException& e) {
        // The monitor refused the call and said why.
        SetLastError(ExceptionMessage(e));
        return false;
    } catch (const std::exception&) {
        // A lost connection or a reply too short for what it should hold:
        // the caller's default.
        return false;
    }
}

QString TMonitorProxy::LastError() const
{
    std::lock_guard hold(errorLock_);
    return lastError_;
}

void TMonitorProxy::SetLastError(const QString& text)
{
    std::lock_guard hold(errorLock_);
    lastError_ = text;
}

QString TMonitorProxy::CallString(qint32 method, qint32 replySize, const ArgWriter& write)
{
    QString text;
    if (!Call(method, replySize, write, [&](TPacket& reply) { text = reply.ReadString(); }))
        return QString();
    return text;
}

qint32 TMonitorProxy::CallInteger(qint32 method, qint32 replySize, qint32 fallback)
{
    qint32 value = fallback;
    if (!Call(method, replySize, {}, [&](TPacket& reply) { value = reply.ReadInteger(); }))
        return fallback;
    return value;
}

bool TMonitorProxy::CallBoolean(qint32 method, qint32 replySize, bool fallback, const ArgWriter& write)
{
    bool value = fallback;
    if (!Call(method, replySize, write, [&](TPacket& reply) { value = reply.ReadBoolean(); }))
        return fallback;
    return value;
}

void TMonitorProxy::CallStrings(qint32 method, qint32 replySize, QStringList& list, const ArgWriter& write)
{
    list.clear();
    // Read into a local list: a reply that breaks off midway leaves the caller's list empty, not
    // half filled.
    QStringList read;
    if (Call(method, replySize, write, [&](TPacket& reply) { reply.ReadStrings(&read); }))
        list = read;
}
