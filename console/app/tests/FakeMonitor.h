/*
 * Answers for a server's monitor without a network or a running monitor program. A test sets the
 * public fields, a few getters pass them on, and the remaining getters return constants. The
 * setters drop their arguments, so a value written through the interface cannot be read back: a
 * test changes the object by assigning its fields. Touch is the one call that leaves a mark, in a
 * counter.
 */
#pragma once
// A server's monitor object for the main window's tests: its kind, state
// and logon texts are set by the test; the rest answers the defaults.
#include "foundation/KlMonitor.h"
#include "foundation/SmartArray.h"

#include <QDateTime>
#include <QStringList>

class TFakeMonitor : public IKlMonitor {
public:
    bool isLinux = false;
    qint32 state = 0;
    // Goes up by one with each Touch, so a test compares it before and after an action.
    int touches = 0;
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("secret");

    // Two fakes share this id; only their addresses tell them apart.
    qint32 GetId() const override { return 1; }
    QString GetName() override { return {}; }
    QString GetNdsName() override { return {}; }
    qint32 GetConnRef() override { return 0; }
    QString GetNdsTree() override { return {}; }
    QString GetIPAddress() override { return {}; }
    QString GetLogonUserName() override { return user; }
    QString GetLogonPassword() override { return password; }
    QString GetPortalURL() override { return {}; }
    QString GetInfo() override { return {}; }
    void GetMonitoredCounters(QStringList& list) override { list.clear(); }
    bool AddMonitoredCounter(const QString&) override { return false; }
    void ResetDefaultCounters() override {}
    void RemoveMonitoredCounter(const QString&) override {}
    void MoveMonitoredCounter(const QString&, qint32) override {}
    // Failure also empties the caller's pointer, so a history from an earlier call does not
    // survive the refusal.
    bool GetCounterHistory(const QString&, quint8, std::unique_ptr<TDynSmartArray>& history) override
    {
        history.reset();
        return false;
    }
    // Writes -1 along with the false, the same number GetCounterValue returns.
    bool GetCounterLastValue(const QString&, qint64& value) override
    {
        value = -1;
        return false;
    }
    void GetCounterSummaries(QStringList& list) override { list.clear(); }
    qint64 GetCounterValue(const QString&) override { return -1; }
    bool GetHealthItems(QStringList& list) override
    {
        list.clear();
        return false;
    }
    bool GetPortalPage(const QString&, QString& text) override
    {
        text.clear();
        return false;
    }
    qint32 GetState() override { return state; }
    bool GetHealthMonitoring() override { return false; }
    bool GetMonitoring() override { return false; }
    bool GetXMLMonitoring() override { return false; }
    qint32 GetHealthMonitoringTime() override { return -1; }
    qint32 GetStatusCheckTime() override { return -1; }
    QDateTime GetConnectedTime() override { return {}; }
    bool GetNoAgent() override { return false; }
    bool GetIsLinux() override { return isLinux; }
    // These are not the logon fields above: the name and password come back empty, and the port is
    // SSH's standard 22 even after SetSSHData.
    void GetSSHData(QString& u, QString& p, qint32& port) override
    {
        u.clear();
        p.clear();
        port = 22;
    }
    void SetHealthMonitoring(bool) override {}
    void SetMonitoring(bool) override {}
    void SetXMLMonitoring(bool) override {}
    void SetHealthMonitoringTime(qint32) override {}
    void SetStatusCheckTime(qint32) override {}
    void SetNoAgent(bool) override {}
    void SetSSHData(const QString&, const QString&, qint32) override {}
    // Goes through the virtual GetIPAddress, so a subclass that overrides the address changes this
    // answer too.
    QString GetSSHAddress() override { return GetIPAddress(); }
    void SetSSHAddress(const QString&) override {}
    void GetLinuxCounterInstances(const QString&, QStringList& list) override { list.clear(); }
    qint32 GetConnState() override { return 0; }
    bool IsCollectorReady() override { return true; }
    QString GetCollectorStatusText() override { return {}; }
    void Touch() override { ++touches; }
};
