#pragma once
// The page source of the panel's health data: pages of the current
// server's portal as the monitor fetched them (it caches "/NWHealth"),
// asked of whatever monitor object the getter gives at the time.
#include "counters/HTMLPageSource.h"
#include "foundation/KlMonitor.h"

#include <functional>

class TklMonitorHealthProvider : public IHTMLPageSource {
public:
    using MonitorGetter = std::function<IKlMonitorPtr()>;
    explicit TklMonitorHealthProvider(MonitorGetter monitor) : monitor_(std::move(monitor)) {}

    // False when there is no monitor object or it has no such page.
    bool GetPage(const QString& path) override;
    QString GetPageText() const override { return pageText_; }
    QString GetLastError() const override { return lastError_; }
    void SetLastError(const QString& text) override { lastError_ = text; }
    // The monitor knows the server's address and login itself.
    void SetHost(const QString&) override {}
    QString GetHost() const override { return {}; }
    void SetTimeout(int) override {}
    int GetTimeout() const override { return 0; }
    void SetCredentials(const QString&, const QString&) override {}
    void Abort() override {}

private:
    MonitorGetter monitor_;
    QString pageText_;
    QString lastError_;
};
