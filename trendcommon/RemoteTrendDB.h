#pragma once
// The trend programs' proxies of the monitor's trend database (class
// 1024) and of its monitor helper (class 1040). Calls never raise: a
// failed call gives an empty list or path; the one-way calls report
// nothing.
#include "foundation/MonitorProxy.h"
#include "foundation/RemoteKlClient.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TRemoteTrendDB : public TMonitorProxy {
public:
    static constexpr qint32 RemoteClassId = 1024;
    // The room the list calls offer (the framework's default).
    static constexpr qint32 ReplySize = 256;

    // Creates the server object with one empty string; raises "Can't
    // create remote object ..." when the monitor refuses.
    static std::shared_ptr<TRemoteTrendDB> Create(std::shared_ptr<IRemoteClient> client);
    explicit TRemoteTrendDB(std::shared_ptr<IRemoteClient> client);

    void ArchiveAllSets(qint32 keepDays);
    void ArchiveSet(const QString& set, qint32 keepDays);
    // One value for minutes start .. start + count - 1 of the monitor's day.
    void AddSample(const QString& set, const QString& counter, qint32 start, qint32 count, qint32 value);
    // The instance parts of the set's counters whose counter part is name.
    QStringList GetServerCounters(const QString& set, const QString& name);
    QStringList GetSetCounters(const QString& set);
    QStringList GetCounterSets(const QString& counter);
    QStringList GetAllCounters();
    // The database's folder; empty when the call fails.
    QString GetBasePath();

protected:
    bool StatusOk() override { return true; }
};

std::shared_ptr<TRemoteTrendDB> OpenRemoteTrendDB(std::shared_ptr<IRemoteClient> client);

using TKlMonHelper = TRemoteKlMonHelper;
// Null for a null client; raises when the monitor refuses the object.
std::shared_ptr<TKlMonHelper> OpenMonitorHelper(std::shared_ptr<IRemoteClient> client);

struct TServerName {
    QString name;
    qint32 id = 0;
    bool operator==(const TServerName&) const = default;
};
// The monitored servers from the helper's "id=name" lines (id 0 for text
// that is no number); nothing for a null helper. The list is cleared.
void ReadServerNames(TKlMonHelper* helper, QList<TServerName>& list);
