/*
 * Starts the agent's connection and open-file scans and decodes what they report: little-endian
 * records at fixed offsets and NUL-terminated texts. A scan's constructor clears the status and
 * starts the remote process, PollScan repeats the status request until the scan is done, and the
 * Get routines then fetch the results through FetchBatches or FetchByIndex. Both fetchers are
 * bounded by totalCount_, which a successful UpdateStatus fills in, so fetching by index before a
 * status has arrived yields nothing. Results are added to the caller's list, which is not cleared
 * first.
 */
#include "netware/AgentScans.h"

#include "netware/NDSNames.h"
#include "platform/CodePages.h"

#include <QCoreApplication>
#include <QThread>
#include <cmath>
#include <cstring>

namespace cmd = nwwire::agent::cse6::command;

namespace {

QByteArray u32Bytes(std::uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

// The wire has the lowest byte first, so the loop walks down from the highest: 14 00 00 00 (hex)
// gives 20. Nothing is checked here; the caller must make sure that four bytes follow at.
std::uint32_t u32At(QByteArrayView b, int at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

std::uint16_t u16At(QByteArrayView b, int at)
{
    // The casts to an unsigned byte matter because a plain char may be signed: FF 00 would then
    // read as 65535 instead of 255.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

quint64 u48At(QByteArrayView b, int at)
{
    quint64 v = 0;
    for (int i = 5; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// A 16-bit length followed by the bytes.
void appendCounted(QByteArray& block, const QByteArray& bytes)
{
    // The cut at 65535 bytes keeps the length word and the bytes that follow in agreement. A text
    // of 300 bytes is preceded by 2C 01 (hex).
    QByteArray b = bytes.left(0xFFFF);
    block.append(static_cast<char>(b.size() & 0xFF)).append(static_cast<char>(b.size() >> 8)).append(b);
}

QByteArray indexParams(std::uint32_t index)
{
    return u32Bytes(index);
}

} // namespace

TConnInfoRec TConnInfoRec::fromBytes(QByteArrayView b)
{
    TConnInfoRec r;
    // A block that is too short gives a record of default values, not an error.
    if (b.size() < Size)
        return r;
    r.connNumber = u32At(b, 0);
    r.objectId = u32At(b, 4);
    r.loggedIn = u16At(b, 8);
    r.connType = u16At(b, 10);
    // Each byte count fills six bytes of an eight-byte slot, so bytes 18, 19, 26 and 27 are
    // skipped.
    r.bytesRead = u48At(b, 12);
    r.bytesWritten = u48At(b, 20);
    r.totalRequests = u32At(b, 28);
    r.inactivity = u32At(b, 32);
    r.openFiles = u32At(b, 36);
    r.sampleTicks = u32At(b, 40);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    r.diskUsage = static_cast<std::int64_t>(u32At(b, 44) | (quint64(u32At(b, 48)) << 32));
    r.diskUsageDelta = static_cast<std::int64_t>(u32At(b, 52) | (quint64(u32At(b, 56)) << 32));
    std::memcpy(r.loginTime, b.data() + 60, sizeof r.loginTime);
    std::memcpy(r.address.bytes, b.data() + 68, sizeof r.address.bytes);
    return r;
}

// Writes to the offsets that fromBytes reads, so the two must change together. Bytes that no field
// covers stay zero, and userName is not written, so it is lost on a round trip.
QByteArray TConnInfoRec::toBytes() const
{
    QByteArray b(Size, '\0');
    // Stores the low n bytes of v, lowest first. With n = 6 a byte count keeps only its low 48
    // bits.
    auto put = [&](int at, quint64 v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(0, connNumber, 4);
    put(4, objectId, 4);
    put(8, loggedIn, 2);
    put(10, connType, 2);
    put(12, bytesRead, 6);
    put(20, bytesWritten, 6);
    put(28, totalRequests, 4);
    put(32, inactivity, 4);
    put(36, openFiles, 4);
    put(40, sampleTicks, 4);
    put(44, static_cast<quint64>(diskUsage), 8);
    put(52, static_cast<quint64>(diskUsageDelta), 8);
    std::memcpy(b.data() + 60, loginTime, sizeof loginTime);
    std::memcpy(b.data() + 68, address.bytes, sizeof address.bytes);
    return b;
}

// 182 ticks give 10000 ms. Multiplying by a double keeps a large tick count from overflowing 32
// bits.
qint64 TConnInfoRec::sampleMs() const
{
    return std::llround(sampleTicks * 1000.0 / 18.2);
}

QDateTime TConnInfoRec::loginDateTime() const
{
    if (loginTime[0] == 0)
        return {};
    // A year byte of 124 gives 2024. An impossible month or day gives an invalid result, as a
    // missing login time does.
    return QDateTime(QDate(1900 + loginTime[0], loginTime[1], loginTime[2]),
                     QTime(loginTime[3], loginTime[4], loginTime[5]));
}

TConnEntry TConnEntry::fromBytes(QByteArrayView b)
{
    TConnEntry e;
    if (b.size() < Size)
        return e;
    // The address starts at the odd offset 5 and the object id at 19, so the fields are picked out
    // by offset rather than by laying a struct over the bytes.
    e.connNumber = u32At(b, 0);
    e.statusFlags = static_cast<std::uint8_t>(b[4]);
    std::memcpy(e.address.bytes, b.data() + 5, sizeof e.address.bytes);
    e.objectId = u32At(b, 19);
    return e;
}

// The smallest of three counts wins. A reply of 60 bytes with 23-byte records holds (60 - 8) / 23
// = 2 whole records, so a stated count of 5 still yields 2. A reply without its 8-byte header
// gives a next index of 0, which makes FetchBatches stop.
BatchReply ParseBatchReply(const QByteArray& reply, int recordSize, std::uint32_t maxCount)
{
    BatchReply b;
    if (reply.size() < 8 || recordSize <= 0)
        return b;
    b.nextIndex = u32At(reply, 0);
    b.statedCount = u32At(reply, 4);
    std::uint32_t held = static_cast<std::uint32_t>((reply.size() - 8) / recordSize);
    std::uint32_t count = std::min({b.statedCount, held, maxCount});
    for (std::uint32_t i = 0; i < count; ++i)
        b.records << reply.mid(8 + qsizetype(i) * recordSize, recordSize);
    return b;
}

QString FixedFieldText(QByteArrayView field)
{
    qsizetype nul = field.indexOf('\0');
    return platform::codepages::fromOem(nul < 0 ? field : field.first(nul));
}

QString NotLoggedInText()
{
    return QCoreApplication::translate("ServerConnections", "NOT LOGGED IN");
}

// --- TScanProcess ------------------------------------------------------------

void TScanProcess::ClearStatus()
{
    done_ = false;
    totalCount_ = 0;
    statusValue_ = 0;
}

bool TScanProcess::UpdateStatus()
{
    QByteArray reply;
    // The nine bytes are the done flag, the total at offset 1 and the status value at offset 5. A
    // failed or short reply changes none of the kept values.
    if (Call(cmd::Status, {}, &reply, 9) && ReplyLength() >= 9) {
        done_ = reply[0] != 0;
        totalCount_ = static_cast<std::int32_t>(u32At(reply, 1));
        statusValue_ = u32At(reply, 5);
    }
    return !done_;
}

std::uint32_t TScanProcess::FetchBatches(std::uint32_t command, std::uint32_t batchSize, int replyLen, int recordSize,
                                         const std::function<void(const QByteArray&)>& take)
{
    // A scan still running gets one fresh status, so the total is as recent as possible; a
    // finished one needs no further request.
    if (!done_)
        UpdateStatus();
    // A negative total counts as 0; the bare cast would turn it into billions of records.
    const std::uint32_t total = static_cast<std::uint32_t>(std::max(totalCount_, 0));
    // An agent that advances by less than a batch still ends: no more
    // rounds than a full batch each would need, and never more records
    // than the scan holds.
    const std::uint32_t maxRounds = total / std::max(batchSize, 1u) + 2;
    // For 45 records in batches of 20, maxRounds is 45 / 20 + 2 = 4, one more than the three
    // batches needed.
    std::uint32_t start = 0, firstNext = 0, taken = 0, rounds = 0;
    do {
        QByteArray reply;
        if (!Call(command, u32Bytes(start) + u32Bytes(batchSize), &reply, replyLen))
            break;
        // Only the bytes really received are parsed. The limit total - taken trims the last batch
        // (5 records after 40 of 45), which also keeps the unsigned subtraction from wrapping in
        // the next round.
        BatchReply batch = ParseBatchReply(reply.left(ReplyLength()), recordSize, std::min(batchSize, total - taken));
        if (rounds == 0)
            firstNext = batch.nextIndex;
        for (const QByteArray& record : batch.records)
            take(record);
        taken += static_cast<std::uint32_t>(batch.records.size());
        bool advanced = batch.nextIndex > start;
        // The next batch starts where the agent says, not at the number of records taken. An index
        // that stands still or goes back would fetch the same records again, so it ends the loop.
        start = batch.nextIndex;
        if (!advanced)
            break;
    } while (total > start && taken < total && ++rounds < maxRounds);
    return firstNext;
}

void TScanProcess::FetchByIndex(std::uint32_t command, int replyLen, const std::function<void(const QByteArray&)>& take)
{
    for (std::int32_t i = 0; i < totalCount_; ++i) {
        QByteArray reply;
        // The first failing index ends the fetch; what take got before it stays with the caller.
        if (!Call(command, indexParams(static_cast<std::uint32_t>(i)), &reply, replyLen))
            return;
        take(reply);
    }
}

void PollScan(TScanProcess& process, const std::atomic<bool>* cancel)
{
    while (!process.Done() && process.LastError() == 0) {
        process.UpdateStatus();
        // Checked before the sleep, so a finished or cancelled scan returns at once. A cancel set
        // during the sleep is noticed after one more status request.
        if (process.Done() || IsCancelled(cancel))
            return;
        QThread::msleep(process.ElapsedMs() <= 150 ? 250 : 500);
    }
}

// --- TScanActiveConnsProcess -------------------------------------------------

QByteArray TScanActiveConnsProcess::ParamBlock(bool includeNotLoggedIn, const QString& objectName,
                                               const QString& context)
{
    // Flag, counted name, counted context, closing zero. The name "ADM" with an empty context
    // makes 1 + 5 + 2 + 1 = 9 bytes.
    QByteArray block(1, includeNotLoggedIn ? '\1' : '\0');
    appendCounted(block, platform::codepages::toAnsi(objectName));
    appendCounted(block, platform::codepages::toAnsi(context));
    block.append('\0');
    return block;
}

TScanActiveConnsProcess::TScanActiveConnsProcess(ConnRef connRef, const QString& objectName, bool includeNotLoggedIn,
                                                 TNameCache* nameCache, TNlmUsageType usageMode)
    : TScanProcess(connRef, QLatin1String(nwwire::agent::Cse6Service)), nameCache_(nameCache ? nameCache : &NameCache())
{
    usageMode_ = usageMode;
    if (!HasConnHandle() || !nwswitches::scanConnectionsThroughAgent)
        return;
    ClearStatus();
    QString context = DefaultNDSContext();
    // The limit is on the sum: 300 and 199 characters start a scan, 300 and 200 do not, and
    // nothing is thrown.
    if (objectName.size() + context.size() < 500)
        StartProcess(Kind, ParamBlock(includeNotLoggedIn, objectName, context));
}

QString TScanActiveConnsProcess::NameOf(std::uint32_t objectId)
{
    // Id 0 is no object, so it is answered here without a lookup.
    if (objectId == 0)
        return NotLoggedInText();
    return nameCache_->GetObjectName(GetConnHandle(), objectId, true);
}

void TScanActiveConnsProcess::GetConnections(QList<TConnInfoRec>& list)
{
    // The reply length is the 8-byte header plus 20 records of 86 bytes, 1728 in all. Batch size,
    // record size and length must change together; the other batch calls follow the same sum.
    FetchBatches(cmd::ConnectionRecords, 20, 1728, TConnInfoRec::Size, [&](const QByteArray& record) {
        TConnInfoRec rec = TConnInfoRec::fromBytes(record);
        rec.userName = NameOf(rec.objectId);
        list.append(rec);
    });
}

void TScanActiveConnsProcess::GetConnectionEntries(QList<TConnEntry>& list)
{
    FetchBatches(cmd::ConnectionEntries, 20, 468, TConnEntry::Size,
                 [&](const QByteArray& record) { list.append(TConnEntry::fromBytes(record)); });
}

void TScanActiveConnsProcess::GetConnectionLines(TaggedStringList& strings)
{
    QList<TConnEntry> entries;
    GetConnectionEntries(entries);
    for (const TConnEntry& e : entries) {
        QString address = FormatConnAddress(static_cast<int>(e.connNumber), false, e.address, false);
        // Name and address go in through one arg call, so a "%3" inside a user name is not taken
        // for a placeholder.
        QString line = QStringLiteral("%1: %2 - %3").arg(e.connNumber, 3).arg(NameOf(e.objectId), address);
        // Bit 0 is flipped and bit 7 dropped: 0x81 gives 0 and 0x00 gives 1. The bits between pass
        // through, so 0x03 gives 2.
        strings.add(line, (e.statusFlags ^ 1) & 0x7F);
    }
}

void TScanActiveConnsProcess::GetLoggedInUsers(TaggedStringList& strings)
{
    TNameCache& names = NameCache();
    std::uint32_t firstNext = FetchBatches(cmd::ObjectIds, 100, 408, 4, [&](const QByteArray& record) {
        std::uint32_t id = u32At(record, 0);
        QString name = names.GetObjectName(GetConnHandle(), id, true);
        if (!name.isEmpty())
            strings.add(name, id);
    });
    // A first index of 0 also results when the first call fails. For an empty scan the fallback
    // loops zero times.
    if (firstNext == 0)
        GetUserEntries(strings); // the agent does not know command 7
}

void TScanActiveConnsProcess::GetUserEntries(TaggedStringList& strings)
{
    FetchByIndex(cmd::UserByIndex, 508, [&](const QByteArray& reply) {
        std::uint32_t id = u32At(reply, 0);
        QString name = FixedFieldText(QByteArrayView(reply).sliced(4, 504));
        if (id != 0 && !name.isEmpty())
            strings.add(name, id);
    });
}

// --- TScanOpenFilesProcess ---------------------------------------------------

QByteArray TScanOpenFilesProcess::ParamBlock(bool includeServerFiles, bool longNames, const QString& directory,
                                             const QString& fileFilter)
{
    QByteArray block;
    // The directory travels as OEM and the filter as ANSI, so the two conversions must not be
    // merged. With both texts empty the block is 2 + 2 + 2 + 8 = 14 bytes.
    block.append(includeServerFiles ? '\1' : '\0').append(longNames ? '\1' : '\0');
    appendCounted(block, platform::codepages::toOem(directory));
    appendCounted(block, platform::codepages::toAnsi(fileFilter));
    block.append(QByteArray(8, '\0'));
    return block;
}

TScanOpenFilesProcess::TScanOpenFilesProcess(ConnRef connRef, const QString& directory, const QString& fileFilter,
                                             bool includeServerFiles, bool longNames, TNlmUsageType usageMode)
    : TScanProcess(connRef, QLatin1String(nwwire::agent::Cse6Service))
{
    usageMode_ = usageMode;
    if (!HasConnHandle() || !nwswitches::scanOpenFilesThroughAgent)
        return;
    ClearStatus();
    if (directory.size() + fileFilter.size() < 500)
        StartProcess(Kind, ParamBlock(includeServerFiles, longNames, directory, fileFilter));
}

void TScanOpenFilesProcess::GetOpenFileLines(TaggedStringList& strings)
{
    // Each file costs one request, so a scan of 300 files makes 300 calls.
    FetchByIndex(cmd::OpenFilePath, 500, [&](const QByteArray& reply) { strings.add(FixedFieldText(reply)); });
}

void TScanOpenFilesProcess::GetOpenFileDetails(TaggedStringList& strings)
{
    FetchByIndex(cmd::OpenFileLine, 501, [&](const QByteArray& reply) { strings.add(FixedFieldText(reply)); });
}
