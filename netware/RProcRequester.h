#pragma once
// The client side of one remote process of the server agent: opened on the
// agent's service ("TOVIK:CSE6") with a process kind and its parameter
// block, called by command number, closed. The connection and open-file
// scans (AgentScans.h) and the file manager's processes derive from it.
//
// Requesters announce themselves: NetworkActivity emits activity(1) when
// one is created and activity(0) when one is destroyed, so that a window
// can count the work in progress. Requesters may be created and destroyed
// on any thread; a receiver on the main thread gets the signal queued.
#include "netware/Connections.h"
#include "netware/NlmUsageType.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <mutex>

class NetworkActivity : public QObject {
    Q_OBJECT
public:
    static NetworkActivity& instance();

Q_SIGNALS:
    // 1: a requester was created or client-library work began; 0: one was
    // destroyed or the work ended.
    void activity(int value);
    // From BeginNetworkActivity and EndNetworkActivity on the main thread:
    // show, respectively restore, the busy cursor.
    void busyCursor(bool show);

private:
    NetworkActivity() = default;
};

void PostNetworkActivity(int value);
// Brackets for client-library work of the pages: activity 1, respectively 0,
// and on the main thread the busy cursor.
void BeginNetworkActivity();
void EndNetworkActivity();

class TRProcRequester {
public:
    // The longest parameter block an open request carries.
    static constexpr int MaxParamLength = 513;

    // Opens a handle on the reference and looks the service up; never
    // fails (test IsStarted after the descendant's constructor). For the
    // reference 0 LastError is 255 and nothing is asked.
    TRProcRequester(ConnRef connRef, const QString& serviceName);
    // Closes the process, releases the handle. A descendant that overrides
    // Close calls it from its own destructor.
    virtual ~TRProcRequester();
    TRProcRequester(const TRProcRequester&) = delete;
    TRProcRequester& operator=(const TRProcRequester&) = delete;

    // Opens a process of the kind; refused without a request when the
    // service is missing, usage is disabled or params is longer than
    // MaxParamLength. True when the agent returned a process handle.
    bool StartProcess(std::uint32_t processKind, const QByteArray& params);
    // Sends one command under the request lock. reply (when given) is
    // zeroed to replyLen bytes and receives what the agent returned
    // (ReplyLength tells how much). False without a request when the
    // service is missing; a call without an open process goes out with
    // handle -1.
    virtual bool Call(std::uint32_t command, const QByteArray& params, QByteArray* reply, int replyLen);
    // Closes the process (its answer is ignored) and releases the handle.
    virtual void Close();

    bool IsStarted() const { return processHandle_ != -1; }
    bool HasExtension() const { return extensionId_ != -1; }
    bool IsUsageEnabled() const { return usageMode_ != nutDisabled; }

    // The handle on the reference, opened on first use (0 when it cannot
    // be opened; LastError tells why).
    ConnHandle GetConnHandle();
    void ReleaseConnHandle();

    // The request lock (recursive, so a caller may hold it over calls).
    void Lock() { section_.lock(); }
    void Unlock() { section_.unlock(); }

    static void PostActivity(int value) { PostNetworkActivity(value); }

    TNlmUsageType UsageMode() const { return usageMode_; }
    std::int32_t ExtensionID() const { return extensionId_; }
    std::int32_t ProcessHandle() const { return processHandle_; }
    std::int32_t LastError() const { return lastError_; }
    std::uint8_t ExtMajor() const { return extMajor_; }
    std::uint8_t ExtMinor() const { return extMinor_; }
    std::uint8_t ExtRevision() const { return extRevision_; }
    std::uint16_t ReplyLength() const { return replyLength_; }
    std::int32_t ElapsedMs() const { return elapsedMs_; }
    ConnRef ConnectionRef() const { return connRef_; }
    bool HasConnHandle() const { return connHandle_ != 0; }

protected:
    // Sends one request of the service; the completion code.
    std::int32_t Request(const QByteArray& request, std::uint16_t replyMax, QByteArray& reply);

    TNlmUsageType usageMode_ = nutDefault;

private:
    std::int32_t extensionId_ = -1;
    std::int32_t processHandle_ = -1;
    std::int32_t lastError_ = 0;
    std::recursive_mutex section_;
    std::uint8_t extMajor_ = 0;
    std::uint8_t extMinor_ = 0;
    std::uint8_t extRevision_ = 0;
    std::uint16_t replyLength_ = 0;
    std::int32_t elapsedMs_ = 0;
    ConnHandle connHandle_ = 0;
    ConnRef connRef_ = 0;
};
