/*
 * Getters answer from public fields that a test fills in before handing the object over, while
 * setters append a line of text to a shared call list and leave those fields alone. A value
 * written is therefore not seen by a later read, and a test compares the list instead. Portal
 * pages take a longer path: they are fetched from an optional importer and may pass through an
 * editing function before they reach the caller.
 */
#pragma once
// A server's monitor object for the panel's and the dialogs' tests: what
// it answers is set by the test, every setter call is recorded in order
// ("SetMonitoring 1"), and portal pages come from the simulator's real
// portal when one is given. What it does not set answers as the shared
// fake monitor does.
#include "testsupport/FakeMonitor.h"
#include "counters/HTMLPageImporter.h"

#include <QMap>

#include <functional>
#include <memory>

class TRecordingMonitor : public TFakeMonitor {
public:
    qint32 id = 1;
    QString name = QStringLiteral("FS1");
    QString address = QStringLiteral("127.0.0.5");
    qint32 connRef = 0;
    bool monitoring = true, healthMonitoring = true, xmlMonitoring = false, noAgent = false;
    // The dialog tests expect exactly these two intervals, so changing a default here means
    // changing their expectations.
    qint32 healthTime = 60, statusCheckTime = 30;
    QString sshUser = QStringLiteral("root"), sshPassword = QStringLiteral("S3cret-pw");
    qint32 sshPort = 2222;
    QString sshAddress; // none of its own
    QMap<QString, qint64> counters;
    QStringList nlmUsage;
    bool collectorReady = true;
    QString collectorText;
    QDateTime serverTime;
    std::shared_ptr<THTMLPageImporter> portal;
    // Changes a fetched page before the panel sees it.
    std::function<QString(const QString&)> editPage;
    QStringList calls;

    qint32 GetId() const override { return id; }
    QString GetName() override { return name; }
    qint32 GetConnRef() override { return connRef; }
    QString GetIPAddress() override { return address; }
    // A path the test did not list answers -1, which stays distinct from a counter that really is
    // 0.
    qint64 GetCounterValue(const QString& path) override { return counters.value(path, -1); }
    bool GetHealthItems(QStringList& list) override
    {
        // The caller's list is replaced, not extended, and an empty list still counts as success.
        list = nlmUsage;
        return true;
    }
    bool GetPortalPage(const QString& path, QString& text) override
    {
        // Clearing first means a failed fetch leaves an empty text and not the previous page.
        // Without a portal, the test stops before GetPage.
        text.clear();
        if (!portal || !portal->GetPage(path))
            return false;
        // editPage is tested first because calling an empty std::function throws.
        text = editPage ? editPage(portal->GetPageText()) : portal->GetPageText();
        return true;
    }
    qint32 GetState() override { return 3; }
    bool GetHealthMonitoring() override { return healthMonitoring; }
    bool GetMonitoring() override { return monitoring; }
    bool GetXMLMonitoring() override { return xmlMonitoring; }
    qint32 GetHealthMonitoringTime() override { return healthTime; }
    qint32 GetStatusCheckTime() override { return statusCheckTime; }
    QDateTime GetConnectedTime() override { return serverTime; }
    bool GetNoAgent() override { return noAgent; }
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
        // The two strings are filled in together and the port then takes the remaining marker,
        // giving for example "SetSSHData root S3cret-pw 2222".
        calls << QStringLiteral("SetSSHData %1 %2 %3").arg(user, password).arg(port);
    }
    // With no SSH address of its own the server's address is returned, so a caller cannot tell
    // from this answer alone which of the two it got.
    QString GetSSHAddress() override { return sshAddress.isEmpty() ? address : sshAddress; }
    void SetSSHAddress(const QString& value) override { calls << QStringLiteral("SetSSHAddress ") + value; }
    bool IsCollectorReady() override { return collectorReady; }
    QString GetCollectorStatusText() override { return collectorText; }

private:
    // Booleans widen to qint64, so true is recorded as "SetMonitoring 1" and numbers share the
    // same path.
    void Record(const char* what, qint64 value) { calls << QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(value); }
};
