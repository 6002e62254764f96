#pragma once
// The counter source of Linux/OES servers: the definitions of "oespp.cnt"
// (objects "OES." + the collector's objects), whose "*" instance lists are
// replaced, while a server name and an instance callback are set, by the
// instances the monitor's collector reports for the server. Main thread.
#include "counters/XmlCounterSrc.h"

#include <functional>

class TLinuxCounterSrc : public TXmlCounterSrc {
public:
    using InstanceCallback = std::function<void(TLinuxCounterSrc& source, const QString& serverName,
                                                QStringList& list, const QString& object)>;

    TLinuxCounterSrc();

    void SetServerName(const QString& name) override { serverName_ = name; }
    QString GetServerName() override { return serverName_; }
    void GetInstancesOf(const QString& group, const QString& object, int level, QStringList& list) override;
    bool HasInstancesOf(const QString& group, const QString& object, const QString& counter) override;
    // An empty name reads "oespp.cnt" beside the programs. Failures are
    // logged from "Linux Counter Source" and leave the source empty.
    void LoadFromFile(const QString& fileName) override;

    void SetInstanceCallback(InstanceCallback callback) { callback_ = std::move(callback); }

    static QString DefinitionsFileName();

private:
    QString serverName_;
    InstanceCallback callback_;
};
