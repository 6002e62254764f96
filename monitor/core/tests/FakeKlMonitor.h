/*
 * Answers the IKlMonitor calls from a settings struct and a replaceable counter function, both
 * guarded by one mutex. Tests alter the settings through Change, and the interface setters that
 * store anything go through it too; getters backed by settings read from the copy that Get
 * returns. GetCounterValue asks the function given to SetCounterValues. The remaining calls give
 * fixed answers, such as an empty list, false or 0, or do nothing, so a value set through
 * SetNoAgent is not remembered.
 */
#pragma once
// A monitored server for the collector's and the counter list's tests: the
// settings a test gives it, counter values from a function, and nothing
// else. Thread-safe, as clients and the worker read it at once.
#include "foundation/KlMonitor.h"
#include "foundation/SmartArray.h"

#include <functional>
#include <mutex>

class FakeKlMonitor : public IKlMonitor {
public:
    struct Settings {
        QString name = QStringLiteral("FS1");
        QString ipAddress = QStringLiteral("127.0.0.1");
        QString portalURL;
        QString logonUser, logonPassword;
        bool isLinux = false;
        QString sshUser, sshPassword, sshAddress;
        qint32 sshPort = 22;
        bool healthMonitoring = false;
        bool xmlMonitoring = false;
        bool monitoring = true;
        qint32 healthMonitoringTime = 0;
        qint32 statusCheckTime = 0;
    };

    // Returns a copy, so the caller can use it after the lock is released. Two calls may see
    // different settings; take one copy when several fields have to match.
    Settings Get() const
    {
        std::lock_guard hold(lock_);
        return settings_;
    }
    // The callback runs with lock_ held, and std::mutex is not recursive: calling Get, a getter
    // built on it or GetCounterValue from inside would deadlock. Everything changed in one
    // callback becomes visible to readers together.
    void Change(const std::function<void(Settings&)>& change)
    {
        std::lock_guard hold(lock_);
        change(settings_);
    }
    // An empty function brings back the -1 answer. A call already under way keeps using its own
    // copy of the previous function, so whatever that one captured by reference must outlive the
    // call.
    void SetCounterValues(std::function<qint64(const QString&)> values)
    {
        std::lock_guard hold(lock_);
        values_ = std::move(values);
    }

    qint32 GetId() const override { return 1; }
    QString GetName() override { return Get().name; }
    QString GetNdsName() override { return {}; }
    qint32 GetConnRef() override { return 0; }
    QString GetNdsTree() override { return {}; }
    QString GetIPAddress() override { return Get().ipAddress; }
    QString GetLogonUserName() override { return Get().logonUser; }
    QString GetLogonPassword() override { return Get().logonPassword; }
    QString GetPortalURL() override { return Get().portalURL; }
    QString GetInfo() override { return {}; }
    void GetMonitoredCounters(QStringList& list) override { list.clear(); }
    bool AddMonitoredCounter(const QString&) override { return false; }
    void ResetDefaultCounters() override {}
    void RemoveMonitoredCounter(const QString&) override {}
    void MoveMonitoredCounter(const QString&, qint32) override {}
    bool GetCounterHistory(const QString&, quint8, std::unique_ptr<TDynSmartArray>& history) override
    {
        // Clears the caller's pointer so that no earlier history survives next to the false
        // result.
        history.reset();
        return false;
    }
    bool GetCounterLastValue(const QString&, qint64& value) override
    {
        value = -1;
        return false;
    }
    void GetCounterSummaries(QStringList& list) override { list.clear(); }
    // Copies the function under the lock but calls it after releasing it, so the function may
    // itself use this object, and a slow one does not hold up other readers. Several threads can
    // be inside it at once, so it has to guard its own state. Without a function each path yields
    // -1.
    qint64 GetCounterValue(const QString& path) override
    {
        std::function<qint64(const QString&)> values;
        {
            std::lock_guard hold(lock_);
            values = values_;
        }
        return values ? values(path) : -1;
    }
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
    qint32 GetState() override { return 0; }
    bool GetHealthMonitoring() override { return Get().healthMonitoring; }
    bool GetMonitoring() override { return Get().monitoring; }
    bool GetXMLMonitoring() override { return Get().xmlMonitoring; }
    qint32 GetHealthMonitoringTime() override { return Get().healthMonitoringTime; }
    qint32 GetStatusCheckTime() override { return Get().statusCheckTime; }
    QDateTime GetConnectedTime() override { return {}; }
    bool GetNoAgent() override { return false; }
    bool GetIsLinux() override { return Get().isLinux; }
    void GetSSHData(QString& user, QString& password, qint32& port) override
    {
        // One snapshot keeps user, password and port from the same moment, even if SetSSHData runs
        // in between.
        const Settings s = Get();
        user = s.sshUser;
        password = s.sshPassword;
        port = s.sshPort;
    }
    void SetHealthMonitoring(bool value) override { Change([&](Settings& s) { s.healthMonitoring = value; }); }
    void SetMonitoring(bool value) override { Change([&](Settings& s) { s.monitoring = value; }); }
    void SetXMLMonitoring(bool value) override { Change([&](Settings& s) { s.xmlMonitoring = value; }); }
    void SetHealthMonitoringTime(qint32 seconds) override
    {
        Change([&](Settings& s) { s.healthMonitoringTime = seconds; });
    }
    void SetStatusCheckTime(qint32 seconds) override { Change([&](Settings& s) { s.statusCheckTime = seconds; }); }
    void SetNoAgent(bool) override {}
    void SetSSHData(const QString& user, const QString& password, qint32 port) override
    {
        // A single Change for all three, so no reader sees the new user with the old password.
        Change([&](Settings& s) {
            s.sshUser = user;
            s.sshPassword = password;
            s.sshPort = port;
        });
    }
    // Falls back to the IP address while no SSH address is set: with the default settings the
    // result is 127.0.0.1. The fallback takes the lock a second time, which works because Get has
    // already released it.
    QString GetSSHAddress() override
    {
        const Settings s = Get();
        return s.sshAddress.isEmpty() ? GetIPAddress() : s.sshAddress;
    }
    void SetSSHAddress(const QString& address) override { Change([&](Settings& s) { s.sshAddress = address; }); }
    void GetLinuxCounterInstances(const QString&, QStringList& list) override { list.clear(); }
    qint32 GetConnState() override { return 0; }
    bool IsCollectorReady() override { return true; }
    QString GetCollectorStatusText() override { return {}; }
    void Touch() override {}

private:
    // Guards settings_ and values_; mutable so that the const Get can lock it.
    mutable std::mutex lock_;
    Settings settings_;
    std::function<qint64(const QString&)> values_;
};
