#pragma once
// The client's proxy of the monitor's client services (class 1536): the
// monitor's list of monitored servers as IKlMonitorList. Made on the main
// thread it runs the "Client Status Timer", which asks the monitor once a
// second whether it still holds its list (method 5) and tells the
// monitor-lost handler once when it does not or does not answer.
//
// A monitor object it finds is a TRemoteKlMonitor whose server-removed
// handler is this proxy's monitor-lost handler.
#include "foundation/KlMonitor.h"
#include "foundation/MonitorProxy.h"

class TRemoteKlClient : public TMonitorProxy, public IKlMonitorList {
public:
    static constexpr qint32 RemoteClassId = 1536;

    // Creates the server object (raises when the monitor refuses); on the
    // main thread also starts the status timer.
    static std::shared_ptr<TRemoteKlClient> Create(std::shared_ptr<IRemoteClient> client, Handler onLost);
    // Neither creates the server object nor starts the timer (Create does).
    TRemoteKlClient(std::shared_ptr<IRemoteClient> client, Handler onLost);

    bool HasServer(const QString& name, qint32 flag) override;
    bool FindOrAddServer(const QString& tree, const QString& name, IKlMonitorPtr& monitor, bool add) override;
    IKlMonitorPtr GetServerById(qint32 id) override;
    void ShowMonitorWindow() override;
    void ReloadDefaults() override;
    void ShowAddServer(qint32 x, qint32 y) override;
    void GetServerNames(QStringList& list) override;
    void GetServerList(QStringList& list) override;
    bool IsTreeLoggedIn(const QString& tree) override;
    bool StoreTreeLogin(const QString& tree, const QString& user, const QString& context,
                        const QString& password) override;

protected:
    // Method 5: the monitor holds its list of monitored servers.
    bool StatusOk() override;

private:
    const Handler onLost_;
};

// The monitor's server listing for the trend programs (class 1040).
class TRemoteKlMonHelper : public TCustomRemoteObj {
public:
    static constexpr qint32 RemoteClassId = 1040;

    // Creates the server object (raises when the monitor refuses).
    static std::shared_ptr<TRemoteKlMonHelper> Create(std::shared_ptr<IRemoteClient> client);
    explicit TRemoteKlMonHelper(std::shared_ptr<IRemoteClient> client);

    // "id=name" per monitored server; the list is cleared first and filled
    // on success. False when the monitor did not answer.
    bool GetServerNames(QStringList& list);
};
