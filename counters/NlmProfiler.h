#pragma once
// Per-NLM processor shares from the server's web portal page
// "/DebugInfo/N", read at most once every 10 seconds. The page itself is
// read through a TNlmPageReader: the portal importer in the programs, a
// stand-in in tests. Without a user name and a password the profiler never
// contacts the portal and has no rows.
#include "netware/Connections.h"
#include "foundation/XCriticalSection.h"
#include "platform/Ticks.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Where the per-NLM processor shares come from: tenths of a percent, -1
// for an NLM without a row.
class INlmUtilizationSource {
public:
    virtual ~INlmUtilizationSource() = default;
    // Reads the source again when it is due; called once a pass.
    virtual void Refresh(ConnRef ref) = 0;
    virtual int GetValueByName(const QString& nlmName) = 0;
};

// Reads the executed-NLM page: rows of cells (names in column 0).
class TNlmPageReader {
public:
    virtual ~TNlmPageReader() = default;
    // Fetches "/DebugInfo/N" from baseUrl with the login; false on failure
    // (the rows of the last good read stay).
    virtual bool Read(const QString& baseUrl, const QString& user, const QString& password, int timeoutSeconds) = 0;
    virtual int RowCount() const = 0;
    virtual int ColumnCount() const = 0;
    virtual QString Cell(int row, int column) const = 0;
    // Ends a read under way on another thread.
    virtual void Abort() = 0;
    // The server whose portal trust holds for the reads.
    virtual void SetServerName(const QString&) {}
};

// The process-wide portal login the console's options set; the profiler
// uses it while it has none of its own.
void SetPortalCredentials(const QString& user, const QString& password);
void GetPortalCredentials(QString& user, QString& password);

class TNlmProfiler : public INlmUtilizationSource {
public:
    static constexpr platform::ticks::Tick RefreshInterval = 10000;
    static constexpr int TimeoutSeconds = 15;
    static constexpr int DefaultPort = 8008;

    explicit TNlmProfiler(std::unique_ptr<TNlmPageReader> reader);
    ~TNlmProfiler() override;

    // The portal URL of the reference's server (empty without one).
    void SetServer(ConnRef ref);
    void SetCredentials(const QString& user, const QString& password);
    void SetURL(const QString& url) { baseUrl_ = url; }
    // The server whose portal trust holds for the reads (SetServer sets it).
    void SetServerName(const QString& server);
    QString URL() const { return baseUrl_; }
    void SetSecure(bool secure) { secure_ = secure; }
    // Reads the page when 10 s have passed since the last try; true when
    // there are rows. Failures are swallowed.
    bool Refresh();

    int GetCount() const;
    QString GetName(int index) const;
    // The share column (the third, or the last of a shorter table) reduced
    // to its digits; 0 without digits, -1 without a reader.
    int GetValue(int index) const;
    int GetValueByName(const QString& name) override;
    void Abort();
    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }
    // The monitor's pass: under the lock, the server and a refresh.
    void Refresh(ConnRef ref) override;
    // Reads tried so far (tests).
    int Reads() const { return reads_; }

private:
    std::unique_ptr<TNlmPageReader> reader_;
    std::optional<platform::ticks::Tick> lastRefresh_;
    ConnRef connRef_ = 0;
    TXCriticalSection lock_{QStringLiteral("NLMProfiler.Lock")};
    QString baseUrl_;
    QString user_, password_;
    bool useGlobalCredentials_ = true;
    bool secure_ = true;
    int port_ = DefaultPort;
    int reads_ = 0;
};
