#pragma once
// The common part of the monitor's proxies (RemoteKlClient.h,
// RemoteKlMonitor.h): a remote object that checks once a second, on the
// main thread, whether what it stands for is still there, and tells its
// handler once when it is not; and calls that never raise, whose failures
// the proxies turn into their defaults.
#include "foundation/RemoteObject.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TPacket;
class TxTimerEvent;

class TMonitorProxy : public TCustomRemoteObj {
public:
    static constexpr int StatusIntervalMs = 1000;

    TMonitorProxy(std::shared_ptr<IRemoteClient> client, qint32 classId, Handler onLost);
    // Removes the status timer first, so no check runs on a proxy that goes.
    ~TMonitorProxy() override;

    // One status check, as the timer makes it: true while the monitor
    // answers that all is well. The first failure disables the timer and
    // calls the handler; later checks answer false and tell nothing.
    bool CheckStatus();
    bool Lost() const { return lost_; }
    // Null when the proxy has none (see the proxies).
    std::shared_ptr<TxTimerEvent> StatusTimer() const { return statusTimer_; }

    // What the monitor said when the last call of this proxy failed with
    // an error of its own ("" after any other call).
    QString LastError() const;

    using ArgWriter = std::function<void(TPacket& args)>;
    using ReplyReader = std::function<void(TPacket& reply)>;

protected:

    // The remote status question of the proxy.
    virtual bool StatusOk() = 0;
    // Adds the timer entry of that name to the global timer and starts it;
    // called by the proxies' factories once the proxy is held.
    void StartStatusTimer(const QString& name);

    // Calls the method: writes the arguments, executes and reads the reply
    // (null for a one-way call, replySize < 0). False when the call failed
    // or the reply did not hold what read reads; nothing raises.
    bool Call(qint32 method, qint32 replySize, const ArgWriter& write = {}, const ReplyReader& read = {});
    QString CallString(qint32 method, qint32 replySize, const ArgWriter& write = {});
    qint32 CallInteger(qint32 method, qint32 replySize, qint32 fallback);
    bool CallBoolean(qint32 method, qint32 replySize, bool fallback, const ArgWriter& write = {});
    // The list is cleared first and filled on success.
    void CallStrings(qint32 method, qint32 replySize, QStringList& list, const ArgWriter& write = {});

private:
    void SetLastError(const QString& text);

    const Handler onLost_;
    mutable std::mutex errorLock_;
    QString lastError_;
    std::atomic<bool> lost_{false};
    std::shared_ptr<TxTimerEvent> statusTimer_;
};
