#pragma once
// The counter source "nwxml": which of the XML counter objects
// (NWXMLCounterDefs.h) apply to the selected NetWare server, which of
// their counters the server's files carry, and the instance names of each
// instance level. It reads the server's files over UNC paths; values are
// the monitor's business.
//
// A server is scanned by its first GetObjects and again when its
// connection changes or after SaveChanges. Main thread only; the scans and
// instance reads block it (with waits of 500 ms between retries).
#include "counters/CounterSource.h"
#include "netware/client/NWClient.h"

#include <QMap>

#include <memory>

class TNWXMLCounterDefs;

class TNWXMLCntSrc : public ICounterSource {
public:
    // With these definitions (none: every answer is empty).
    explicit TNWXMLCntSrc(std::shared_ptr<const TNWXMLCounterDefs> defs);
    // The process-wide definitions; a missing or bad file is logged from
    // "NetWare XML Counter Source".
    static std::shared_ptr<TNWXMLCntSrc> CreateLogged();

    void GetServerList(QStringList& list) override;
    void SetServerName(const QString& name) override;
    QString GetServerName() override;
    void GetObjects(QStringList& list, bool withCountersOnly) override;
    void GetCounters(const QString& object, QStringList& list, bool reserved) override;
    // Throws std::runtime_error "Can't read instances at the moment. Please
    // try again." when a "default" (with a lookup) or "XML" level yields
    // no name.
    void GetInstances(const QString& object, QStringList& list, int level) override;
    int GetCounterHelp(const QString& object, const QString& counter, QString& text) override;
    bool CanEditInstances() override { return false; }
    bool CanSelectServer() override { return true; }
    QString GetDefaultObject() override { return {}; }
    int GetObjectInstanceCount(const QString& object) override;
    bool HasInstances(const QString& object, const QString& counter) override;
    QString GetSourceName() override { return QStringLiteral("nwxml"); }
    void SaveChanges() override { cache_.clear(); }
    void AddInstance(const QString&, const QString&) override {}
    void RemoveInstance(const QString&, const QString&) override {}
    std::pair<qint32, qint32> GetOwnerData() override { return ownerData_; }
    void SetOwnerData(qint32 a, qint32 b) override { ownerData_ = {a, b}; }

    nwclient::ConnRef ConnectionReference() const { return connRef_; }
    // Milliseconds between two tries of a file (tests shorten it).
    void SetRetryPauseMs(int ms) { retryPauseMs_ = ms; }

    static QString CantReadInstancesText();

private:
    struct ServerData {
        nwclient::ConnRef connRef = 0;
        // lower-case object name -> (object name, offered counter names)
        QMap<QString, std::pair<QString, QStringList>> objects;
    };
    void Scan(ServerData& data);
    bool AccessConditionHolds(const QString& fileExists, const QString& directoryExists) const;
    QString UncPath(const QString& path) const;
    void XmlInstances(const QString& filePath, const QString& tagPath, bool sort, QStringList& list);

    std::shared_ptr<const TNWXMLCounterDefs> defs_;
    nwclient::ConnRef connRef_ = 0;
    QString serverName_;
    QMap<QString, ServerData> cache_; // by lower-case server name
    std::pair<qint32, qint32> ownerData_{0, 0};
    int retryPauseMs_ = 500;
};

// On the tag parser's tree of text: the names a tag path
// ("volumes\volume[name]") selects: the path's elements are stepped into,
// and at the first part with an attribute in brackets that attribute of
// every child element is listed (empty when one lacks it). False when a
// step is missing, no part has brackets, or nothing was listed.
bool WalkInstanceTagPath(const QString& text, const QString& tagPath, QStringList& list);
