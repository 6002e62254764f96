#pragma once
// The agent's two scans as remote processes: TScanActiveConnsProcess (kind
// 65540, the server's connections) and TScanOpenFilesProcess (kind 65539,
// its open files). A scan starts when it is constructed; the caller polls
// UpdateStatus until Done (PollScan does it the way the connection and
// open-file routines want), then fetches the results, by index or in
// batches.
#include "netware/ConnLookups.h"
#include "platform/nwwire/AgentOpcodes.h"
#include "netware/NameCache.h"
#include "netware/RProcRequester.h"
#include "netware/TaggedStrings.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <atomic>
#include <functional>

// One connection of a server as the agent sends it (86 bytes on the wire;
// the Connections page's own walk fills the same record).
struct TConnInfoRec {
    static constexpr int Size = 86;

    std::uint32_t connNumber = 0;
    std::uint32_t objectId = 0; // 0: nobody logged in
    std::uint16_t loggedIn = 0;
    std::uint16_t connType = 0; // the type of the logged-in object
    quint64 bytesRead = 0; // 48-bit
    quint64 bytesWritten = 0; // 48-bit
    std::uint32_t totalRequests = 0;
    std::uint32_t inactivity = 0;
    std::uint32_t openFiles = 0;
    std::uint32_t sampleTicks = 0; // clock ticks of 1/18.2 s
    std::int64_t diskUsage = 0; // 4 KB blocks
    std::int64_t diskUsageDelta = 0; // 4 KB blocks
    // year - 1900, month, day, hour, minute, second, one unused byte; a zero
    // first byte means no login time
    std::uint8_t loginTime[7] = {};
    nwclient::ConnAddressRecord address;
    QString userName; // resolved on the client; zero on the wire

    // Reads the wire layout; bytes must hold Size bytes.
    static TConnInfoRec fromBytes(QByteArrayView bytes);
    QByteArray toBytes() const;
    // The sample time in milliseconds: ticks * 1000 / 18.2, rounded.
    qint64 sampleMs() const;
    // Invalid when there is no login time.
    QDateTime loginDateTime() const;
};

// One connection as command 6 sends it (23 bytes).
struct TConnEntry {
    static constexpr int Size = 23;

    std::uint32_t connNumber = 0;
    std::uint8_t statusFlags = 0; // bit 0: fully logged in
    nwclient::ConnAddressRecord address;
    std::uint32_t objectId = 0;

    static TConnEntry fromBytes(QByteArrayView bytes);
};

// One batch reply: the next index and the records it holds. The count the
// reply states is clamped to the records it really carries and to maxCount.
struct BatchReply {
    std::uint32_t nextIndex = 0;
    std::uint32_t statedCount = 0;
    QList<QByteArray> records;
};
BatchReply ParseBatchReply(const QByteArray& reply, int recordSize, std::uint32_t maxCount);

// A NUL-terminated text of a fixed reply field; cut at the end of the field
// when its NUL is missing. The bytes are OEM.
QString FixedFieldText(QByteArrayView field);

// What both scans share: the status, and fetching by index or in batches.
class TScanProcess : public TRProcRequester {
public:
    // Asks for the status (command 0) and keeps it; returns not Done (the
    // kept value, also after a failed call).
    bool UpdateStatus();

    bool Done() const { return done_; }
    std::int32_t TotalCount() const { return totalCount_; }
    std::uint32_t StatusValue() const { return statusValue_; }

protected:
    using TRProcRequester::TRProcRequester;
    void ClearStatus();

    // Batches of command (start index, batchSize) until TotalCount is
    // reached, a call fails, the next index does not advance or more
    // rounds than TotalCount can need have passed. Each record goes to
    // take. Returns the next index of the first reply (0 before any).
    std::uint32_t FetchBatches(std::uint32_t command, std::uint32_t batchSize, int replyLen, int recordSize,
                               const std::function<void(const QByteArray&)>& take);
    // Command with each index from 0 to TotalCount - 1 until one fails;
    // each reply goes to take.
    void FetchByIndex(std::uint32_t command, int replyLen, const std::function<void(const QByteArray&)>& take);

private:
    bool done_ = false;
    std::int32_t totalCount_ = 0;
    std::uint32_t statusValue_ = 0;
};

class TScanActiveConnsProcess : public TScanProcess {
public:
    static constexpr std::uint32_t Kind = nwwire::agent::cse6::ConnectionsScanKind;

    // nameCache null: the process-wide one. Starts the scan when a handle
    // was obtained, the agent connection-scan switch is on and objectName
    // with the default name context has fewer than 500 characters.
    TScanActiveConnsProcess(ConnRef connRef, const QString& objectName, bool includeNotLoggedIn,
                            TNameCache* nameCache, TNlmUsageType usageMode);

    // Command 5: one record per connection, its user name resolved
    // ("NOT LOGGED IN" for nobody).
    void GetConnections(QList<TConnInfoRec>& list);
    // Command 6: one entry per connection.
    void GetConnectionEntries(QList<TConnEntry>& list);
    // "%3d: %s - %s" (number, user name, address text) per connection, with
    // the mark 0 for a normal connection and 1 for one not fully logged in.
    void GetConnectionLines(TaggedStringList& strings);
    // Command 7: (name, object id) per logged-in object; through command 2
    // when the agent does not support command 7.
    void GetLoggedInUsers(TaggedStringList& strings);
    // Command 2 for every index: (name, object id).
    void GetUserEntries(TaggedStringList& strings);

    // The parameter block of the kind.
    static QByteArray ParamBlock(bool includeNotLoggedIn, const QString& objectName, const QString& context);

private:
    QString NameOf(std::uint32_t objectId);

    TNameCache* nameCache_;
};

class TScanOpenFilesProcess : public TScanProcess {
public:
    static constexpr std::uint32_t Kind = nwwire::agent::cse6::OpenFilesScanKind;

    // Starts the scan when a handle was obtained, the agent open-file-scan
    // switch is on and directory with fileFilter has fewer than 500
    // characters. directory is sent in the OEM code page (empty: the whole
    // server).
    TScanOpenFilesProcess(ConnRef connRef, const QString& directory, const QString& fileFilter,
                          bool includeServerFiles, bool longNames, TNlmUsageType usageMode);

    // Command 1 for every index: the open file's path.
    void GetOpenFileLines(TaggedStringList& strings);
    // Command 2 for every index: the detailed line.
    void GetOpenFileDetails(TaggedStringList& strings);

    static QByteArray ParamBlock(bool includeServerFiles, bool longNames, const QString& directory,
                                 const QString& fileFilter);
};

// The user name of a connection nobody is logged in to.
QString NotLoggedInText();

// Polls a started scan: status until it is done, reports an error or the
// cancel flag is set, sleeping 250 ms between rounds, 500 ms after a
// request that took more than 150 ms.
void PollScan(TScanProcess& process, const std::atomic<bool>* cancel);
