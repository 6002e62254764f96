/*
 * Answers the monitor interface from plain public fields and turns each settings write into one
 * line of text in calls. The setters do not touch the fields, so a getter still gives the test's
 * value after a write, and calls is the place to see what was written. Counter values and portal
 * pages are looked up on request, and a miss is reported by -1 or false. What the tests do not
 * need is answered with an empty or fixed value.
 */
#pragma once
// A server's monitor object for the panel's and the dialogs' tests: what
// it answers is set by the test, every setter call is recorded in order
// ("SetMonitoring 1"), and portal pages come from the simulator's real
// portal when one is given.
#include "console/performance/counters/HTMLPageImporter.h"
#include "foundation/KlMonitor.h"
#include "foundation/SmartArray.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

// Tests change the fields directly before handing the monitor over; the defaults describe a
// NetWare server with monitoring on and XML monitoring off.
class TRecordingMonitor : public IKlMonitor {
public:
    qint32 id = 1;
    QString name = QStringLiteral("FS1");
    QString address = QStringLiteral("10.0.0.5");
    qint32 connRef = 0;
    bool isLinux = false;
    bool monitoring = true, healthMonitoring = true, xmlMonitoring = false, noAgent = false;
    qint32 healthTime = 60, statusCheckTime = 30;
    QString sshUser = QStringLiteral("root"), sshPassword = QStringLiteral("S3cret-pw"), sshPortText;
    qint32 sshPort = 2222;
    // Keyed by the full path text as the caller passes it; GetCounterValue does no splitting or
    // normalising.
    QMap<QString, qint64> counters;
    QStringList nlmUsage;
    bool collectorReady = true;
    QString collectorText;
    QDateTime serverTime;
    std::shared_ptr<THTMLPageImporter> portal;
    // Changes a fetched page before the panel sees it.
    std::function<QString(const QString&)> editPage;
    // Grows over the monitor's whole life and is never cleared here, so a test that compares the
    // complete list needs a fresh monitor.
    QStringList calls;

    qint32 GetId() const override { return id; }
    QString GetName() override { return name; }
    QString GetNdsName() override { return {}; }
    qint32 GetConnRef() override { return connRef; }
    QString GetNdsTree() override { return {}; }
    QString GetIPAddress() override { return address; }
    QString GetLogonUserName() override { return {}; }
    QString GetLogonPassword() override { return {}; }
    QString GetPortalURL() override { return {}; }
    QString GetInfo() override { return {}; }
    void GetMonitoredCounters(QStringList& list) override { list.clear(); }
    bool AddMonitoredCounter(const QString&) override { return false; }
    void ResetDefaultCounters() override {}
    void RemoveMonitoredCounter(const QString&) override {}
    void MoveMonitoredCounter(const QString&, qint32) override {}
    // There is no history: the pointer is reset so that the caller does not keep an earlier one,
    // and false says so.
    bool GetCounterHistory(const QString&, quint8, std::unique_ptr<TDynSmartArray>& history) override
    {
        history.reset();
        return false;
    }
    bool GetCounterLastValue(const QString&, qint64& value) override
    {
        value = -1;
        return false;
    }
    void GetCounterSummaries(QStringList& list) override { list.clear(); }
    // A path missing from the map gives -1, so a test that wants a real zero has to enter it.
    qint64 GetCounterValue(const QString& path) override { return counters.value(path, -1); }
    // Succeeds even when nlmUsage is empty, so an empty list here is an answer and not a failure.
    bool GetHealthItems(QStringList& list) override
    {
        list = nlmUsage;
        return true;
    }
    bool GetPortalPage(const QString& path, QString& text) override
    {
        // Cleared first, so a failed fetch never leaves the text of an earlier page with the
        // caller.
        text.clear();
        if (!portal || !portal->GetPage(path))
            return false;
        // editPage runs only on a page that was really fetched; left unset, the page goes through
        // as it is.
        text = editPage ? editPage(portal->GetPageText()) : portal->GetPageText();
        return true;
    }
    qint32 GetState() override { return 3; }
    bool GetHealthMonitoring() override { return healthMonitoring; }
    bool GetMonitoring() override { return monitoring; }
    bool GetXMLMonitoring() override { return xmlMonitoring; }
    qint32 GetHealthMonitoringTime() override { return healthTime; }
    qint32 GetStatusCheckTime() override { return statusCheckTime; }
    // The connected time comes from serverTime, which is an invalid QDateTime until the test sets
    // it.
    QDateTime GetConnectedTime() override { return serverTime; }
    bool GetNoAgent() override { return noAgent; }
    bool GetIsLinux() override { return isLinux; }
    void GetSSHData(QString& user, QString& password, qint32& port) override
    {
        user = sshUser;
        password = sshPassword;
        port = sshPort;
    }
    void SetHealthMonitoring(bool value) override { Record("SetHealthMonitoring", value); }
    void SetMonitoring(bool value) override { Record("SetMonitoring", value); }
    void SetXMLMonitoring(bool value) override { Record("SetXMLMonitoring", value); }
    void SetHealthMonitoringTime(qint32 seconds) override { Record("SetHealthMonitoringTime", seconds); }
    void SetStatusCheckTime(qint32 seconds) override { Record("SetStatusCheckTime", seconds); }
    void SetNoAgent(bool value) override { Record("SetNoAgent", value); }
    void SetSSHData(const QString& user, const QString& password, qint32 port) override
    {
        // User and password go into one arg call, so a marker such as %2 inside the user name is
        // not replaced by the password.
        calls << QStringLiteral("SetSSHData %1 %2 %3").arg(user, password).arg(port);
    }
    void GetLinuxCounterInstances(const QString&, QStringList& list) override { list.clear(); }
    qint32 GetConnState() override { return 0; }
    bool IsCollectorReady() override { return collectorReady; }
    QString GetCollectorStatusText() override { return collectorText; }
    void Touch() override {}

private:
    // A bool arrives widened to a number, so true is recorded as 1: SetNoAgent(true) gives
    // "SetNoAgent 1", and an interval of 75 gives "SetHealthMonitoringTime 75".
    void Record(const char* what, qint64 value) { calls << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(value); }
};
