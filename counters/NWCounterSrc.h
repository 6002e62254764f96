#pragma once
// The counter source "nwsrc" for NetWare servers: the definitions of
// "nwpp.cnt", merged with the NetWare XML counter source
// (GlobalXmlCounterSource, CounterSourceHooks.h) and the live instance
// lists of the server: its loaded NLMs for "Module", its volumes, users and
// processors through InstanceLookupHook. The servers to choose from are
// the workstation's connections. Main thread only.
#include "counters/XmlCounterSrc.h"
#include "netware/client/NWClient.h"

#include <functional>

class TNWCounterSrc : public TXmlCounterSrc {
public:
    using GetInstancesEvent = std::function<void(TNWCounterSrc& sender, const QString& serverName,
                                                 const QString& objectName, QStringList& list)>;
    using GetServersEvent = std::function<void(TNWCounterSrc& sender, QStringList& list)>;

    explicit TNWCounterSrc(bool selectServer);

    void GetServerList(QStringList& list) override;
    // A name with a "." (an address) opens a connection; a plain name
    // only looks the workstation's connection up.
    void SetServerName(const QString& name) override;
    void GetObjects(QStringList& list, bool withCountersOnly) override;
    void GetCounters(const QString& object, QStringList& list, bool reserved) override;
    void GetInstancesOf(const QString& group, const QString& object, int level, QStringList& list) override;
    int GetCounterHelp(const QString& object, const QString& counter, QString& text) override;
    bool HasInstancesOf(const QString& group, const QString& object, const QString& counter) override;
    bool CanSelectServer() override { return selectServer_; }
    int GetObjectInstanceCount(const QString& object) override;

    void SetOnGetInstances(GetInstancesEvent handler) { onGetInstances_ = std::move(handler); }
    void SetOnGetServers(GetServersEvent handler) { onGetServers_ = std::move(handler); }
    void SetAuthenticatedOnly(bool on) { authenticatedOnly_ = on; }
    nwclient::ConnRef ConnectionReference() const { return connRef_; }

protected:
    virtual void DoGetInstances(const QString& serverName, const QString& objectName, QStringList& list);

private:
    GetInstancesEvent onGetInstances_;
    QString serverName_;
    bool selectServer_;
    bool authenticatedOnly_ = true;
    GetServersEvent onGetServers_;
    nwclient::ConnRef connRef_ = 0;
};
