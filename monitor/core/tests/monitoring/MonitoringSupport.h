#pragma once
// The monitored servers' tests: the real simulator (demo scenario), the
// password database in the test's private home, and collectors whose
// values and health counts a test sets.
#include "monitor/polling/KlMonitorList.h"
#include "netware/LoginManager.h"
#include "monitor/polling/MonitorParts.h"
#include "foundation/credentials/KlPassDB.h"
#include "testsupport/TestSupport.h"

#include <atomic>
#include <map>
#include <mutex>


namespace monitoringtest {

constexpr const char* Tree = "DEMO_TREE";
constexpr const char* AdminUser = "admin.corp";
constexpr const char* AdminPassword = "Kalmora-Admin1";

// Values by path, a health count, and how often the monitor collected.
class TFakeCollector : public IServerCollector {
public:
    struct Shared {
        std::mutex lock;
        std::map<QString, qint64> values;
        std::map<QString, QString> pages; // portal pages by path (others: "page <path>")
        std::atomic<qint32> healthProblems{-1};
        std::atomic<int> collections{0};
    };
    explicit TFakeCollector(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void SetConnection(std::uint32_t) override {}
    void SetErrorCallback(ErrorCallback) override {}
    void Collect(IKlMonitor&) override { ++shared_->collections; }
    void GoIdle() override {}
    void Abort() override {}
    bool GetValue(const QString& path, qint64& value, QDateTime& time) override
    {
        std::lock_guard hold(shared_->lock);
        const auto it = shared_->values.find(path);
        value = it == shared_->values.end() ? -1 : it->second;
        time = QDateTime::currentDateTime();
        return it != shared_->values.end();
    }
    bool GetPortalPage(const QString& path, QString& text) override
    {
        std::lock_guard hold(shared_->lock);
        const auto it = shared_->pages.find(path);
        text = it != shared_->pages.end() ? it->second : QStringLiteral("page ") + path;
        return true;
    }
    bool GetNlmLoadList(QStringList& list) override
    {
        list = {QStringLiteral("SERVER.NLM,2.5%")};
        return true;
    }
    void GetLinuxInstances(const QString&, QStringList& list) override { list = {QStringLiteral("_Total")}; }
    QString CollectorStatusText() override { return QStringLiteral("Connected"); }
    bool CollectorReady() override { return true; }
    qint32 HealthProblemCount() override { return shared_->healthProblems; }

private:
    std::shared_ptr<Shared> shared_;
};

// Fake collectors (one shared state for all servers a list given these
// factories makes) and the real counter lists.
class FakeParts {
public:
    TMonitorPartFactories Factories() const
    {
        auto shared = state;
        return {[shared] { return std::make_unique<TFakeCollector>(shared); }, {}};
    }
    std::shared_ptr<TFakeCollector::Shared> state = std::make_shared<TFakeCollector::Shared>();
};

// The password database of the private home, and a dialog that answers
// with the administrator's login (or refuses when refuse is set).
class Logins {
public:
    Logins()
    {
        SetPasswordDatabase(std::make_shared<TKlPassDB>(PasswordDatabaseKey()));
        manager->SetDialogHook(
            [this](QString& tree, QString& user, QString& password, const QString&) {
                ++asked;
                if (refuse)
                    return false;
                if (tree.isEmpty())
                    tree = QLatin1String(Tree);
                user = QLatin1String(AdminUser);
                password = QLatin1String(AdminPassword);
                return true;
            });
    }
    ~Logins()
    {
        SetPasswordDatabase(nullptr);
    }
    // The test's login manager: the list or monitor under test asks
    // through it.
    std::shared_ptr<TNWLoginManager> manager = std::make_shared<TNWLoginManager>();
    std::atomic<int> asked{0};
    std::atomic<bool> refuse{false};
};

} // namespace monitoringtest
