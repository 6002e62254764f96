#pragma once
// The process-wide data-list server: named sources, the source providers
// asked for names it does not know yet, and one provider in front of each
// source, made on first demand. Names compare without regard to case.
#include "monitor/datalists/DataAccessIntf.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TDataListServer : public IDataListServer, public std::enable_shared_from_this<TDataListServer> {
public:
    TDataListServer() = default;
    ~TDataListServer() override;

    void RegisterSourceProvider(const DataListSourceProviderPtr& provider) override;
    void UnregisterSourceProvider(const DataListSourceProviderPtr& provider) override;
    void RegisterSource(const QString& name, const DataListSourcePtr& source, bool snapshot) override;
    void UnregisterSource(const QString& name) override;
    DataProviderPtr GetProvider(const QString& name) override;
    int GetSubscriberCount(const QString& name) override;

private:
    struct SrcInfo {
        QString name;
        DataListSourcePtr source;
        DataProviderPtr provider;
        bool snapshot = false;
        // The entry goes with its provider's last subscriber.
        bool autoRemove = false;
        ~SrcInfo();
    };
    using SrcInfoPtr = std::unique_ptr<SrcInfo>;

    static QString Key(const QString& name) { return name.toUpper(); }
    void MakeProvider(SrcInfo& info);
    // A provider's last subscriber left.
    void Released(ICommonDataProvider* provider);

    std::recursive_mutex lock_;
    std::map<QString, SrcInfoPtr> sources_;
    std::mutex providersLock_;
    std::vector<DataListSourceProviderPtr> providers_;
};

// The single data-list server of the process.
std::shared_ptr<TDataListServer> DataListServer();
